// CSV rows of a table: the header of stored names, values as JSON Lines has them in CSV's
// text, the quoting rule, deleted records, line ends, and rows longer than the room they are
// written into. Every case runs with and without -b, which changes nothing of CSV.
#include <gtest/gtest.h>

#include <string>

#include "common/report_state.h"
#include "report/report_of.h"
#include "support/csv_reader.h"
#include "table/table_builder.h"

namespace karvel {
namespace {

using test::CsvRows;
using test::TableBuilder;

class CsvReportTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EolText = "\r\n";
    CsvFlag = BinaryFlag = CountFlag = StructFlag = ListFlag = false;
  }

  // The report of a table under option c, with the other sections asked for too (they must
  // not appear), and with -b when binary is on.
  std::string Csv(const TableBuilder& builder, bool binary, std::string_view eol = "\n") {
    CsvFlag = CountFlag = StructFlag = ListFlag = true;
    BinaryFlag = binary;
    return test::ReportOf(builder, dir, "TEST.DBF", eol);
  }

  // Checks the CSV of builder with and without -b.
  void Expect(const TableBuilder& builder, const std::string& expected,
              std::string_view eol = "\n") {
    for (bool binary : {false, true}) {
      SCOPED_TRACE(binary ? "-b" : "no -b");
      EXPECT_EQ(Csv(builder, binary, eol), expected);
    }
  }

  test::TempDir dir;
};

TEST_F(CsvReportTest, ValuesAreTrimmedAndQuotedOnlyWhereTheyMustBe) {
  struct Case {
    char type;
    std::string stored;
    std::string written;
  };
  const Case cases[] = {
      {'C', "plain", "plain"},
      {'C', "  lead  ", "  lead"},
      {'C', "", ""},
      {'C', "a,b", "\"a,b\""},
      {'C', "say \"hi\"", "\"say \"\"hi\"\"\""},
      {'C', "\"", "\"\"\"\""},
      {'C', "two\r\nlines", "\"two\r\nlines\""},
      {'C', "lf\nonly", "\"lf\nonly\""},
      {'C', "cr\r", "\"cr\r\""},
      {'C', "tab\t;|'\x01~", "tab\t;|'\x01~"},
      // Zero bytes after the text pad it, as blanks do; one inside stays.
      {'C', std::string("nul\0\0 ", 6), "nul"},
      {'C', std::string("n\0l", 3), std::string("n\0l", 3)},
      // Far from the start of a long value, and in the last of its pieces.
      {'C', std::string(200, 'x') + ",", "\"" + std::string(200, 'x') + ",\""},
      {'C', std::string(15, 'y') + "\"" + std::string(8, 'y'),
       "\"" + std::string(15, 'y') + "\"\"" + std::string(8, 'y') + "\""},
      {'N', "   42", "42"},
      {'N', "  -1.50  ", "-1.50"},
      {'N', std::string(30, ' ') + "7", "7"},
      {'N', "     ", ""},
      {'N', "  -.5", "-0.5"},
      {'N', "  007", "7"},
      {'F', "  3.25", "3.25"},
      {'D', " 19920101", "1992-01-01"},
      {'D', "        ", ""},
      {'L', " T", "true"},
      {'L', "n", "false"},
      {'L', "?", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + (" [" + c.stored + "]"));
    TableBuilder builder;
    builder.Field("V", c.type, static_cast<std::uint8_t>(c.stored.size() + 3))
        .Field("END", 'C', 1)
        .Record({c.stored, "e"});
    Expect(builder, "V,END\n" + c.written + ",e\n");
  }
}

TEST_F(CsvReportTest, TheHeaderHoldsTheNamesAsStored) {
  // Up to the first zero byte, trailing blanks dropped, control bytes as \xNN, "?" for none;
  // a name that repeats an earlier one gets a number, as JSON's keys do.
  TableBuilder builder;
  builder.Field("ABCDEFGHIJK", 'C', 1)
      .Field(std::string("N-1\0X", 5), 'C', 1)
      .Field("Mixed case", 'C', 1)
      .Field("A,B", 'C', 1)
      .Field(std::string("\0", 1), 'C', 1)
      .Field("Q\"", 'N', 1)
      .Field("T\x01  ", 'C', 1)
      .Field("   ", 'C', 1)
      .Record({"1", "2", "3", "4", "5", "6", "7", "8"});
  Expect(builder, "ABCDEFGHIJK,N-1,Mixed case,\"A,B\",?,\"Q\"\"\",T\\x01,?_2\n1,2,3,4,5,6,7,8\n");
}

