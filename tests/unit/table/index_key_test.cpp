// Index keys: the expressions the check computes, each format's coding of numbers and
// dates, and the key that option k looks up.
#include "table/index_key.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "support/temp_dir.h"
#include "table/table_builder.h"

namespace karvel {
namespace {

using test::TableBuilder;

std::string Text(const ShortString<255>& text) {
  return std::string(text.view());
}

class IndexKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TableBuilder builder;
    builder.Field("LAST", 'C', 8)
        .Field("FIRST", 'C', 6)
        .Field("BORN", 'D', 8)
        .Field("ID", 'N', 5)
        .Field("PRICE", 'N', 7, 2)
        .Record({"Smith", " Ann", "19900215", "   42", "  -1.50"});
    bool ok = false;
    DBFOPEN(builder.Write(dir, "T.DBF"), *table, ok);
    ASSERT_TRUE(ok);
    image.resize(table->ImageSize);
    RecordRead result;
    DBFREAD(*table, image.data(), result);
    ASSERT_EQ(result, RecordRead::Live);
  }
  void TearDown() override { DBFCLOSE(*table); }

  // The key the record makes under expression, shown as text; "-" when not computable.
  // An NDX tag's coding comes from its header: a numeric one is given as Double.
  std::string Make(const char* expression, std::uint16_t length,
                   IndexFormat format = IndexFormat::Ntx, KeyCoding coding = KeyCoding::Text) {
    IndexTag tag;
    tag.KeyExpression = expression;
    tag.KeyLength = length;
    tag.Coding = coding;
    KeyExpr expr;
    KEYBIND(*table, tag, format, expr);
    std::uint8_t key[MaxKeyLength];
    if (!KEYMAKE(*table, tag, expr, image.data(), true, key)) return "-";
    return std::string(reinterpret_cast<const char*>(key), length);
  }

  test::TempDir dir;
  std::unique_ptr<TableFile> table = std::make_unique<TableFile>();
  std::vector<std::uint8_t> image;
};

