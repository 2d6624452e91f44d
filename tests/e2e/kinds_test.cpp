// The kinds of table beyond dBase III+: dBase II, dBase 7, FoxPro's long character fields,
// headers without a terminator. The real tables of other projects' suites beside the
// checkout (../shared/tables) must all open, and those of the new kinds give the counts,
// structures and values their projects expect; pr90.dbf's values are held against
// python3-dbfread's reading of it (dbfread reads neither dBase II nor dBase 7). Without
// those tables, or without dbfread, the cases that need them skip.
#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "dbfread_reading.h"
#include "e2e_support.h"

namespace karvel::test {
namespace {

namespace fs = std::filesystem;

const fs::path SharedTables = KARVEL_SHARED_TABLES;

// The lines of text, split at CR LF.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

// A field as -s shows it.
struct Shown {
  std::string name;
  int length = 0;
  char type = 0;
};

// The structure block of a report: its field lines, up to "Total:".
std::vector<Shown> Structure(const std::string& out) {
  std::vector<Shown> fields;
  const std::vector<std::string> lines = SplitLines(out);
  auto line = std::find(lines.begin(), lines.end(), "File Structure ---------");
  if (line == lines.end()) return fields;
  for (++line; line != lines.end() && line->rfind("Total:", 0) != 0; ++line) {
    Shown field;
    field.type = line->back();
    std::size_t lengthEnd = line->find_last_not_of(' ', line->size() - 2);
    std::size_t lengthStart = line->find_last_of(' ', lengthEnd) + 1;
    field.length = std::stoi(line->substr(lengthStart, lengthEnd + 1 - lengthStart));
    field.name = line->substr(0, line->find_last_not_of(' ', lengthStart - 1) + 1);
    fields.push_back(field);
  }
  return fields;
}

// The values of each entry of a listing (a line of hyphens and the record number, then
// each field's line with its value from column 13), by record number.
std::map<int, std::vector<std::string>> Entries(const std::string& out) {
  std::map<int, std::vector<std::string>> entries;
  std::vector<std::string>* entry = nullptr;
  for (const std::string& line : SplitLines(out)) {
    if (line.rfind("--------- ", 0) == 0) {
      entry = &entries[std::stoi(line.substr(10))];
    } else if (entry != nullptr) {
      entry->push_back(line.size() > 13 ? line.substr(13) : "");
    }
  }
  return entries;
}

class KindsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_directory(SharedTables))
      GTEST_SKIP() << "no real tables at " << SharedTables << ": the kinds are not checked";
  }
  Outcome Report(const fs::path& table, std::vector<std::string> options) {
    options.push_back(table.filename().string());
    return RunKarvel({.args = options, .workDir = table.parent_path().string()});
  }
};

TEST_F(KindsTest, EveryRealTableOpens) {
  int tables = 0;
  for (const fs::directory_entry& file : fs::recursive_directory_iterator(SharedTables)) {
    std::string extension = file.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::toupper);
    if (extension != ".DBF") continue;
    SCOPED_TRACE(file.path().string());
    ++tables;
    const Outcome got = Report(file.path(), {"-rs"});
    EXPECT_EQ(got.err, "");
    EXPECT_NE(got.out.find(" Records\r\n"), std::string::npos) << got.out;
  }
  EXPECT_GE(tables, 30);
}

