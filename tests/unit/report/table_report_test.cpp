// The table report: the example table byte for byte, the sections each switch writes, the
// title, the values as stored, deleted records, and a table that ends before its count.
#include "report/table_report.h"

#include <gtest/gtest.h>

#include <string>

#include "common/report_state.h"
#include "messages/messages.h"
#include "messages/runtime_error.h"
#include "platform/heap.h"
#include "platform/process.h"
#include "report/report_of.h"
#include "table/table_builder.h"

namespace karvel {
namespace {

using test::TableBuilder;

// The cases fill this by position, so the order of the members matters: {true, false, true} asks
// for the count and the listing without the structure.
struct Switches {
  bool count;
  bool structure;
  bool list;
};

// The switches are globals that outlive a test, so what one test sets would change the reports of
// the next. Report sets three of them on each call; InfoFlag is set by the tests that need it and
// is cleared only in TearDown.
class TableReportTest : public ::testing::Test {
 protected:
  // The report's string dies with the test: the channel goes back to standard output.
  void TearDown() override {
    // This comes first, so that the channel no longer points at a string about to go away.
    OPENOUT(ReportOut, "");
    EolText = "\r\n";
    CountFlag = StructFlag = ListFlag = InfoFlag = false;
  }

  // The report on a table written under name, with LF line ends unless eol says otherwise.
  std::string Report(const TableBuilder& builder, Switches switches, std::string_view eol = "\n",
                     std::string_view name = "TEST.DBF") {
    // The switches must be set before ReportOf, which runs the report and returns its text.
    CountFlag = switches.count;
    StructFlag = switches.structure;
    ListFlag = switches.list;
    return test::ReportOf(builder, dir, name, eol);
  }

