// The table report as the user meets it: the sections each option asks for, the defaults,
// line ends, deleted records, a table that ends early, several tables in one run, and the
// order of report and messages on a terminal.
#include "e2e_support.h"

namespace karvel::test {
namespace {

using ReportTest = KarvelRun;

TEST_F(ReportTest, OptionsChooseTheSectionsInTheirFixedOrder) {
  const std::string full = Lines(Join({TestTitle(), TestCount(), TestStructure(), TestListing()}));
  const std::string defaults = Lines(Join({TestTitle(), TestCount(), TestStructure()}));
  CheckAll(dir, {
                    {{"-rsl", "TEST.DBF"}, full, "", 0},
                    {{"-l", "TEST.DBF", "-s", "/r"}, full, "", 0},
                    {{"TEST.DBF"}, defaults, "", 0},
                    {{"-l", "TEST.DBF"}, Lines(Join({TestTitle(), TestListing()})), "", 0},
                    {{"-r", "TEST.DBF"}, Lines(Join({TestTitle(), TestCount()})), "", 0},
                    {{"-s", "TEST.DBF"}, Lines(Join({TestTitle(), TestStructure()})), "", 0},
                    {{"-u", "TEST.DBF"},
                     Lines(Join({TestTitle(), TestCount(), TestStructure()}), "\n"),
                     "",
                     0},
                    {{"-rslu", "TEST.DBF"},
                     Lines(Join({TestTitle(), TestCount(), TestStructure(), TestListing()}), "\n"),
                     "",
                     0},
                    // Options without names report nothing.
                    {{"-r"}, "", "", 0},
                    {{"-rsl", "TEST.DBF", "TEST.DBF"}, full + full, "", 0},
                });
}

TEST_F(ReportTest, ANameIsFoundWhateverItsCaseAndReportedUnderTheDirectoryName) {
  TestTable().Write(dir, "lower.dbf");
  CheckAll(
      dir,
      {
          {{"-r", "test.dbf"}, Lines(Join({TestTitle(), TestCount()})), "", 0},
          {{"-r", "LOWER.DBF"}, Lines({"LOWER.DBF ==============", "", "Total: 2 Records"}), "", 0},
      });
}

TEST_F(ReportTest, ADeletedRecordIsSkippedAndTheOthersKeepTheirNumbers) {
  TableBuilder()
      .Field("TITLE", 'C', 10)
      .Field("YEAR", 'D', 8)
      .Field("OK", 'L', 1)
      .Record({"Alpha", "19920101", "T"})
      .Record({"Beta", "19930202", "F"})
      .DeletedRecord({"Gone", "19940303", "T"})
      .Record({"Delta", "19950404", "?"})
      .EndMarker()
      .Write(dir, "DEL.DBF");
  auto entry = [](int number, const char* title, const char* year, const char* ok) {
    return std::vector<std::string>{
        "--------- " + std::to_string(number), std::string("TITLE        ") + title,
        std::string("YEAR         ") + year, std::string("OK           ") + ok};
  };
  CheckAll(dir, {{{"-rl", "DEL.DBF"},
                  Lines(Join({{"DEL.DBF ================", "", "Total: 4 Records"},
                              entry(1, "Alpha", "19920101", "T"),
                              entry(2, "Beta", "19930202", "F"),
                              entry(4, "Delta", "19950404", "?")})),
                  "",
                  0}});
}

TEST_F(ReportTest, ATableThatEndsEarlyIsFatalAfterTheEntriesBeforeIt) {
  // The header claims three records; the file holds two and the end marker.
  TestTable().Count(3).Write(dir, "SHORT.DBF");
  const std::string entries = Lines(Join({{"SHORT.DBF ==============", ""}, TestListing()}));
  CheckAll(
      dir,
      {
          // The run stops there: TEST.DBF after it is not reported.
          {{"-l", "SHORT.DBF", "TEST.DBF"}, entries, ErrorLine("Cannot read record"), 255},
          // Without the listing the count is only shown.
          {{"-r", "SHORT.DBF"}, Lines({"SHORT.DBF ==============", "", "Total: 3 Records"}), "", 0},
      });
  // Cut inside the header: no table at all.
  TestTable().TruncateTo(40).Write(dir, "CUT.DBF");
  CheckAll(dir, {{{"CUT.DBF", "TEST.DBF"},
                  Lines(Join({TestTitle(), TestCount(), TestStructure()})),
                  NotValid("CUT.DBF"),
                  2}});
}

TEST_F(ReportTest, DecodingOptionsLeaveAPlainTableAsThePlainListingShowsIt) {
  // No code page stated, no memo, no binary fields: each decoding option lists every entry,
  // the deleted one skipped and the short one fatal, exactly as -l does.
  TestTable().Write(dir, "PLAIN.DBF");
  TableBuilder()
      .Field("TITLE", 'C', 10)
      .Field("NOTE", 'M', 10)
      .Record({"Alpha", "         1"})
      .DeletedRecord({"Gone", "         2"})
      .Record({"", ""})
      .Count(4)
      .Write(dir, "DEL.DBF");
  // The same holds for CSV against -c, whose text is UTF-8 whatever -e says. Under -l -e the
  // warning that no code page is known makes a run that ends normally end with status 2.
  for (const char* option : {"-lb", "-lm", "-le", "-lbme", "-cb", "-cm", "-ce", "-cbme"}) {
    SCOPED_TRACE(option);
    const bool unknown =
        option[1] == 'l' && std::string_view(option).find('e') != std::string_view::npos;
    for (const char* table : {"PLAIN.DBF", "DEL.DBF"}) {
      Outcome plain = Karvel({option[1] == 'c' ? "-c" : "-l", table});
      Outcome decoded = Karvel({option, table});
      EXPECT_EQ(decoded.out, plain.out);
      EXPECT_EQ(decoded.status, unknown && plain.status == 0 ? 2 : plain.status);
    }
  }
}

TEST_F(ReportTest, AColonIsNoOptionLetter) {
  CheckAll(dir, {{{"-:", "TEST.DBF"}, "", ErrorLine("Illegal option -:"), 255},
                 {{"-r:", "TEST.DBF"}, "", ErrorLine("Illegal option -:"), 255}});
}

// One field V of 9 bytes (records of 10) holding the record's number, and one record with
// another flag than a blank. With 8 bytes after the terminator the header is 73 bytes long,
// so the flag of record 1632 is the last byte of the first 16,384-byte block; without them
// it is 65, and record 1632 straddles the block's end.
struct EdgeTable {
  const char* what;
  std::size_t afterTerminator;
  int records;
  int marked;  // the record with the flag, counted from 1
  char flag;
  bool endMarker;
};

TEST_F(ReportTest, RecordsAtTheEndOfABlockOrOfTheFileAreReadByTheirFlags) {
  const EdgeTable cases[] = {
      // The flag 0x1A is the end of the table only as the file's last byte.
      {"end marker byte straddling the block's end", 0, 1640, 1632, '\x1A', true},
      {"end marker byte on the last record", 0, 3, 3, '\x1A', false},
      // A deleted record is skipped whole; the next ones come from the next block.
      {"deleted flag ends the block", 8, 1640, 1632, '*', true},
      {"deleted record straddling the block's end", 0, 1640, 1632, '*', true},
  };
  for (const EdgeTable& c : cases) {
    SCOPED_TRACE(c.what);
    TableBuilder table;
    table.Field("V", 'C', 9).AfterTerminator(std::string(c.afterTerminator, ' '));
    std::vector<std::string> listing = {"EDGE.DBF ===============", ""};
    for (int r = 1; r <= c.records; ++r) {
      std::string value = std::to_string(r);
      table.RawRecord((r == c.marked ? c.flag : ' ') + value + std::string(9 - value.size(), ' '));
      if (r == c.marked && c.flag == '*') continue;
      listing.push_back("--------- " + value);
      listing.push_back("V            " + value);
    }
    table.EndMarker(c.endMarker).Write(dir, "EDGE.DBF");
    Outcome got = Karvel({"-l", "EDGE.DBF"});
    EXPECT_EQ(got.out, Lines(listing));
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.status, 0);
  }
}

TEST_F(ReportTest, OnATerminalReportLinesAndMessagesComeInTheOrderTheyAreMade) {
  const std::vector<std::string> trace = {
      "KARVEL: Debug: Options: 2",
      "KARVEL: Debug:   GETOPT(1) = l (no arg)",
      "KARVEL: Debug:   GETOPT(2) = * (no arg)",
      "KARVEL: Debug: Names: 1",
      "KARVEL: Debug:   GETNAM(1) = TEST.DBF",
      "KARVEL: Debug: Read buffer size (TEST.DBF) : 16384",
      "KARVEL: Debug: Read buffer end (TEST.DBF) : 146",
      "KARVEL: Debug: Read file position (TEST.DBF) : 0",
  };
  struct Case {
    std::vector<std::string> args;
    std::string shown;  // standard output and standard error as they reach the terminal
    int status;
  };
  const Case cases[] = {
      {{"-r", "TEST.DBF", "NOSUCH.DBF"},
       Lines(Join({TestTitle(), TestCount()})) + CannotProcess("NOSUCH.DBF"),
       2},
      {{"-l*", "TEST.DBF"},
       Lines(Join({trace,
                   TestTitle(),
                   TestListing(),
                   {"KARVEL: Debug: Close read buffer (TEST.DBF) at file position 145"}})),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    Outcome got = RunKarvel({.args = c.args, .workDir = dir.path(), .terminal = true});
    EXPECT_EQ(got.out, c.shown);
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.status, c.status);
  }
}

}  // namespace
}  // namespace karvel::test
