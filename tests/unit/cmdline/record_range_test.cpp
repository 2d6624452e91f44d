// The record range of option n: its four forms, and every text that is none of them.
#include "cmdline/record_range.h"

#include <gtest/gtest.h>

namespace karvel {
namespace {

TEST(RecordRangeTest, TheFourFormsGiveTheirFirstAndLastRecords) {
  struct Case {
    const char* text;
    std::uint32_t first;
    std::uint32_t last;
  };
  // A missing bound is filled in: -50 starts at record 1 and 1000- runs to UINT32_MAX, while a
  // lone 42 is both bounds. Leading zeros stay decimal, so 010 is 10 and not octal 8.
  const Case cases[] = {
      {"100-200", 100, 200},
      {"-50", 1, 50},
      {"1000-", 1000, UINT32_MAX},
      {"42", 42, 42},
      {"1", 1, 1},
      {"7-7", 7, 7},
      {"007-010", 7, 10},
      {"4294967295", UINT32_MAX, UINT32_MAX},
      {"1-4294967295", 1, UINT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No case expects 99, so a bound that RECRANGE left unwritten would fail the comparison.
    RecordRange range{99, 99};
    ASSERT_TRUE(RECRANGE(c.text, range));
    EXPECT_EQ(range.First, c.first);
    EXPECT_EQ(range.Last, c.last);
  }
}

TEST(RecordRangeTest, EveryOtherTextIsRefusedAndLeavesTheRangeAsItWas) {
  const char* const texts[] = {
      "",     "-",   "0",   "0-5",  "00",         "-0",           "0-",
      "5-3",  "2-1", "5-0", "1--2", "1-2-3",      "--5",          "5--",
      "a",    "1a",  "1-b", " 1",   "1 ",         "1 -2",         "+1",
      "1-+2", "1.5", "1,5", "0x10", "4294967296", "1-4294967296", "99999999999999999999-",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    // Texts such as 5-3 have a readable first number; a parser that stored it before refusing the
    // rest would leave 5 here instead of 3.
    RecordRange range{3, 4};
    EXPECT_FALSE(RECRANGE(text, range));
    EXPECT_EQ(range.First, 3u);
    EXPECT_EQ(range.Last, 4u);
  }
}

}  // namespace
}  // namespace karvel
