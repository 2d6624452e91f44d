// What the fuzz targets hold a report's output to, whatever the input: well-formed UTF-8,
// JSON text as RFC 8259 defines it, SQL whose literals and quoted names all close, and
// text that a terminal cannot act on. Each check is written here from the grammar alone,
// so that it shares no code with the writers it checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace karvel::fuzz {

// Ends the run as a crash would, saying which output broke which rule, and the text.
[[noreturn]] inline void BREACH(const char* output, const char* what, std::string_view text) {
  std::fprintf(stderr, "%s: %s: %.*s\n", output, what, static_cast<int>(text.size()), text.data());
  __builtin_trap();
}

// The length of the well-formed UTF-8 character at text[at], 0 when none starts there: no
// overlong form, no surrogate, nothing above U+10FFFF.
inline std::size_t UTF8CHAR(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) -> std::uint8_t {
    return at + i < text.size() ? static_cast<std::uint8_t>(text[at + i]) : 0;
  };
  const auto follows = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
  const std::uint8_t lead = byte(0);
  if (at >= text.size()) return 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return follows(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const std::uint8_t second = byte(1);
    if (lead == 0xE0 && second < 0xA0) return 0;
    if (lead == 0xED && second > 0x9F) return 0;
    return follows(1) && follows(2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const std::uint8_t second = byte(1);
    if (lead == 0xF0 && second < 0x90) return 0;
    if (lead == 0xF4 && second > 0x8F) return 0;
    return follows(1) && follows(2) && follows(3) ? 4 : 0;
  }
  return 0;
}

inline bool UTF8OK(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = UTF8CHAR(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// True when text holds nothing a terminal acts on: no control byte but CR and LF, no DEL,
// and (c1: the text is UTF-8 converted under -e) no C1 control U+0080 to U+009F.
inline bool HARMLESS(std::string_view text, bool c1) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<std::uint8_t>(text[at]);
    if ((byte < 0x20 && byte != '\r' && byte != '\n') || byte == 0x7F) return false;
    if (c1 && byte == 0xC2 && at + 1 < text.size()) {
      const auto next = static_cast<std::uint8_t>(text[at + 1]);
      if (next >= 0x80 && next <= 0x9F) return false;
    }
  }
  return true;
}

// A strict reader of one JSON text (RFC 8259), as a recursive descent over its grammar.
// The keys of the outermost object are collected, as they stand between their quotes.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  // True when the whole text is one JSON object, with blanks around it at most.
  bool OBJECTLINE(std::vector<std::string_view>& keys) {
    keys_ = &keys;
    SKIPWS();
    if (PEEK() != '{') return false;
    if (!VALUE(0)) return false;
    SKIPWS();
    return at_ == text_.size();
  }

 private:
  static constexpr int MaxDepth = 64;

  char PEEK() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  bool TAKE(char ch) {
    if (PEEK() != ch || at_ >= text_.size()) return false;
    ++at_;
    return true;
  }
  bool WORD(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  void SKIPWS() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }
  static bool DIGIT(char ch) { return ch >= '0' && ch <= '9'; }
  static int HEX(char ch) {
    if (DIGIT(ch)) return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
  }

  bool VALUE(int depth) {
    if (depth > MaxDepth) return false;
    SKIPWS();
    switch (PEEK()) {
      case '{':
        return OBJECT(depth);
      case '[':
        return ARRAY(depth);
      case '"':
        return STRING();
      case 't':
        return WORD("true");
      case 'f':
        return WORD("false");
      case 'n':
        return WORD("null");
      default:
        return NUMBER();
    }
  }

  bool OBJECT(int depth) {
    TAKE('{');
    SKIPWS();
    if (TAKE('}')) return true;
    for (;;) {
      SKIPWS();
      const std::size_t start = at_;
      if (!STRING()) return false;
      if (depth == 0) keys_->push_back(text_.substr(start + 1, at_ - start - 2));
      SKIPWS();
      if (!TAKE(':')) return false;
      if (!VALUE(depth + 1)) return false;
      SKIPWS();
      if (TAKE('}')) return true;
      if (!TAKE(',')) return false;
    }
  }

  bool ARRAY(int depth) {
    TAKE('[');
    SKIPWS();
    if (TAKE(']')) return true;
    for (;;) {
      if (!VALUE(depth + 1)) return false;
      SKIPWS();
      if (TAKE(']')) return true;
      if (!TAKE(',')) return false;
    }
  }

  // Four hexadecimal digits after \u: their value, or -1.
  int UNIT() {
    int unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = HEX(PEEK());
      if (digit < 0) return -1;
      unit = unit * 16 + digit;
      ++at_;
    }
    return unit;
  }

  bool STRING() {
    if (!TAKE('"')) return false;
    for (;;) {
      if (at_ >= text_.size()) return false;
      const auto byte = static_cast<std::uint8_t>(text_[at_]);
      if (byte == '"') {
        ++at_;
        return true;
      }
      if (byte < 0x20) return false;
      if (byte == '\\') {
        ++at_;
        const char escape = PEEK();
        ++at_;
        if (escape == 'u') {
          const int unit = UNIT();
          if (unit < 0) return false;
          // A surrogate escape is one half of a pair, high then low.
          if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (!WORD("\\u")) return false;
            const int low = UNIT();
            if (low < 0xDC00 || low > 0xDFFF) return false;
          }
        } else if (std::string_view("\"\\/bfnrt").find(escape) == std::string_view::npos ||
                   escape == '\0') {
          return false;
        }
        continue;
      }
      const std::size_t length = UTF8CHAR(text_, at_);
      if (length == 0) return false;
      at_ += length;
    }
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  bool NUMBER() {
    TAKE('-');
    if (TAKE('0')) {
    } else if (DIGIT(PEEK()) && PEEK() != '0') {
      while (DIGIT(PEEK())) ++at_;
    } else {
      return false;
    }
    if (TAKE('.')) {
      if (!DIGIT(PEEK())) return false;
      while (DIGIT(PEEK())) ++at_;
    }
    if (PEEK() == 'e' || PEEK() == 'E') {
      ++at_;
      if (!TAKE('+')) TAKE('-');
      if (!DIGIT(PEEK())) return false;
      while (DIGIT(PEEK())) ++at_;
    }
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::vector<std::string_view>* keys_ = nullptr;
};

