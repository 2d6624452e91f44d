// python3-dbfread's decoded reading of a table, as tools/make_foreign_tables.sh stores it in
// a NAME.decoded file: the field names, then for each set of options the live records with
// each value as the listing shows it under those options.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dbfread_reading.h"

namespace karvel::test {

struct DecodedRecord {
  std::string number;               // the record number, as the listing writes it
  std::vector<std::string> values;  // the values, control bytes written as \xNN
};

struct Reading {
  std::string options;  // the listing's options, such as -le850
  std::vector<DecodedRecord> records;
};

struct Decoded {
  std::vector<std::string> names;  // the stored names
  std::vector<Reading> readings;
};

inline Decoded readDecoded(const std::filesystem::path& path) {
  Decoded decoded;
  std::ifstream stream(path);
  std::string line;
  while (std::getline(stream, line)) {
    std::istringstream words(line);
    std::string kind, word;
    words >> kind;
    if (kind == "field") {
      words >> word;
      decoded.names.push_back(unhex(word));
    } else if (kind == "reading") {
      words >> word;
      decoded.readings.push_back({word, {}});
    } else if (kind == "live") {
      DecodedRecord& record = decoded.readings.back().records.emplace_back();
      words >> record.number;
      while (words >> word) record.values.push_back(unhex(word));
    }
  }
  return decoded;
}

}  // namespace karvel::test
