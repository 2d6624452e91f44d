// The text of field values under -b and -e: each binary type of a Visual FoxPro table with
// its edge values and what cannot be decoded, null bits, control bytes in the listing and
// in CSV, text converted from a code page, and memo text in pieces.
#include "report/field_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/report_state.h"
#include "messages/messages.h"
#include "report/value_scan.h"

namespace karvel {
namespace {

struct FieldDefinition {
  char type;
  std::uint8_t length;
  std::uint8_t flags;
};

class FieldTextTest : public ::testing::Test {
 protected:
  void TearDown() override {
    TEXTDONE(*decoder);
    PLANDONE(*plan);
    BinaryFlag = TextFlag = false;
    CodePageName.clear();
  }

  // Makes the table's fields and prepares it with the switches.
  void Open(std::uint8_t version, const std::vector<FieldDefinition>& fields, bool binary,
            const char* codePage = nullptr) {
    table->HeaderStart[0] = version;
    table->Layout = version == 0x04 || version == 0x8C ? TableLayout::Dbase7 : TableLayout::Common;
    table->FieldCount = static_cast<std::int32_t>(fields.size());
    table->ImageSize = 0;
    table->NullField = -1;
    // The bits of _NullFlags as the reader hands them out: a V or Q field's length bit,
    // then a nullable field's null bit.
    const bool visual = version == 0x30 || version == 0x31 || version == 0x32;
    std::int16_t next = 0;
    for (std::size_t k = 0; k < fields.size(); ++k) {
      FieldDescriptor& field = table->Fields[k];
      table->ImageSize += 1 + fields[k].length;
      field.FieldType = fields[k].type;
      field.FieldLength = fields[k].length;
      field.FieldFlags = fields[k].flags;
      field.LengthBit = field.NullBit = -1;
      if (!visual) continue;
      if (field.FieldType == '0') {
        if (table->NullField < 0) table->NullField = static_cast<std::int32_t>(k);
        continue;
      }
      if (field.FieldType == 'V' || field.FieldType == 'Q') field.LengthBit = next++;
      if ((field.FieldFlags & 0x02) != 0) field.NullBit = next++;
    }
    BinaryFlag = binary;
    TextFlag = codePage != nullptr;
    CodePageName = codePage != nullptr ? codePage : "";
    PLANMAKE(*table, REPORTOPTS(ReportOut), *plan);
    TEXTOPEN(*decoder, *plan);
  }
  // The text of every field of one record, whose values are given in field order.
  std::vector<std::string> Texts(const std::vector<std::string>& values,
                                 Controls controls = Controls::Escaped) {
    std::string image;
    for (const std::string& value : values) image += static_cast<char>(value.size()) + value;
    // The spare room after an image, which a value's pieces may reach into.
    image += std::string(Chunk, ' ');
    std::vector<std::string> texts;
    const auto* at = reinterpret_cast<const std::uint8_t*>(image.data());
    for (std::int32_t k = 0; k < table->FieldCount; ++k) {
      char text[MaxValueText];
      texts.emplace_back(text, FLDPUT(*decoder, plan->rows[k], at + 1, *at, controls, text));
      at += 1 + *at;
    }
    return texts;
  }
  std::string Text(char type, const std::string& value, bool binary = true) {
    Open(0x30, {{type, static_cast<std::uint8_t>(value.size()), 0}}, binary);
    return Texts({value}).at(0);
  }

