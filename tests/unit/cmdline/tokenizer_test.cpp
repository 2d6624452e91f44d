// The command-tail tokenizer: separators, both quotes, escapes in every state, comments,
// the empty-quote rules, the table limit of 64 arguments and GETARG out of range.
#include "cmdline/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages/messages.h"
#include "support/command_line.h"

namespace karvel {
namespace {

using test::commandLine;

std::vector<std::string> arguments() {
  std::vector<std::string> found;
  for (std::int16_t i = 1; i <= NUMARGS(); ++i) found.emplace_back(GETARG(i).view());
  return found;
}

std::vector<std::string> split(std::string_view tail) {
  commandLine(tail);
  return arguments();
}

using Args = std::vector<std::string>;

TEST(TokenizerTest, SplitsTailsByTheQuotingRules) {
  struct Case {
    const char* tail;
    Args expected;
  };
  const Case cases[] = {
      // Separators.
      {"", {}},
      {" \t  \t ", {}},
      {"a  b", {"a", "b"}},
      {"\t a \t b\t", {"a", "b"}},
      {"\x01\xff~", {"\x01\xff~"}},
      // Quotes group bytes and do not end the argument.
      {"'a b'", {"a b"}},
      {"\"a b\"", {"a b"}},
      {"'x\"y'", {"x\"y"}},
      {"\"it's\"", {"it's"}},
      {"'a\tb#c'", {"a\tb#c"}},
      {"ab'c d'e", {"abc de"}},
      {"ab\"c d\"e", {"abc de"}},
      {"'a b' \"c\" d!e 'f'g", {"a b", "c", "de", "fg"}},
      // "!" escapes outside quotes and inside both kinds.
      {"!'x", {"'x"}},
      {"a! b", {"a b"}},
      {"a!\tb", {"a\tb"}},
      {"'!''", {"'"}},
      {"\"!\"\"", {"\""}},
      {"'a!'b'", {"a'b"}},
      {"\"a!!b\"", {"a!b"}},
      {"!!", {"!"}},
      {"a !# b", {"a", "#", "b"}},
      // A trailing "!" and an unterminated quote.
      {"a!", {"a"}},
      {"!", {}},
      {"''!", {}},
      {"'abc", {"abc"}},
      {"a'bc d", {"abc d"}},
      {"a'", {"a"}},
      {"'", {}},
      {"\"", {}},
      // "#" outside quotes ends the command line.
      {"abc#def ghi", {"abc"}},
      {"abc #def", {"abc"}},
      {"#abc", {}},
      {"a#", {"a"}},
      {"'#'", {"#"}},
      {"!#", {"#"}},
      {"'#' x # y", {"#", "x"}},
      // Empty quotes: one pair alone records nothing, two pairs an empty argument.
      {"''", {}},
      {"\"\"", {}},
      {"a '' b", {"a", "b"}},
      {"''''", {""}},
      {"''\"\"", {""}},
      {"\"\"''", {""}},
      {"''\"", {""}},
      {"'''' x ''''", {"", "x", ""}},
      {"''''x", {"x"}},
      {"x''", {"x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.tail)));
    EXPECT_EQ(split(c.tail), c.expected);
  }
}

TEST(TokenizerTest, SixtyFourArgumentsFillTheTailAndTheTable) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-";
  std::string tail;
  Args expected;
  for (char letter : letters) {
    if (!tail.empty()) tail += ' ';
    tail += letter;
    expected.emplace_back(1, letter);
  }
  ASSERT_EQ(tail.size(), 127u);
  EXPECT_EQ(split(tail), expected);
  EXPECT_EQ(NUMARGS(), 64);
}

TEST(TokenizerDeathTest, ArgumentsLongerThanTheTailAreFatalBeforeTheyAreSplit) {
  // 128 characters: the "#" that would end the command line early does not save it.
  const std::string tail = "a#" + std::string(126, 'b');
  EXPECT_EXIT(
      {
        ProgName = "KARVEL";
        ProgNameLen = 6;
        OPENOUT(ConsoleOut, "CON");
        commandLine(tail);
      },
      ::testing::ExitedWithCode(255),
      "^KARVEL: Error: Command line longer than 127 characters! Type KARVEL -h/-H for \r\n"
      " {15}help\r\n$");
}

TEST(TokenizerTest, SplittingAgainGivesTheSameArguments) {
  commandLine("'a b' !!c \"d\"e");
  const Args first = arguments();
  SPLITCMD();
  EXPECT_EQ(arguments(), first);
  EXPECT_EQ(first, (Args{"a b", "!c", "de"}));
}

TEST(TokenizerTest, ArgumentZeroIsTheProgramPathAndOthersOutOfRangeAreEmpty) {
  commandLine("one two");
  EXPECT_EQ(GETARG(0), test::ProgramPath);
  EXPECT_EQ(GETARG(-1), "");
  EXPECT_EQ(GETARG(3), "");
  EXPECT_EQ(GETARG(2), "two");

  std::string longPath = "/" + std::string(200, 'p');
  commandLine("", longPath);
  EXPECT_EQ(NUMARGS(), 0);
  EXPECT_EQ(GETARG(1), "");
  EXPECT_EQ(GETARG(0), longPath.substr(0, 127));
}

}  // namespace
}  // namespace karvel
