// Tables whose values the decoding options convert, written by other tools (python3-dbf,
// ogr2ogr): text in code pages stated in the language-driver byte, in a .cpg beside the
// table, or on the command line, and Visual FoxPro binary and nullable fields. For each
// table, tools/make_foreign_tables.sh stored NAME.decoded: python3-dbfread's decoded
// reading for each set of options, which the program's listing must match byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dbfread_decoded.h"
#include "e2e_support.h"
#include "run_karvel.h"

namespace {

namespace fs = std::filesystem;
using karvel::test::Title;

using karvel::test::Decoded;
using karvel::test::DecodedRecord;
using karvel::test::readDecoded;
using karvel::test::Reading;

const fs::path TableDir = fs::path(KARVEL_SOURCE_DIR) / "tests/e2e/coded";

class CodedTableTest : public testing::TestWithParam<const char*> {};

TEST_P(CodedTableTest, ListingAgreesWithDbfreadDecoding) {
  const std::string table = std::string(GetParam()) + ".DBF";
  const Decoded decoded = readDecoded(TableDir / (std::string(GetParam()) + ".decoded"));
  ASSERT_FALSE(decoded.readings.empty()) << "no reading for " << table;
  const std::string title = Title(table);
  for (const Reading& reading : decoded.readings) {
    SCOPED_TRACE(reading.options);
    karvel::test::Run command;
    command.args = {reading.options, table};
    command.workDir = TableDir.string();
    const karvel::test::Outcome run = karvel::test::RunKarvel(command);
    std::string expected = title + "\r\n\r\n";
    for (const DecodedRecord& record : reading.records) {
      expected += "--------- " + record.number + "\r\n";
      for (std::size_t k = 0; k < record.values.size(); ++k) {
        // The fields of these tables have names of letters and "_" only.
        std::string label = decoded.names.at(k);
        label.resize(13, ' ');
        expected += label + record.values[k] + "\r\n";
      }
    }
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
  }
}

// LDn: python3-dbf, code page n in the language-driver byte. CPGn: ogr2ogr, code page n
// in a lower-case .cpg. NUM1250, NUM65001: a .CPG naming the code page by number. BOTH:
// byte 29 says 866, the .cpg 1251. BINARY: Visual FoxPro I, Y, B, T, M, nullable fields
// and control bytes in code page 1252.
INSTANTIATE_TEST_SUITE_P(Writers, CodedTableTest, testing::ValuesIn(karvel::test::CodedTables),
                         karvel::test::ParamName);

}  // namespace