TEST_F(IndexKeyTest, TheComputedExpressionsMakeTheKeysTheirWritersMake) {
  const struct {
    const char* expression;
    std::uint16_t length;
    const char* key;
  } cases[] = {
      {"LAST", 8, "Smith   "},
      {"last", 8, "Smith   "},
      {"T->LAST", 8, "Smith   "},
      {"UPPER(LAST)", 8, "SMITH   "},
      {"LOWER(LAST)", 8, "smith   "},
      {"LAST+FIRST", 14, "Smith    Ann  "},
      {"TRIM(LAST)+FIRST", 14, "Smith Ann     "},
      {"RTRIM(LAST)+LTRIM(FIRST)", 14, "SmithAnn      "},
      {"ALLTRIM(FIRST)+\",\"+LAST", 14, "Ann,Smith     "},
      {"UPPER(TRIM(LAST))+'/'", 8, "SMITH/  "},
      {"SUBSTR(LAST,2,3)", 3, "mit"},
      {"SUBSTR(LAST, 4)", 5, "th   "},
      {"LEFT(LAST,2)", 2, "Sm"},
      {"DTOS(BORN)", 8, "19900215"},
      {"STR(ID,7)", 7, "     42"},
      {"STR(PRICE,6,1)", 6, "  -1.5"},
      {"STR(ID)", 10, "        42"},
      {"LAST+FIRST", 4, "Smit"},
      // Not computed: an unknown field, an unknown function, an operator other than +.
      {"NAME", 8, "-"},
      {"SOUNDEX(LAST)", 4, "-"},
      {"LAST=\"A\"", 8, "-"},
      {"UPPER(LAST", 8, "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(Make(c.expression, c.length), c.key);
  }
  // A numeric key of a sum or a function is not computed: the first field's value alone
  // would make a false finding of every key.
  EXPECT_EQ(Make("ID+PRICE", 8, IndexFormat::Ndx, KeyCoding::Double), "-");
  EXPECT_EQ(Make("ID+PRICE", 12, IndexFormat::Mdx, KeyCoding::Bcd), "-");
  EXPECT_EQ(Make("UPPER(BORN)", 8, IndexFormat::Mdx, KeyCoding::Double), "-");
}

TEST_F(IndexKeyTest, NumbersAndDatesAreCodedAsEachFormatStoresThem) {
  // dBase III: a little-endian double; a date its Julian day number.
  double ndx;
  std::memcpy(&ndx, Make("ID", 8, IndexFormat::Ndx, KeyCoding::Double).data(), sizeof ndx);
  EXPECT_EQ(ndx, 42.0);
  IndexTag dateTag;
  dateTag.KeyExpression = "BORN";
  dateTag.KeyLength = 8;
  dateTag.Coding = KeyCoding::Double;
  dateTag.KeyType = 'N';
  KeyExpr expr;
  KEYBIND(*table, dateTag, IndexFormat::Ndx, expr);
  EXPECT_EQ(dateTag.KeyType, 'D');
  std::uint8_t key[8];
  ASSERT_TRUE(KEYMAKE(*table, dateTag, expr, image.data(), true, key));
  std::memcpy(&ndx, key, sizeof ndx);
  EXPECT_EQ(ndx, 2447938.0);  // 1990-02-15
  EXPECT_EQ(Text(KEYTEXT(dateTag, key)), "19900215");
  // FoxPro: big-endian with the sign bit flipped, every bit for a negative number, so that
  // the bytes compare as the numbers do.
  EXPECT_EQ(Make("ID", 8, IndexFormat::Cdx), std::string("\xC0\x45\x00\x00\x00\x00\x00\x00", 8));
  EXPECT_EQ(Make("PRICE", 8, IndexFormat::Cdx), std::string("\x40\x07\xFF\xFF\xFF\xFF\xFF\xFF", 8));
  EXPECT_LT(Make("PRICE", 8, IndexFormat::Cdx), Make("ID", 8, IndexFormat::Cdx));
}

// dBase IV: twelve bytes of BCD, 0.d1d2... times ten to the first byte less 0x34, the
// digit count in bits 2 to 6 of the second byte and the sign in its bit 7.
TEST_F(IndexKeyTest, MdxNumbersAreBcdThatComparesAsTheNumbersDo) {
  const struct {
    const char* value;
    std::string bytes;  // the first four of the twelve; the rest are zero
    const char* shown;
  } cases[] = {
      {"-1000", std::string("\x38\x84\x10\x00", 4), "-1000"},
      {"-1.5", std::string("\x35\x88\x15\x00", 4), "-1.5"},
      {"-0.05", std::string("\x33\x84\x50\x00", 4), "-0.05"},
      {"0", std::string("\x34\x00\x00\x00", 4), "0"},
      {"0.05", std::string("\x33\x04\x50\x00", 4), "0.05"},
      {"12.5", std::string("\x36\x0C\x12\x50", 4), "12.5"},
      {"42", std::string("\x36\x08\x42\x00", 4), "42"},
      {"1000", std::string("\x38\x04\x10\x00", 4), "1000"},
      {"123456789.125", std::string("\x3D\x30\x12\x34", 4), "123456789.125"},
  };
  IndexTag tag;
  tag.KeyExpression = "ID";
  tag.KeyLength = 12;
  tag.KeyType = 'N';
  tag.Coding = KeyCoding::Bcd;
  KeyExpr expr;
  std::uint8_t previous[12] = {};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].value);
    std::uint8_t key[12];
    std::uint16_t length = 0;
    ASSERT_TRUE(KEYFIND(tag, expr, cases[i].value, key, length));
    EXPECT_EQ(length, 12u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(key), 4), cases[i].bytes);
    EXPECT_EQ(BCDOF(key), std::stod(cases[i].value));
    EXPECT_EQ(Text(KEYTEXT(tag, key)), cases[i].shown);
    if (i > 0) {
      EXPECT_LT(KEYCMP(tag, previous, key, 12), 0);
    }
    std::memcpy(previous, key, sizeof key);
  }
  // A record's field makes the same key.
  EXPECT_EQ(Make("PRICE", 12, IndexFormat::Mdx, KeyCoding::Bcd).substr(0, 4),
            std::string("\x35\x88\x15\x00", 4));
  std::uint8_t key[12];
  std::uint16_t length = 0;
  EXPECT_FALSE(KEYFIND(tag, expr, "many", key, length));
}

TEST_F(IndexKeyTest, TheKeyLookedUpIsMadeAsTheExpressionMakesItsKeys) {
  const struct {
    const char* expression;
    IndexFormat format;
    std::uint16_t keyLength;
    KeyCoding coding;
    const char* value;
    bool ok;
    std::string key;  // the bytes that must match
  } cases[] = {
      {"UPPER(LAST)", IndexFormat::Ntx, 8, KeyCoding::Text, "smi", true, "SMI"},
      {"LAST", IndexFormat::Ntx, 8, KeyCoding::Text, "Smi", true, "Smi"},
      {"LAST", IndexFormat::Ntx, 3, KeyCoding::Text, "Smithers", true, "Smi"},
      {"ID", IndexFormat::Ntx, 5, KeyCoding::Text, "42", true, "   42"},
      {"ID", IndexFormat::Ntx, 5, KeyCoding::Text, "forty", false, ""},
      {"ID", IndexFormat::Cdx, 8, KeyCoding::Text, "-1.5", true,
       std::string("\x40\x07\xFF\xFF\xFF\xFF\xFF\xFF", 8)},
      {"BORN", IndexFormat::Ndx, 8, KeyCoding::Double, "1990-02-15", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression + std::string(" ") + c.value);
    IndexTag tag;
    tag.KeyExpression = c.expression;
    tag.KeyLength = c.keyLength;
    tag.Coding = c.coding;
    tag.KeyType = c.coding == KeyCoding::Double ? 'N' : 'C';
    KeyExpr expr;
    KEYBIND(*table, tag, c.format, expr);
    std::uint8_t key[MaxKeyLength];
    std::uint16_t length = 0;
    ASSERT_EQ(KEYFIND(tag, expr, c.value, key, length), c.ok);
    if (c.ok) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(key), length), c.key);
    }
  }
}

}  // namespace
}  // namespace karvel
