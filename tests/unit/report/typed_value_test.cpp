// Typed values: numbers with their stored digits, dates, logicals, doubles, hexadecimal and
// the binary fields of Visual FoxPro and dBase 7, each with the values that are not of
// their type.
#include "report/typed_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace karvel {
namespace {

// Feeds stored field bytes to the decoders and compares the kind, text and flag of the value that
// comes out. Most tests hand rows of Case to Check, which fills one value with junk before each
// call, so a decoder has to write all three members. Bytes and LittleDouble build the stored forms
// of binary fields. DBLVAL, HEXVAL and HEXRUN are called directly, and the last test uses NUMVAL
// as the measure for NUMSAME.
struct Case {
  std::string stored;
  ValueKind kind;
  std::string text;
  bool flagged;
};

// Names make a failed check print "null" against "string" instead of bare numbers. The return
// after the switch serves a value outside the listed kinds.
const char* KindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::Null:
      return "null";
    case ValueKind::Number:
      return "number";
    case ValueKind::String:
      return "string";
    case ValueKind::Bool:
      return "bool";
    case ValueKind::Date:
      return "date";
    case ValueKind::Timestamp:
      return "timestamp";
    case ValueKind::Hex:
      return "hex";
  }
  return "?";
}

// The type and layout must be a pair that ISTYPED accepts. Otherwise the assertion leaves Check at
// once and the remaining rows are not run, though the calling test goes on.
void Check(char type, BinaryLayout layout, const std::vector<Case>& cases) {
  TypedValue value;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, type) + " [" + c.stored + "]");
    ASSERT_TRUE(ISTYPED(type, layout));
    // A value that comes before leaves nothing behind.
    value.Kind = ValueKind::String;
    value.Flagged = true;
    value.Text = "left over";
    TYPEDVAL(type, layout, reinterpret_cast<const std::uint8_t*>(c.stored.data()), c.stored.size(),
             value);
    // STREQ compares the characters of the names, where EQ would compare pointers.
    EXPECT_STREQ(KindName(value.Kind), KindName(c.kind));
    EXPECT_EQ(std::string(value.Text.view()), c.text);
    EXPECT_EQ(value.Flagged, c.flagged);
  }
}

// Takes int because a constant such as 0xFF in braces does not convert to a signed char without a
// cast.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string text;
  for (int b : bytes) text.push_back(static_cast<char>(b));
  return text;
}

// Shifting puts the low byte first whatever the byte order of the machine. 3.25 has the bits
// 400A000000000000, so it is stored as six zero bytes, then 0A and 40.
std::string LittleDouble(double number) {
  std::uint64_t bits;
  std::memcpy(&bits, &number, sizeof bits);
  std::string text;
  for (int i = 0; i < 8; ++i) text.push_back(static_cast<char>(bits >> (8 * i)));
  return text;
}

constexpr ValueKind Null = ValueKind::Null;
constexpr ValueKind Number = ValueKind::Number;
constexpr ValueKind String = ValueKind::String;

// Only the form is tidied: a plus sign, needless leading zeros and a bare final point go, and a
// bare leading point gets a 0. Trailing zeros and the exponent stay, and the digits do not pass
// through a double, which could not hold the 29 digits of the long row. An exponent of 9999 is
// accepted even behind leading zeros, but 10000 is not. Zero bytes count as blanks. Text that is
// no number is kept trimmed, as a flagged String.
TEST(TypedValueTest, NumbersKeepTheirStoredDigits) {
  Check('N', BinaryLayout::None,
        {{"  12.90", Number, "12.90", false},
         {"-.5", Number, "-0.5", false},
         {"+7", Number, "7", false},
         {"007", Number, "7", false},
         {"   0", Number, "0", false},
         {"000.250", Number, "0.250", false},
         {"5.", Number, "5", false},
         {"-0", Number, "-0", false},
         {"1.5E+03", Number, "1.5E+03", false},
         {"2e-7", Number, "2e-7", false},
         {"1e+0009999", Number, "1e+0009999", false},
         {"1e-10000", String, "1e-10000", true},
         {"12345678901234567890.123456789", Number, "12345678901234567890.123456789", false},
         {"      ", Null, "", false},
         {"", Null, "", false},
         {Bytes({0, 0, 0}), Null, "", false},
         {" 42" + Bytes({0}), Number, "42", false},
         {"  ***", String, "***", true},
         {" 1 2", String, "1 2", true},
         {"abc ", String, "abc", true},
         {"-", String, "-", true},
         {".", String, ".", true},
         {"+.", String, "+.", true},
         {"1e", String, "1e", true},
         {"1e+", String, "1e+", true},
         {"1,5", String, "1,5", true},
         {"--1", String, "--1", true},
         {"0x10", String, "0x10", true}});
  Check('F', BinaryLayout::Visual, {{" -1.25", Number, "-1.25", false}});
}

