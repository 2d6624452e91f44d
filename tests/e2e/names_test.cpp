// How names become tables: the warnings for names that are refused (the run goes on and
// ends with status 2), wildcards expanded by the program, Listfiles, the program's own
// splitting of its command line, whole names of any length the system takes, and the debug
// trace.
#include <algorithm>

#include "e2e_support.h"

namespace karvel::test {
namespace {

using NamesTest = KarvelRun;

const std::string TestCountReport = Lines(Join({TestTitle(), TestCount()}));

TEST_F(NamesTest, EveryRefusedNameIsAWarningAndTheRunGoesOnAndEndsWithStatusTwo) {
  dir.write("NOTES.TXT", "not a table");
  dir.write("ABC", "no extension");
  TestTable().Write(dir, "OLD.DBF/CDS.DBF");
  TestTable().Write(dir, "old.dbf/CDS.DBF");
  dir.write("tables.dbf/NOTE", "x");
  TestTable().Write(dir, "TWICE.DBF.DBF");
  const std::string cds = Lines({"CDS.DBF ================", "", "Total: 2 Records"});
  CheckAll(dir, {
                    {{"-r", "NONE*.DBF"}, "", CannotProcess("NONE*.DBF"), 2},
                    {{"-r", "MISSING.DBF"}, "", CannotProcess("MISSING.DBF"), 2},
                    {{"-r", "-"}, "", WarningLine("Input from stdin not allowed"), 2},
                    {{"-r", "''''"}, "", WarningLine("Input from stdin not allowed"), 2},
                    {{"-r", "NOTES.TXT"}, "", NotValid("NOTES.TXT"), 2},
                    {{"-r", "ABC"}, "", NotValid("ABC"), 2},
                    {{"-r", "TWICE.DBF.DBF"}, "", NotValid("TWICE.DBF.DBF"), 2},
                    // The first ".DBF" must end the name, a directory's included; a
                    // directory typed in lower case carries no suffix of its own.
                    {{"-r", "OLD.DBF/CDS.DBF"}, "", NotValid("OLD.DBF/CDS.DBF"), 2},
                    {{"-r", "old.dbf/cds.dbf"}, cds, "", 0},
                    {{"-r", "tables.dbf/*"}, "", NotValid("tables.dbf/NOTE"), 2},
                    // One run, every kind of refusal, and the tables between them still done.
                    {{"-r", "NONE*.DBF", "TEST.DBF", "-", "NOTES.TXT", "TEST.DBF"},
                     TestCountReport + TestCountReport,
                     CannotProcess("NONE*.DBF") + WarningLine("Input from stdin not allowed") +
                         NotValid("NOTES.TXT"),
                     2},
                });
}

TEST_F(NamesTest, FoundNamesAreUpperCasedUmlautsIncluded) {
  // Names with the code page 437 letters a umlaut (0x84) and u umlaut (0x81).
  dir.write("\x84rger.txt", "not a table");
  TestTable().Write(dir,
                    "k\x81"
                    "che.dbf");
  CheckAll(dir, {
                    {{"-r", "*.TXT"}, "", NotValid("\x8ERGER.TXT"), 2},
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

TEST_F(NamesTest, TheFileNamedIsTheFileReadWhereTwoNamesDifferInCaseOnly) {
  TableBuilder lower = TableBuilder().Field("N", 'N', 2);
  for (int r = 0; r < 26; ++r) lower.Record({"1"});
  lower.Write(dir, "twins/t.dbf");
  TableBuilder upper = TableBuilder().Field("N", 'N', 2);
  for (int r = 0; r < 6; ++r) upper.Record({"1"});
  upper.Write(dir, "twins/T.DBF");
  dir.write("twins/list", "twins/t.dbf\ntwins/T.DBF\n");
  const std::string title = "T.DBF ==================";
  const std::string of26 = Lines({title, "", "Total: 26 Records"});
  const std::string of6 = Lines({title, "", "Total: 6 Records"});
  CheckAll(dir, {
                    {{"-r", "twins/t.dbf"}, of26, "", 0},
                    {{"-r", "twins/T.DBF"}, of6, "", 0},
                    {{"-r", "@twins/list"}, of26 + of6, "", 0},
                });
  // A search finds each entry once and reads each by its own name.
  for (const char* pattern : {"twins/*.dbf", "twins/*.DBF", "TWINS/?.dbf"}) {
    SCOPED_TRACE(pattern);
    Outcome got = Karvel({"-r", pattern});
    std::vector<std::string> reports = reportsOf(got.out);
    std::sort(reports.begin(), reports.end());
    EXPECT_EQ(reports, (std::vector<std::string>{of26, of6}));
    EXPECT_EQ(got.status, 0);
  }
  // Where no file has the name exactly, it is still found in any case.
  CheckAll(dir, {{{"-r", "TWINS/t.DBF"}, of26, "", 0}});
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
    int status;
  };
  const Case cases[] = {
      {"many/*.DBF", "", 0},
      {"MANY/t*.dbf", "", 0},
      {"many\\T??.DBF", "", 0},
      {"many/*", NotValid("many/T99.TXT"), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    Outcome got = Karvel({"-r", c.pattern});
    std::vector<std::string> reports = reportsOf(got.out);
    std::sort(reports.begin(), reports.end());
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(got.err, c.err);
    EXPECT_EQ(got.status, c.status);
  }
}

TEST_F(NamesTest, AListfileNamesOneTablePerLineUpperCased) {
  dir.write("LIST.TXT", "test.dbf\r\n\r\nnotes.txt\r\nmissing.dbf\r\nsub/*.dbf\r\nTEST.DBF");
  // A Listfile line is taken as it stands: no wildcard is expanded.
  TestTable().Write(dir, "sub/REAL.DBF");
  const std::string listed = WarningLine("Input from stdin not allowed") + NotValid("NOTES.TXT") +
                             NotValid("MISSING.DBF") + NotValid("SUB/*.DBF");
  CheckAll(dir, {
                    {{"-r", "@LIST.TXT"}, TestCountReport + TestCountReport, listed, 2},
                    {{"-r", "@list.txt"}, TestCountReport + TestCountReport, listed, 2},
                });
  // A lone "@" reads the list from standard input; Ctrl-Z ends it.
  Outcome got = Karvel({"-r", "@"}, "TEST.DBF\r\ntest.dbf\r\n\x1Anever.dbf\r\n");
  EXPECT_EQ(got.out, TestCountReport + TestCountReport);
  EXPECT_EQ(got.err, "");
  EXPECT_EQ(got.status, 0);
}

TEST_F(NamesTest, AListfileWrittenOnLinuxNamesEveryTableOnItsOwnLine) {
  // What "ls *.DBF | karvel -r @" or a list from find hands the program: LF line ends.
  TestTable().Record({"Jones", " 30"}).Write(dir, "sub/MORE.DBF");
  const std::string more = Lines({"MORE.DBF ===============", "", "Total: 3 Records"});
  struct Case {
    const char* label;
    std::string list;
    std::string out;
  };
  const Case cases[] = {
      {"LF", "TEST.DBF\nsub/MORE.DBF\n", TestCountReport + more},
      {"LF, last line without one", "TEST.DBF\nsub/MORE.DBF", TestCountReport + more},
      {"CR LF is one line end", "TEST.DBF\r\nsub/MORE.DBF\r\n", TestCountReport + more},
      {"lone CR", "TEST.DBF\rsub/MORE.DBF\r", TestCountReport + more},
      {"mixed", "TEST.DBF\r\nsub/MORE.DBF\nTEST.DBF\r", TestCountReport + more + TestCountReport},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Outcome got = Karvel({"-r", "@"}, c.list);
    EXPECT_EQ(got.out, c.out);
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.status, 0);
  }
  // A blank line between names is still an empty name.
  Outcome got = Karvel({"-r", "@"}, "TEST.DBF\n\nTEST.DBF\n");
  EXPECT_EQ(got.out, TestCountReport + TestCountReport);
  EXPECT_EQ(got.err, WarningLine("Input from stdin not allowed"));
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
               {{"-r", "MY TABLE.DBF"}, "", CannotProcess("MY") + CannotProcess("TABLE.DBF"), 2},
               // "#" ends the command line.
               {{"-r", "TEST.DBF", "#", "NOPE.DBF"}, TestCountReport, "", 0},
               {{"-r", "TEST.DBF#NOPE.DBF"}, TestCountReport, "", 0},
               // An argument that begins with "/" is an option group, unless it holds
               // another "/": then it is an absolute path.
               {{"-r", dir.at("TEST.DBF")},
                Lines({"TEST.DBF ===============", "", "Total: 2 Records"}),
                "",
                0},
               {{"/r", "/" + dir.at("TEST.DBF")},
                Lines({"TEST.DBF ===============", "", "Total: 2 Records"}),
                "",
                0},
               {{"/r", "/rs/"}, "", CannotProcess("/rs/"), 2},
               {{"/r", "/x"}, "", ErrorLine("Illegal option -x"), 255},
               {{"-r", "./TEST.DBF"},
                Lines({"TEST.DBF ===============", "", "Total: 2 Records"}),
                "",
                0},
           });
}

TEST_F(NamesTest, NoNameIsCutIntoAnotherName) {
  // L/<67 d>/CDS.DBF is 77 characters; cut to a directory part of 67 it would be the other
  // table beside it, L/<65 d>CDS.DBF.
  const std::string folder = "L/" + std::string(65, 'd');
  TestTable().Write(dir, folder + "CDS.DBF");
  TestTable().Record({"Jones", " 30"}).Write(dir, folder + "dd/CDS.DBF");
  const std::string three = Lines({"CDS.DBF ================", "", "Total: 3 Records"});
  // Names around 79 characters and far beyond, on the command line and in a Listfile.
  std::vector<std::string> paths;
  for (std::size_t length : {75, 79, 80, 81, 127}) {
    std::string path = "N/" + std::string(length - 8, 'n') + "/T.DBF";
    ASSERT_EQ(path.size(), length);
    TestTable().Record({"Jones", " 30"}).Write(dir, path);
    paths.push_back(path);
  }
  std::string deep = "D";
  while (deep.size() < 3000) deep += "/" + std::string(200, 'x');
  deep += "/DEEP.DBF";
  TestTable().Record({"Jones", " 30"}).Write(dir, deep);
  const std::string deepTitle = Lines({"DEEP.DBF ===============", "", "Total: 3 Records"});
  const std::string titleT = Lines({"T.DBF ==================", "", "Total: 3 Records"});
  std::vector<Expect> cases = {{{"-r", folder + "dd/CDS.DBF"}, three, "", 0}};
  // The command line holds at most 127 characters, the option included.
  for (const std::string& path : paths) {
    if (path.size() <= 124) cases.push_back({{"-r", path}, titleT, "", 0});
  }
  CheckAll(dir, cases);

  std::string list;
  for (const std::string& path : paths) list += path + "\n";
  list += deep + "\n";
  Outcome got = Karvel({"-r", "@"}, list);
  std::string out;
  for (std::size_t k = 0; k < paths.size(); ++k) out += titleT;
  EXPECT_EQ(got.out, out + deepTitle);
  EXPECT_EQ(got.err, "");
  EXPECT_EQ(got.status, 0);
  // A name longer than the system takes is no name: not found, never another file.
  std::string tooLong = deep.substr(0, deep.rfind('/'));
  while (tooLong.size() <= 4095) tooLong += "/" + std::string(200, 'x');
  got = Karvel({"-r", "@"}, tooLong + "/../../DEEP.DBF\n");
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err.find("KARVEL: Warning: \"D/\r\n"), 0u) << got.err;
  const std::string end = "\" is no valid dBase III+ file!\r\n";
  EXPECT_EQ(got.err.rfind(end), got.err.size() - end.size()) << got.err;
  EXPECT_EQ(got.status, 2);
}

TEST_F(NamesTest, AWarningShowsTheWholeNameWrappedAsMessagesAre) {
  const std::string longName = [] {
    std::string name;
    for (int k = 0; k < 9; ++k) name += "LONG_NAME_";
    return name;
  }();
  CheckAll(
      dir,
      {
          {{"-r", longName},
           "",
           Lines({"KARVEL: Warning: Cannot process \"LONG_NAME_LONG_NAME_LONG_NAME_LONG_NAME_LONG_",
                  "                 NAME_LONG_NAME_LONG_NAME_LONG_NAME_LONG_NAME_\"!"}),
           2},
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
                     2},
                    {{"-*"},
                     "",
                     Lines({"KARVEL: Debug: Options: 1", "KARVEL: Debug:   GETOPT(1) = * (no arg)",
                            "KARVEL: Debug: Names: 0"}),
                     0},
                });
}

}  // namespace
}  // namespace karvel::test