TEST_F(KindsTest, TheNewKindsGiveTheCountsAndStructuresTheirProjectsExpect) {
  const struct {
    const char* table;
    const char* count;
    std::vector<Shown> fields;
    int recordLength;
  } cases[] = {
      {"ruby-dbf/dbase_02.dbf",
       "Total: 9 Records",
       {{"EMP:NMBR", 3, 'N'},
        {"LAST", 10, 'C'},
        {"FIRST", 10, 'C'},
        {"ADDR", 20, 'C'},
        {"CITY", 15, 'C'},
        {"ZIP:CODE", 10, 'C'},
        {"PHONE", 9, 'C'},
        {"SSN", 11, 'C'},
        {"HIREDATE", 8, 'C'},
        {"TERMDATE", 8, 'C'},
        {"CLASS", 3, 'C'},
        {"DEPT", 3, 'C'},
        {"PAYRATE", 8, 'N'},
        {"START:PAY", 8, 'N'}},
       127},
      {"php-xbase/dBase/dBaseVII.dbf",
       "Total: 3 Records",
       {{"NAME", 20, 'C'},
        {"BIRTHDAY", 8, 'D'},
        {"IS_MAN", 1, 'L'},
        {"BIO", 10, 'M'},
        {"MONEY", 20, 'N'},
        {"IMAGE", 10, 'M'},
        {"AUTO_INC", 4, '+'},
        {"INTEGER", 4, 'I'},
        {"LARGE_INT", 20, 'N'},
        {"DATETIME", 8, '@'},
        {"BLOB", 10, 'B'},
        {"DBASE_OLE", 10, 'G'}},
       126},
      {"ruby-dbf/dbase_8c.dbf",
       "Total: 10 Records",
       {{"ID", 4, '+'},
        {"Name", 30, 'C'},
        {"Species", 40, 'C'},
        {"Length CM", 20, 'N'},
        {"Description", 10, 'M'},
        {"OLE Graphic", 10, 'G'}},
       115},
      {"php-xbase/dBase/dBaseVII_int.dbf", "Total: 6 Records", {{"INT", 4, 'I'}}, 5},
      {"php-xbase/dBase/dBaseVII_double.dbf", "Total: 5 Records", {{"double", 8, 'O'}}, 9},
      {"php-xbase/dBase/dBaseVII_ts.dbf", "Total: 15 Records", {{"TS", 8, '@'}}, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    const Outcome got = Report(SharedTables / c.table, {"-rs"});
    EXPECT_NE(got.out.find(std::string("\r\n") + c.count + "\r\n"), std::string::npos) << got.out;
    const std::vector<Shown> fields = Structure(got.out);
    ASSERT_EQ(fields.size(), c.fields.size()) << got.out;
    for (std::size_t k = 0; k < fields.size(); ++k) {
      // The structure shows a name up to its first byte outside letters, digits and "_".
      EXPECT_EQ(c.fields[k].name.rfind(fields[k].name, 0), 0u) << fields[k].name;
      EXPECT_FALSE(fields[k].name.empty());
      EXPECT_EQ(fields[k].length, c.fields[k].length) << c.fields[k].name;
      EXPECT_EQ(fields[k].type, c.fields[k].type) << c.fields[k].name;
    }
    EXPECT_NE(
        got.out.find("Total:      " + std::string(6 - std::to_string(c.recordLength).size(), ' ') +
                     std::to_string(c.recordLength) + " Bytes"),
        std::string::npos);
  }
}

TEST_F(KindsTest, TheNewKindsListTheValuesTheirProjectsExpect) {
  const struct {
    const char* table;
    int record;
    std::vector<std::pair<std::size_t, std::string>> values;  // field number, value
  } cases[] = {
      {"ruby-dbf/dbase_02.dbf",
       1,
       {{0, "  2"},
        {1, "Stegman"},
        {2, "Joe"},
        {3, "4421 W 166th ST"},
        {4, "LAWNDALE"},
        {12, "   6.000"}}},
      {"php-xbase/dBase/dBaseVII.dbf", 1, {{0, "Groot"}, {8, "                   4"}}},
      {"php-xbase/dBase/dBaseVII.dbf", 2, {{0, "Rocket Raccoon"}, {5, "0000000063"}}},
      {"php-xbase/dBase/dBaseVII.dbf", 3, {{0, "Star-Lord"}, {8, "                   6"}}},
      {"ruby-dbf/dbase_8c.dbf",
       1,
       {{1, "Clown Triggerfish"},
        {2, "Ballistoides conspicillum"},
        {3, "            100.0000"},
        {4, "       834"},
        {5, "       836"}}},
      {"ruby-dbf/dbase_8c.dbf",
       10,
       {{1, "Bluehead Wrasse"}, {2, "Thalassoma bifasciatum"}, {3, "             15.0000"}}},
      {"php-xbase/foxpro/pr90.dbf",
       1,
       {{3, "He will call us on the 18th to settle - 123 xp"},
        {4, "F"},
        {6, "20070515"},
        {11, "108551"},
        {12, "         1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " record " + std::to_string(c.record));
    const Outcome got = Report(SharedTables / c.table, {"-l"});
    EXPECT_EQ(got.err, "");
    const std::vector<std::string> entry = Entries(got.out)[c.record];
    for (const auto& [field, value] : c.values) {
      ASSERT_LT(field, entry.size());
      EXPECT_EQ(entry[field], value) << "field " << field + 1;
    }
  }
  // pr90's NOTE of record 2 is three runs of the digits 0 to 9, ten times each.
  std::string digits;
  for (int run = 0; run < 3; ++run)
    for (char digit = '0'; digit <= '9'; ++digit) digits.append(10, digit);
  const Outcome pr90 = Report(SharedTables / "php-xbase/foxpro/pr90.dbf", {"-l"});
  EXPECT_EQ(Entries(pr90.out)[2].at(3), digits);
  EXPECT_EQ(Entries(pr90.out)[2].at(11), "108552");
}

// python3-dbfread's reading of pr90.dbf: a line for each live record, the raw bytes of each
// value as hexadecimal ("-" when empty), trailing blanks removed.
constexpr const char* ReadRaw = R"(
import sys
try:
    import dbfread
except ImportError:
    sys.exit(3)
table = dbfread.DBF(sys.argv[1], raw=True, ignore_missing_memofile=True)
print(' '.join('%s/%d' % (f.name, f.length) for f in table.fields))
for record in table:
    print(' '.join(v.rstrip(b' ').hex() or '-' for v in record.values()))
)";

TEST_F(KindsTest, LongCharacterFieldsAgreeWithDbfread) {
  const fs::path table = SharedTables / "php-xbase/foxpro/pr90.dbf";
  const Outcome reading =
      RunKarvel({.args = {"-c", ReadRaw, table.string()}, .program = "/usr/bin/python3"});
  if (reading.status == 3) GTEST_SKIP() << "python3-dbfread is not installed";
  ASSERT_EQ(reading.status, 0) << reading.err;
  std::istringstream lines(reading.out);
  std::string fieldLine;
  std::getline(lines, fieldLine);
  EXPECT_NE(fieldLine.find("NOTE/300"), std::string::npos) << fieldLine;
  const std::map<int, std::vector<std::string>> entries = Entries(Report(table, {"-l"}).out);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    SCOPED_TRACE("record " + std::to_string(number));
    std::istringstream words(line);
    const std::vector<std::string>& entry = entries.at(number);
    std::size_t k = 0;
    for (std::string word; words >> word; ++k) {
      ASSERT_LT(k, entry.size());
      EXPECT_EQ(entry[k], unhex(word)) << "field " << k + 1;
    }
    EXPECT_EQ(k, entry.size());
  }
  EXPECT_EQ(number, 5);
}

using KindsRun = KarvelRun;

TEST_F(KindsRun, ATableThatCannotBeReadSaysItsVersionIsNoKindOfTable) {
  TableBuilder table;
  table.Version(0x05).Field("NAME", 'C', 10).TruncateTo(60);
  table.Write(dir, "BAD.DBF");
  const Outcome got = Karvel({"-i", "BAD.DBF"});
  EXPECT_NE(got.err.find("\"BAD.DBF\" is no valid dBase III+ file!"), std::string::npos);
  EXPECT_NE(got.err.find("Version 0x05 is not a kind of table this program reads"),
            std::string::npos)
      << got.err;
  // A kind that is known but cut short still ends before its terminator.
  table.Version(0x03).Write(dir, "CUT.DBF");
  EXPECT_NE(Karvel({"-i", "CUT.DBF"}).err.find("It ends before the terminator"), std::string::npos);
}

TEST_F(KindsRun, TheDescriptorScanLeavesTheReadPositionAfterEachLength) {
  // 520 descriptors and no terminator: the seek to the 512th, at 16,384, fills block 1 and
  // traces the position that the read of the 511th's length left, 16,352 + 17.
  TableBuilder table;
  for (int k = 0; k < 520; ++k) table.Field("F" + std::to_string(k), 'C', 1);
  table.TruncateTo(32 + 32 * 520).Write(dir, "T.DBF");
  const Outcome got = Karvel({"-*r", "T.DBF"});
  EXPECT_NE(got.err.find("Read file position (T.DBF) : 16369\r\n"), std::string::npos) << got.err;
  EXPECT_EQ(got.err.find("16371"), std::string::npos);
}

TEST_F(KindsRun, NewKindsBuiltHereAreListed) {
  TableBuilder two;
  two.Layout(TableBuilder::Kind::DbaseII).Field("EMP:NMBR", 'N', 3).Field("LAST", 'C', 8);
  two.Record({"  2", "Stegman"}).Record({" 10", "Jones"}).Write(dir, "TWO.DBF");
  TableBuilder seven;
  seven.Layout(TableBuilder::Kind::Dbase7).Field("A long name of 31 characters...", 'C', 4);
  seven.Record({"abcd"}).Write(dir, "SEVEN.DBF");
  TableBuilder wide;
  wide.Version(0xF5).Field("NOTE", 'C', 300).Field("PRI", 'L', 1);
  wide.Record({std::string(299, 'x') + "y", "T"}).Write(dir, "WIDE.DBF");
  const Outcome got = Karvel({"-l", "TWO.DBF", "SEVEN.DBF", "WIDE.DBF"});
  EXPECT_EQ(got.err, "");
  // Names as stored; one longer than the column pushes its own line's value right.
  EXPECT_EQ(got.out, Lines({"TWO.DBF ================", "", "--------- 1", "EMP:NMBR       2",
                            "LAST         Stegman", "--------- 2", "EMP:NMBR      10",
                            "LAST         Jones", "SEVEN.DBF ==============", "", "--------- 1",
                            "A long name of 31 characters... abcd", "WIDE.DBF ===============", "",
                            "--------- 1", "NOTE         " + std::string(299, 'x') + "y",
                            "PRI          T"}));
}

TEST_F(KindsRun, LongCharacterValuesComeOutWholeInEveryReport) {
  // 299 bytes of 0x82, which code page 850 makes "é" (two bytes of UTF-8 each), then "y".
  const std::string stored = std::string(299, '\x82') + "y";
  std::string converted;
  for (int i = 0; i < 299; ++i) converted += "\xC3\xA9";
  converted += "y";
  TableBuilder wide;
  wide.Version(0xF5).Field("NOTE", 'C', 300).Field("PRI", 'L', 1);
  wide.Record({stored, "T"}).Record({"short", "F"}).Write(dir, "WIDE.DBF");
  dir.write("WIDE.CPG", "850");
  const struct {
    std::vector<std::string> args;
    std::string value;
  } cases[] = {
      {{"-l", "WIDE.DBF"}, "\r\nNOTE         " + stored + "\r\nPRI          T\r\n"},
      {{"-le", "WIDE.DBF"}, "\r\nNOTE         " + converted + "\r\nPRI          T\r\n"},
      {{"-c", "WIDE.DBF"}, "\r\n" + stored + ",T\r\nshort,F\r\n"},
      {{"-ce", "WIDE.DBF"}, "\r\n" + converted + ",T\r\nshort,F\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Outcome got = Karvel(c.args);
    EXPECT_EQ(got.err, "");
    EXPECT_NE(got.out.find(c.value), std::string::npos) << got.out;
  }
}

}  // namespace
}  // namespace karvel::test
