// SQL literals and identifiers; see sql_text.h.
#include "report/sql_text.h"

#include "report/utf8_text.h"

namespace karvel {

namespace {

// The text with quote doubled and zero bytes left out.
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
    if (byte == quote) *at++ = quote;
    *at++ = byte;
  }
  return static_cast<std::size_t>(at - out);
}

}  // namespace

std::size_t SQLTEXT(const char* text, std::size_t count, char* out, std::uint32_t& zeros) {
  return PUTQUOTED(text, count, '\'', out, zeros);
}

QuotedName SQLNAME(std::string_view name) {
  if (name.size() > 255) name = name.substr(0, 255);
  char text[QuotedName::capacity];
  std::uint32_t zeros = 0;
  text[0] = '"';
  std::size_t length = 1 + PUTQUOTED(name.data(), name.size(), '"', text + 1, zeros);
  // sqlite3 reads a CR that ends a line as nothing, in a quoted name too, where psql keeps
  // it; a name, unlike a literal, cannot be closed and rejoined. A CR before LF is left out,
  // so that both name the column alike and no CR ends a line of the SQL.
  std::size_t kept = 1;
  for (std::size_t i = 1; i < length; ++i)
    if (text[i] != '\r' || i + 1 == length || text[i + 1] != '\n') text[kept++] = text[i];
  length = kept;
  text[length++] = '"';
  return QuotedName(std::string_view(text, length));
}

}  // namespace karvel