// 2000 is a leap year and 1900 is not, so only the first has a 29 February. Blanks, eight "0"
// characters and eight zero bytes all mean no date and are not flagged, while year 0, month 13 or
// day 0 in an otherwise filled date keeps its text with the flag.
TEST(TypedValueTest, DatesAreCheckedAgainstTheCalendar) {
  Check('D', BinaryLayout::None,
        {{"19910302", ValueKind::Date, "1991-03-02", false},
         {"20000229", ValueKind::Date, "2000-02-29", false},
         {"00010101", ValueKind::Date, "0001-01-01", false},
         {"99991231", ValueKind::Date, "9999-12-31", false},
         {"        ", Null, "", false},
         {"00000000", Null, "", false},
         {Bytes({0, 0, 0, 0, 0, 0, 0, 0}), Null, "", false},
         {"19000229", String, "19000229", true},
         {"19911301", String, "19911301", true},
         {"19910431", String, "19910431", true},
         {"19910100", String, "19910100", true},
         {"00000101", String, "00000101", true},
         {"1991030", String, "1991030", true},
         {"1991-3-2", String, "1991-3-2", true},
         {"  1991  ", String, "1991", true}});
}

// An unknown letter such as X becomes Null without a flag, unlike N and D fields, which keep bad
// text and flag it.
TEST(TypedValueTest, LogicalsAreTrueFalseOrNull) {
  std::vector<Case> cases;
  for (const char* yes : {"T", "t", "Y", "y"})
    cases.push_back({yes, ValueKind::Bool, "true", false});
  for (const char* no : {"F", "f", "N", "n"})
    cases.push_back({no, ValueKind::Bool, "false", false});
  for (const char* none : {"?", " ", "", "X", "1"}) cases.push_back({none, Null, "", false});
  Check('L', BinaryLayout::None, cases);
}

TEST(TypedValueTest, DoublesAreTheShortestTextThatReadsBack) {
  // 5e-324 is the smallest positive double and max() the largest; 123456789012345678 lies beyond
  // 2^53, where not every integer has a double of its own.
  const double values[] = {0.1,
                           1.0 / 3,
                           -1e-07,
                           1e300,
                           5e-324,
                           123456789012345678.0,
                           std::numeric_limits<double>::max(),
                           -0.0,
                           2.5};
  TypedValue value;
  for (double number : values) {
    DBLVAL(number, value);
    SCOPED_TRACE(std::string(value.Text.view()));
    EXPECT_EQ(value.Kind, Number);
    EXPECT_FALSE(value.Flagged);
    const std::string text(value.Text.view());
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), number);
  }
  // Reading back does not prove the text is shortest: 0.10000000000000001 reads back as 0.1 too.
  // Hence the exact texts here.
  DBLVAL(0.1, value);
  EXPECT_EQ(value.Text, "0.1");
  DBLVAL(2.5, value);
  EXPECT_EQ(value.Text, "2.5");
  // These have no decimal form, so they become a flagged Null. The value still holds "2.5" from
  // the call before, which shows that the text is cleared.
  for (double none :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()}) {
    DBLVAL(none, value);
    EXPECT_EQ(value.Kind, Null);
    EXPECT_TRUE(value.Flagged);
    EXPECT_TRUE(value.Text.empty());
  }
}

