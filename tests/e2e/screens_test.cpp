// The help and version screens as the user meets them: which options show which screen,
// their exact bytes, the run name they carry, and exit status 1.
#include <filesystem>

#include "e2e_support.h"

namespace karvel::test {
namespace {

using ScreensTest = KarvelRun;

TEST_F(ScreensTest, EachScreenIsWrittenWholeOnStdoutWithStatusOne) {
  const std::string help = HelpScreen("KARVEL");
  CheckAll(dir, {
                    {{"-h"}, help, "", 1},
                    {{}, help, "", 1},
                    {{"/"}, help, "", 1},
                    {{"   "}, help, "", 1},
                    {{"/h"}, help, "", 1},
                    {{"-H"}, SecondHelpScreen("KARVEL"), "", 1},
                    {{"-v"}, VersionScreen("KARVEL"), "", 1},
                    // Screens keep CR LF whatever -u says.
                    {{"-u", "-H"}, SecondHelpScreen("KARVEL"), "", 1},
                    // The tables named with a screen are never processed.
                    {{"-l", "-h", "TEST.DBF"}, help, "", 1},
                    {{"-rs", "TEST.DBF", "-v"}, VersionScreen("KARVEL"), "", 1},
                    // The first screen letter decides.
                    {{"-vh"}, VersionScreen("KARVEL"), "", 1},
                    {{"-Hh"}, SecondHelpScreen("KARVEL"), "", 1},
                });
}

TEST_F(ScreensTest, HelpAndVersionAsLongOptionsEndWithStatusZero) {
  const std::string help = HelpScreen("KARVEL");
  const std::string version = VersionScreen("KARVEL");
  CheckAll(dir, {
                    {{"--help"}, help, "", 0},
                    {{"--version"}, version, "", 0},
                    // Among other arguments, in command-line order with the letters.
                    {{"-r", "TEST.DBF", "--help"}, help, "", 0},
                    {{"--version", "-h"}, version, "", 0},
                    {{"-h", "--version"}, help, "", 1},
                    {{"-u", "--help", "-v"}, help, "", 0},
                    // Only these exact arguments; an illegal letter still wins.
                    {{"--help", "-x"}, "", ErrorLine("Illegal option -x"), 255},
                    {{"--hel"}, "", ErrorLine("Illegal option --"), 255},
                    {{"--HELP"}, "", ErrorLine("Illegal option --"), 255},
                    {{"'--help'"}, help, "", 0},
                });
}

TEST_F(ScreensTest, AnIllegalLetterAnywhereWinsOverTheHelpScreen) {
  CheckAll(dir, {
                    {{"-h", "-x"}, "", ErrorLine("Illegal option -x"), 255},
                    {{"-x", "-h"}, "", ErrorLine("Illegal option -x"), 255},
                    {{"-hR"}, "", ErrorLine("Illegal option -R"), 255},
                });
}

TEST_F(ScreensTest, ARenamedProgramShowsItsRunNameAndSaysSoInTheVersionLine) {
  // The run name is the upper-cased name part of argv[0], so view.exe runs as VIEW.
  std::string renamed = dir.at("view.exe");
  std::filesystem::create_symlink(KarvelPath(), renamed);
  struct Case {
    std::string option;
    std::string out;
  };
  const Case cases[] = {
      {"-v", VersionScreen("VIEW")},
      {"-h", HelpScreen("VIEW")},
      {"-H", SecondHelpScreen("VIEW")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    Outcome got = RunKarvel({.args = {c.option}, .workDir = dir.path(), .program = renamed});
    EXPECT_EQ(got.out, c.out);
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.status, 1);
  }
  Outcome error = RunKarvel({.args = {"-z"}, .workDir = dir.path(), .program = renamed});
  EXPECT_EQ(error.err, "VIEW: Error: Illegal option -z! Type VIEW -h/-H for help\r\n");
  EXPECT_EQ(error.status, 255);
}

}  // namespace
}  // namespace karvel::test
