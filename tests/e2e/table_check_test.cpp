// Option -i on tables that other writers made and on the example tables: the title, the
// decimal counts of the structure and every fact of the table check agree with the header
// bytes of the file and with python3-dbfread's reading of them (NAME.facts beside each
// foreign table, written by tools/make_foreign_tables.sh), and each table shows exactly its
// own problems.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dbfread_reading.h"
#include "e2e_support.h"
#include "run_karvel.h"
#include "support/temp_dir.h"
#include "table/table_builder.h"

namespace {

namespace fs = std::filesystem;
using karvel::test::Title;

const fs::path ForeignDir = fs::path(KARVEL_SOURCE_DIR) / "tests/e2e/foreign";
const fs::path ExampleDir = fs::path(KARVEL_SOURCE_DIR) / "examples";
// dbfread's reading of the example tables.
const fs::path ExampleFacts = fs::path(KARVEL_SOURCE_DIR) / "tests/e2e/examples";

std::string readFile(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), {});
}

std::uint32_t little(const std::string& bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

std::string hexByte(unsigned long byte) {
  const char* digits = "0123456789ABCDEF";
  return {digits[byte >> 4], digits[byte & 15]};
}

// What dbfread reads from the header: "version 3" becomes facts["version"] == "3".
std::map<std::string, std::string> readFacts(const fs::path& path) {
  std::map<std::string, std::string> facts;
  std::ifstream stream(path);
  std::string line;
  while (std::getline(stream, line)) {
    std::size_t blank = line.find(' ');
    facts[line.substr(0, blank)] = blank == std::string::npos ? "" : line.substr(blank + 1);
  }
  return facts;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "the report does not end with CR LF";
  return lines;
}

// The report of karvel -i, taken apart.
struct InfoReport {
  std::string title;
  std::vector<int> decimals;                 // of each structure line
  std::map<std::string, std::string> facts;  // label -> value
  std::vector<std::string> problems;         // the lines after the facts
};

InfoReport runInfo(const fs::path& dir, const std::string& table) {
  karvel::test::Run command;
  command.args = {"-i", table};
  command.workDir = dir.string();
  karvel::test::Outcome run = karvel::test::RunKarvel(command);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  std::vector<std::string> lines = splitLines(run.out);
  InfoReport report;
  if (lines.empty()) return report;
  report.title = lines[0];
  std::size_t at = 1;
  while (at < lines.size() && lines[at] != "File Structure ---------") ++at;
  for (++at; at < lines.size() && lines[at].rfind("Total:", 0) != 0; ++at)
    report.decimals.push_back(std::stoi(lines[at].substr(24)));
  while (at < lines.size() && lines[at] != "Table Check ------------") ++at;
  const char* labels[] = {"Version", "Last update", "Header length", "Record length",
                          "Records", "File size",   "Code page",     "Memo file"};
  for (const char* label : labels) {
    ++at;
    if (at >= lines.size()) break;
    const std::string& line = lines[at];
    EXPECT_EQ(line.substr(0, line.find(':')), label);
    EXPECT_EQ(line.find_first_not_of(' ', line.find(':') + 1), 15U) << line;
    report.facts[label] = line.size() > 15 ? line.substr(15) : "";
  }
  for (++at; at < lines.size() && !lines[at].empty(); ++at) report.problems.push_back(lines[at]);
  EXPECT_EQ(at + 1, lines.size()) << "the block ends with an empty line, and the report with it";
  return report;
}

// The facts that follow from the file's own bytes.
void expectHeaderFacts(const InfoReport& report, const fs::path& path) {
  const std::string bytes = readFile(path);
  ASSERT_GE(bytes.size(), 32U);
  const std::uint8_t version = static_cast<std::uint8_t>(bytes[0]);
  EXPECT_EQ(report.facts.at("Version").substr(0, 3), hexByte(version) + " ");
  EXPECT_EQ(report.facts.at("Header length"), std::to_string(little(bytes, 8, 2)));
  EXPECT_EQ(report.facts.at("Record length"), std::to_string(little(bytes, 10, 2)));
  EXPECT_EQ(report.facts.at("Records"), std::to_string(little(bytes, 4, 4)));
  EXPECT_EQ(report.facts.at("File size"), std::to_string(bytes.size()));
  const std::uint8_t driver = static_cast<std::uint8_t>(bytes[29]);
  if (driver == 0) {
    EXPECT_EQ(report.facts.at("Code page").substr(0, 10), "not stated");
  } else {
    EXPECT_EQ(report.facts.at("Code page").substr(0, 3), hexByte(driver) + " ");
  }
  std::vector<int> decimals;
  for (std::size_t p = 32; p < bytes.size() && bytes[p] != '\x0D'; p += 32)
    decimals.push_back(static_cast<std::uint8_t>(bytes[p + 17]));
  EXPECT_EQ(report.decimals, decimals);
}

const std::string FoxProBlock = "263 bytes more than 33 + 32 * ";
const std::string NoEndMarker = "No 0x1A after the last record (harmless)";

struct Table {
  const char* name;
  std::vector<std::string> problems;  // empty: "No problems found"
};

// Runs karvel -i on NAME.DBF in tableDir and checks its report against the file's bytes,
// against dbfread's NAME.facts in factsDir and against the problems the table has.
void checkTable(const fs::path& tableDir, const fs::path& factsDir, const Table& table) {
  const std::string file = std::string(table.name) + ".DBF";
  std::map<std::string, std::string> dbfread =
      readFacts(factsDir / (std::string(table.name) + ".facts"));
  ASSERT_FALSE(dbfread.empty()) << "no facts for " << file;
  InfoReport report = runInfo(tableDir, file);
  ASSERT_EQ(report.facts.size(), 8U);
  EXPECT_EQ(report.title, Title(file));
  expectHeaderFacts(report, tableDir / file);

  EXPECT_EQ(report.facts["Version"].substr(0, 2), hexByte(std::stoul(dbfread["version"])));
  EXPECT_EQ(report.facts["Last update"], dbfread["update"]);
  EXPECT_EQ(report.facts["Header length"], dbfread["header"]);
  EXPECT_EQ(report.facts["Record length"], dbfread["length"]);
  EXPECT_EQ(report.facts["Records"], dbfread["records"]);
  const unsigned long driver = std::stoul(dbfread["driver"]);
  EXPECT_EQ(report.facts["Code page"].substr(0, driver == 0 ? 10 : 2),
            driver == 0 ? "not stated" : hexByte(driver));
  const std::string memo = karvel::test::unhex(dbfread["memo"]);
  EXPECT_EQ(report.facts["Memo file"], memo.empty() ? "none" : memo + " found");
  std::ostringstream decimals;
  for (std::size_t k = 0; k < report.decimals.size(); ++k)
    decimals << (k ? " " : "") << report.decimals[k];
  EXPECT_EQ(decimals.str(), dbfread["decimals"]);

  std::vector<std::string> problems = table.problems;
  if (problems.empty()) problems.push_back("No problems found");
  EXPECT_EQ(report.problems, problems);
  // Deleted records are a problem line of their own, with dbfread's count.
  const long deleted = std::stol(dbfread["deleted"]);
  const std::string deletedLine =
      std::to_string(deleted) + (deleted == 1 ? " record deleted" : " records deleted");
  EXPECT_EQ(std::count(problems.begin(), problems.end(), deletedLine), deleted > 0 ? 1 : 0);
}

class ForeignCheckTest : public testing::TestWithParam<Table> {};

TEST_P(ForeignCheckTest, FactsAgreeWithTheHeaderBytesAndWithDbfread) {
  checkTable(ForeignDir, ForeignDir, GetParam());
}

// python3-dbf writes its FoxPro tables, and Visual FoxPro ones, with the 263-byte block and
// without the 0x1A at the end; ogr2ogr keeps a name byte above 127. DBASE4 comes from the
// test table builder, read by dbfread as the others.
INSTANTIATE_TEST_SUITE_P(
    Writers, ForeignCheckTest,
    testing::Values(Table{"DELETED", {"4 records deleted"}}, Table{"EMPTY", {}},
                    Table{"FOXPRO",
                          {"Header length 456 is " + FoxProBlock +
                               "5 = 193: room for a Visual FoxPro block (harmless)",
                           NoEndMarker, "1 record deleted"}},
                    Table{"VISUAL",
                          {"Header length 520 is " + FoxProBlock +
                               "7 = 257: the Visual FoxPro block (harmless)",
                           NoEndMarker, "1 record deleted"}},
                    Table{"HIGHBYTE", {}}, Table{"LONGCHAR", {}},
                    Table{"MEMO", {"1 record deleted"}},
                    // Bytes above 127 are letters of the table's code page.
                    Table{"OGR", {}}, Table{"SHAPEEMP", {}}, Table{"WIDE", {}},
                    Table{"DECIMALS", {}}, Table{"DBASE4", {"1 record deleted"}},
                    Table{"FOXMEMO",
                          {"Header length 424 is " + FoxProBlock +
                               "4 = 161: room for a Visual FoxPro block (harmless)",
                           NoEndMarker}},
                    Table{"MEMOLINE", {"1 record deleted"}},
                    Table{"VFPMEMO",
                          {"Header length 392 is " + FoxProBlock +
                               "3 = 129: the Visual FoxPro block (harmless)",
                           NoEndMarker, "1 record deleted"}}),
    [](const testing::TestParamInfo<Table>& table) { return std::string(table.param.name); });

TEST(ExampleCheckTest, EachExampleTableShowsItsFactsAndProblems) {
  const Table tables[] = {
      {"CDS", {"1 record deleted"}},
      {"PEOPLE", {"1 record deleted"}},
      {"WIDE", {}},
      {"NOTES", {"1 record deleted"}},
  };
  for (const Table& table : tables) {
    SCOPED_TRACE(table.name);
    checkTable(ExampleDir, ExampleFacts, table);
  }
}

// The example of the README and the man page: header 97, records of 14, a count of 8, and
// the file cut to 170 bytes.
TEST(ExampleCheckTest, ATableCutShortShowsItsWholeRecordsAndTheBytesMissing) {
  karvel::test::TempDir dir;
  karvel::test::TableBuilder orders;
  orders.Field("NAME", 'C', 10).Field("QTY", 'N', 3, 1);
  for (int k = 1; k <= 8; ++k) {
    const std::string name = "item " + std::to_string(k);
    if (k == 3) {
      orders.DeletedRecord({name, "1.5"});
    } else {
      orders.Record({name, "2.0"});
    }
  }
  orders.EndMarker().TruncateTo(170).Write(dir, "ORDERS.DBF");
  karvel::test::Run command;
  command.args = {"-i", "ORDERS.DBF"};
  command.workDir = dir.path();
  karvel::test::Outcome run = karvel::test::RunKarvel(command);
  EXPECT_EQ(run.out, karvel::test::Lines({
                         "ORDERS.DBF =============",
                         "",
                         "Total: 8 Records",
                         "",
                         "File Structure ---------",
                         "NAME            10     C   0",
                         "QTY              3     N   1",
                         "Total:          14 Bytes",
                         "",
                         "Table Check ------------",
                         "Version:       03 (dBase III)",
                         "Last update:   2024-01-31",
                         "Header length: 97",
                         "Record length: 14",
                         "Records:       8",
                         "File size:     170",
                         "Code page:     not stated",
                         "Memo file:     none",
                         "File holds 5 whole records of 8, 39 bytes missing",
                         "1 record deleted",
                         "",
                     }));
  EXPECT_EQ(run.err, "");
  // Bytes missing from the records show the table damaged.
  EXPECT_EQ(run.status, 2);
}

}  // namespace