TEST(TypedValueTest, HexIsUpperCaseTwoDigitsAByte) {
  TypedValue value;
  const std::string bytes = Bytes({0x00, 0x0A, 0xAB, 0xFF, 0x7F});
  HEXVAL(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), value);
  EXPECT_EQ(value.Kind, ValueKind::Hex);
  EXPECT_EQ(value.Text, "000AABFF7F");
  const std::string longest(255, '\xC3');
  HEXVAL(reinterpret_cast<const std::uint8_t*>(longest.data()), longest.size(), value);
  EXPECT_EQ(value.Text.size(), 510u);
  // Four characters hold just the digits of two bytes. No terminator is expected, so the string is
  // built with its length.
  char out[4];
  HEXRUN(reinterpret_cast<const std::uint8_t*>("\x01\xfe"), 2, out);
  EXPECT_EQ(std::string(out, 4), "01FE");
}

TEST(TypedValueTest, VisualFoxProBinaryFields) {
  const BinaryLayout visual = BinaryLayout::Visual;
  Check('I', visual,
        {{Bytes({7, 0, 0, 0}), Number, "7", false},
         {Bytes({0, 0, 0, 0}), Number, "0", false},
         {Bytes({0, 0, 0, 0x80}), Number, "-2147483648", false},
         {Bytes({0xFF, 0xFF, 0xFF, 0xFF}), Number, "-1", false},
         {Bytes({1, 2}), ValueKind::Hex, "0102", true}});
  // A 64-bit count of ten-thousandths, written with four decimals: 0x01E208 is 123400, so 12.3400.
  // The last row is the smallest 64-bit integer, whose positive counterpart does not fit the
  // signed type.
  Check('Y', visual,
        {{Bytes({0x08, 0xE2, 0x01, 0, 0, 0, 0, 0}), Number, "12.3400", false},
         {Bytes({0x9C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), Number, "-0.0100", false},
         {Bytes({0, 0, 0, 0, 0, 0, 0, 0x80}), Number, "-922337203685477.5808", false}});
  Check('B', visual,
        {{LittleDouble(3.25), Number, "3.25", false},
         {LittleDouble(-1e-07), Number, "-1e-07", false},
         {LittleDouble(std::nan("")), Null, "", true},
         {LittleDouble(-HUGE_VAL), Null, "", true}});
  // 2020-01-02 is Julian day 2458851; 03:04:05 less a millisecond rounds up.
  Check('T', visual,
        {{Bytes({0xE3, 0x84, 0x25, 0, 0x87, 0x88, 0xA8, 0}), ValueKind::Timestamp,
          "2020-01-02T03:04:05", false},
         {Bytes({0, 0, 0, 0, 0, 0, 0, 0}), Null, "", false},
         {Bytes({0xE3, 0x84, 0x25, 0, 0x00, 0x5C, 0x26, 0x05}), ValueKind::Hex, "E3842500005C2605",
          true},
         {Bytes({1, 0, 0, 0, 0, 0, 0, 0}), ValueKind::Hex, "0100000000000000", true}});
  // Hex is the proper kind for Q, so it carries no flag here, unlike the Hex of bytes that could
  // not be read.
  Check('Q', visual, {{Bytes({0xCA, 0xFE}), ValueKind::Hex, "CAFE", false}});
}

TEST(TypedValueTest, DBase7BinaryFields) {
  const BinaryLayout level7 = BinaryLayout::Level7;
  const std::string zeros(8, '\0');
  // Big-endian with the top bit flipped: 80 00 00 01 is 1 and 7F FF FF FF is -1. Zero is therefore
  // stored as 80 00 00 00, which leaves four zero bytes free to mean Null.
  Check('I', level7,
        {{Bytes({0x80, 0, 0, 1}), Number, "1", false},
         {Bytes({0x7F, 0xFF, 0xFF, 0xFF}), Number, "-1", false},
         {Bytes({0x80, 0, 0, 0}), Number, "0", false},
         {Bytes({0, 0, 0, 0}), Null, "", false}});
  Check('+', level7, {{Bytes({0x80, 0, 0, 0x2A}), Number, "42", false}});
  // A big-endian double, with the top bit flipped if positive and every bit inverted if negative.
  // C0 45 D3 becomes 40 45 D3, the start of 43.65; 3F 97 00 becomes C0 68 FF, the start of
  // -199.99.
  Check('O', level7,
        {{Bytes({0xC0, 0x45, 0xD3, 0x33, 0x33, 0x33, 0x33, 0x33}), Number, "43.65", false},
         {Bytes({0x3F, 0x97, 0x00, 0x51, 0xEB, 0x85, 0x1E, 0xB7}), Number, "-199.99", false},
         {zeros, Null, "", false}});
  // Here the double's sign bit is stored plainly. The first row reads as 62135683200000
  // milliseconds, which is 719163 days of 86400000. C2 in place of 42 makes the same number
  // negative, which is no time and stays as flagged Hex.
  Check('@', level7,
        {{Bytes({0x42, 0xCC, 0x41, 0x8B, 0xA9, 0x9A, 0x00, 0x00}), ValueKind::Timestamp,
          "1970-01-01T00:00:00", false},
         {zeros, Null, "", false},
         {Bytes({0xC2, 0xCC, 0x41, 0x8B, 0xA9, 0x9A, 0x00, 0x00}), ValueKind::Hex,
          "C2CC418BA99A0000", true}});
  EXPECT_FALSE(ISTYPED('B', level7));
  EXPECT_FALSE(ISTYPED('@', BinaryLayout::Visual));
  EXPECT_FALSE(ISTYPED('I', BinaryLayout::None));
  EXPECT_FALSE(ISTYPED('C', BinaryLayout::Visual));
  EXPECT_FALSE(ISTYPED('M', BinaryLayout::None));
}

// A number that NUMSAME passes is copied as stored: it must be exactly NUMVAL's text, and
// the common stored forms must pass. The field has a record's spare room after it.
TEST(TypedValueTest, NumbersTakenAsStoredAreThoseNumvalWritesSo) {
  // A false row does not mean that NUMVAL would change the text. It would keep 1e5 and the 17
  // digits as they are, but NUMSAME declines them, which costs nothing but the full conversion.
  const struct {
    const char* stored;
    bool same;
  } cases[] = {
      {"      12", true},
      {"  -12.90", true},
      {"0", true},
      {"   0.25", true},
      {"-0", true},
      {"12345678901234", true},
      {"1234567890123456", true},
      {"12345678901234567", false},
      {"  007", false},
      {"   +7", false},
      {"-.5", false},
      {"  5.", false},
      {"1.2.3", false},
      {"1e5", false},
      {"--1", false},
      {"- 1", false},
      {"1 2", false},
      {"   ", false},
      {"", false},
      {"***", false},
      {"12-", false},
      {"00.5", false},
      {"-", false},
      {".", false},
      {"\0\012", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    std::string field(c.stored);
    const std::size_t length = field.size();
    // The length is taken before the blanks are added, so they can be read but are not part of the
    // value.
    field.append(2 * 16, ' ');
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(field.data());
    std::size_t from = 0;
    // A count of 0 is the refusal. Otherwise from is where the number starts after the blanks: "
    // -12.90" gives from 2 and count 6.
    const std::size_t count = NUMSAME(bytes, length, from);
    EXPECT_EQ(count > 0, c.same);
    TypedValue value;
    NUMVAL(bytes, length, value);
    if (count > 0) {
      EXPECT_EQ(KindName(value.Kind), std::string("number"));
      EXPECT_EQ(std::string(value.Text.view()), field.substr(from, count));
    }
  }
}

}  // namespace
}  // namespace karvel