  // One directory serves a whole test, so a second table under the same name takes the place of
  // the first.
  test::TempDir dir;
};

TableBuilder ExampleTable() {
  // A record is 1 + 20 + 3 = 24 bytes, the total shown in the structure. The ages carry their
  // leading blanks, because the listing shows a value as it is stored.
  TableBuilder builder;
  builder.Field("NAME", 'C', 20).Field("AGE", 'N', 3).Record({"Smith", " 42"}).Record({"", "  7"});
  return builder;
}

TEST_F(TableReportTest, ExampleTableIsReportedByteForByte) {
  // Names in the listing fill 13 columns, so "NAME" is followed by 9 blanks, and these stay even
  // when the value is empty. The title and the structure's heading are both filled up to 24
  // characters.
  const std::string lines[] = {
      "TEST.DBF ===============",
      "",
      "Total: 2 Records",
      "",
      "File Structure ---------",
      "NAME            20     C",
      "AGE              3     N",
      "Total:          24 Bytes",
      "",
      "--------- 1",
      "NAME         Smith",
      "AGE           42",
      "--------- 2",
      "NAME         ",
      "AGE            7",
  };
  // The line end is part of the comparison, so a single line ended in the other way fails the
  // whole text.
  for (std::string_view eol : {"\r\n", "\n"}) {
    SCOPED_TRACE(eol.size());
    std::string expected;
    for (const std::string& line : lines) expected += line + std::string(eol);
    EXPECT_EQ(Report(ExampleTable(), {true, true, true}, eol), expected);
  }
}

TEST_F(TableReportTest, EachSwitchWritesItsSectionOnly) {
  // The parts carry their own empty lines: the title one after it, the structure one on each side,
  // the count none. That is why the count and the listing stand together without a gap when both
  // are asked for.
  const std::string title = "TEST.DBF ===============\n\n";
  const std::string count = "Total: 2 Records\n";
  const std::string structure =
      "\nFile Structure ---------\n"
      "NAME            20     C\n"
      "AGE              3     N\n"
      "Total:          24 Bytes\n\n";
  const std::string listing =
      "--------- 1\nNAME         Smith\nAGE           42\n"
      "--------- 2\nNAME         \nAGE            7\n";
  struct Case {
    Switches switches;
    std::string expected;
  };
  const Case cases[] = {
      {{false, false, false}, title},
      {{true, false, false}, title + count},
      {{false, true, false}, title + structure},
      {{false, false, true}, title + listing},
      {{true, false, true}, title + count + listing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(Report(ExampleTable(), c.switches), c.expected);
  }
}

TEST_F(TableReportTest, TitleIsTheUpperCasedNameCutTo24) {
  struct Case {
    const char* name;
    const char* title;
  };
  // The part before the extension is cut to 8 characters, so LONGFILENAME.DBF becomes
  // LONGFILE.DBF. The signs then fill the line to 24: 12 for that name, 1 blank and 11 signs.
  const Case cases[] = {
      {"test.dbf", "TEST.DBF ==============="},
      {"LONGFILENAME.DBF", "LONGFILE.DBF ==========="},
      {"A.B.C", "A.B.C =================="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Report(ExampleTable(), {false, false, false}, "\n", c.name),
              std::string(c.title) + "\n\n");
  }
}

TEST_F(TableReportTest, EmptyTableListsNoEntry) {
  // No record is added, so the listing is asked for but writes neither an entry line nor an error.
  TableBuilder builder;
  builder.Field("NAME", 'C', 5);
  EXPECT_EQ(Report(builder, {true, false, true}), "TEST.DBF ===============\n\nTotal: 0 Records\n");
}

TEST_F(TableReportTest, TableWithoutFieldsListsEntryLinesAlone) {
  TableBuilder builder;
  // The record is its deletion flag alone, so the total is 1 byte and each entry is just its
  // numbered line.
  builder.RawRecord(" ").RawRecord(" ");
  EXPECT_EQ(Report(builder, {false, true, true}),
            "TEST.DBF ===============\n\n"
            "\nFile Structure ---------\n"
            "Total:           1 Bytes\n\n"
            "--------- 1\n--------- 2\n");
}

TEST_F(TableReportTest, LongNamesAndLengthsKeepTheirColumns) {
  TableBuilder builder;
  // The total is the record length from the header, 60000, and not the 1 + 255 + 0 that the fields
  // add up to. A name of 11 characters still leaves 2 blanks before its value, and a field of
  // length 0 lists an empty one.
  builder.Field("ABCDEFGHIJK", 'C', 255).Field("qty", 'N', 0).RecordLength(60000);
  builder.Record({"x"});
  EXPECT_EQ(Report(builder, {false, true, true}),
            "TEST.DBF ===============\n\n"
            "\nFile Structure ---------\n"
            "ABCDEFGHIJK    255     C\n"
            "qty              0     N\n"
            "Total:       60000 Bytes\n\n"
            "--------- 1\n"
            "ABCDEFGHIJK  x\n"
            "qty          \n");
}

TEST_F(TableReportTest, ValuesLoseTrailingBlanksOnlyAndPassEveryOtherByte) {
  struct Case {
    std::string stored;
    std::string listed;
  };
  // Only the blank, 0x20, is dropped from the end; a tab, a zero byte or a line end there stays.
  // Several values end right at or next to 16 and 32 bytes, and 255 is the longest a field's
  // one-byte length can state. The value with the zero byte states its length, so the literal does
  // not end early.
  const Case cases[] = {
      {std::string(40, ' '), ""},
      {"  lead", "  lead"},
      {"a  b" + std::string(17, ' '), "a  b"},
      {std::string(16, ' ') + "z", std::string(16, ' ') + "z"},
      {std::string(16, 'q') + std::string(16, ' '), std::string(16, 'q')},
      {"y" + std::string(32, ' '), "y"},
      {std::string(31, ' ') + "w" + std::string(17, ' '), std::string(31, ' ') + "w"},
      {std::string(255, 'x'), std::string(255, 'x')},
      {"tab\t ", "tab\t"},
      {"\x01\x1A\x7F\x8E\xFF", "\x01\x1A\x7F\x8E\xFF"},
      {std::string("nul\0", 4) + "   ", std::string("nul\0", 4)},
      {"\r\n", "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listed);
    TableBuilder builder;
    // The field is made exactly as long as the value, so the record needs no padding and the
    // trailing blanks are those of the case alone.
    builder.Field("V", 'C', static_cast<std::uint8_t>(c.stored.size())).RawRecord(" " + c.stored);
    EXPECT_EQ(Report(builder, {false, false, true}),
              "TEST.DBF ===============\n\n--------- 1\nV            " + c.listed + "\n");
  }
}

TEST_F(TableReportTest, TheLastByteThatIsNoBlankEndsTheValueAtEveryLengthAndPlace) {
  // For each length, one record per place of the last byte that is no blank (none at all
  // first), with blanks and other bytes before it; the next field is full, so a look past
  // the value's end would find bytes that are no blanks there.
  const char lastBytes[] = {'w', '\xA0', '\0', '!', '\x1F'};
  // For length 5 and end 3 the loops make "v !" and two blanks: 'v' at place 0, a blank at place
  // 1, and lastBytes[3], '!', at place 2. The listing must keep the inner blank and give "v !".
  for (std::size_t length = 1; length <= 40; ++length) {
    SCOPED_TRACE(length);
    TableBuilder builder;
    builder.Field("V", 'C', static_cast<std::uint8_t>(length)).Field("X", 'C', 9);
    std::string expected = "TEST.DBF ===============\n\n";
    // end is the length of the value that should be listed. It runs from 0 to length, so a field
    // of 40 gets 41 records, the first of them all blank.
    for (std::size_t end = 0; end <= length; ++end) {
      std::string value(length, ' ');
      for (std::size_t i = 0; i + 1 < end; ++i) value[i] = i % 3 == 1 ? ' ' : 'v';
      // The choice runs through bytes easily mistaken for a blank: 0x1F and 0x21 are its
      // neighbours, 0xA0 is the blank with the top bit set, and a zero byte is often taken for an
      // end.
      if (end > 0) value[end - 1] = lastBytes[end % sizeof lastBytes];
      builder.RawRecord(" " + value + "XXXXXXXXX");
      expected += "--------- " + std::to_string(end + 1) + "\nV            " +
                  value.substr(0, end) + "\nX            XXXXXXXXX\n";
    }
    EXPECT_EQ(Report(builder, {false, false, true}), expected);
  }
}

TEST_F(TableReportTest, DeletedRecordsAreSkippedAndEntriesKeepRecordNumbers) {
  TableBuilder builder;
  // The total counts all five records, deleted or not. The entry after the deleted third is
  // numbered 4, and the deleted record at the end must finish the listing without an entry.
  builder.Field("N", 'C', 1).Record({"1"}).Record({"2"}).DeletedRecord({"3"}).Record({"4"});
  builder.DeletedRecord({"5"});
  EXPECT_EQ(Report(builder, {true, false, true}),
            "TEST.DBF ===============\n\nTotal: 5 Records\n"
            "--------- 1\nN            1\n"
            "--------- 2\nN            2\n"
            "--------- 4\nN            4\n");
}

TEST_F(TableReportTest, EveryRecordOfALargeTableIsListed) {
  TableBuilder builder;
  builder.Field("N", 'N', 5);
  // Each record holds its own number, so an entry whose number and value have drifted apart can be
  // seen in the last one.
  for (int record = 1; record <= 40000; ++record) builder.Record({std::to_string(record)});
  std::string report = Report(builder, {true, false, true});
  const std::string head = "TEST.DBF ===============\n\nTotal: 40000 Records\n--------- 1\n";
  const std::string tail = "--------- 40000\nN            40000\n";
  EXPECT_EQ(report.substr(0, head.size()), head);
  // Without this the subtraction below would wrap round on a report that is too short, and substr
  // would throw instead of giving a readable failure.
  ASSERT_GE(report.size(), tail.size());
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
}

TEST_F(TableReportTest, EntriesLongerThanTheRoomAskedForAreListedWhole) {
  // 20 full fields of 255 bytes make entries of over 5,000 bytes, and 40 of them more than
  // the channel's buffer holds, so an entry is split both between rooms and between spills.
  TableBuilder builder;
  // An entry is at most 20 * (13 + 255 + 1) = 5380 bytes, besides its number line.
  for (int k = 0; k < 20; ++k) builder.Field("F" + std::to_string(k), 'C', 255);
  std::string expected = "TEST.DBF ===============\n\n";
  for (int r = 1; r <= 40; ++r) {
    std::string raw = " ";
    expected += "--------- " + std::to_string(r) + "\n";
    for (int k = 0; k < 20; ++k) {
      // The fill letter and the number of trailing blanks change with record and field: record 1,
      // field 0 has 254 times 'b' and one blank. A piece lost, repeated or out of place at a split
      // therefore changes the text.
      std::string value(255 - (r + k) % 7, static_cast<char>('a' + (r + k) % 26));
      value.resize(255, ' ');
      raw += value;
      std::string name = "F" + std::to_string(k);
      expected +=
          name + std::string(13 - name.size(), ' ') + value.substr(0, 255 - (r + k) % 7) + "\n";
    }
    builder.RawRecord(raw);
  }
  EXPECT_EQ(Report(builder, {false, false, true}), expected);
}

TEST_F(TableReportTest, TableThatEndsBeforeAnEntryIsFatal) {
  TableBuilder cutShort;
  // The count is set to 2 after the one record is added, so the header promises a second that the
  // file does not hold. The copy below differs in having the end marker where that record would
  // begin.
  cutShort.Field("N", 'C', 1).Record({"1"}).Count(2);
  TableBuilder endMarker = cutShort;
  endMarker.EndMarker();
  for (const TableBuilder* builder : {&cutShort, &endMarker}) {
    // The report ends the process, so it runs in a child, and the name and console set there do
    // not reach the other tests. The pattern is held at both ends and checked against the child's
    // standard error.
    EXPECT_EXIT(
        {
          ProgName = "KARVEL";
          OPENOUT(ConsoleOut, "CON");
          Report(*builder, {false, false, true});
        },
        ::testing::ExitedWithCode(255),
        "^KARVEL: Error: Cannot read record! Type KARVEL -h/-H for help\r\n$");
  }
}

TEST_F(TableReportTest, UnderOptionITheTitleIsTheWholeNameWithoutItsDirectory) {
  struct Case {
    const char* name;
    const char* title;
  };
  // The name keeps its case and is not cut. Signs fill the line to 24, but there are at least
  // three: 19 characters leave room for 4 and 20 for 3, and a longer name still gets 3, going past
  // 24.
  const Case cases[] = {
      {"T.DBF", "T.DBF =================="},
      {"LONGFILENAME.DBF", "LONGFILENAME.DBF ======="},
      {"NINETEEN_CHARS1.DBF", "NINETEEN_CHARS1.DBF ===="},
      {"TWENTY_CHARACTER.DBF", "TWENTY_CHARACTER.DBF ==="},
      {"A_NAME_OF_MANY_CHARACTERS.DBF", "A_NAME_OF_MANY_CHARACTERS.DBF ==="},
      {"SUB/DIR/Mixed.Case.DBF", "Mixed.Case.DBF ========="},
  };
  // Report leaves this switch alone, so setting it once holds for every case in the loop.
  InfoFlag = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string report = Report(ExampleTable(), {false, false, false}, "\n", c.name);
    // Only the first line is compared, since option i also writes the table check after the title.
    EXPECT_EQ(report.substr(0, report.find('\n')), c.title);
  }
}

TEST_F(TableReportTest, UnderOptionITheStructureShowsStoredNamesAndDecimals) {
  TableBuilder builder;
  // A stored name ends at its first zero byte, so "AB\0CD" is shown as AB. Decimals are shown as
  // the header gives them, even 255 for a field of 20. The total is 1 + 12 + 255 + 1 + 20 = 289.
  builder.Field("TEST.\"-:!", 'N', 12, 2)
      .Field("AMOUNT", 'N', 255, 15)
      .Field("ABCDEFGHIJK", 'C', 1)
      .Field(std::string("AB\0CD", 5), 'F', 20, 255);
  const std::string structure =
      "\nFile Structure ---------\n"
      "TEST.\"-:!       12     N   2\n"
      "AMOUNT         255     N  15\n"
      "ABCDEFGHIJK      1     C   0\n"
      "AB              20     F 255\n"
      "Total:         289 Bytes\n\n";
  InfoFlag = true;
  std::string report = Report(builder, {false, true, false});
  // The text is cut where the check begins, as its lines depend on this table's odd names.
  EXPECT_EQ(report.substr(0, report.find("Table Check")),
            "TEST.DBF ===============\n\n" + structure);
}

TEST_F(TableReportTest, TheCheckFollowsTheStructureOrTheCountAndPrecedesTheListing) {
  const std::string title = "TEST.DBF ===============\n\n";
  // Only the block's frame: its first line and the empty line that ends it.
  auto frame = [](std::string report) {
    // The block ends at the first empty line after its heading, and end + 2 steps over both line
    // ends. If either is not found, the report comes back whole and the failed comparison shows
    // it.
    std::size_t start = report.find("Table Check ------------\n");
    std::size_t end = report.find("\n\n", start);
    if (start == std::string::npos || end == std::string::npos) return report;
    return report.substr(0, start) + "CHECK" + report.substr(end + 2);
  };
  struct Case {
    Switches switches;
    std::string expected;
  };
  // After a count alone an empty line comes before the check, unlike the count and listing without
  // option i, which have none between them. After the structure or the title, the empty line they
  // end with does that work.
  const Case cases[] = {
      {{true, true, false},
       title + "Total: 2 Records\n\nFile Structure ---------\nNAME            20     C   0\n"
               "AGE              3     N   0\nTotal:          24 Bytes\n\nCHECK"},
      {{true, false, false}, title + "Total: 2 Records\n\nCHECK"},
      {{false, false, true},
       title + "CHECK--------- 1\nNAME         Smith\nAGE           42\n"
               "--------- 2\nNAME         \nAGE            7\n"},
  };
  InfoFlag = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(frame(Report(ExampleTable(), c.switches)), c.expected);
  }
}

TEST_F(TableReportTest, AHeapThatCannotSupplyTheBufferOrTheImageEndsTheRun) {
  // 65 fields of 255 bytes: the record image is larger than the table's read buffer.
  TableBuilder wide;
  // The record is 1 + 65 * 255 = 16576 bytes. The second case depends on this being more than
  // TableBufferSize: under that limit the read buffer is still granted, and the image is refused.
  for (int k = 0; k < 65; ++k) wide.Field("F" + std::to_string(k), 'C', 255);
  wide.Record({"x"});
  struct Case {
    std::size_t largest;  // the largest block the heap hands out
    int status;
    const char* message;
  };
  const Case cases[] = {
      // The read buffer, at the open: a fatal error of the program.
      {TableBufferSize - 1, 255,
       "^KARVEL: Error: Not enough memory! Type KARVEL -h/-H for help\r\n$"},
      // The image, in the listing: a run-time error.
      {TableBufferSize, 203,
       "^Fatal error: Heap overflow error at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.largest);
    // Each case has its own child process, so the heap limit ends with it. The limit is set after
    // RTINIT, just before the report, so that it applies to the report's own requests. The address
    // in the second message is matched by its form only, four hexadecimal digits on each side of
    // the colon.
    EXPECT_EXIT(
        {
          ProgName = "KARVEL";
          ProgNameLen = 6;
          OPENOUT(ConsoleOut, "CON");
          ExitProc = nullptr;
          ErrorAddr = ErrorAddress{};
          RTINIT();
          HEAPCAP(c.largest);
          Report(wide, {false, false, true});
        },
        ::testing::ExitedWithCode(c.status), c.message);
  }
}

}  // namespace
}  // namespace karvel
