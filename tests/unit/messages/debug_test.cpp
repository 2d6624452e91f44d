// The debug trace: lines only while the switch is on, their form, the cut at 127
// characters, and the decimal numbers.
#include "messages/debug.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "messages/capture.h"

namespace karvel {
namespace {

using test::CapturedOutput;
using test::runAs;

TEST(DebugTest, WritesNothingWhileTheSwitchIsOff) {
  runAs("karvel");
  CapturedOutput output;
  DEBUGON();
  DEBUGINIT();
  DEBUGNUM("Options: ", 2);
  DEBUGTXT("Name ", 1, " A.DBF");
  EXPECT_EQ(output.console, "");
  EXPECT_EQ(output.report, "");
}

TEST(DebugTest, LinesNameTheRunAndEndWithTheNumberOrTheFurtherText) {
  runAs("/usr/bin/karvel");
  CapturedOutput output;
  DEBUGINIT();
  DEBUGON();
  DEBUGNUM("Options: ", 2);
  DEBUGNUM("Position ", -1);
  DEBUGTXT("Name ", 0, ": A.DBF");
  EXPECT_EQ(output.console,
            "KARVEL: Debug: Options: 2\r\n"
            "KARVEL: Debug: Position -1\r\n"
            "KARVEL: Debug: Name 0: A.DBF\r\n");
  EXPECT_EQ(output.report, "");
  // The switch off again, for the tests that run after this one in the same process.
  DEBUGINIT();
}

TEST(DebugTest, LongLinesAreCutTo127Characters) {
  runAs("karvel");
  CapturedOutput output;
  DEBUGON();
  // "KARVEL: Debug: " takes 15 characters, so 112 of the text remain and the number is lost.
  DEBUGNUM(std::string(200, 't'), 12345);
  EXPECT_EQ(output.console, "KARVEL: Debug: " + std::string(112, 't') + "\r\n");
  output.console.clear();
  DEBUGTXT(std::string(100, 't'), 12345, std::string(100, 'f'));
  EXPECT_EQ(output.console,
            "KARVEL: Debug: " + std::string(100, 't') + "12345" + std::string(7, 'f') + "\r\n");
  DEBUGINIT();
}

TEST(DebugTest, NumberTextIsPlainDecimal) {
  struct Case {
    std::int64_t number;
    std::string text;
  };
  const Case cases[] = {
      {0, "0"},
      {7, "7"},
      {-1, "-1"},
      {1000, "1000"},
      {2147483647, "2147483647"},
      {-2147483648LL, "-2147483648"},
      {4294967296LL, "4294967296"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NUMTEXT(c.number), c.text);
  }
}

}  // namespace
}  // namespace karvel
