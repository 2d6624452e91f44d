// How names become tables: the warnings for names that are refused (the run goes on and
// still ends with status 0), wildcards expanded by the program, Listfiles, the program's own
// splitting of its command line, the cut to 79 characters, and the debug trace.
#include <algorithm>

#include "e2e_support.h"

namespace karvel::test {
namespace {

using NamesTest = KarvelRun;

const std::string TestCountReport = Lines(Join({TestTitle(), TestCount()}));

TEST_F(NamesTest, EveryRefusedNameIsAWarningAndTheRunEndsWithStatusZero) {
  dir.write("NOTES.TXT", "not a table");
  dir.write("ABC", "no extension");
  TestTable().Write(dir, "OLD.DBF/CDS.DBF");
  TestTable().Write(dir, "old.dbf/CDS.DBF");
  dir.write("tables.dbf/NOTE", "x");
  TestTable().Write(dir, "TWICE.DBF.DBF");
  const std::string cds = Lines({"CDS.DBF ================", "", "Total: 2 Records"});
  CheckAll(dir, {
                    {{"-r", "NONE*.DBF"}, "", CannotProcess("NONE*.DBF"), 0},
                    {{"-r", "MISSING.DBF"}, "", CannotProcess("MISSING.DBF"), 0},
                    {{"-r", "-"}, "", WarningLine("Input from stdin not allowed"), 0},
                    {{"-r", "''''"}, "", WarningLine("Input from stdin not allowed"), 0},
                    {{"-r", "NOTES.TXT"}, "", NotValid("NOTES.TXT"), 0},
                    {{"-r", "ABC"}, "", NotValid("ABC"), 0},
                    {{"-r", "TWICE.DBF.DBF"}, "", NotValid("TWICE.DBF.DBF"), 0},
                    // The first ".DBF" must end the name, a directory's included; a
                    // directory typed in lower case carries no suffix of its own.
                    {{"-r", "OLD.DBF/CDS.DBF"}, "", NotValid("OLD.DBF/CDS.DBF"), 0},
                    {{"-r", "old.dbf/cds.dbf"}, cds, "", 0},
                    {{"-r", "tables.dbf/*"}, "", NotValid("tables.dbf/NOTE"), 0},
                    // One run, every kind of refusal, and the tables between them still done.
                    {{"-r", "NONE*.DBF", "TEST.DBF", "-", "NOTES.TXT", "TEST.DBF"},
                     TestCountReport + TestCountReport,
                     CannotProcess("NONE*.DBF") + WarningLine("Input from stdin not allowed") +
                         NotValid("NOTES.TXT"),
                     0},
                });
}

TEST_F(NamesTest, FoundNamesAreUpperCasedUmlautsIncluded) {
  // Names with the code page 437 letters a umlaut (0x84) and u umlaut (0x81).
  dir.write("\x84rger.txt", "not a table");
  TestTable().Write(dir,
                    "k\x81"
                    "che.dbf");
  CheckAll(dir, {
                    {{"-r", "*.TXT"}, "", NotValid("\x8ERGER.TXT"), 0},
                    // The upper-cased name still opens the file it was found as.
                    {{"-r", "K*.DBF"},
                     Lines({"K\x9A"
                            "CHE.DBF ==============",
                            "", "Total: 2 Records"}),
                     "",
                     0},
                });
}

// Splits the reports of a run at their title lines, which are 24 characters ending in "=".
std::vector<std::string> reportsOf(const std::string& out) {
  std::vector<std::string> reports;
  std::size_t at = 0;
  while (at < out.size()) {
    std::size_t end = out.find("\r\n", at);
    end = end == std::string::npos ? out.size() : end + 2;
    std::string line = out.substr(at, end - at);
    if (reports.empty() || (line.size() == 26 && line[23] == '=')) reports.emplace_back();
    reports.back() += line;
    at = end;
  }
  return reports;
}

TEST_F(NamesTest, AWildcardReportsEveryMatchingTableBeyondTheLimitOfTwentyNames) {
  // The program expands a wildcard itself, case-insensitively, so one argument may bring
  // more tables than the twenty names the command line holds. Names found are upper-cased;
  // the directory part stays as typed.
  std::vector<std::string> expected;
  for (int k = 1; k <= 25; ++k) {
    std::string name = "T" + std::to_string(100 + k).substr(1) + ".DBF";
    TableBuilder table = TableBuilder().Field("N", 'N', 2);
    for (int r = 0; r < k; ++r) table.Record({"1"});
    table.Write(dir, "many/" + (k % 5 == 0 ? "t" + name.substr(1, 2) + ".dbf" : name));
    expected.push_back(Lines({Title(name), "", "Total: " + std::to_string(k) + " Records"}));
  }
  dir.write("many/T99.TXT", "not matched");
  dir.mkdir("many/T98.DBF");
  struct Case {
    std::string pattern;
    std::string err;
  };
  const Case cases[] = {
      {"many/*.DBF", ""},
      {"MANY/t*.dbf", ""},
      {"many\\T??.DBF", ""},
      {"many/*", NotValid("many/T99.TXT")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    Outcome got = Karvel({"-r", c.pattern});
    std::vector<std::string> reports = reportsOf(got.out);
    std::sort(reports.begin(), reports.end());
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(got.err, c.err);
    EXPECT_EQ(got.status, 0);
  }
}

TEST_F(NamesTest, AListfileNamesOneTablePerLineUpperCased) {
  dir.write("LIST.TXT", "test.dbf\r\n\r\nnotes.txt\r\nmissing.dbf\r\nsub/*.dbf\r\nTEST.DBF");
  // A Listfile line is taken as it stands: no wildcard is expanded.
  TestTable().Write(dir, "sub/REAL.DBF");
  const std::string listed = WarningLine("Input from stdin not allowed") + NotValid("NOTES.TXT") +
                             NotValid("MISSING.DBF") + NotValid("SUB/*.DBF");
  CheckAll(dir, {
                    {{"-r", "@LIST.TXT"}, TestCountReport + TestCountReport, listed, 0},
                    {{"-r", "@list.txt"}, TestCountReport + TestCountReport, listed, 0},
                });
  // A lone "@" reads the list from standard input; Ctrl-Z ends it.
  Outcome got = Karvel({"-r", "@"}, "TEST.DBF\r\ntest.dbf\r\n\x1Anever.dbf\r\n");
  EXPECT_EQ(got.out, TestCountReport + TestCountReport);
  EXPECT_EQ(got.err, "");
  EXPECT_EQ(got.status, 0);
}

TEST_F(NamesTest, TheProgramSplitsItsCommandLineByItsOwnQuotingRules) {
  TestTable().Write(dir, "MY TABLE.DBF");
  const std::string myTable = Lines({"MY TABLE.DBF ===========", "", "Total: 2 Records"});
  CheckAll(dir,
           {
               {{"-r", "'MY TABLE.DBF'"}, myTable, "", 0},
               {{"-r", "\"MY TABLE.DBF\""}, myTable, "", 0},
               {{"-r", "MY! TABLE.DBF"}, myTable, "", 0},
               // The shell's own quoting is not enough: the blank splits again.
               {{"-r", "MY TABLE.DBF"}, "", CannotProcess("MY") + CannotProcess("TABLE.DBF"), 0},
               // "#" ends the command line.
               {{"-r", "TEST.DBF", "#", "NOPE.DBF"}, TestCountReport, "", 0},
               {{"-r", "TEST.DBF#NOPE.DBF"}, TestCountReport, "", 0},
               // An argument that begins with "/" is an option group, even when it is the path
               // of a table.
               {{"-r", "/TEST.DBF"}, "", ErrorLine("Illegal option -T"), 255},
               {{"-r", "./TEST.DBF"},
                Lines({"TEST.DBF ===============", "", "Total: 2 Records"}),
                "",
                0},
           });
}

TEST_F(NamesTest, ANameIsCutToSeventyNineCharactersBeforeItIsUsed) {
  // A path of exactly 79 characters, given with more behind it, is found. Its directory
  // part stays within the 67 characters a search keeps.
  const std::string path = std::string(60, 'D') + "/CUT_LONG_NAME1.DBF";
  ASSERT_EQ(path.size(), 79u);
  TestTable().Write(dir, path);
  // The warning shows the cut name and wraps after its last break character.
  const std::string longName = [] {
    std::string name;
    for (int k = 0; k < 9; ++k) name += "LONG_NAME_";
    return name;
  }();
  CheckAll(
      dir,
      {
          {{"-r", path + "XYZ"},
           Lines({"CUT_LONG.DBF ===========", "", "Total: 2 Records"}),
           "",
           0},
          {{"-r", longName},
           "",
           Lines({"KARVEL: Warning: Cannot process \"LONG_NAME_LONG_NAME_LONG_NAME_LONG_NAME_LONG_",
                  "                 NAME_LONG_NAME_LONG_NAME_LONG_NAME\"!"}),
           0},
      });
}

TEST_F(NamesTest, TheDebugOptionDumpsOptionsAndNamesAndTracesTheReadBuffer) {
  const std::vector<std::string> dump = {
      "KARVEL: Debug: Options: 2",
      "KARVEL: Debug:   GETOPT(1) = l (no arg)",
      "KARVEL: Debug:   GETOPT(2) = * (no arg)",
      "KARVEL: Debug: Names: 3",
      "KARVEL: Debug:   GETNAM(1) = test.dbf",
      "KARVEL: Debug:   GETNAM(2) = ",
      "KARVEL: Debug:   GETNAM(3) = NONE*.DBF",
  };
  // TEST.DBF is 146 bytes; the listing leaves the reader behind the second record.
  const std::vector<std::string> trace = {
      "KARVEL: Debug: Read buffer size (TEST.DBF) : 16384",
      "KARVEL: Debug: Read buffer end (TEST.DBF) : 146",
      "KARVEL: Debug: Read file position (TEST.DBF) : 0",
      "KARVEL: Debug: Close read buffer (TEST.DBF) at file position 145",
  };
  CheckAll(dir, {
                    {{"-l*", "test.dbf", "-", "NONE*.DBF"},
                     Lines(Join({TestTitle(), TestListing()})),
                     Lines(Join({dump, trace})) + WarningLine("Input from stdin not allowed") +
                         CannotProcess("NONE*.DBF"),
                     0},
                    {{"-*"},
                     "",
                     Lines({"KARVEL: Debug: Options: 1", "KARVEL: Debug:   GETOPT(1) = * (no arg)",
                            "KARVEL: Debug: Names: 0"}),
                     0},
                });
}

}  // namespace
}  // namespace karvel::test
