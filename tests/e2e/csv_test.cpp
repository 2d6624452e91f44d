// CSV under option c as another program meets it: rows in place of the whole report
// whatever the other options, line ends, several tables, faults, and every committed table
// of other writers and every sample table read back into the values of its JSON Lines.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "e2e_support.h"
#include "outside_programs.h"
#include "support/csv_reader.h"
#include "table/memo_builder.h"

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

// The tables every reading runs over: the foreign and coded ones, the examples and the real
// tables of other projects.
std::vector<fs::path> AllTables() {
  const fs::path source = KARVEL_SOURCE_DIR;
  std::vector<fs::path> tables;
  auto isTable = [](const fs::path& path) {
    std::string extension = path.extension().string();
    for (char& ch : extension) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return extension == ".DBF";
  };
  for (const char* dir : {"tests/e2e/foreign", "tests/e2e/coded", "examples"})
    for (const fs::directory_entry& file : fs::directory_iterator(source / dir))
      if (isTable(file.path())) tables.push_back(file.path());
  for (const fs::directory_entry& file :
       fs::recursive_directory_iterator(source / "tests/data/tables"))
    if (isTable(file.path())) tables.push_back(file.path());
  std::sort(tables.begin(), tables.end());
  return tables;
}

// Python's csv and json over one table's rows and lines: each row must hold the values of its
// line, null an empty field, true and false as those words, numbers with the digits JSON has;
// the header the keys. Prints "ok" and the number of rows, or the first difference.
constexpr const char* CompareCsvJson = R"(
import csv, json, sys
csv.field_size_limit(sys.maxsize)
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f))
with open(sys.argv[2], encoding='utf-8') as f:
    lines = [json.loads(l, parse_float=str, parse_int=str) for l in f]
def text(v):
    return '' if v is None else 'true' if v is True else 'false' if v is False else v
if len(rows) != len(lines) + 1:
    sys.exit('%d rows for %d lines' % (len(rows) - 1, len(lines)))
for n, obj in enumerate(lines, 1):
    if n == 1 and rows[0] != list(obj.keys()):
        sys.exit('header %r, keys %r' % (rows[0], list(obj.keys())))
    if rows[n] != [text(v) for v in obj.values()]:
        sys.exit('row %d: %r, line %r' % (n, rows[n], obj))
print('ok', len(lines))
)";

// Under -c, and as well under -e, -m and -b, which change nothing of it, each row holds the
// values that -j writes for its record, read back by Python's csv and json; -j's values are
// those python3-dbfread reads (typed_output_test.cpp).
TEST(CsvValuesTest, EveryTablesRowsHoldTheValuesOfItsJsonLines) {
  const std::string python = SystemPython();
  KARVEL_NEED_PROGRAM(python, "python3");
  TempDir scratch;
  const std::string script = scratch.write("compare.py", CompareCsvJson);
  for (const fs::path& table : AllTables()) {
    SCOPED_TRACE(table.string());
    const std::string dir = table.parent_path().string();
    const std::string name = table.filename().string();
    const Outcome json = RunKarvel({.args = {"-j", name}, .workDir = dir});
    const std::string lines = scratch.write("lines.json", json.out);
    for (const char* option : {"-c", "-cmbe"}) {
      SCOPED_TRACE(option);
      const Outcome csv = RunKarvel({.args = {option, name}, .workDir = dir});
      EXPECT_EQ(csv.status, json.status);
      EXPECT_EQ(csv.err, json.err);
      const Outcome compared =
          RunOutside(python, {script, scratch.write("rows.csv", csv.out), lines});
      EXPECT_EQ(compared.err, "");
      EXPECT_EQ(compared.out.substr(0, 3), "ok ") << compared.out;
    }
  }
}

// The README's own load: text of a table whose code page is 1252, Visual FoxPro integers and
// a memo, imported by sqlite3 as the UTF-8 text and the numbers they are.
TEST(CsvValuesTest, Sqlite3ImportsValidTextNumbersAndMemos) {
  KARVEL_NEED_PROGRAM(FindProgram("sqlite3"), "sqlite3 (package sqlite3)");
  TempDir dir;
  MemoBuilder memo(MemoBuilder::Format::FoxPro, 64);
  const std::uint32_t note = memo.Text("first line\r\nsecond, \"quoted\"");
  memo.Write(dir, "V.FPT");
  TableBuilder()
      .Version(0x30)
      .LanguageDriver(0x03)
      .AfterTerminator(std::string(263, '\0'))
      .Field("NAME", 'C', 6)
      .Field("COUNT", 'I', 4)
      .Field("NOTES", 'M', 4)
      .Field("DAY", 'D', 8)
      .Field("OK", 'L', 1)
      .RawRecord(" Caf\xE9  " + std::string("\x2A\x00\x00\x00", 4) + MemoBuilder::Binary(note) +
                 "20240229T")
      .RawRecord(" " + std::string(6, ' ') + std::string("\xFF\xFF\xFF\xFF", 4) +
                 std::string(4, '\0') + "        ?")
      .Write(dir, "V.DBF");
  const Outcome csv = RunKarvel({.args = {"-c", "V.DBF"}, .workDir = dir.path()});
  EXPECT_EQ(csv.err, "");
  EXPECT_EQ(
      csv.out,
      Lines({"NAME,COUNT,NOTES,DAY,OK",
             "Caf\xC3\xA9,42,\"first line\r\nsecond, \"\"quoted\"\"\",2024-02-29,true", ",-1,,,"}));
  const std::string rows = dir.write("ROWS.CSV", csv.out);
  const Outcome imported =
      Sqlite(dir.at("v.db"), ".import --csv " + rows + " v\n" +
                                 "SELECT name, length(name), count + 1, replace(notes, char(13), "
                                 "'~'), day, ok FROM v;\n");
  EXPECT_EQ(imported.err, "");
  EXPECT_EQ(imported.out,
            "Caf\xC3\xA9|4|43|first line~\nsecond, \"quoted\"|2024-02-29|true\n|0|0|||\n");
}

}  // namespace
}  // namespace karvel::test