// True when the names hold no two that are equal with the ASCII letters taken without case,
// as SQLite compares column names (and the writers make keys and columns differ).
inline bool DISTINCT(const std::vector<std::string_view>& names) {
  const auto lower = [](char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
  };
  for (std::size_t i = 0; i < names.size(); ++i)
    for (std::size_t j = i + 1; j < names.size(); ++j) {
      if (names[i].size() != names[j].size()) continue;
      bool same = true;
      for (std::size_t k = 0; k < names[i].size() && same; ++k)
        same = lower(names[i][k]) == lower(names[j][k]);
      if (same) return false;
    }
  return true;
}

// What a scan of SQL text found: its quoted names (their insides, quotes still doubled) in
// order, and whether every string literal, quoted name and bracket closed.
struct SqlScan {
  bool closed = false;
  std::vector<std::string_view> names;
};

// Scans SQL text as PostgreSQL and SQLite read it: -- starts a comment up to the line's
// end, '...' is a string literal and "..." a quoted name, each with its quote doubled
// inside; brackets outside them must pair. Nothing but those and the usual SQL characters
// may stand outside a literal: no control byte but LF, no byte above 127.
inline SqlScan SQLSCAN(std::string_view text) {
  SqlScan scan;
  int depth = 0;
  for (std::size_t at = 0; at < text.size();) {
    const char ch = text[at];
    if (ch == '-' && at + 1 < text.size() && text[at + 1] == '-') {
      const std::size_t end = text.find('\n', at);
      if (end == std::string_view::npos) return scan;
      at = end + 1;
    } else if (ch == '\'' || ch == '"') {
      const std::size_t start = ++at;
      for (;;) {
        const std::size_t end = text.find(ch, at);
        if (end == std::string_view::npos) return scan;
        at = end + 1;
        if (at < text.size() && text[at] == ch) {
          ++at;
          continue;
        }
        if (ch == '"') scan.names.push_back(text.substr(start, end - start));
        break;
      }
    } else if (ch == '(') {
      ++depth;
      ++at;
    } else if (ch == ')') {
      if (--depth < 0) return scan;
      ++at;
    } else {
      const auto byte = static_cast<std::uint8_t>(ch);
      if ((byte < 0x20 && byte != '\n') || byte > 0x7E) return scan;
      ++at;
    }
  }
  scan.closed = depth == 0;
  return scan;
}

}  // namespace karvel::fuzz
