// The table check: the whole block of a sound table, each fact as the header bytes give it,
// the memo file beside the table, and every kind of problem on a small table that has it.
#include "report/table_check.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/report_state.h"
#include "messages/messages.h"
#include "report/report_of.h"
#include "report/table_report.h"
#include "table/table_builder.h"

namespace karvel {
namespace {

using test::TableBuilder;

// A character field of 10 and a numeric field of 3: a header of 97 and records of 14.
TableBuilder TwoFields() {
  // The two sizes follow from the fields: the header is 32 fixed bytes, 32 for each of two
  // descriptors and 1 terminator, 97 in all, and a record is the deletion flag plus 10 + 3, 14.
  // Most numbers expected below rest on these, so a change to either field means working them out
  // again.
  TableBuilder builder;
  builder.Field("NAME", 'C', 10).Field("QTY", 'N', 3);
  return builder;
}

// The table is written as T.DBF each time, so a side file has to be called T.something to belong
// to it. Check splits the report into lines, and Fact and Problems each pick their part of that
// result.
class TableCheckTest : public ::testing::Test {
 protected:
  // The block for a table of these bytes, written as T.DBF, line by line.
  std::vector<std::string> Check(const std::string& bytes, std::string_view eol = "\n") {
    // The reader's position is checked inside the callback, while the table is still the current
    // one; once ReportOn has returned there is only the text to look at.
    const std::string report = test::ReportOn(dir.write("T.DBF", bytes), [&] {
      test::CheckOn(eol);
      // The table stays on its first record for the listing.
      EXPECT_EQ(CurTable.Reader.ReadPos, CurTable.RecordStart);
    });
    // The split looks for exactly the line end asked for. Under CR LF a lone LF stays inside a
    // line, and under LF a stray CR stays at a line's end, so either one shows up as a wrong line.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = report.find(eol, start)) != std::string::npos;
         start = end + eol.size())
      lines.push_back(report.substr(start, end - start));
    // Text after the last line end is not pushed as a line, so it has to be caught here: for
    // "a\nb" start stops at 2 while the size is 3.
    EXPECT_EQ(start, report.size()) << "the block does not end with a line end";
    return lines;
  }
  // The line ends are LF here, through the default of the overload above.
  std::vector<std::string> Check(const TableBuilder& builder) { return Check(builder.Bytes()); }

  // The value of the fact with this label.
  std::string Fact(const std::vector<std::string>& lines, const std::string& label) {
    // rfind from position 0 can match only at the start of the line, so a label inside another
    // line's text is not taken. Values start at column 15: "Header length: " is exactly 15
    // characters, and shorter labels are padded to that width.
    for (const std::string& line : lines)
      if (line.rfind(label + ":", 0) == 0) return line.substr(15);
    // A missing fact comes back as text that no case expects, so the comparison fails and names
    // the label.
    return "(no " + label + " line)";
  }

  // The lines after the facts, without the empty line that ends the block.
  static std::vector<std::string> Problems(const std::vector<std::string>& lines) {
    // With fewer than ten lines the two iterators below would cross. Handing back the whole block
    // instead makes the comparison fail and print what was written.
    if (lines.size() < 10) return lines;
    // Nine lines are skipped: the heading and the eight facts from Version to Memo file. A fact
    // added to the block moves this number and the ten above.
    return std::vector<std::string>(lines.begin() + 9, lines.end() - 1);
  }

