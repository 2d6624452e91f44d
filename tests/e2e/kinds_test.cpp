// The kinds of table beyond dBase III+: dBase II, dBase 7, FoxPro's long character fields,
// Visual FoxPro's varchar and varbinary, headers without a terminator, names as stored. The
// real tables of other projects' suites (tests/data/tables) must all
// open; those of the new kinds give the counts, structures and values their projects expect
// through -l, -lb, -lm, -c and -cm, and the table check names each kind and finds nothing
// false on any of them. pr90.dbf's values and every table's names are held against
// python3-dbfread's reading (dbfread reads neither dBase II nor dBase 7).
#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "dbfread_reading.h"
#include "e2e_support.h"
#include "support/csv_reader.h"

namespace karvel::test {
namespace {

namespace fs = std::filesystem;

// Compile-time path to the tables of the other projects' suites. The cases below name tables by
// their path under this directory, such as "ruby-dbf/dbase_02.dbf", so moving or renaming a table
// there means changing its key here too.
const fs::path SharedTables = KARVEL_SHARED_TABLES;
// The tables that come with real index files.
const fs::path IndexTables = KARVEL_INDEX_TABLES;

// The lines of text, split at CR LF.
std::vector<std::string> SplitLines(const std::string& text) {
  // Empty lines are kept as empty strings, while text after the last CR LF is dropped:
  // "a\r\n\r\nb" gives "a" and "". A lone CR or LF does not split a line, which matters for values
  // that hold such bytes.
  std::vector<std::string> lines;
  std::size_t at = 0;
  // The step of 2 passes over the CR LF itself; with 1, the next line would start with the LF.
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

// A field as -s shows it.
struct Shown {
  std::string name;
  // The width shown in the structure, in bytes of the record.
  int length = 0;
  char type = 0;
};

// The structure block of a report: its field lines, up to "Total:".
std::vector<Shown> Structure(const std::string& out) {
  // Parses each line from its right end, because a name may hold blanks ("Length CM") or be longer
  // than its column and push the numbers right. Type and length stand last on the line wherever
  // they begin.
  std::vector<Shown> fields;
  const std::vector<std::string> lines = SplitLines(out);
  auto line = std::find(lines.begin(), lines.end(), "File Structure ---------");
  // Without a structure block the result is empty, so a caller has to compare the number of fields
  // before it indexes them.
  if (line == lines.end()) return fields;
  for (++line; line != lines.end() && line->rfind("Total:", 0) != 0; ++line) {
    Shown field;
    // The type is the last character, so a line inside the block must not be empty: back() has no
    // meaning on an empty string.
    field.type = line->back();
    // For "N", 16 blanks, "2", 5 blanks and "N", the size is 24. The search starts at 22, left of
    // the type, and stops at the "2" in position 17; the blank before it is at 16, so the length
    // starts at 17 and reads 2.
    std::size_t lengthEnd = line->find_last_not_of(' ', line->size() - 2);
    std::size_t lengthStart = line->find_last_of(' ', lengthEnd) + 1;
    field.length = std::stoi(line->substr(lengthStart, lengthEnd + 1 - lengthStart));
    // Searching back from the blank before the length cuts the padding and leaves blanks inside
    // the name: in the example above it stops at position 0 and the name is "N".
    field.name = line->substr(0, line->find_last_not_of(' ', lengthStart - 1) + 1);
    fields.push_back(field);
  }
  return fields;
}

// The values of each entry of a listing (a line of hyphens and the record number, then
// each field's line with its value from column 13, a memo's further lines, which start with
// 13 blanks, joined to it by LF), by record number.
std::map<int, std::vector<std::string>> Entries(const std::string& out) {
  std::map<int, std::vector<std::string>> entries;
  // Points to the values of the entry being read, or is null before the first number line, so that
  // titles and a structure block ahead of it are passed over. Later insertions do not move a
  // std::map's elements, so the pointer stays valid.
  std::vector<std::string>* entry = nullptr;
  for (const std::string& line : SplitLines(out)) {
    // The prefix is nine hyphens and a blank, ten characters, so the record number starts at
    // position 10. The line "File Structure ---------" does not match, as it has its hyphens at
    // the end.
    if (line.rfind("--------- ", 0) == 0) {
      // A number met again, as in a listing of several tables, adds to the same entry. These
      // results are therefore meant for the listing of one table.
      entry = &entries[std::stoi(line.substr(10))];
    } else if (entry != nullptr && !entry->empty() && line.rfind(std::string(13, ' '), 0) == 0) {
      // back() needs a value to join to, hence the test for an empty entry in the condition. A
      // field line cannot be mistaken for a further line unless its name is blank.
      entry->back() += "\n" + line.substr(13);
    } else if (entry != nullptr) {
      // Cutting at column 13 keeps a number's leading blanks: "EMP:NMBR", 7 blanks and "2" gives "
      // 2". It is right for names of up to 12 characters; a longer one pushes its value further
      // right, and part of the name would end up in the value.
      entry->push_back(line.size() > 13 ? line.substr(13) : "");
    }
  }
  return entries;
}

// Runs the program on the real tables where they lie, whereas KindsRun further down builds its
// tables in a directory of its own.
class KindsTest : public ::testing::Test {
 protected:
  // Takes the options by value because the table's name is added behind them. The working
  // directory is the table's own and the name is passed without a path, so titles and messages
  // show the bare file name.
  Outcome Report(const fs::path& table, std::vector<std::string> options) {
    options.push_back(table.filename().string());
    return RunKarvel({.args = options, .workDir = table.parent_path().string()});
  }
};

TEST_F(KindsTest, EveryRealTableOpens) {
  int tables = 0;
  for (const fs::path& root : {SharedTables, IndexTables})
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(root)) {
      // The extension is compared in capitals, so that both ".dbf" and ".DBF" files are opened.
      std::string extension = file.path().extension().string();
      std::transform(extension.begin(), extension.end(), extension.begin(), ::toupper);
      if (extension != ".DBF") continue;
      SCOPED_TRACE(file.path().string());
      ++tables;
      // -r gives the count and -s the structure, so the header and its field descriptors have to
      // be read, but no record values are compared here.
      const Outcome got = Report(file.path(), {"-rs"});
      EXPECT_EQ(got.err, "");
      EXPECT_NE(got.out.find(" Records\r\n"), std::string::npos) << got.out;
    }
  // A lower bound, so that adding tables breaks nothing, while directories that hold few or no
  // tables do not let the loop pass without testing.
  EXPECT_GE(tables, 40);
}

TEST_F(KindsTest, TheNewKindsGiveTheCountsAndStructuresTheirProjectsExpect) {
  const struct {
    const char* table;
    const char* count;
    std::vector<Shown> fields;
    // The sum of the field lengths plus one byte for the deletion mark. For dbase_8c.dbf that is 4
    // + 30 + 40 + 20 + 10 + 10 = 114, and 1 more gives 115.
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
    // The line ends on both sides make the count match as a whole line, not as a part of a longer
    // one.
    EXPECT_NE(got.out.find(std::string("\r\n") + c.count + "\r\n"), std::string::npos) << got.out;
    const std::vector<Shown> fields = Structure(got.out);
    // Has to stop the test when the counts differ, since the loop indexes both lists with the same
    // k.
    ASSERT_EQ(fields.size(), c.fields.size()) << got.out;
    for (std::size_t k = 0; k < fields.size(); ++k) {
      // The structure shows a name as stored, dBase II's ":" and dBase 7's blanks and case
      // in it.
      EXPECT_EQ(fields[k].name, c.fields[k].name);
      EXPECT_EQ(fields[k].length, c.fields[k].length) << c.fields[k].name;
      EXPECT_EQ(fields[k].type, c.fields[k].type) << c.fields[k].name;
    }
    // Builds the total as the report aligns it: the number right-aligned in 6 columns after
    // "Total:" and 6 blanks. 127 gets 3 blanks before it and 5 gets 5. A number of more than 6
    // digits would make the unsigned subtraction wrap.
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
    // Counted from 0, while the failure messages count from 1. Only the fields named here are
    // compared; the others of the record are left open.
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
    // With neither -b nor -m, a memo field shows the block number stored in the record, such as
    // "0000000063", and numbers keep their leading blanks.
    const Outcome got = Report(SharedTables / c.table, {"-l"});
    EXPECT_EQ(got.err, "");
    // The entry is copied because the map is a temporary that ends with this statement. A record
    // that was not listed gives an empty vector, which the size check below reports.
    const std::vector<std::string> entry = Entries(got.out)[c.record];
    for (const auto& [field, value] : c.values) {
      ASSERT_LT(field, entry.size());
      EXPECT_EQ(entry[field], value) << "field " << field + 1;
    }
  }
  // pr90's NOTE of record 2 is three runs of the digits 0 to 9, ten times each.
  std::string digits;
  // 3 runs of 10 digits, 10 times each, make 300 characters, the full width of NOTE. A length cut
  // to one byte could not give this value.
  for (int run = 0; run < 3; ++run)
    for (char digit = '0'; digit <= '9'; ++digit) digits.append(10, digit);
  const Outcome pr90 = Report(SharedTables / "php-xbase/foxpro/pr90.dbf", {"-l"});
  // Field 3 is NOTE. at() throws when the entry has fewer fields, so a short listing fails the
  // test and does not read beyond the vector.
  EXPECT_EQ(Entries(pr90.out)[2].at(3), digits);
  EXPECT_EQ(Entries(pr90.out)[2].at(11), "108552");
}

// Looks for whole lines in the raw output and does not use Entries, so that a field is named by
// its label and an empty value is checked together with its padding.
TEST_F(KindsTest, DecodedAndMemoValuesAreThoseTheirProjectsExpect) {
  const struct {
    const char* table;
    const char* options;
    int record;
    const char* field;
    // A std::string and not a char pointer, since a stored value may hold zero bytes. dBase 7
    // stores an integer big-endian with the sign bit inverted: 1 is 80 00 00 01 and -1 is 7F FF FF
    // FF.
    std::string value;
  } cases[] = {
      // -b decodes dBase 7's I, +, O and @.
      {"php-xbase/dBase/dBaseVII_int.dbf", "-lb", 1, "INT", "1"},
      {"php-xbase/dBase/dBaseVII_int.dbf", "-lb", 2, "INT", "-1"},
      {"php-xbase/dBase/dBaseVII_int.dbf", "-lb", 3, "INT", "5000000"},
      {"php-xbase/dBase/dBaseVII_int.dbf", "-lb", 4, "INT", "-5000000"},
      {"php-xbase/dBase/dBaseVII_int.dbf", "-lb", 5, "INT", "2147483647"},
      {"php-xbase/dBase/dBaseVII_int.dbf", "-lb", 6, "INT", "-2147483647"},
      {"php-xbase/dBase/dBaseVII_double.dbf", "-lb", 1, "double", "-199.99"},
      {"php-xbase/dBase/dBaseVII_double.dbf", "-lb", 2, "double", "-74.62"},
      {"php-xbase/dBase/dBaseVII_double.dbf", "-lb", 3, "double", "43.65"},
      {"php-xbase/dBase/dBaseVII_double.dbf", "-lb", 4, "double", "150.48"},
      {"php-xbase/dBase/dBaseVII_double.dbf", "-lb", 5, "double", "0"},
      {"php-xbase/dBase/dBaseVII_ts.dbf", "-lb", 7, "TS", "1900-01-01 00:00:00"},
      {"php-xbase/dBase/dBaseVII_ts.dbf", "-lb", 8, "TS", "1900-01-02 00:00:00"},
      {"php-xbase/dBase/dBaseVII_ts.dbf", "-lb", 9, "TS", "1900-01-03 00:00:00"},
      {"php-xbase/dBase/dBaseVII_ts.dbf", "-lb", 10, "TS", "2000-01-01 00:00:00"},
      {"php-xbase/dBase/dBaseVII_ts.dbf", "-lb", 14, "TS", "2000-01-05 00:00:00"},
      {"php-xbase/dBase/dBaseVII_ts.dbf", "-lb", 15, "TS", "2000-01-10 00:00:00"},
      {"php-xbase/dBase/dBaseVII.dbf", "-lb", 1, "AUTO_INC", "0"},
      {"php-xbase/dBase/dBaseVII.dbf", "-lb", 1, "INTEGER", "1"},
      {"php-xbase/dBase/dBaseVII.dbf", "-lb", 1, "DATETIME", "1800-01-01 01:01:01"},
      {"php-xbase/dBase/dBaseVII.dbf", "-lb", 2, "AUTO_INC", "1"},
      {"php-xbase/dBase/dBaseVII.dbf", "-lb", 2, "INTEGER", "2"},
      {"php-xbase/dBase/dBaseVII.dbf", "-lb", 2, "DATETIME", "1970-01-01 00:00:00"},
      {"php-xbase/dBase/dBaseVII.dbf", "-lb", 3, "AUTO_INC", "2"},
      {"php-xbase/dBase/dBaseVII.dbf", "-lb", 3, "INTEGER", "3"},
      {"php-xbase/dBase/dBaseVII.dbf", "-lb", 3, "DATETIME", "2020-02-20 20:20:20"},
      {"ruby-dbf/dbase_8c.dbf", "-lb", 1, "ID", "1"},
      {"ruby-dbf/dbase_8c.dbf", "-lb", 10, "ID", "10"},
      // Without -b they are their stored bytes, as other binary fields are.
      {"php-xbase/dBase/dBaseVII.dbf", "-l", 1, "INTEGER", std::string("\x80\0\0\x01", 4)},
      {"php-xbase/dBase/dBaseVII_int.dbf", "-l", 2, "INT", "\x7F\xFF\xFF\xFF"},
      // -m: M memos as text, B and G memos never as their bytes.
      {"php-xbase/dBase/dBaseVII.dbf", "-lm", 1, "BLOB", "(binary memo, 3 bytes)"},
      {"php-xbase/dBase/dBaseVII.dbf", "-lm", 1, "DBASE_OLE", ""},
      {"php-xbase/dBase/dBaseVII.dbf", "-lm", 3, "NAME", "Star-Lord"},
      // Visual FoxPro's varchar and varbinary at the lengths their length bits give.
      {"php-xbase/foxpro/vfp.dbf", "-lb", 1, "VARCHAR", "qwe"},
      {"php-xbase/foxpro/vfp.dbf", "-lb", 1, "VARBINARY", "ABCDEF"},
      {"php-xbase/foxpro/vfp.dbf", "-lb", 1, "VARCHAR_BI", "qwe"},
      {"php-xbase/foxpro/vfp.dbf", "-lb", 2, "VARCHAR", "asd"},
      {"php-xbase/foxpro/vfp.dbf", "-lb", 2, "VARBINARY", "1234"},
      {"php-xbase/foxpro/vfp.dbf", "-lb", 2, "VARCHAR_BI", "asd"},
      {"php-xbase/foxpro/vfp.dbf", "-lb", 3, "VARCHAR", "zxc"},
      {"php-xbase/foxpro/vfp.dbf", "-lb", 3, "VARBINARY", "FACE8D"},
      {"php-xbase/foxpro/vfp.dbf", "-lb", 3, "VARCHAR_BI", ""},
      {"php-xbase/foxpro/vfp.dbf", "-lb", 1, "_NullFlags", "200A"},
      {"php-xbase/foxpro/vfp.dbf", "-lbm", 1, "BLOB", "(binary memo, 7146 bytes)"},
      // dBase II values as stored.
      {"ruby-dbf/dbase_02.dbf", "-lb", 1, "EMP:NMBR", "  2"},
      {"ruby-dbf/dbase_02.dbf", "-lb", 1, "START:PAY", "   6.000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.options + " record " + std::to_string(c.record) +
                 " " + c.field);
    const Outcome got = Report(SharedTables / c.table, {c.options});
    EXPECT_EQ(got.err, "");
    // The entry, from its number line to the next; the field's line in it.
    const std::string head = "--------- " + std::to_string(c.record) + "\r\n";
    // The line end belongs to the text searched for, so that record 1 is not found in "---------
    // 10".
    const std::size_t start = got.out.find(head);
    ASSERT_NE(start, std::string::npos);
    // Cuts out the lines between this number line and the next. For the last record find returns
    // npos, the count becomes far too large, and substr ends at the end of the text. The line ends
    // added on both sides let the first and last fields match as whole lines too.
    const std::string entry =
        "\r\n" +
        got.out.substr(start + head.size(),
                       got.out.find("\r\n--------- ", start) - start - head.size()) +
        "\r\n";
    std::string label = c.field;
    // Pads the name to the 13 columns ahead of the value. resize would also cut a longer name, so
    // the fields in the table above must have names of at most 12 characters.
    label.resize(13, ' ');
    // The line end after the value makes the match exact: an ID of "1" is not found in a line that
    // shows "10", and an empty value matches only when nothing follows the padding.
    EXPECT_NE(entry.find("\r\n" + label + c.value + "\r\n"), std::string::npos) << entry;
  }
  // A dBase 7 M memo's text: the first lines of dBaseVII.dbf's BIO of record 1.
  const Outcome memo = Report(SharedTables / "php-xbase/dBase/dBaseVII.dbf", {"-lm"});
  EXPECT_NE(memo.out.find("\r\nBIO          Groot (/"), std::string::npos);
  // The 13 blanks show that a memo's further lines are indented to the value column, the form that
  // Entries relies on to join them.
  EXPECT_NE(memo.out.find("\r\n             The character was reintroduced as a heroic"),
            std::string::npos);
}

// The values of JSON Lines, whatever -b and -m say.
TEST_F(KindsTest, CsvHoldsTheDecodedValuesAndBinaryMemosInHexadecimal) {
  // The same data differ from the listing's form: "  2" becomes "2", "F" becomes "false",
  // "20070515" becomes "2007-05-15", and a timestamp has a "T" between date and time. The BLOB of
  // 3 bytes becomes 6 hexadecimal digits.
  const struct {
    const char* table;
    const char* options;
    std::size_t row;  // 0 for the header
    std::vector<std::pair<std::size_t, std::string>> values;
  } cases[] = {
      {"php-xbase/dBase/dBaseVII.dbf",
       "-cbm",
       1,
       {{0, "Groot"}, {6, "0"}, {7, "1"}, {9, "1800-01-01T01:01:01"}, {10, "717765"}, {11, ""}}},
      {"php-xbase/dBase/dBaseVII.dbf", "-c", 2, {{7, "2"}}},
      {"ruby-dbf/dbase_8c.dbf", "-c", 0, {{3, "Length CM"}, {5, "OLE Graphic"}}},
      {"ruby-dbf/dbase_02.dbf", "-c", 0, {{0, "EMP:NMBR"}, {13, "START:PAY"}}},
      {"ruby-dbf/dbase_02.dbf", "-c", 1, {{0, "2"}, {1, "Stegman"}, {13, "6.000"}}},
      {"php-xbase/foxpro/vfp.dbf", "-cb", 2, {{14, "asd"}, {17, "1234"}, {18, "asd"}}},
      {"php-xbase/foxpro/vfp.dbf", "-cb", 3, {{14, "zxc"}, {17, "FACE8D"}, {18, ""}}},
      {"php-xbase/foxpro/pr90.dbf", "-c", 1, {{4, "false"}, {6, "2007-05-15"}, {11, "108551"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.options + " row " + std::to_string(c.row));
    const Outcome got = Report(SharedTables / c.table, {c.options});
    CsvRows rows;
    // Stops the test on text that does not parse as CSV, as the rows would then mean nothing.
    ASSERT_TRUE(ReadCsv(got.out, "\r\n", rows)) << got.out;
    ASSERT_LT(c.row, rows.size());
    for (const auto& [field, value] : c.values) {
      ASSERT_LT(field, rows[c.row].size());
      EXPECT_EQ(rows[c.row][field], value) << "field " << field + 1;
    }
  }
  // vfp.dbf's W memo in hexadecimal: 7146 bytes, two digits each.
  const Outcome vfp = Report(SharedTables / "php-xbase/foxpro/vfp.dbf", {"-cm"});
  CsvRows rows;
  ASSERT_TRUE(ReadCsv(vfp.out, "\r\n", rows));
  ASSERT_GT(rows.size(), 1u);
  // Both sizes are checked before use, because the lines below read column 8 of the first record
  // directly.
  ASSERT_GT(rows[1].size(), 8u);
  // 2 * 7146 = 14,292 digits. The check after it also requires capital letters, since "a" to "f"
  // are not in its set.
  EXPECT_EQ(rows[1][8].size(), 2u * 7146);
  EXPECT_EQ(rows[1][8].find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

// The findings of -i on the real tables: each one true of its table; every table not named
// has none.
TEST_F(KindsTest, TheTableCheckNamesEveryKindAndFindsNothingFalse) {
  // Visual FoxPro keeps 263 bytes between the terminator and the records. With 2 fields, 33 + 32 *
  // 2 = 97, and 97 + 263 = 360, the header length expected of cp1251.dbf.
  const std::string fox = " is 263 bytes more than 33 + 32 * ";
  const std::string block = ": the Visual FoxPro block (harmless)";
  // Maps a table's path to the version text and the findings expected of it, in the order of the
  // report. An empty list stands for the line "No problems found".
  const std::map<std::string, std::pair<std::string, std::vector<std::string>>> tables = {
      {"php-xbase/socios.dbf", {"03 (dBase III)", {"No 0x1A after the last record (harmless)"}}},
      {"ruby-dbf/cp1251.dbf",
       {"30 (Visual FoxPro)", {"Header length 360" + fox + "2 = 97" + block}}},
      {"ruby-dbf/dbase_02.dbf",
       {"02 (dBase II)", {"File holds 9 whole records of 9, 383 bytes left over after the 0x1A"}}},
      {"ruby-dbf/dbase_03_cyrillic.dbf", {"03 (dBase III)", {}}},
      {"ruby-dbf/dbase_30.dbf",
       {"30 (Visual FoxPro)", {"Header length 4936" + fox + "145 = 4673" + block}}},
      {"ruby-dbf/dbase_31.dbf",
       {"31 (Visual FoxPro with autoincrement)",
        {"Header length 648" + fox + "11 = 385" + block,
         "No 0x1A after the last record (harmless)"}}},
      {"ruby-dbf/dbase_8c.dbf",
       {"8C (dBase 7 with memo)",
        {"Header length 869 is 512 bytes more than 69 + 48 * 6 = 357: room for field properties "
         "(harmless)",
         "Memo file DBASE_8C.DBT missing: the memo fields cannot be read"}}},
      {"php-xbase/dBase/dBaseVII.dbf", {"8C (dBase 7 with memo)", {}}},
      {"php-xbase/dBase/dBaseVII_double.dbf", {"04 (dBase 7)", {}}},
      {"php-xbase/dBase/dBaseVII_int.dbf", {"04 (dBase 7)", {}}},
      {"php-xbase/dBase/dBaseVII_ts.dbf", {"04 (dBase 7)", {"6 records deleted"}}},
      {"php-xbase/dBase/dBaseIV.dbf", {"8B (dBase IV with memo)", {}}},
      {"php-xbase/foxpro/pr90.dbf", {"F5 (FoxPro with memo)", {}}},
      {"php-xbase/foxpro/vfp.dbf",
       {"32 (Visual FoxPro with varchar or varbinary)",
        {"Header length 936" + fox + "20 = 673" + block}}},
  };
  // Counts the tables of the map that were met, so that the last check fails when one of them was
  // renamed or removed and its expectations were never tried.
  int checked = 0;
  for (const fs::directory_entry& file : fs::recursive_directory_iterator(SharedTables)) {
    // Takes the extension in lower case alone, as the keys of the map are written;
    // EveryRealTableOpens accepts either case.
    if (file.path().extension() != ".dbf") continue;
    const std::string name = fs::relative(file.path(), SharedTables).string();
    SCOPED_TRACE(name);
    const Outcome got = Report(file.path(), {"-i"});
    const std::vector<std::string> lines = SplitLines(got.out);
    // The "Memo file:" line is the last one before the findings, so what follows it is the list to
    // compare.
    auto memo = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.rfind("Memo file:", 0) == 0;
    });
    // Has to stop here when the line is absent, for memo + 1 would then lie beyond the end of the
    // lines.
    ASSERT_NE(memo, lines.end()) << got.out;
    std::vector<std::string> findings(memo + 1, lines.end());
    while (!findings.empty() && findings.back().empty()) findings.pop_back();
    const auto known = tables.find(name);
    if (known == tables.end()) {
      // The tables of the kinds read before: a finding only where the table has one.
      if (findings.size() == 1 && findings[0] == "No problems found") continue;
      // For a table without an entry in the map, each finding must be marked harmless or be one of
      // the two named here. The first of these is plain arithmetic: 33 + 32 * 4 = 161, and the
      // header says 162.
      for (const std::string& finding : findings)
        EXPECT_TRUE(finding.find("(harmless)") != std::string::npos ||
                    finding == "Header length 162 is 1 byte more than 33 + 32 * 4 = 161" ||
                    finding == "Memo file 1.FPT missing: the memo fields cannot be read")
            << finding;
      continue;
    }
    ++checked;
    EXPECT_NE(got.out.find("\r\nVersion:       " + known->second.first + "\r\n"), std::string::npos)
        << got.out;
    // A copy, because the map is const and an empty list is turned into the line that the report
    // shows in its place.
    std::vector<std::string> expected = known->second.second;
    if (expected.empty()) expected.push_back("No problems found");
    // Compares the whole list in order, so an additional finding fails the test just as a lacking
    // one does.
    EXPECT_EQ(findings, expected);
  }
  EXPECT_EQ(checked, static_cast<int>(tables.size()));
}

// python3-dbfread's field names of every real table it reads: a line for each, its path and
// the bytes of each name in hexadecimal, trailing blanks removed. Tables it cannot read
// (dBase II and 7, Visual FoxPro's W fields) are left out.
constexpr const char* ReadNames = R"(
import os, sys
try:
    import dbfread
except ImportError:
    sys.exit(3)
for root, dirs, files in sorted(os.walk(sys.argv[1])):
    for name in sorted(files):
        if not name.endswith('.dbf'):
            continue
        path = os.path.join(root, name)
        try:
            table = dbfread.DBF(path, raw=True, encoding='latin-1', ignore_missing_memofile=True)
        except Exception:
            continue
        names = [f.name.encode('latin-1').rstrip(b' ').hex() or '-' for f in table.fields]
        print(os.path.relpath(path, sys.argv[1]), ' '.join(names))
)";

TEST_F(KindsTest, CsvHeaderNamesAgreeWithDbfread) {
  // RunKarvel starts Python here, through its program member; SharedTables reaches the script as
  // sys.argv[1].
  const Outcome reading =
      RunKarvel({.args = {"-c", ReadNames, SharedTables.string()}, .program = "/usr/bin/python3"});
  // 3 is the script's own exit status for a failed import. It leads to a skip, while any other
  // status than 0 is a failure.
  if (reading.status == 3) GTEST_SKIP() << "python3-dbfread is not installed";
  ASSERT_EQ(reading.status, 0) << reading.err;
  std::istringstream lines(reading.out);
  int tables = 0;
  for (std::string line; std::getline(lines, line);) {
    // The line is split at blanks, which works because names come in hexadecimal, where a blank
    // inside a name cannot break it. The path is not encoded, so it must hold no blanks.
    std::istringstream words(line);
    std::string table;
    words >> table;
    SCOPED_TRACE(table);
    ++tables;
    // The header is put together from the stored bytes with commas between them, with no
    // conversion and no quoting. A table whose names need either would not match.
    std::string header;
    // Visual FoxPro's _NullFlags is no column.
    for (std::string word; words >> word;)
      if (unhex(word) != "_NullFlags") header += (header.empty() ? "" : ",") + unhex(word);
    const Outcome got = Report(SharedTables / table, {"-c"});
    EXPECT_EQ(got.out.substr(0, got.out.find("\r\n")), header);
  }
  // The script passes over a table that dbfread cannot read, so a failure on many of them would go
  // unnoticed without this lower bound.
  EXPECT_GE(tables, 20);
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
  // Takes the line of names and lengths off the stream first, so that the loop below sees records
  // alone.
  std::getline(lines, fieldLine);
  // Makes sure that dbfread itself took NOTE as 300 bytes long; otherwise the two readings could
  // agree on a value cut short.
  EXPECT_NE(fieldLine.find("NOTE/300"), std::string::npos) << fieldLine;
  const std::map<int, std::vector<std::string>> entries = Entries(Report(table, {"-l"}).out);
  // dbfread gives no record numbers, so live records are counted from 1. The count equals the
  // listing's number as long as no deleted record stands before a live one.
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
    // The loop ends when dbfread's values run out, so this check is what finds a listing with more
    // fields than dbfread has.
    EXPECT_EQ(k, entry.size());
  }
  // Guards against a reading that ends early, which would leave the remaining records uncompared.
  EXPECT_EQ(number, 5);
}

using KindsRun = KarvelRun;

TEST_F(KindsRun, ATableThatCannotBeReadSaysItsVersionIsNoKindOfTable) {
  TableBuilder table;
  // The header takes 32 bytes and the one descriptor ends at 64, so a cut at 60 falls inside the
  // descriptor and the terminator is lost.
  table.Version(0x05).Field("NAME", 'C', 10).TruncateTo(60);
  table.Write(dir, "BAD.DBF");
  const Outcome got = Karvel({"-i", "BAD.DBF"});
  EXPECT_NE(got.err.find("\"BAD.DBF\" is no valid dBase III+ file!"), std::string::npos);
  EXPECT_NE(got.err.find("Version 0x05 is not a kind of table this program reads"),
            std::string::npos)
      << got.err;
  // A kind that is known but cut short still ends before its terminator.
  table.Version(0x03).Write(dir, "CUT.DBF");
  // The builder keeps its field and its cut, and only the version differs between the two files.
  // That shows that the version decides which explanation is given.
  EXPECT_NE(Karvel({"-i", "CUT.DBF"}).err.find("It ends before the terminator"), std::string::npos);
}

TEST_F(KindsRun, TheDescriptorScanLeavesTheReadPositionAfterEachLength) {
  // 520 descriptors and no terminator: the seek to the 512th, at 16,384, fills block 1 and
  // traces the position that the read of the 511th's length left, 16,352 + 17.
  TableBuilder table;
  for (int k = 0; k < 520; ++k) table.Field("F" + std::to_string(k), 'C', 1);
  // 32 + 32 * 520 = 16,672 bytes, which ends the file right after the last descriptor and leaves
  // the terminator out.
  table.TruncateTo(32 + 32 * 520).Write(dir, "T.DBF");
  const Outcome got = Karvel({"-*r", "T.DBF"});
  // A descriptor has its length byte at offset 16, so reading that one byte leaves the position at
  // offset 17: 16,352 + 17 = 16,369.
  EXPECT_NE(got.err.find("Read file position (T.DBF) : 16369\r\n"), std::string::npos) << got.err;
  // 16,371 would be 16,352 + 19, two bytes further on, the sign of a read that went beyond the
  // length.
  EXPECT_EQ(got.err.find("16371"), std::string::npos);
}

TEST_F(KindsRun, NewKindsBuiltHereAreListed) {
  TableBuilder two;
  two.Layout(TableBuilder::Kind::DbaseII).Field("EMP:NMBR", 'N', 3).Field("LAST", 'C', 8);
  two.Record({"  2", "Stegman"}).Record({" 10", "Jones"}).Write(dir, "TWO.DBF");
  TableBuilder seven;
  // The name has 31 characters, so its value follows after a single blank and not in column 13.
  seven.Layout(TableBuilder::Kind::Dbase7).Field("A long name of 31 characters...", 'C', 4);
  seven.Record({"abcd"}).Write(dir, "SEVEN.DBF");
  TableBuilder wide;
  wide.Version(0xF5).Field("NOTE", 'C', 300).Field("PRI", 'L', 1);
  // The "y" is byte 300 of the field, so a value that loses even its last byte is noticed.
  wide.Record({std::string(299, 'x') + "y", "T"}).Write(dir, "WIDE.DBF");
  // One run lists the three kinds in turn, so nothing that was set up for one table's layout may
  // carry over into the next.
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

TEST_F(KindsRun, NamesInACodePageAreConvertedUnderOptionEAndLineUpByTheirColumns) {
  // "名称" in GBK, two characters of four bytes, each two columns wide on a terminal; "ИМЯ"
  // in code page 866, a column each.
  const std::string gbk = "\xC3\xFB\xB3\xC6";
  const std::string cyrillic = "\x88\x8C\x9F";
  TableBuilder chinese;
  // The language driver byte in the header selects the code page: 0x4D for GBK here and 0x26 for
  // code page 866 in the table below.
  chinese.LanguageDriver(0x4D).Field(gbk, 'C', 2).Field("N", 'N', 2).Record({"ab", " 1"});
  chinese.Write(dir, "GBK.DBF");
  TableBuilder russian;
  russian.LanguageDriver(0x26).Field(cyrillic, 'C', 2).Record({"cd"}).Write(dir, "RU.DBF");
  {
    const Outcome got = Karvel({"-sle", "GBK.DBF", "RU.DBF"});
    EXPECT_EQ(got.err, "");
    // Padding goes by columns on the terminal and not by bytes. Both names take 6 bytes in UTF-8,
    // but the Chinese one fills 4 columns and gets 9 blanks before its value, the Russian one
    // fills 3 and gets 10.
    EXPECT_EQ(got.out, Lines({"GBK.DBF ================",
                              "",
                              "",
                              "File Structure ---------",
                              "名称" + std::string(13, ' ') + "2     C",
                              "N                2     N",
                              "Total:           5 Bytes",
                              "",
                              "--------- 1",
                              "名称" + std::string(9, ' ') + "ab",
                              "N             1",
                              "RU.DBF =================",
                              "",
                              "",
                              "File Structure ---------",
                              "ИМЯ              2     C",
                              "Total:           3 Bytes",
                              "",
                              "--------- 1",
                              "ИМЯ          cd"}));
  }
  {
    // Without -e the bytes are as stored, a column each; CSV's header is in UTF-8 whatever -e
    // says.
    const Outcome got = Karvel({"-sl", "GBK.DBF"});
    EXPECT_EQ(got.out, Lines({"GBK.DBF ================", "", "", "File Structure ---------",
                              gbk + "             2     C", "N                2     N",
                              "Total:           5 Bytes", "", "--------- 1", gbk + "         ab",
                              "N             1"}));
    // The same result with and without -e shows that the option has no effect on CSV, whose header
    // is converted in either case.
    EXPECT_EQ(Karvel({"-c", "GBK.DBF"}).out, Lines({"名称,N", "ab,1"}));
    EXPECT_EQ(Karvel({"-ce", "GBK.DBF"}).out, Lines({"名称,N", "ab,1"}));
  }
}

TEST_F(KindsRun, ALongNamePushesTheRestOfItsOwnLineAlone) {
  TableBuilder seven;
  seven.Layout(TableBuilder::Kind::Dbase7)
      .Field("TWELVE_CHARS", 'C', 2)
      .Field("ELEVEN_CHAR", 'C', 2)
      .Field("A name of thirty-one characters", 'N', 3)
      .Record({"ab", "cd", "  7"});
  seven.Write(dir, "SEVEN.DBF");
  const Outcome got = Karvel({"-sl", "SEVEN.DBF"});
  EXPECT_EQ(got.err, "");
  // In the listing a name of 12 characters still leaves a blank before column 13, so the first two
  // values line up. In the structure both names are followed by 6 blanks, which puts the longer
  // one's length a column further right. The total is 2 + 2 + 3 and the deletion mark, 8.
  EXPECT_EQ(got.out, Lines({"SEVEN.DBF ==============", "", "", "File Structure ---------",
                            "TWELVE_CHARS      2     C", "ELEVEN_CHAR      2     C",
                            "A name of thirty-one characters      3     N",
                            "Total:           8 Bytes", "", "--------- 1", "TWELVE_CHARS ab",
                            "ELEVEN_CHAR  cd", "A name of thirty-one characters   7"}));
}

TEST_F(KindsRun, LongCharacterValuesComeOutWholeInEveryReport) {
  // 299 bytes of 0x82, which code page 850 makes "é" (two bytes of UTF-8 each), then "y".
  const std::string stored = std::string(299, '\x82') + "y";
  std::string converted;
  // The bytes are written out as UTF-8, two for each stored one, so the converted value has 2 *
  // 299 + 1 = 599 bytes, nearly twice the field's width. A buffer sized by the field would not
  // hold it.
  for (int i = 0; i < 299; ++i) converted += "\xC3\xA9";
  converted += "y";
  TableBuilder wide;
  wide.Version(0xF5).Field("NOTE", 'C', 300).Field("PRI", 'L', 1);
  wide.Record({stored, "T"}).Record({"short", "F"}).Write(dir, "WIDE.DBF");
  // The code page comes from this file beside the table, as the builder is given no language
  // driver.
  dir.write("WIDE.CPG", "850");
  const struct {
    std::vector<std::string> args;
    // Begins and ends with a line end, so the long value has to fill its line from the label or
    // the row's start to the end. In CSV the record "short" also shows that the padding of a long
    // field is removed.
    std::string value;
  } cases[] = {
      {{"-l", "WIDE.DBF"}, "\r\nNOTE         " + stored + "\r\nPRI          T\r\n"},
      {{"-le", "WIDE.DBF"}, "\r\nNOTE         " + converted + "\r\nPRI          T\r\n"},
      // CSV's text is UTF-8 whatever -e says.
      {{"-c", "WIDE.DBF"}, "\r\n" + converted + ",true\r\nshort,false\r\n"},
      {{"-ce", "WIDE.DBF"}, "\r\n" + converted + ",true\r\nshort,false\r\n"},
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
