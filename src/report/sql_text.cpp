// SQL literals, COPY's text and identifiers; see sql_text.h.
#include "report/sql_text.h"

#include "platform/channel.h"
#include "report/utf8_text.h"

namespace karvel {

namespace {

// The text with quote doubled, zero bytes left out, and each byte that coded names (the
// backslash, CR and "~" when coded, else none) written as "~" and its digit.
template <bool Coded>
std::size_t PUTQUOTED(const char* text, std::size_t count, char quote, char* out,
                      std::uint32_t& zeros) {
  char* at = out;
  std::size_t i = 0;
  while (i < count) {
    const char byte = text[i];
    if (static_cast<unsigned char>(byte) >= 0x80) {
      i += UTF8COPY(text + i, count - i, at);
      continue;
    }
    ++i;
    if (byte == 0) {
      ++zeros;
      continue;
    }
    if (Coded && (byte == '~' || byte == '\\' || byte == '\r')) {
      *at++ = '~';
      *at++ = byte == '~' ? '0' : byte == '\\' ? '1' : '2';
      continue;
    }
    if (byte == quote) *at++ = quote;
    *at++ = byte;
  }
  return static_cast<std::size_t>(at - out);
}

// FNV-1a of text.
std::uint32_t DIGEST(std::string_view text) {
  std::uint32_t digest = 2166136261u;
  for (const char byte : text) {
    digest ^= static_cast<std::uint8_t>(byte);
    digest *= 16777619u;
  }
  return digest;
}

bool ISCONTROL(char byte) {
  return static_cast<std::uint8_t>(byte) < 0x20 || byte == 0x7F;
}

}  // namespace

std::size_t SQLTEXT(const char* text, std::size_t count, char* out, std::uint32_t& zeros) {
  return PUTQUOTED<false>(text, count, '\'', out, zeros);
}

std::size_t SQLCODED(const char* text, std::size_t count, char* out, std::uint32_t& zeros) {
  return PUTQUOTED<true>(text, count, '\'', out, zeros);
}

// The calls nest as replace(replace(replace('…','~1',…),'~2',…),'~0','~'): "~0" is turned
// back last, so that no "~" it gives starts another code. substr('\\', 1, 1) is one
// backslash both where a backslash in a literal is a byte and where it escapes the next.
std::string_view SQLOPEN(std::uint8_t marks) {
  if ((marks & (MarkBackslash | MarkCr)) == 0) return "";
  const std::size_t calls =
      ((marks & MarkBackslash) != 0) + ((marks & MarkCr) != 0) + ((marks & MarkTilde) != 0);
  return std::string_view("replace(replace(replace(").substr(0, 8 * calls);
}

std::string_view SQLCLOSE(std::uint8_t marks) {
  static constexpr std::string_view Closes[] = {
      "",
      ",'~1',substr('\\\\',1,1))",
      ",'~2','\r')",
      ",'~1',substr('\\\\',1,1)),'~2','\r')",
  };
  static constexpr std::string_view Tildes[] = {
      "",
      ",'~1',substr('\\\\',1,1)),'~0','~')",
      ",'~2','\r'),'~0','~')",
      ",'~1',substr('\\\\',1,1)),'~2','\r'),'~0','~')",
  };
  const std::uint8_t coded = marks & (MarkBackslash | MarkCr);
  return (marks & MarkTilde) != 0 ? Tildes[coded] : Closes[coded];
}

std::size_t COPYTEXT(const char* text, std::size_t count, char* out, std::uint32_t& zeros) {
  char* at = out;
  std::size_t i = 0;
  while (i < count) {
    const char byte = text[i];
    if (static_cast<unsigned char>(byte) >= 0x80) {
      i += UTF8COPY(text + i, count - i, at);
      continue;
    }
    ++i;
    char escape = 0;
    switch (byte) {
      case 0:
        ++zeros;
        continue;
      case '\\':
        escape = '\\';
        break;
      case '\t':
        escape = 't';
        break;
      case '\n':
        escape = 'n';
        break;
      case '\r':
        escape = 'r';
        break;
      default:
        *at++ = byte;
        continue;
    }
    *at++ = '\\';
    *at++ = escape;
  }
  return static_cast<std::size_t>(at - out);
}

QuotedName SQLNAME(std::string_view name) {
  if (name.size() > 255) name = name.substr(0, 255);
  char text[QuotedName::capacity];
  std::uint32_t zeros = 0;
  text[0] = '"';
  std::size_t length = 1 + PUTQUOTED<false>(name.data(), name.size(), '"', text + 1, zeros);
  for (std::size_t i = 1; i < length; ++i)
    if (ISCONTROL(text[i])) text[i] = '_';
  text[length++] = '"';
  return QuotedName(std::string_view(text, length));
}

SqlName SQLSHORT(std::string_view name) {
  // The name with control bytes as "_", and where it may be cut: after its last whole
  // character that leaves room for the digest.
  constexpr std::size_t DigestDigits = 8;
  constexpr std::size_t Kept = SqlNameLimit - 1 - DigestDigits;
  ShortString<3 * 255> shown;
  std::size_t cut = 0;
  for (std::size_t i = 0; i < name.size() && shown.size() + 4 <= shown.capacity;) {
    const std::size_t length =
        static_cast<std::uint8_t>(name[i]) < 0x80 ? 1 : UTF8LEN(name.data() + i, name.size() - i);
    if (length == 0) {
      shown.append(std::string_view(Replacement, 3));
      ++i;
    } else {
      shown.append(ISCONTROL(name[i]) ? std::string_view("_") : name.substr(i, length));
      i += length;
    }
    if (shown.size() <= Kept) cut = shown.size();
  }
  if (shown.size() <= SqlNameLimit) return SqlName(shown);
  SqlName cutName = JOINSTR<SqlNameLimit>(std::string_view(shown).substr(0, cut), "_");
  const ShortString<20> digits = NUMSTR(DIGEST(shown), 16, DigestDigits);
  for (const char digit : std::string_view(digits))
    cutName.push_back(digit >= 'A' && digit <= 'Z' ? static_cast<char>(digit - 'A' + 'a') : digit);
  return cutName;
}

SqlName SQLCOLUMN(std::string_view name) {
  ShortString<255> folded(name);
  for (const char byte : name)
    if (!((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
          (byte >= '0' && byte <= '9') || byte == '_'))
      return SQLSHORT(name);
  for (std::size_t i = 0; i < folded.size(); ++i)
    if (folded[i] >= 'A' && folded[i] <= 'Z') folded[i] = static_cast<char>(folded[i] - 'A' + 'a');
  return SQLSHORT(folded);
}

}  // namespace karvel