  // GoogleTest builds a new fixture for each test, so the directory starts empty. Within one test
  // it is shared: each Check writes T.DBF again, and anything else put beside it stays.
  test::TempDir dir;
};

// As many bytes are replaced as are put in, so the table keeps its size and what follows keeps its
// offset. The view carries its length, so zero bytes in the patch are written too.
std::string Patched(std::string bytes, std::size_t offset, std::string_view with) {
  bytes.replace(offset, with.size(), with);
  return bytes;
}

TEST_F(TableCheckTest, ASoundTableGivesItsFactsAndNoProblem) {
  // The file size is 97 for the header, 2 * 14 for the records and 1 for the end marker: 126. The
  // empty string at the end is the blank line that closes the block.
  const std::vector<std::string> expected = {
      "Table Check ------------",
      "Version:       03 (dBase III)",
      "Last update:   2024-01-31",
      "Header length: 97",
      "Record length: 14",
      "Records:       2",
      "File size:     126",
      "Code page:     not stated",
      "Memo file:     none",
      "No problems found",
      "",
  };
  for (std::string_view eol : {"\n", "\r\n"}) {
    SCOPED_TRACE(eol.size());
    EXPECT_EQ(Check(TwoFields().Record({"a", "1"}).Record({"b", "2"}).EndMarker().Bytes(), eol),
              expected);
  }
}

TEST_F(TableCheckTest, VersionDateAndCodePageAreReadFromTheHeaderBytes) {
  // The patch covers the version byte and the three date bytes, year, month and day; the language
  // driver goes in through the builder.
  struct Case {
    std::string bytes;  // header bytes 0 to 3, written over the table's
    std::uint8_t driver;
    std::string version;
    std::string update;
    std::string codePage;
  };
  // A year byte of 80 or more counts from 1900 and a lower one from 2000: 0x7C is 124, so 2024,
  // while 0x50 gives 1980 and 0x4F gives 2079, the two sides of the border. Month and day are
  // printed as they stand, hence 2155-13-32 and a 29 February in 2079. The entry with a zero year
  // byte states its length, as a plain literal would end at that byte.
  const Case cases[] = {
      {"\x03\x7C\x01\x1F", 0x00, "03 (dBase III)", "2024-01-31", "not stated"},
      {"\x83\x5F\x0C\x09", 0x57, "83 (dBase III with memo)", "1995-12-09", "57 CP1252"},
      {"\x8B\x50\x01\x01", 0x01, "8B (dBase IV with memo)", "1980-01-01", "01 CP437"},
      {std::string("\x04\x00\x01\x01", 4), 0x26, "04 (dBase IV)", "2000-01-01", "26 CP866"},
      // A year byte below 80 is a year of two digits, as the FoxPro family writes it.
      {"\xF5\x1A\x0C\x17", 0xC8, "F5 (FoxPro with memo)", "2026-12-23", "C8 CP1250"},
      {"\x30\x4F\x02\x1D", 0xF0, "30 (Visual FoxPro)", "2079-02-29", "F0 UTF-8"},
      {"\x31\xFF\x0D\x20", 0x68, "31 (Visual FoxPro with autoincrement)", "2155-13-32",
       "68 (no code page known)"},
      {"\x32\x64\x01\x01", 0x77, "32 (Visual FoxPro with varchar or varbinary)", "2000-01-01",
       "77 (no code page known)"},
      {"\xAA\x7D\x07\x04", 0x03, "AA (unknown)", "2025-07-04", "03 CP1252"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // The patch goes over the finished bytes, so it replaces the version and date the builder
    // wrote. Only three facts are looked up afterwards, so a problem line that comes with another
    // version does not matter here.
    std::vector<std::string> lines =
        Check(Patched(TwoFields().LanguageDriver(c.driver).EndMarker().Bytes(), 0, c.bytes));
    EXPECT_EQ(Fact(lines, "Version"), c.version);
    EXPECT_EQ(Fact(lines, "Last update"), c.update);
    EXPECT_EQ(Fact(lines, "Code page"), c.codePage);
  }
}

// The side files: the memo file that option m would read, and the .CPG's first line.
TEST_F(TableCheckTest, SideFilesBesideTheTableAreNamedWithWhatTheyHold) {
  struct Case {
    std::uint8_t version;
    bool memoField;
    std::vector<std::pair<std::string, std::string>> files;  // written beside T.DBF
    const char* memo;
    const char* codePage;
  };
  // Without a memo field the answer is "none", even with a memo file there. With one, the version
  // decides the extension: 0x83 and 0x8B want .DBT and do not accept an .FPT, while 0xF5, 0x30 and
  // also 0x03 want .FPT. Names are found in either case but reported in upper case. From the .CPG
  // the text stops before its line end, a byte such as 0xC4 is written as an escape, and an empty
  // file gives empty quotes.
  const Case cases[] = {
      {0x83, false, {{"T.DBT", "memo"}}, "none", "not stated"},
      {0x83, true, {{"T.DBT", "memo"}}, "T.DBT found", "not stated"},
      {0x83, true, {}, "T.DBT missing", "not stated"},
      {0x83, true, {{"T.FPT", "memo"}}, "T.DBT missing", "not stated"},
      {0x8B, true, {{"t.dbt", "memo"}}, "T.DBT found", "not stated"},
      {0xF5, true, {{"T.FPT", "memo"}}, "T.FPT found", "not stated"},
      {0x30, true, {}, "T.FPT missing", "not stated"},
      {0x03, true, {{"T.FPT", "memo"}}, "T.FPT found", "not stated"},
      {0x03, false, {{"T.CPG", "UTF-8\r\nrest"}}, "none", "not stated, .CPG \"UTF-8\""},
      {0x03, false, {{"t.cpg", "1252"}}, "none", "not stated, .CPG \"1252\""},
      {0x03, false, {{"T.CPG", "\xC4ra\n"}}, "none", "not stated, .CPG \"\\xC4ra\""},
      {0x03, false, {{"T.CPG", ""}}, "none", "not stated, .CPG \"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.memo) + " " + c.codePage);
    // Each case has a directory of its own; in the fixture's shared one, the T.DBT of one case
    // would still be found in the next that expects it missing.
    test::TempDir fresh;
    for (const auto& [name, bytes] : c.files) fresh.write(name, bytes);
    TableBuilder builder = TwoFields().Version(c.version);
    if (c.memoField) builder.Field("NOTES", 'M', 10);
    const std::string report =
        test::ReportOn(builder.EndMarker().Write(fresh, "T.DBF"), [] { test::CheckOn("\n"); });
    // The line ends on both sides make the search match the whole line, so additional text after
    // the expected value fails.
    EXPECT_NE(report.find("\nMemo file:     " + std::string(c.memo) + "\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("\nCode page:     " + std::string(c.codePage) + "\n"), std::string::npos)
        << report;
  }
}

TEST_F(TableCheckTest, ACpgThatCannotBeReadIsSaidSo) {
  // A directory of that name is found beside the table but cannot be read as a file, whatever
  // rights the user running the test has. The header's own code page must still be reported before
  // the remark.
  dir.mkdir("T.CPG");
  std::vector<std::string> lines = Check(TwoFields().LanguageDriver(0x57).EndMarker());
  EXPECT_EQ(Fact(lines, "Code page"), "57 CP1252, .CPG cannot be read");
}

TEST_F(TableCheckTest, EachProblemHasItsLine) {
  // The single blank is the deletion flag, which is all there is to a record without fields.
  std::string noField = TableBuilder().RawRecord(" ").EndMarker().Bytes();
  struct Case {
    const char* what;
    std::string bytes;
    // The complete list in its order, not just a line to look for. Each table must therefore be
    // sound in everything else, which is why most cases add an end marker. An empty list stands
    // for a table without problems.
    std::vector<std::string> problems;
  };
  // For the table cut short, 170 - 97 leaves 73 bytes, which hold 5 records of 14 with 3 bytes
  // over; 8 records would need 97 + 112 = 209, so 39 are missing. For the count below the records,
  // the counted data ends at 97 + 14 = 111, where the second record begins instead of a 0x1A; two
  // records and the marker, 2 * 14 + 1 = 29 bytes, are left over. Where records are missing, no
  // line about the end marker is expected as well.
  const Case cases[] = {
      {"header longer than its descriptors",
       TwoFields().AfterTerminator("12345").Record({}).EndMarker().Bytes(),
       {"Header length 102 is 5 bytes more than 33 + 32 * 2 = 97"}},
      {"the Visual FoxPro block",
       TwoFields().Version(0x30).AfterTerminator(std::string(263, '\0')).EndMarker().Bytes(),
       {"Header length 360 is 263 bytes more than 33 + 32 * 2 = 97: the Visual FoxPro block "
        "(harmless)"}},
      {"room for the Visual FoxPro block in another version",
       TwoFields().AfterTerminator(std::string(263, '\0')).EndMarker().Bytes(),
       {"Header length 360 is 263 bytes more than 33 + 32 * 2 = 97: room for a Visual FoxPro "
        "block (harmless)"}},
      {"header shorter than its descriptors",
       TwoFields().HeaderLength(96).Record({}).EndMarker().Bytes(),
       {"Header length 96 is 1 byte less than 33 + 32 * 2 = 97: the records are read from 97"}},
      {"header past the end of the file",
       TwoFields().HeaderLength(4000).Record({}).EndMarker().Bytes(),
       {"Header length 4000 is 3903 bytes more than 33 + 32 * 2 = 97 and past the end of the "
        "file: the records are read from 97"}},
      {"padded records",
       TwoFields().RecordLength(20).Record({}).EndMarker().Bytes(),
       {"Record length 20 is 6 bytes more than 1 + the field lengths = 14: padding after the "
        "fields"}},
      {"fields longer than the record",
       TwoFields().RecordLength(13).Record({}).Record({}).EndMarker().Bytes(),
       {"Record length 13 is 1 byte less than 1 + the field lengths = 14: fields longer than the "
        "record, records read 14 bytes apart"}},
      // Header 97, records of 14, a count of 8, cut to 170 bytes.
      {"a table cut short",
       TwoFields()
           .Record({"1"})
           .Record({"2"})
           .Record({"3"})
           .Record({"4"})
           .Record({"5"})
           .Record({"6"})
           .Count(8)
           .TruncateTo(170)
           .Bytes(),
       {"File holds 5 whole records of 8, 39 bytes missing"}},
      {"a header without its count's records",
       TwoFields().Count(1).Bytes(),
       {"File holds 0 whole records of 1, 14 bytes missing"}},
      {"bytes after the end marker",
       TwoFields().Record({}).EndMarker().Bytes() + "tail",
       {"File holds 1 whole records of 1, 4 bytes left over after the 0x1A"}},
      {"a count below the records",
       TwoFields().Record({}).Record({}).Record({}).Count(1).EndMarker().Bytes(),
       {"No 0x1A after the last record (harmless)",
        "File holds 1 whole records of 1, 29 bytes left over"}},
      {"no end marker",
       TwoFields().Record({}).Bytes(),
       {"No 0x1A after the last record (harmless)"}},
      {"no end marker and no records",
       TwoFields().Bytes(),
       {"No 0x1A after the header (harmless)"}},
      {"deleted records",
       TwoFields()
           .DeletedRecord({})
           .Record({})
           .DeletedRecord({})
           .DeletedRecord({})
           .EndMarker()
           .Bytes(),
       {"3 records deleted"}},
      {"one deleted record",
       TwoFields().Record({}).DeletedRecord({}).EndMarker().Bytes(),
       {"1 record deleted"}},
      {"names outside the name characters",
       TableBuilder()
           .Field(std::string("\0AB", 3), 'C', 1)
           .Field("TEST.\"-:!", 'C', 1)
           .Field("A\x80\\\x0D", 'C', 1)
           .Field("lower_9", 'C', 1)
           .EndMarker()
           .Bytes(),
       {"Field 1 has no name",
        "Field 2 name \"TEST.\"-:!\" holds bytes other than letters, digits and \"_\"",
        "Field 3 name \"A\\x80\\x5C\\x0D\" holds bytes other than letters, digits and \"_\""}},
      {"repeated names, in any case",
       TableBuilder()
           .Field("NAME", 'C', 1)
           .Field("QTY", 'N', 1)
           .Field("Name", 'C', 1)
           .Field("qty", 'N', 1)
           .Field("name", 'C', 1)
           .Field("NAMES", 'C', 1)
           .EndMarker()
           .Bytes(),
       {"Field name \"NAME\" repeated: fields 1, 3, 5",
        "Field name \"QTY\" repeated: fields 2, 4"}},
      {"types no format defines",
       TableBuilder()
           .Field("A", 'X', 1)
           .Field("B", 'c', 1)
           .Field("C", '\0', 1)
           .Field("OK", 'Y', 8)
           .EndMarker()
           .Bytes(),
       {"Field 1 \"A\" has type \"X\", which none of dBase III and IV, FoxPro and Visual FoxPro "
        "defines",
        "Field 2 \"B\" has type \"c\", which none of dBase III and IV, FoxPro and Visual FoxPro "
        "defines",
        "Field 3 \"C\" has type \"\\x00\", which none of dBase III and IV, FoxPro and Visual "
        "FoxPro defines"}},
      {"a table without fields", noField, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> problems = c.problems;
    // The block is never without a line after its facts, so an empty list is turned into the
    // sentence written in its place.
    if (problems.empty()) problems.push_back("No problems found");
    EXPECT_EQ(Problems(Check(c.bytes)), problems);
  }
}

// The cases above have one kind of problem each; here six kinds meet in one table, so a change in
// the order of the checks shows.
TEST_F(TableCheckTest, ProblemsComeInOneListInTheirOrder) {
  // Header, record length, size, deleted records, names, types.
  std::string bytes = TableBuilder()
                          .Field("A", 'C', 2)
                          .Field("A", 'Z', 2)
                          .RecordLength(8)
                          .AfterTerminator("x")
                          .DeletedRecord({})
                          .Count(2)
                          .Bytes();
  // The header is 33 + 64 + 1 = 98 bytes and the fields need 1 + 2 + 2 = 5 of the 8 in a record.
  // Two records would end at 98 + 16 = 114, but the file stops after one, at 106, so 8 bytes are
  // missing. The second field serves twice, for its repeated name and for its type.
  EXPECT_EQ(Problems(Check(bytes)),
            (std::vector<std::string>{
                "Header length 98 is 1 byte more than 33 + 32 * 2 = 97",
                "Record length 8 is 3 bytes more than 1 + the field lengths = 5: padding after the "
                "fields",
                "File holds 1 whole records of 2, 8 bytes missing",
                "1 record deleted",
                "Field name \"A\" repeated: fields 1, 2",
                "Field 2 \"A\" has type \"Z\", which none of dBase III and IV, FoxPro and Visual "
                "FoxPro defines",
            }));
}

}  // namespace
}  // namespace karvel
