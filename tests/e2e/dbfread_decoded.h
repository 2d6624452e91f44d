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

// The tables in code pages and with binary fields whose readings are committed beside
// them, by the name of their .decoded file.
inline constexpr const char* CodedTables[] = {
    "LD437",  "LD850",  "LD852",   "LD866",   "LD1250",   "LD1251",  "LD1252",  "LD932",
    "LD936",  "CPG437", "CPG850",  "CPG852",  "CPG866",   "CPG1250", "CPG1251", "CPG1252",
    "CPG932", "CPG936", "CPGUTF8", "NUM1250", "NUM65001", "BOTH",    "BINARY"};

}  // namespace karvel::test
