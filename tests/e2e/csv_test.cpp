// CSV under option c as another program meets it: rows in place of the whole report
// whatever the other options, line ends, several tables, faults, and every committed table
// of other writers and every sample table read back into exactly the rows that
// python3-dbfread gives.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dbfread_decoded.h"
#include "dbfread_reading.h"
#include "e2e_support.h"
#include "outside_programs.h"
#include "support/csv_reader.h"

namespace karvel::test {
namespace {

namespace fs = std::filesystem;

using CsvTest = KarvelRun;

// TEST.DBF as CSV.
std::string TestCsv(const std::string& eol = "\r\n") {
  return Lines({"NAME,AGE", "Smith,42", ",7"}, eol);
}

TEST_F(CsvTest, RowsReplaceTheWholeReportWhateverTheOtherOptions) {
  dir.write("NOTES.TXT", "not a table");
  CheckAll(dir, {
                    {{"-c", "TEST.DBF"}, TestCsv(), "", 0},
                    {{"-crsl", "TEST.DBF"}, TestCsv(), "", 0},
                    {{"-l", "TEST.DBF", "-i", "/c"}, TestCsv(), "", 0},
                    {{"-cu", "TEST.DBF"}, TestCsv("\n"), "", 0},
                    // Each table has its header row; warnings stay off standard output.
                    {{"-c", "TEST.DBF", "NOTES.TXT", "TEST.DBF"},
                     TestCsv() + TestCsv(),
                     NotValid("NOTES.TXT"),
                     2},
                });
}

// A record the file ends inside is no row, whether records of the count follow it or not:
// the table ends with the rows before it. What sqlite3 imports holds the whole rows alone.
TEST_F(CsvTest, ARecordTheFileEndsInsideIsNoRow) {
  KARVEL_NEED_PROGRAM(FindProgram("sqlite3"), "sqlite3 (package sqlite3)");
  // 97 bytes of header, then records of 24 bytes: the cut leaves "Ni" of the second NAME.
  const std::size_t cut = 97 + 24 + 3;
  const std::string warning =
      WarningLine("Record 2 of \"CUT.DBF\" cut short by the end of the file");
  for (const std::uint32_t count : {2u, 3u}) {
    SCOPED_TRACE(count);
    TableBuilder()
        .Field("NAME", 'C', 20)
        .Field("AGE", 'N', 3)
        .Record({"Smith", " 42"})
        .Record({"Nina", "  7"})
        .Count(count)
        .TruncateTo(cut)
        .Write(dir, "CUT.DBF");
    Outcome csv = Karvel({"-cu", "CUT.DBF"});
    EXPECT_EQ(csv.out, Lines({"NAME,AGE", "Smith,42"}, "\n"));
    EXPECT_EQ(csv.err, warning);
    EXPECT_EQ(csv.status, 2);

    const std::string rows = dir.write("ROWS.CSV", csv.out);
    const std::string database = dir.at("cut" + std::to_string(count) + ".db");
    Outcome imported =
        Sqlite(database, ".import --csv " + rows + " people\n" + "SELECT name, age FROM people;\n");
    EXPECT_EQ(imported.err, "");
    EXPECT_EQ(imported.out, "Smith|42\n");
  }
  // Under -d a deleted record the file ends inside is no row either.
  TableBuilder()
      .Field("NAME", 'C', 20)
      .Field("AGE", 'N', 3)
      .Record({"Smith", " 42"})
      .DeletedRecord({"Nina", "  7"})
      .TruncateTo(cut)
      .Write(dir, "CUT.DBF");
  Outcome deleted = Karvel({"-cdu", "CUT.DBF"});
  EXPECT_EQ(deleted.out, Lines({"_DELETED,NAME,AGE", ",Smith,42"}, "\n"));
  EXPECT_EQ(deleted.err, warning);
  EXPECT_EQ(deleted.status, 2);
}

TEST_F(CsvTest, AValueWithACommaAQuoteAndALineBreakReadsBackWhole) {
  const std::string awkward = "a, \"quoted\"\r\nnext line\nand \"\"";
  TableBuilder()
      .Field("TEXT", 'C', 60)
      .Field("N", 'N', 5)
      .Record({awkward, "  1"})
      .Write(dir, "ODD.DBF");
  for (const std::string eol : {"\r\n", "\n"}) {
    SCOPED_TRACE(eol.size());
    Outcome run = Karvel({eol.size() == 1 ? "-cu" : "-c", "ODD.DBF"});
    CsvRows rows;
    EXPECT_TRUE(ReadCsv(run.out, eol, rows)) << run.out;
    EXPECT_EQ(rows, (CsvRows{{"TEXT", "N"}, {awkward, "1"}}));
  }
}

struct Table {
  const char* directory;  // in the source tree
  const char* name;
  const char* reading;  // the directory of its NAME.expected, in the source tree
  friend void PrintTo(const Table& table, std::ostream* out) {
    *out << table.directory << "/" << table.name << ".DBF";
  }
};

class CsvReadingTest : public ::testing::TestWithParam<Table> {};

// dbfread's raw values lose their trailing blanks in the reading; numbers lose their
// leading ones in CSV too.
TEST_P(CsvReadingTest, RowsAreThoseOfDbfread) {
  const Table& table = GetParam();
  const fs::path source = KARVEL_SOURCE_DIR;
  Expected expected =
      readExpected(source / table.reading / (std::string(table.name) + ".expected"));
  ASSERT_FALSE(expected.fields.empty()) << "no reading for " << table.name;
  CsvRows wanted(1);
  for (const ExpectedField& field : expected.fields) wanted[0].push_back(field.name);
  for (const ExpectedRecord& record : expected.records) {
    std::vector<std::string>& row = wanted.emplace_back();
    for (std::size_t f = 0; f < expected.fields.size(); ++f) {
      std::string value = record.values[f];
      char type = expected.fields[f].type;
      if (type == 'N' || type == 'F') value.erase(0, value.find_first_not_of(' '));
      row.push_back(value);
    }
  }

  Outcome run = RunKarvel({.args = {"-c", std::string(table.name) + ".DBF"},
                           .workDir = (source / table.directory).string()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  CsvRows rows;
  EXPECT_TRUE(ReadCsv(run.out, "\r\n", rows));
  EXPECT_EQ(rows, wanted);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, CsvReadingTest,
    ::testing::Values(Table{"tests/e2e/foreign", "DELETED", "tests/e2e/foreign"},
                      Table{"tests/e2e/foreign", "EMPTY", "tests/e2e/foreign"},
                      Table{"tests/e2e/foreign", "LONGCHAR", "tests/e2e/foreign"},
                      Table{"tests/e2e/foreign", "HIGHBYTE", "tests/e2e/foreign"},
                      Table{"tests/e2e/foreign", "MEMO", "tests/e2e/foreign"},
                      Table{"tests/e2e/foreign", "FOXPRO", "tests/e2e/foreign"},
                      Table{"tests/e2e/foreign", "VISUAL", "tests/e2e/foreign"},
                      Table{"tests/e2e/foreign", "WIDE", "tests/e2e/foreign"},
                      Table{"tests/e2e/foreign", "SHAPEEMP", "tests/e2e/foreign"},
                      Table{"tests/e2e/foreign", "OGR", "tests/e2e/foreign"},
                      Table{"tests/e2e/foreign", "DECIMALS", "tests/e2e/foreign"},
                      Table{"tests/e2e/foreign", "DBASE4", "tests/e2e/foreign"},
                      Table{"tests/e2e/foreign", "FOXMEMO", "tests/e2e/foreign"},
                      Table{"tests/e2e/foreign", "MEMOLINE", "tests/e2e/foreign"},
                      Table{"tests/e2e/foreign", "VFPMEMO", "tests/e2e/foreign"},
                      Table{"examples", "CDS", "tests/e2e/examples"},
                      Table{"examples", "PEOPLE", "tests/e2e/examples"},
                      Table{"examples", "WIDE", "tests/e2e/examples"},
                      Table{"examples", "NOTES", "tests/e2e/examples"}),
    [](const ::testing::TestParamInfo<Table>& table) {
      return std::string(table.param.directory[0] == 'e' ? "Example" : "Foreign") +
             table.param.name;
    });

// Each field's type letter, from the table's descriptors.
std::string FieldTypes(const fs::path& table) {
  std::ifstream stream(table, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(stream)), {});
  std::string types;
  for (std::size_t at = 32; at + 32 <= bytes.size() && bytes[at] != '\r'; at += 32)
    types.push_back(bytes[at + 11]);
  return types;
}

// A value as the listing shows it, its control bytes written as \xNN, back to its bytes.
// The tables below hold no backslash of their own.
std::string Unescaped(const std::string& shown) {
  std::string bytes;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown.compare(i, 2, "\\x") == 0 && i + 4 <= shown.size()) {
      bytes.push_back(static_cast<char>(std::stoi(shown.substr(i + 2, 2), nullptr, 16)));
      i += 3;
    } else {
      bytes.push_back(shown[i]);
    }
  }
  return bytes;
}

class CsvDecodedTest : public ::testing::TestWithParam<const char*> {};

// Under -c with the options of each of dbfread's decoded readings, the rows hold the values
// that the decoded listing shows, control bytes as they are.
TEST_P(CsvDecodedTest, RowsAreThoseOfDbfreadDecoding) {
  const fs::path dir = fs::path(KARVEL_SOURCE_DIR) / "tests/e2e/coded";
  const std::string table = std::string(GetParam()) + ".DBF";
  const Decoded decoded = readDecoded(dir / (std::string(GetParam()) + ".decoded"));
  ASSERT_FALSE(decoded.readings.empty()) << "no reading for " << table;
  const std::string types = FieldTypes(dir / table);
  ASSERT_EQ(types.size(), decoded.names.size());
  for (const Reading& reading : decoded.readings) {
    std::string options = reading.options;
    options[1] = 'c';
    SCOPED_TRACE(options);
    CsvRows wanted = {decoded.names};
    for (const DecodedRecord& record : reading.records) {
      std::vector<std::string>& row = wanted.emplace_back();
      for (std::size_t k = 0; k < record.values.size(); ++k) {
        std::string value = Unescaped(record.values[k]);
        if (types[k] == 'N' || types[k] == 'F') value.erase(0, value.find_first_not_of(' '));
        row.push_back(value);
      }
    }
    Outcome run = RunKarvel({.args = {options, table}, .workDir = dir.string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    CsvRows rows;
    EXPECT_TRUE(ReadCsv(run.out, "\r\n", rows));
    EXPECT_EQ(rows, wanted);
  }
}

// The tables of coded_tables_test.cpp: code pages in the language-driver byte and in a
// .cpg, and Visual FoxPro binary fields.
INSTANTIATE_TEST_SUITE_P(Writers, CsvDecodedTest, ::testing::ValuesIn(CodedTables), ParamName);

}  // namespace
}  // namespace karvel::test
