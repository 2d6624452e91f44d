// python3-dbfread's reading of a table, as tools/foreign_tables.py stores it in a NAME.expected
// file: the header's record count and length, the fields, the raw values of every live
// record with trailing blanks removed, and the memos that dbfread reads for it.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace karvel::test {

struct ExpectedField {
  std::string name;  // as dbfread reads it: the bytes before the first zero
  char type = 0;
  int length = 0;
};

struct ExpectedMemo {
  std::string field;
  bool binary = false;
  std::string bytes;
  bool decoded = false;  // dbfread decoded the text in the table's code page:
  std::string text;      // that text, in UTF-8
};

struct ExpectedRecord {
  long number = 0;
  std::vector<std::string> values;
  std::vector<ExpectedMemo> memos;  // those that dbfread reads
};

struct Expected {
  long recordCount = 0;
  long recordLength = 0;
  std::vector<ExpectedField> fields;
  std::vector<ExpectedRecord> records;  // the live ones, in file order
};

inline std::string unhex(const std::string& text) {
  if (text == "-") return {};
  std::string bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

inline Expected readExpected(const std::filesystem::path& path) {
  Expected expected;
  std::ifstream stream(path);
  std::string line;
  while (std::getline(stream, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "records") {
      words >> expected.recordCount;
    } else if (kind == "length") {
      words >> expected.recordLength;
    } else if (kind == "field") {
      std::string name, type;
      ExpectedField field;
      words >> name >> type >> field.length;
      field.name = unhex(name);
      field.type = unhex(type).at(0);
      expected.fields.push_back(field);
    } else if (kind == "live") {
      ExpectedRecord record;
      words >> record.number;
      std::string value;
      while (words >> value) record.values.push_back(unhex(value));
      expected.records.push_back(record);
    } else if (kind == "memo") {
      std::string field, memoKind, bytes, text;
      words >> field >> memoKind >> bytes;
      const bool decoded = static_cast<bool>(words >> text);
      expected.records.back().memos.push_back(
          {unhex(field), memoKind == "binary", unhex(bytes), decoded, unhex(text)});
    }
  }
  return expected;
}

}  // namespace karvel::test
