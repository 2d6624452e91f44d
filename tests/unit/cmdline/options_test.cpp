// The option and name parser: sorting arguments into options, option arguments and names,
// the limits and their fatal messages, illegal letters, and the debug dump.
#include "cmdline/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/report_state.h"
#include "messages/debug.h"
#include "messages/messages.h"
#include "support/command_line.h"

namespace karvel {
namespace {

using test::commandLine;
using Texts = std::vector<std::string>;

constexpr std::string_view ProgramLetters = "hHlrsuv*";

struct Parsed {
  Texts options;  // the letter, then "=" and OPTARG when that is not empty
  Texts names;
};

Parsed parse(std::string_view tail, std::string_view letters) {
  commandLine(tail);
  std::uint8_t optionCount = 99;
  std::uint8_t nameCount = 99;
  SCANOPTS(letters, optionCount, nameCount);
  Parsed parsed;
  for (std::uint8_t i = 1; i <= optionCount; ++i) {
    std::string option(1, GETOPT(i));
    if (OPTLONG) option = "long " + option;
    if (!OPTARG.empty()) option += "=" + std::string(OPTARG.view());
    parsed.options.push_back(option);
  }
  for (std::uint8_t i = 1; i <= nameCount; ++i) parsed.names.emplace_back(GETNAM(i).view());
  return parsed;
}

// n copies of word, separated by blanks.
std::string repeated(std::string_view word, int n) {
  std::string result;
  for (int i = 0; i < n; ++i) result += (i > 0 ? " " : "") + std::string(word);
  return result;
}

TEST(OptionsTest, SortsArgumentsIntoOptionsAndNames) {
  struct Case {
    const char* tail;
    std::string_view letters;
    Texts options;
    Texts names;
  };
  const Case cases[] = {
      {"", ProgramLetters, {}, {}},
      {"-rs", ProgramLetters, {"r", "s"}, {}},
      {"-r -s", ProgramLetters, {"r", "s"}, {}},
      {"/rs", ProgramLetters, {"r", "s"}, {}},
      {"/r /s", ProgramLetters, {"r", "s"}, {}},
      {"a.dbf -l b.dbf", ProgramLetters, {"l"}, {"a.dbf", "b.dbf"}},
      {"-* Data\\*.dbf -hH", ProgramLetters, {"*", "h", "H"}, {"Data\\*.dbf"}},
      // A lone "-" and an empty argument are the empty name; a lone "/" is nothing.
      {"-", ProgramLetters, {}, {""}},
      {"/", ProgramLetters, {}, {}},
      {"''''", ProgramLetters, {}, {""}},
      {"x / - '''' y", ProgramLetters, {}, {"x", "", "", "y"}},
      // "/" with another "/" in the argument is an absolute path; one slash stays options.
      {"/data/T.DBF -r", ProgramLetters, {"r"}, {"/data/T.DBF"}},
      {"//T.DBF /r", ProgramLetters, {"r"}, {"//T.DBF"}},
      {"/r/s", ProgramLetters, {}, {"/r/s"}},
      {"/T.DBF/", ProgramLetters, {}, {"/T.DBF/"}},
      // The whole arguments --help and --version stand for h and v, in their place.
      {"-r --help a.dbf --version -h", ProgramLetters, {"r", "long h", "long v", "h"}, {"a.dbf"}},
      // Option arguments are the rest of the same argument only.
      {"-ofile", "abo:", {"o=file"}, {}},
      {"-o", "abo:", {"o"}, {}},
      {"-o file", "abo:", {"o"}, {"file"}},
      {"-abfile", "ab:", {"a", "b=file"}, {}},
      {"-ob-x", "bo:", {"o=b-x"}, {}},
      // The first occurrence of a letter decides.
      {"-rs", "rsr:", {"r", "s"}, {}},
      // Letters that take the rest of their group, among those that take nothing; the
      // program's own quotes keep a blank inside one argument.
      {"'-fLength CM,ID' T.DBF", "tdf:n:", {"f=Length CM,ID"}, {"T.DBF"}},
      {"-tdn10-20 T.DBF", "tdf:n:", {"t", "d", "n=10-20"}, {"T.DBF"}},
      {"-n-50 -fname,city", "tdf:n:", {"n=-50", "f=name,city"}, {}},
      {"-nf5 -ftd", "tdf:n:", {"n=f5", "f=td"}, {}},
      // A letter marked "=" takes the next argument whole when its group ends with it,
      // whatever that argument holds; otherwise the rest of its group, as ":" does.
      {"-f NAME,POP T.DBF", "tdf=n=", {"f=NAME,POP"}, {"T.DBF"}},
      {"-tn 1-20 -d", "tdf=n=", {"t", "n=1-20", "d"}, {}},
      {"-n -50 -f -t", "tdf=n=", {"n=-50", "f=-t"}, {}},
      {"-fn T.DBF", "tdf=n=", {"f=n"}, {"T.DBF"}},
      {"-n '''' T.DBF", "tdf=n=", {"n"}, {"T.DBF"}},
      {"T.DBF -tf", "tdf=n=", {"t", "f"}, {"T.DBF"}},
      {"-e T.DBF", "e:f=", {"e"}, {"T.DBF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    Parsed parsed = parse(c.tail, c.letters);
    EXPECT_EQ(parsed.options, c.options);
    EXPECT_EQ(parsed.names, c.names);
  }
}

TEST(OptionsTest, ListsFillUpToTheirLimits) {
  Parsed parsed = parse(repeated("n", 19) + " last", ProgramLetters);
  EXPECT_EQ(parsed.names.size(), 20u);
  EXPECT_EQ(parsed.names.back(), "last");

  parsed = parse("-" + std::string(19, 'r') + "s", ProgramLetters);
  EXPECT_EQ(parsed.options.size(), 20u);
  EXPECT_EQ(parsed.options.back(), "s");

  parsed = parse(repeated("-ox", 9) + " -oy", "o:");
  EXPECT_EQ(parsed.options.size(), 10u);
  EXPECT_EQ(parsed.options.back(), "o=y");
}

TEST(OptionsTest, OutOfRangeIndexesGiveZeroAndTheEndMarker) {
  commandLine("-ofile name");
  std::uint8_t optionCount = 0;
  std::uint8_t nameCount = 0;
  SCANOPTS("o:", optionCount, nameCount);
  ASSERT_EQ(GETOPT(1), 'o');
  EXPECT_EQ(GETOPT(0), '\0');
  EXPECT_EQ(GETOPT(2), '\0');
  EXPECT_EQ(OPTARG, "file");
  EXPECT_EQ(GETNAM(0), ENDNAMES);
  EXPECT_EQ(GETNAM(2), ENDNAMES);
}

// The regular expression that matches exactly text.
std::string exactly(std::string_view text) {
  std::string pattern = "^";
  for (char byte : text) {
    if (std::string_view(".[]{}()\\*+?^$|").find(byte) != std::string_view::npos) pattern += '\\';
    pattern += byte;
  }
  return pattern + "$";
}

TEST(OptionsDeathTest, FaultsEndTheRunWithTheirMessage) {
  struct Case {
    std::string tail;
    std::string_view letters;
    const char* message;
  };
  const Case cases[] = {
      {repeated("n", 21), ProgramLetters, "Too many names"},
      {repeated("n", 20) + " -", ProgramLetters, "Too many names"},
      {"-" + std::string(21, 'r'), ProgramLetters, "Too many options"},
      {repeated("-rs", 10) + " -l", ProgramLetters, "Too many options"},
      {repeated("-ox", 10) + " -o", "o:", "Too many arguments"},
      {"-x", ProgramLetters, "Illegal option -x"},
      {"-R", ProgramLetters, "Illegal option -R"},
      {"-r-s", ProgramLetters, "Illegal option --"},
      {"-:", ProgramLetters, "Illegal option -:"},
      // A ":" marks an argument; it is no letter even where the letters hold one.
      {"-:a", "a:", "Illegal option -:"},
      {"-a:", "ab:", "Illegal option -:"},
      {"-a=", "ab=", "Illegal option -="},
      // The value taken from the next argument counts as an argument.
      {repeated("-o x", 10) + " -o y", "o=", "Too many arguments"},
      // The first fault on the command line is the one reported; for one letter the
      // lookup comes first, then the option count, then the argument count.
      {"-x " + repeated("n", 21), ProgramLetters, "Illegal option -x"},
      {"-" + std::string(20, 'r') + "x", ProgramLetters, "Illegal option -x"},
      {repeated("-ox", 10) + " -" + std::string(10, 'a') + "o", "ao:", "Too many options"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EXIT(
        {
          commandLine(c.tail);
          MSGINIT();
          std::uint8_t optionCount = 0;
          std::uint8_t nameCount = 0;
          SCANOPTS(c.letters, optionCount, nameCount);
        },
        ::testing::ExitedWithCode(255),
        exactly("KARVEL: Error: " + std::string(c.message) + "! Type KARVEL -h/-H for help\r\n"));
  }
}

class OptionsDumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgName = "KARVEL";
    ProgNameLen = 6;
    OPENMEM(ConsoleOut, &console_);
    DebugFlag = true;
  }
  void TearDown() override {
    DebugFlag = false;
    OPENOUT(ConsoleOut, "CON");
  }
  std::string dump(std::string_view tail, std::string_view letters) {
    commandLine(tail);
    std::uint8_t optionCount = 0;
    std::uint8_t nameCount = 0;
    SCANOPTS(letters, optionCount, nameCount);
    SHOWOPTS();
    return console_;
  }

  std::string console_;
};

TEST_F(OptionsDumpTest, ShowsTheExampleByteForByte) {
  EXPECT_EQ(dump("-rs CDS.DBF", ProgramLetters),
            "KARVEL: Debug: Options: 2\r\n"
            "KARVEL: Debug:   GETOPT(1) = r (no arg)\r\n"
            "KARVEL: Debug:   GETOPT(2) = s (no arg)\r\n"
            "KARVEL: Debug: Names: 1\r\n"
            "KARVEL: Debug:   GETNAM(1) = CDS.DBF\r\n");
}

TEST_F(OptionsDumpTest, ShowsALongOptionAsTyped) {
  EXPECT_EQ(dump("--version -v", ProgramLetters),
            "KARVEL: Debug: Options: 2\r\n"
            "KARVEL: Debug:   GETOPT(1) = --version (no arg)\r\n"
            "KARVEL: Debug:   GETOPT(2) = v (no arg)\r\n"
            "KARVEL: Debug: Names: 0\r\n");
}

TEST_F(OptionsDumpTest, ShowsArgumentsAndTheEmptyName) {
  EXPECT_EQ(dump("-aofile - -o", "ao:"),
            "KARVEL: Debug: Options: 3\r\n"
            "KARVEL: Debug:   GETOPT(1) = a (no arg)\r\n"
            "KARVEL: Debug:   GETOPT(2) = o (arg: file)\r\n"
            "KARVEL: Debug:   GETOPT(3) = o (no arg)\r\n"
            "KARVEL: Debug: Names: 1\r\n"
            "KARVEL: Debug:   GETNAM(1) = \r\n");
  EXPECT_EQ(OPTARG, "");
}

}  // namespace
}  // namespace karvel