TEST_F(CsvReportTest, AnEmptyValueAloneInItsRowIsQuoted) {
  TableBuilder one;
  one.Field("V", 'C', 4).Record({"x"}).Record({""}).Record({"y"});
  Expect(one, "V\nx\n\"\"\ny\n");
  TableBuilder unnamed;
  unnamed.Field("", 'N', 4).Record({"   "});
  Expect(unnamed, "?\n\"\"\n");
  // With two fields the row holds a comma: nothing is quoted.
  TableBuilder two;
  two.Field("A", 'C', 2).Field("B", 'C', 2).Record({"", ""});
  Expect(two, "A,B\n,\n");
}

TEST_F(CsvReportTest, DeletedRecordsAreLeftOutAndRowsEndWithTheLineEnd) {
  TableBuilder builder;
  builder.Field("N", 'C', 3).Field("V", 'N', 3);
  builder.DeletedRecord({"0", "0"}).Record({"a", "  1"}).DeletedRecord({"b", "2"});
  builder.Record({"c", "  3"}).DeletedRecord({"d", "4"});
  Expect(builder, "N,V\r\na,1\r\nc,3\r\n", "\r\n");
  Expect(builder, "N,V\na,1\nc,3\n");
  TableBuilder empty;
  empty.Field("ONLY", 'C', 3);
  Expect(empty, "ONLY\n");
  // A table without fields: an empty line for the header and for each record.
  TableBuilder none;
  none.RawRecord(" ").RawRecord(" ");
  Expect(none, "\n\n\n");
}

TEST_F(CsvReportTest, LengthBytesThatWouldNeedQuotesLeaveValuesAlone) {
  // Lengths 10, 13, 34 and 44 are the bytes of LF, CR, the double quote and the comma; each
  // field is full, so a value byte taken for a length byte would show.
  TableBuilder builder;
  std::vector<std::string> values;
  for (int length : {10, 13, 34, 44}) {
    builder.Field("F" + std::to_string(length), 'C', static_cast<std::uint8_t>(length));
    values.push_back(std::string(length, static_cast<char>('a' + length % 26)));
  }
  builder.Record({values[0], values[1], values[2], values[3]});
  builder.Record({"a,b", values[1], values[2], "\"" + values[3]});
  Expect(builder, "F10,F13,F34,F44\n" + values[0] + "," + values[1] + "," + values[2] + "," +
                      values[3] + "\n\"a,b\"," + values[1] + "," + values[2] + ",\"\"\"" +
                      values[3].substr(0, 43) + "\"\n");
}

TEST_F(CsvReportTest, RowsLongerThanTheirRoomAndTheBufferReadBack) {
  // 30 fields of 250 bytes make rows of several kilobytes; 300 of them overrun the
  // channel's buffer many times. Values of quotes double in length.
  TableBuilder builder;
  for (int k = 0; k < 30; ++k) builder.Field("F" + std::to_string(k), 'C', 250);
  CsvRows expected = {{}};
  for (int k = 0; k < 30; ++k) expected[0].push_back("F" + std::to_string(k));
  for (int row = 0; row < 300; ++row) {
    std::string bytes = " ";
    std::vector<std::string> values;
    for (int k = 0; k < 30; ++k) {
      std::string value;
      switch ((row + k) % 4) {
        case 0:
          value = std::string(250, '"');
          break;
        case 1:
          value = std::string(row % 250, 'x');
          break;
        case 2:
          value = std::string(k, ',') + "end";
          break;
        default:
          value = "";
          break;
      }
      bytes += value + std::string(250 - value.size(), ' ');
      values.push_back(value);
    }
    builder.RawRecord(bytes);
    expected.push_back(values);
  }
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "-b" : "no -b");
    CsvRows rows;
    ASSERT_TRUE(test::ReadCsv(Csv(builder, binary, "\r\n"), "\r\n", rows));
    EXPECT_EQ(rows, expected);
  }
}

}  // namespace
}  // namespace karvel
