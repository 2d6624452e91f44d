// Tables whose values the decoding options convert, written by other tools (python3-dbf,
// ogr2ogr): text in code pages stated in the language-driver byte, in a .cpg beside the
// table, or on the command line, and Visual FoxPro binary and nullable fields. For each
// table, tools/make_foreign_tables.sh stored NAME.decoded: python3-dbfread's decoded
// reading for each set of options, which the program's listing must match byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_karvel.h"

namespace {

namespace fs = std::filesystem;

const fs::path TableDir = fs::path(KARVEL_SOURCE_DIR) / "tests/e2e/coded";

struct Reading {
  std::string options;
  std::vector<std::string> entries;  // each entry's lines, as the listing writes them
};

struct Decoded {
  std::vector<std::string> labels;  // each field's name with its blanks to column 13
  std::vector<Reading> readings;
};

std::string unhex(const std::string& text) {
  if (text == "-") return {};
  std::string bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

Decoded readDecoded(const fs::path& path) {
  Decoded decoded;
  std::ifstream stream(path);
  std::string line;
  while (std::getline(stream, line)) {
    std::istringstream words(line);
    std::string kind, word;
    words >> kind;
    if (kind == "field") {
      words >> word;
      // The fields of these tables have names of letters and "_" only.
      std::string label = unhex(word);
      label.resize(13, ' ');
      decoded.labels.push_back(label);
    } else if (kind == "reading") {
      words >> word;
      decoded.readings.push_back({word, {}});
    } else if (kind == "live") {
      words >> word;
      std::string entry = "--------- " + word + "\r\n";
      for (std::size_t k = 0; words >> word; ++k)
        entry += decoded.labels.at(k) + unhex(word) + "\r\n";
      decoded.readings.back().entries.push_back(entry);
    }
  }
  return decoded;
}

class CodedTableTest : public testing::TestWithParam<const char*> {};

TEST_P(CodedTableTest, ListingAgreesWithDbfreadDecoding) {
  const std::string table = std::string(GetParam()) + ".DBF";
  const Decoded decoded = readDecoded(TableDir / (std::string(GetParam()) + ".decoded"));
  ASSERT_FALSE(decoded.readings.empty()) << "no reading for " << table;
  std::string title = table + " ";
  title.resize(24, '=');
  for (const Reading& reading : decoded.readings) {
    SCOPED_TRACE(reading.options);
    karvel::test::Run command;
    command.args = {reading.options, table};
    command.workDir = TableDir.string();
    const karvel::test::Outcome run = karvel::test::RunKarvel(command);
    std::string expected = title + "\r\n\r\n";
    for (const std::string& entry : reading.entries) expected += entry;
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
  }
}

// LDn: python3-dbf, code page n in the language-driver byte. CPGn: ogr2ogr, code page n
// in a lower-case .cpg. NUM1250, NUM65001: a .CPG naming the code page by number. BOTH:
// byte 29 says 866, the .cpg 1251. BINARY: Visual FoxPro I, Y, B, T, M, nullable fields
// and control bytes in code page 1252.
INSTANTIATE_TEST_SUITE_P(Writers, CodedTableTest,
                         testing::Values("LD437", "LD850", "LD852", "LD866", "LD1250", "LD1251",
                                         "LD1252", "LD932", "LD936", "CPG437", "CPG850", "CPG852",
                                         "CPG866", "CPG1250", "CPG1251", "CPG1252", "CPG932",
                                         "CPG936", "CPGUTF8", "NUM1250", "NUM65001", "BOTH",
                                         "BINARY"),
                         [](const testing::TestParamInfo<const char*>& table) {
                           return std::string(table.param);
                         });

}  // namespace
