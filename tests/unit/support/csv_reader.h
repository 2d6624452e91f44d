// A strict reader of CSV text (RFC 4180) for tests: it turns what the program wrote back
// into rows of values, so a case compares values rather than quoting.
//
// Every row ends with the given line end, the last one included. A value in double quotes
// may hold anything, a double quote written twice; any other value holds no double quote,
// CR or LF. An empty line is a row without values, as Python's csv module reads it.
// Anything else makes the reading fail.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace karvel::test {

using CsvRows = std::vector<std::vector<std::string>>;

// False when text breaks the rules above; rows then holds the rows read before the fault.
inline bool ReadCsv(std::string_view text, std::string_view eol, CsvRows& rows) {
  rows.clear();
  std::size_t at = 0;
  auto atEol = [&] { return text.substr(at, eol.size()) == eol; };
  while (at < text.size()) {
    std::vector<std::string> row;
    if (atEol()) {
      rows.push_back(row);
      at += eol.size();
      continue;
    }
    for (;;) {
      std::string value;
      if (at < text.size() && text[at] == '"') {
        for (++at;; ++at) {
          if (at >= text.size()) return false;
          if (text[at] == '"') {
            if (text.substr(at, 2) != "\"\"") break;
            ++at;
          }
          value += text[at];
        }
        ++at;
      } else {
        for (; at < text.size() && text[at] != ',' && !atEol(); ++at) {
          if (text[at] == '"' || text[at] == '\r' || text[at] == '\n') return false;
          value += text[at];
        }
      }
      row.push_back(value);
      if (at < text.size() && text[at] == ',') {
        ++at;
        continue;
      }
      if (!atEol()) return false;
      at += eol.size();
      break;
    }
    rows.push_back(row);
  }
  return true;
}

}  // namespace karvel::test
