// dBase 7's binary values: the bytes of long integers, doubles and timestamps as the layout's
// notes give them, and the values that the real tables of another project's suite hold,
// read through the table reader.
#include "table/binary_value.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "table/table_file.h"

namespace karvel {
namespace {

// Each pair of hex digits gives one byte, in the order written, so "80000001" becomes 80 00 00 01.
// An odd digit at the end is dropped, and stoi throws on a pair that does not start with a hex
// digit.
std::vector<std::uint8_t> Bytes(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Every part is padded with zeros to a fixed width, so the first ten characters are the date
// alone, which the table test below cuts out. Parts that are all zero print as "0000-00-00
// 00:00:00.000", the text expected wherever there is no valid timestamp.
std::string StampText(const StampParts& parts) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", parts.Year, parts.Month,
                parts.Day, parts.Hour, parts.Minute, parts.Second, parts.Millisecond);
  return text;
}

// The bytes run from high to low: 7FFFFFFF with its top bit inverted is FFFFFFFF, which is -1, and
// 00000001 becomes 80000001, which is -2147483647. Four zero bytes mean no value, so -2147483648
// cannot be stored.
TEST(BinaryValueTest, LongIntegersHaveTheirTopBitInverted) {
  const struct {
    const char* bytes;
    BinaryValue result;
    std::int32_t number;
  } cases[] = {
      {"80000001", BinaryValue::Value, 1},           {"7FFFFFFF", BinaryValue::Value, -1},
      {"80000000", BinaryValue::Value, 0},           {"FFFFFFFF", BinaryValue::Value, 2147483647},
      {"00000001", BinaryValue::Value, -2147483647}, {"00000000", BinaryValue::None, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    // Starting from 99 shows that the number is set to 0 even when the result is None.
    std::int32_t number = 99;
    EXPECT_EQ(DB7LONG(Bytes(c.bytes).data(), number), c.result);
    EXPECT_EQ(number, c.number);
  }
}

// A positive double has only its sign bit inverted, a negative one all its bits. C045D33333333333
// thus stands for 4045D33333333333, which is 43.65, and 3F970051EB851EB7 for C068FFAE147AE148,
// which is -199.99. Zero is stored as 80 and seven zero bytes, which keeps it apart from the
// all-zero None.
TEST(BinaryValueTest, DoublesSortAsTheirBytes) {
  const struct {
    const char* bytes;
    BinaryValue result;
    double number;
  } cases[] = {
      {"C045D33333333333", BinaryValue::Value, 43.65},
      {"3F970051EB851EB7", BinaryValue::Value, -199.99},
      {"8000000000000000", BinaryValue::Value, 0.0},
      {"0000000000000000", BinaryValue::None, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    double number = 99;
    EXPECT_EQ(DB7DBL(Bytes(c.bytes).data(), number), c.result);
    EXPECT_EQ(number, c.number);
  }
}

// Unlike the doubles above, a timestamp is a plain big-endian double with no bits inverted.
// 1970-01-01 is day 719,163, so its count is 719,163 * 86,400,000 = 62,135,683,200,000. The last
// two Invalid cases are a NaN and a negative count.
TEST(BinaryValueTest, TimestampsCountMillisecondsFromTheDayBeforeTheFirstOne) {
  const struct {
    const char* bytes;
    BinaryValue result;
    const char* text;
  } cases[] = {
      {"42CC418BA99A0000", BinaryValue::Value, "1970-01-01 00:00:00.000"},
      // 86,400,000: the first day's start; one millisecond less is before it.
      {"4194997000000000", BinaryValue::Value, "0001-01-01 00:00:00.000"},
      {"4194996FFC000000", BinaryValue::Invalid, "0000-00-00 00:00:00.000"},
      // 3,652,060 days: the day after 9999-12-31.
      {"42F1EFAE97310000", BinaryValue::Invalid, "0000-00-00 00:00:00.000"},
      {"7FF8000000000000", BinaryValue::Invalid, "0000-00-00 00:00:00.000"},
      {"C0F0000000000000", BinaryValue::Invalid, "0000-00-00 00:00:00.000"},
      {"0000000000000000", BinaryValue::None, "0000-00-00 00:00:00.000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    StampParts parts;
    EXPECT_EQ(DB7STAMP(Bytes(c.bytes).data(), parts), c.result);
    EXPECT_EQ(StampText(parts), c.text);
  }
}

class Dbase7TablesTest : public ::testing::Test {
 protected:
  // The bytes of field k of every live record.
  std::vector<std::vector<std::uint8_t>> Values(const std::string& name, std::int32_t k) {
    bool ok = false;
    DBFOPEN(Dir + "/" + name, *table, ok);
    EXPECT_TRUE(ok) << name;
    std::vector<std::vector<std::uint8_t>> values;
    // A table that does not open gives an empty list, so the caller's comparison fails as well.
    if (!ok) return values;
    std::vector<std::uint8_t> image(table->ImageSize);
    // In the image the first value starts at byte 1 and one more byte lies between neighbouring
    // values. With fields of 4 and 8 bytes, field 1 starts at 1 + 5 = 6 and field 2 at 6 + 9 = 15.
    std::size_t at = 1;
    for (std::int32_t f = 0; f < k; ++f) at += 1 + table->Fields[f].FieldLength;
    for (std::uint32_t r = 0; r < DBFRECS(*table); ++r) {
      RecordRead result;
      // The call takes no record number: each one moves on to the next record, so records that are
      // not live must be read too before they are skipped.
      DBFREAD(*table, image.data(), result);
      if (result != RecordRead::Live) continue;
      // The value is copied out because the next read overwrites the image.
      values.emplace_back(
          image.begin() + static_cast<std::ptrdiff_t>(at),
          image.begin() + static_cast<std::ptrdiff_t>(at) + table->Fields[k].FieldLength);
    }
    // Closing here lets one test call Values several times on the same table object, as the
    // timestamp test does.
    DBFCLOSE(*table);
    return values;
  }

  const std::string Dir = KARVEL_SHARED_TABLES "/php-xbase/dBase";
  std::unique_ptr<TableFile> table = std::make_unique<TableFile>();
};

TEST_F(Dbase7TablesTest, LongIntegersAreThoseTheProjectExpects) {
  std::vector<std::int32_t> numbers;
  for (const auto& value : Values("dBaseVII_int.dbf", 0)) {
    std::int32_t number;
    EXPECT_EQ(DB7LONG(value.data(), number), BinaryValue::Value);
    numbers.push_back(number);
  }
  EXPECT_EQ(numbers,
            (std::vector<std::int32_t>{1, -1, 5000000, -5000000, 2147483647, -2147483647}));
}

TEST_F(Dbase7TablesTest, DoublesAreThoseTheProjectExpects) {
  std::vector<double> numbers;
  for (const auto& value : Values("dBaseVII_double.dbf", 0)) {
    double number;
    EXPECT_EQ(DB7DBL(value.data(), number), BinaryValue::Value);
    numbers.push_back(number);
  }
  // The doubles are compared exactly, without a tolerance, so a single wrong bit in the decoding
  // shows.
  EXPECT_EQ(numbers, (std::vector<double>{-199.99, -74.62, 43.65, 150.48, 0}));
}

TEST_F(Dbase7TablesTest, TimestampsAreThoseTheProjectExpects) {
  std::vector<std::string> texts;
  for (const auto& value : Values("dBaseVII_ts.dbf", 0)) {
    StampParts parts;
    EXPECT_EQ(DB7STAMP(value.data(), parts), BinaryValue::Value);
    // Only the date is kept, so the time of day in this table is not compared.
    texts.push_back(StampText(parts).substr(0, 10));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"1900-01-01", "1900-01-02", "1900-01-03", "2000-01-01",
                                             "2000-01-02", "2000-01-03", "2000-01-04", "2000-01-05",
                                             "2000-01-10"}));
  std::vector<std::string> stamps;
  // Fields count from 0, so this is the tenth field; here the time of day is compared too.
  for (const auto& value : Values("dBaseVII.dbf", 9)) {
    StampParts parts;
    EXPECT_EQ(DB7STAMP(value.data(), parts), BinaryValue::Value);
    stamps.push_back(StampText(parts));
  }
  EXPECT_EQ(stamps, (std::vector<std::string>{"1800-01-01 01:01:01.000", "1970-01-01 00:00:00.000",
                                              "2020-02-20 20:20:20.000"}));
  // Autoincrement values are coded as long integers. The first is 0 and must still read as Value,
  // so it cannot be stored as four zero bytes.
  std::vector<std::int32_t> autoIncrements;
  std::int32_t number;
  for (const auto& value : Values("dBaseVII.dbf", 6)) {
    EXPECT_EQ(DB7LONG(value.data(), number), BinaryValue::Value);
    autoIncrements.push_back(number);
  }
  EXPECT_EQ(autoIncrements, (std::vector<std::int32_t>{0, 1, 2}));
}

}  // namespace
}  // namespace karvel
