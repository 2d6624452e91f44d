// The code page found from a sample of a table's text.
#include "report/page_guess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/heap.h"

namespace karvel {
namespace {

struct Value {
  std::string bytes;
  bool full = false;
};

PageFound GUESS(const std::vector<Value>& values, PageHint hint = PageHint::None) {
  PageSample sample;
  sample.bytes = static_cast<std::uint8_t*>(HEAPGET(SampleRoom));
  for (const Value& value : values)
    PAGEADD(sample, reinterpret_cast<const std::uint8_t*>(value.bytes.data()), value.bytes.size(),
            value.full);
  PageFound found;
  PAGEGUESS(sample, hint, found);
  HEAPFREE(sample.bytes);
  return found;
}

TEST(PageGuessTest, Utf8IsFoundWhereEverySequenceIsUtf8AndAFullValueMayEndCut) {
  EXPECT_EQ(GUESS({{"Qu\xC3\xA9"
                    "bec"},
                   {"\xE5\x8C\x97\xE4\xBA", true}})
                .how,
            PageFind::Utf8);
  // Cut short in a value that does not fill its field: no writer cut it.
  EXPECT_NE(GUESS({{"Qu\xC3\xA9"
                    "bec"},
                   {"\xE5\x8C\x97\xE4\xBA", false}})
                .how,
            PageFind::Utf8);
  // ASCII alone tells nothing.
  const PageFound ascii = GUESS({{"Quebec"}, {"Montreal"}});
  EXPECT_EQ(ascii.how, PageFind::Nothing);
  EXPECT_EQ(ascii.highBytes, 0u);
}

TEST(PageGuessTest, LatinTextIsToldFromItsDosAndWindowsPagesOrGetsNone) {
  struct Case {
    std::vector<Value> values;
    const char* page;  // empty for none
  };
  const Case cases[] = {
      // 1252: "Québec", "Müller", "Straße", "Köln".
      {{{"Qu\xE9"
         "bec"},
        {"M\xFCller"},
        {"Stra\xDF"
         "e"},
        {"K\xF6ln"}},
       "CP1252"},
      // The same words in 850, which 437 reads alike.
      {{{"Qu\x82"
         "bec"},
        {"M\x81ller"},
        {"Stra\xE1"
         "e"},
        {"K\x94ln"}},
       "CP437"},
      // "Łódź", "Gdańsk", "Kraków" in 1250.
      {{{"\xA3\xF3"
         "d\x9F"},
        {"Gda\xF1sk"},
        {"Krak\xF3w"}},
       "CP1250"},
      // One accented letter is too little, and signs tell nothing.
      {{{"Qu\xE9"
         "bec"}},
       ""},
      {{{"\xB0\xB1\xB2"}}, ""},
  };
  for (const Case& c : cases) {
    const PageFound found = GUESS(c.values);
    EXPECT_EQ(found.page.view(), c.page) << found.detector.view();
    EXPECT_EQ(found.how, *c.page ? PageFind::Guessed : PageFind::Nothing);
  }
}

TEST(PageGuessTest, TheTableKindSettlesADosAgainstAWindowsReading) {
  // 0xE1 is "á" in 1252 and "ß" in 437 and 850, a letter either way.
  const std::vector<Value> values = {{"Mar\xE1"
                                      "a"},
                                     {"Stra\xE1"
                                      "e"},
                                     {"Jos\xE1"}};
  const PageFound none = GUESS(values);
  EXPECT_EQ(none.how, PageFind::Nothing) << none.page.view() << " " << none.detector.view();
  EXPECT_EQ(GUESS(values, PageHint::Windows).page.view(), "CP1252");
  EXPECT_EQ(GUESS(values, PageHint::Dos).page.view(), "CP437");
}

TEST(PageGuessTest, ShortTextOfADoubleBytePageGetsNoPage) {
  // "设计编号" in GBK: the detector names a single-byte page for it, whose letters a judge
  // cannot refute in four characters.
  EXPECT_EQ(GUESS({{"\xC9\xE8\xBC\xC6\xB1\xE0\xBA\xC5"}}).how, PageFind::Nothing);
}

}  // namespace
}  // namespace karvel
