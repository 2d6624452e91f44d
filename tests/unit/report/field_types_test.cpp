// The table of field types against the decoders it speaks for: a type letter has one row, a
// type that is typed for SQL has a column type, and the width the row listing gives a decoded
// binary value holds the longest text the decoder writes for it.
#include "report/field_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "report/typed_value.h"

namespace karvel {
namespace {

TEST(FieldTypesTest, EachLetterHasOneRow) {
  std::set<char> letters;
  for (const FieldType& type : FieldTypes) EXPECT_TRUE(letters.insert(type.letter).second);
  EXPECT_EQ(FIELDTYPE('X').kinds, 0);
  EXPECT_FALSE(TYPEKNOWN(TableLayout::Common, 0));
  EXPECT_TRUE(TYPEKNOWN(TableLayout::DbaseII, 'L'));
  EXPECT_FALSE(TYPEKNOWN(TableLayout::DbaseII, 'D'));
  EXPECT_TRUE(TYPEKNOWN(TableLayout::Dbase7, '@'));
  EXPECT_FALSE(TYPEKNOWN(TableLayout::Common, '@'));
}

// Every letter the typed values read in some layout makes a column of a type in SQL; a
// varbinary (Q) is written as hexadecimal text instead.
TEST(FieldTypesTest, EveryTypedLetterHasAnSqlType) {
  for (const BinaryLayout layout :
       {BinaryLayout::None, BinaryLayout::Visual, BinaryLayout::Level7}) {
    for (const FieldType& type : FieldTypes) {
      SCOPED_TRACE(std::string(1, type.letter));
      if (!ISTYPED(type.letter, layout) || type.letter == 'Q') continue;
      EXPECT_FALSE(type.sqlType.empty());
    }
  }
}

// The widest value of each decoded binary type, as stored, and its text's length is the width
// of its column.
TEST(FieldTypesTest, TheDecodedWidthHoldsTheWidestValue) {
  double least = -2.2250738585072014e-308;
  std::string smallest(8, '\0');
  std::memcpy(smallest.data(), &least, 8);
  const struct {
    char type;
    BinaryLayout layout;
    std::string stored;
  } cases[] = {
      {'I', BinaryLayout::Visual, std::string("\x00\x00\x00\x80", 4)},
      {'Y', BinaryLayout::Visual, std::string("\x00\x00\x00\x00\x00\x00\x00\x80", 8)},
      {'B', BinaryLayout::Visual, smallest},
      // 2020-01-02 03:04:05
      {'T', BinaryLayout::Visual, std::string("\xE3\x84\x25\x00\x87\x88\xA8\x00", 8)},
      // -2147483647, the least that dBase 7 stores (0 is no value)
      {'I', BinaryLayout::Level7, std::string("\x00\x00\x00\x01", 4)},
      {'+', BinaryLayout::Level7, std::string("\x00\x00\x00\x01", 4)},
      {'@', BinaryLayout::Level7, std::string("\x42\xCC\x41\x8B\xA9\x9A\x00\x00", 8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.type));
    TypedValue value;
    TYPEDVAL(c.type, c.layout, reinterpret_cast<const std::uint8_t*>(c.stored.data()),
             c.stored.size(), value);
    ASSERT_FALSE(value.Flagged) << value.Text.view();
    EXPECT_LE(value.Text.size(), FIELDTYPE(c.type).decodedWidth);
    if (c.layout == BinaryLayout::Visual) {
      EXPECT_EQ(value.Text.size(), FIELDTYPE(c.type).decodedWidth) << value.Text.view();
    }
  }
}

}  // namespace
}  // namespace karvel
