// Runs that end early: the fatal errors of the command line and the Listfile (status 255,
// nothing processed after them), and the run-time error of a failed write on standard
// output, closed or full (its own code).
#include <unistd.h>

#include <regex>

#include "e2e_support.h"

namespace karvel::test {
namespace {

using ErrorsTest = KarvelRun;

std::vector<std::string> repeated(const std::string& word, int count) {
  return std::vector<std::string>(static_cast<std::size_t>(count), word);
}

// The address of a run-time error depends on the build; its form does not.
std::string maskAddress(const std::string& line) {
  return std::regex_replace(line, std::regex(" at [0-9A-F]{4}:[0-9A-F]{4}\\."), " at XXXX:XXXX.");
}

TEST_F(ErrorsTest, CommandLineFaultsAreFatalBeforeAnyTable) {
  // One-letter names, so that twenty-one of them fit the command line's 127 characters.
  std::vector<std::string> twenty = repeated("N", 19);
  twenty.insert(twenty.begin(), "TEST.DBF");
  std::vector<std::string> twentyOne = twenty;
  twentyOne.push_back("-");
  std::vector<std::string> twentyLetters = repeated("-r", 20);
  twentyLetters.push_back("TEST.DBF");
  CheckAll(dir,
           {
               {twentyOne, "", ErrorLine("Too many names"), 255},
               {{"-" + std::string(21, 'r'), "TEST.DBF"}, "", ErrorLine("Too many options"), 255},
               {twentyLetters, Lines(Join({TestTitle(), TestCount()})), "", 0},
               {{"-rx", "TEST.DBF"}, "", ErrorLine("Illegal option -x"), 255},
               // Two slashes make a path, which is no option group.
               {{"/r/s", "TEST.DBF"},
                Lines(Join({TestTitle(), TestCount(), TestStructure()})),
                CannotProcess("/r/s"),
                2},
               {{"-r-s"}, "", ErrorLine("Illegal option --"), 255},
               {{"TEST.DBF", "-L"}, "", ErrorLine("Illegal option -L"), 255},
           });
  Outcome got = Karvel(twenty);
  EXPECT_EQ(got.out, Lines(Join({TestTitle(), TestCount(), TestStructure()})));
  EXPECT_EQ(got.err.size(), 19 * CannotProcess("N").size());
  EXPECT_EQ(got.status, 2);
}

TEST_F(ErrorsTest, ArgumentsLongerThan127CharactersAreRefusedBeforeAnythingActs) {
  const std::string tooLong =
      Lines({"KARVEL: Error: Command line longer than 127 characters! Type KARVEL -h/-H for ",
             std::string(15, ' ') + "help"});
  // What follows a "#" is ignored by the program, but still counts towards the length.
  auto comment = [](std::size_t length) { return "#" + std::string(length - 1, 'x'); };
  // A shell's expansion of *.DBF in a folder of thirty tables.
  std::vector<std::string> expanded = {"-r"};
  for (int k = 10; k < 40; ++k) {
    expanded.push_back("LAYER" + std::to_string(k) + ".DBF");
    TestTable().Write(dir, expanded.back());
  }
  std::vector<std::string> twentyOneNames = repeated("N", 20);
  twentyOneNames.insert(twentyOneNames.begin(), "TEST.DBF");
  twentyOneNames.push_back(comment(79));
  CheckAll(dir,
           {
               {{"-r", "TEST.DBF", comment(115)}, Lines(Join({TestTitle(), TestCount()})), "", 0},
               {{"-r", "TEST.DBF", comment(116)}, "", tooLong, 255},
               {{"-h", comment(125)}, "", tooLong, 255},
               {{"-x", comment(125)}, "", tooLong, 255},
               {twentyOneNames, "", tooLong, 255},
               {expanded, "", tooLong, 255},
           });
}

TEST_F(ErrorsTest, AMissingListfileIsFatalAndEndsTheRunThere) {
  dir.mkdir("ADIR");
  CheckAll(dir, {
                    {{"-r", "TEST.DBF", "@NOPE.LST", "TEST.DBF"},
                     Lines(Join({TestTitle(), TestCount()})),
                     Lines({"KARVEL: Error: Listfile \"NOPE.LST\" does not exist! Type KARVEL "
                            "-h/-H for help"}),
                     255},
                    {{"-r", "@ADIR"}, "", ErrorLine("Listfile \"ADIR\" does not exist"), 255},
                });
}

TEST_F(ErrorsTest, ARunTimeErrorKeepsTheReportWrittenBeforeIt) {
  struct Case {
    karvel::test::Run run;  // qualified: a test fixture has a Run of its own
    std::string out;
    std::string err;  // the run-time error line, its address masked
    int status;
  };
  const std::string count = Lines(Join({TestTitle(), TestCount()}));
  const std::vector<Case> cases = {
      // Standard input is a directory, which cannot be read as a Listfile.
      {{.args = {"-r", "TEST.DBF", "TEST.DBF", "TEST.DBF", "@"},
        .workDir = dir.path(),
        .inputFile = dir.path()},
       count + count + count,
       "I/O error: Disk read error at XXXX:XXXX.\r\n",
       100},
      // A closed standard input is a closed handle, not an empty Listfile.
      {{.args = {"@"}, .workDir = dir.path(), .closedInput = true},
       "",
       "DOS error: Invalid file handle at XXXX:XXXX.\r\n",
       6},
      {{.args = {"-r", "TEST.DBF", "@", "TEST.DBF"}, .workDir = dir.path(), .closedInput = true},
       count,
       "DOS error: Invalid file handle at XXXX:XXXX.\r\n",
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run.args.back());
    Outcome got = RunKarvel(c.run);
    EXPECT_EQ(got.out, c.out);
    EXPECT_EQ(maskAddress(got.err), c.err);
    EXPECT_EQ(got.status, c.status);
  }
}

TEST_F(ErrorsTest, AFatalErrorIsShownEvenWhenTheReportBeforeItCannotBeWritten) {
  TableBuilder().Field("N", 'C', 1).Record({"1"}).Count(2).Write(dir, "CUT.DBF");
  std::vector<karvel::test::Run> runs = {
      {.args = {"-l", "CUT.DBF"}, .workDir = dir.path(), .closedOutput = true}};
  std::vector<std::string> errors = {"DOS error: Invalid file handle at XXXX:XXXX.\r\n"};
  std::vector<int> statuses = {6};
  if (::access("/dev/full", W_OK) == 0) {
    runs.push_back({.args = {"-l", "CUT.DBF"}, .workDir = dir.path(), .outputFile = "/dev/full"});
    errors.push_back("I/O error: Disk write error at XXXX:XXXX.\r\n");
    statuses.push_back(101);
  }
  for (std::size_t k = 0; k < runs.size(); ++k) {
    SCOPED_TRACE(statuses[k]);
    Outcome got = RunKarvel(runs[k]);
    EXPECT_EQ(maskAddress(got.err), ErrorLine("Cannot read record") + errors[k]);
    EXPECT_EQ(got.status, statuses[k]);
  }
}

TEST_F(ErrorsTest, AnOutputThatCannotBeWrittenIsARunTimeErrorAtTheFirstFailedWrite) {
  // Each WIDE.DBF lists about 54 KB (two records of 100 fields of 255 bytes); the third one
  // overflows the report channel's buffer, so the write that fails is one in the middle of
  // the run, and the name after it is never looked at.
  TableBuilder wide;
  for (int k = 0; k < 100; ++k) wide.Field("F" + std::to_string(k), 'C', 255);
  const std::string record = " " + std::string(100 * 255, 'x');
  wide.RawRecord(record).RawRecord(record).Write(dir, "WIDE.DBF");
  struct Output {
    test::Run run;  // qualified: a test fixture has a Run of its own
    std::string error;
    int status;
  };
  std::vector<Output> outputs = {{{.closedOutput = true}, "DOS error: Invalid file handle", 6}};
  if (::access("/dev/full", W_OK) == 0)
    outputs.push_back({{.outputFile = "/dev/full"}, "I/O error: Disk write error", 101});
  const std::vector<std::vector<std::string>> writing = {
      {"TEST.DBF"},
      {"-rsl", "TEST.DBF", "TEST.DBF"},
      {"-h"},
      {"-v"},
      {"-l", "WIDE.DBF", "WIDE.DBF", "WIDE.DBF", "NOPE.DBF"}};
  for (Output& output : outputs) {
    SCOPED_TRACE(output.error);
    output.run.workDir = dir.path();
    for (const std::vector<std::string>& args : writing) {
      SCOPED_TRACE(args.back());
      output.run.args = args;
      Outcome got = RunKarvel(output.run);
      EXPECT_EQ(maskAddress(got.err), output.error + " at XXXX:XXXX.\r\n");
      EXPECT_EQ(got.err.find(" at 0000:0000."), std::string::npos) << got.err;
      EXPECT_EQ(got.status, output.status);
    }
    // Warnings go to the console, so a run that writes no report still ends normally, with
    // the status of a warning.
    output.run.args = {"-r", "NOPE.DBF"};
    Outcome quiet = RunKarvel(output.run);
    EXPECT_EQ(quiet.err, CannotProcess("NOPE.DBF"));
    EXPECT_EQ(quiet.status, 2);
  }
}

}  // namespace
}  // namespace karvel::test