  std::unique_ptr<TableFile> table = std::make_unique<TableFile>();
  std::unique_ptr<ReportPlan> plan = std::make_unique<ReportPlan>();
  std::unique_ptr<TextDecoder> decoder = std::make_unique<TextDecoder>();
};

std::string Bytes(std::initializer_list<int> bytes) {
  std::string text;
  for (int byte : bytes) text.push_back(static_cast<char>(byte));
  return text;
}

TEST_F(FieldTextTest, BinaryFieldsOfVisualFoxProTablesAreDecoded) {
  struct Case {
    char type;
    std::string value;
    std::string text;
  };
  const Case cases[] = {
      {'I', Bytes({7, 0, 0, 0}), "7"},
      {'I', Bytes({0, 0, 0, 0x80}), "-2147483648"},
      {'I', Bytes({0xFF, 0xFF, 0xFF, 0x7F}), "2147483647"},
      {'Y', Bytes({0x08, 0xE2, 1, 0, 0, 0, 0, 0}), "12.3400"},
      {'Y', Bytes({0x9C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), "-0.0100"},
      {'Y', Bytes({0, 0, 0, 0, 0, 0, 0, 0x80}), "-922337203685477.5808"},
      {'B', Bytes({0, 0, 0, 0, 0, 0, 0x0A, 0x40}), "3.25"},
      {'B', Bytes({0x48, 0xAF, 0xBC, 0x9A, 0xF2, 0xD7, 0x7A, 0xBE}), "-1e-07"},
      {'B', Bytes({0x40, 0x8C, 0xB5, 0x78, 0x1D, 0xAF, 0x15, 0x44}), "1e+20"},
      {'B', Bytes({0, 0, 0, 0, 0, 0, 0, 0}), "0"},
      // 2458851 is 2020-01-02; writers store 03:04:05 as 11044998 ms.
      {'T', Bytes({0xE3, 0x84, 0x25, 0, 0x86, 0x88, 0xA8, 0}), "2020-01-02 03:04:05"},
      {'T', Bytes({0, 0, 0, 0, 0, 0, 0, 0}), ""},
      {'T', Bytes({0x52, 0x44, 0x1A, 0, 0, 0, 0, 0}), "0001-01-01 00:00:00"},
      // 23:59:59.600 rounds into the next day; 9999-12-31 has no next day.
      {'T', Bytes({0xE3, 0x84, 0x25, 0, 0x70, 0x5A, 0x26, 0x05}), "2020-01-03 00:00:00"},
      {'T', Bytes({0x2C, 0xFE, 0x51, 0, 0x70, 0x5A, 0x26, 0x05}), "2CFE5100705A2605"},
      // A day before year 1, and a time of 24:00:00.
      {'T', Bytes({0x51, 0x44, 0x1A, 0, 0, 0, 0, 0}), "51441A0000000000"},
      {'T', Bytes({0xE3, 0x84, 0x25, 0, 0, 0x5C, 0x26, 0x05}), "E3842500005C2605"},
      {'M', Bytes({0x34, 0x12, 0, 0}), "4660"},
      {'M', Bytes({0, 0, 0, 0}), ""},
      {'G', Bytes({1, 0, 0, 0}), "1"},
      {'W', Bytes({0xFF, 0xFF, 0xFF, 0xFF}), "4294967295"},
      {'Q', Bytes({2, 0, 0, 0}), "02000000"},
      // Lengths that are no binary field's.
      {'I', Bytes({1, 0xFF}), "01FF"},
      {'B', Bytes({0x20, 0x20, 0x20, 0x20}), "20202020"},
      {'M', "        12", "20202020202020203132"},
      {'0', Bytes({1}), "01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " " + c.text);
    EXPECT_EQ(Text(c.type, c.value), c.text);
  }
}

TEST_F(FieldTextTest, BinaryFieldsOfOtherTablesOrWithoutTheOptionStayAsStored) {
  const std::string value = Bytes({'A', 0x0A, 0, 'B'}) + "  ";
  EXPECT_EQ(Text('I', value, false), Bytes({'A', 0x0A, 0, 'B'}));
  Open(0xF5, {{'I', 6, 0}}, true);
  EXPECT_EQ(Texts({value}).at(0), Bytes({'A', 0x0A, 0, 'B'}));
}

TEST_F(FieldTextTest, ControlBytesAreEscapedInTheListingAndKeptForCsv) {
  Open(0x30, {{'C', 6, 0}, {'N', 3, 0}}, true);
  const std::string value = Bytes({'a', 0x0D, 0x0A, 0x7F, 0, 'z'});
  EXPECT_EQ(Texts({value, "\t1 "}), (std::vector<std::string>{"a\\x0D\\x0A\\x7F\\x00z", "\\x091"}));
  EXPECT_EQ(Texts({value, "\t1 "}, Controls::Kept), (std::vector<std::string>{value, "\t1"}));
  // Other tables keep them in the listing too.
  Open(0x03, {{'C', 6, 0}}, true);
  EXPECT_EQ(Texts({value}).at(0), value);
}

TEST_F(FieldTextTest, FieldWithItsNullBitSetShowsNothing) {
  // Bits go to the nullable fields in order: A bit 0, C bit 1, ..., J bit 8 (second byte).
  std::vector<FieldDefinition> fields = {{'I', 4, 2}, {'I', 4, 0}};
  for (int k = 0; k < 8; ++k) fields.push_back({'C', 1, 2});
  fields.push_back({'0', 2, 5});
  Open(0x30, fields, true);
  const std::string one = Bytes({1, 0, 0, 0});
  std::vector<std::string> values = {one, one, "a", "b", "c", "d", "e", "f", "g", "h"};
  values.push_back(Bytes({0x03, 0x01}));
  EXPECT_EQ(Texts(values),
            (std::vector<std::string>{"", "1", "", "b", "c", "d", "e", "f", "g", "", "0301"}));
  values.back() = Bytes({0, 0});
  EXPECT_EQ(Texts(values),
            (std::vector<std::string>{"1", "1", "a", "b", "c", "d", "e", "f", "g", "h", "0000"}));
}

TEST_F(FieldTextTest, VarcharAndVarbinaryAreCutAtTheLengthTheirLengthBitsGive) {
  // V: length bit 0, null bit 1; Q: length bit 2; V: length bit 3, null bit 4.
  Open(0x32, {{'V', 6, 2}, {'Q', 5, 0}, {'V', 4, 2}, {'0', 1, 5}}, true);
  const std::string shortText = Bytes({'q', 'w', 'e', 0, 0, 3});
  const std::string shortBytes = Bytes({0xAB, 0xCD, 0xEF, 0, 3});
  const std::string empty = Bytes({0, 0, 0, 0});
  // Every length bit set: three short values, the last of none; nothing null.
  EXPECT_EQ(Texts({shortText, shortBytes, empty, Bytes({0x0D})}),
            (std::vector<std::string>{"qwe", "ABCDEF", "", "0D"}));
  // Length bits clear: each value fills its field, blanks and all.
  EXPECT_EQ(Texts({"abc d ", Bytes({1, 2, 3, 4, 5}), "wxyz", Bytes({0})}),
            (std::vector<std::string>{"abc d ", "0102030405", "wxyz", "00"}));
  // Null bits set: nothing shows, whatever the length bit.
  EXPECT_EQ(Texts({shortText, shortBytes, "wxyz", Bytes({0x17})}),
            (std::vector<std::string>{"", "ABCDEF", "", "17"}));
}

TEST_F(FieldTextTest, BinaryFieldsOfDbase7TablesAreDecoded) {
  Open(0x04, {{'I', 4, 0}, {'+', 4, 0}, {'O', 8, 0}, {'@', 8, 0}, {'M', 10, 0}}, true);
  EXPECT_EQ(Texts({Bytes({0x7F, 0xFF, 0xFF, 0xFF}), Bytes({0x80, 0, 0, 1}),
                   Bytes({0xC0, 0x45, 0xD3, 0x33, 0x33, 0x33, 0x33, 0x33}),
                   Bytes({0x42, 0xCC, 0x41, 0x8B, 0xA9, 0x9A, 0x00, 0x00}), "0000000012"}),
            (std::vector<std::string>{"-1", "1", "43.65", "1970-01-01 00:00:00", "0000000012"}));
  // All zero bytes: no value.
  const std::string zero4(4, '\0');
  const std::string zero8(8, '\0');
  EXPECT_EQ(Texts({zero4, zero4, zero8, zero8, "          "}),
            (std::vector<std::string>{"", "", "", "", ""}));
  // Without -b they stay as stored.
  Open(0x04, {{'I', 4, 0}}, false);
  EXPECT_EQ(Texts({"ab\x01c"}).at(0), "ab\x01c");
}

TEST_F(FieldTextTest, TextIsConvertedAndThenEscaped) {
  Open(0x30, {{'C', 5, 0}, {'I', 4, 0}}, true, "850");
  EXPECT_EQ(Texts({"\x81\x0A\xE1  ", Bytes({5, 0, 0, 0})}),
            (std::vector<std::string>{"\xC3\xBC\\x0A\xC3\x9F", "5"}));
  // Long values, read eight bytes at a time: bytes to convert or escape at word edges.
  std::string stored(40, 'x');
  std::string shown;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const bool high = i == 0 || i == 7 || i == 8 || i == 15 || i == 31 || i == 39;
    stored[i] = high ? '\x81' : i == 20 ? '\x7F' : static_cast<char>('a' + i % 26);
    shown += high ? "\xC3\xBC" : i == 20 ? "\\x7F" : std::string(1, stored[i]);
  }
  Open(0x30, {{'C', 40, 0}, {'C', 45, 0}}, true, "850");
  EXPECT_EQ(Texts({stored, stored + "     "}), (std::vector<std::string>{shown, shown}));
  Open(0x30, {{'C', 4, 0}}, true, "932");
  EXPECT_EQ(Texts({"\x93\xFA\x0A\x93"}).at(0), "\xE6\x97\xA5\\x0A\xEF\xBF\xBD");
  EXPECT_EQ(Texts({"\x93\xFA\x0A\x93"}, Controls::Kept).at(0), "\xE6\x97\xA5\x0A\xEF\xBF\xBD");
}

TEST_F(FieldTextTest, TextInPiecesHoldsACharacterSplitBetweenThem) {
  Open(0x03, {}, false, "UTF-8");
  ValueText text;
  const std::string bytes = "a\xE2\x82\xAC\xE2";
  TEXTRUN(*decoder, reinterpret_cast<const std::uint8_t*>(bytes.data()), 2, Controls::Kept, text);
  EXPECT_EQ(text.view(), "a");
  TEXTRUN(*decoder, reinterpret_cast<const std::uint8_t*>(bytes.data()) + 2, 3, Controls::Kept,
          text);
  EXPECT_EQ(text.view(), "a\xE2\x82\xAC");
  TEXTEND(*decoder, text);
  EXPECT_EQ(text.view(), "a\xE2\x82\xAC\xEF\xBF\xBD");
}

}  // namespace
}  // namespace karvel
