// The columns a terminal gives text.
#include "report/text_columns.h"

#include <gtest/gtest.h>

#include <string>

namespace karvel {
namespace {

TEST(TextColumnsTest, WideCharactersTakeTwoColumnsAndCombiningMarksNone) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"", 0},
      {"abc", 3},
      {"Québec", 6},
      {"Москва", 6},
      {"设计编号", 8},          // Han
      {"さいたま", 8},          // kana
      {"서울", 4},              // Hangul
      {"ＡＢ", 4},              // fullwidth forms
      {"ｶﾀｶﾅ", 4},              // halfwidth kana
      {"Jose\xCC\x81", 4},      // a combining acute accent
      {"\xF0\x9F\x92\xA9", 2},  // an emoji, wide
      {"a\xFF\xC3", 3},         // bytes that start no character: one column each
  };
  for (const auto& [text, columns] : cases)
    EXPECT_EQ(TEXTCOLS(text.data(), text.size()), columns) << text;
  EXPECT_EQ(CHARCOLS(U'\u4E00'), 2u);
  EXPECT_EQ(CHARCOLS(U'\u0301'), 0u);
  EXPECT_EQ(CHARCOLS(U'\u00E9'), 1u);
  EXPECT_EQ(CHARCOLS(U'\U0010FFFF'), 1u);
}

}  // namespace
}  // namespace karvel
