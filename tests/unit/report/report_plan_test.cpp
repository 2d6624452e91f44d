// The report plan's field rows and its record source: the rows locate each value in both
// record layouts, a field list picks and orders them, and the source hands out the live
// records alone (the deleted ones too under option d), numbered as the table counts them,
// over the range asked for, from the read buffer or through an image as asked; and the
// entry number, counted up or set anew.
#include "report/report_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/report_state.h"
#include "driver/driver.h"
#include "report/entry_number.h"
#include "report/report_of.h"
#include "table/table_builder.h"

namespace karvel {
namespace {

using test::TableBuilder;

ReportPlan Plan;

TEST(ReportPlanTest, RowsLocateEveryFieldAndCarryWhatTheWritersAsk) {
  // A Visual FoxPro table: C, N, F, a memo, a nullable field and the null flags.
  TableBuilder builder;
  builder.Version(0x30)
      .Field("NAME", 'C', 5)
      .Field("QTY", 'N', 4, 1)
      .Field("RATE", 'F', 6, 2, 0x02)
      .Field("NOTES", 'M', 4)
      .Field("_NullFlags", '0', 1)
      .Record({"ab", "12.5", "1.25", "    ", "\x01"});
  test::TempDir dir;
  test::ReportOn(builder.Write(dir, "P.DBF"),
                 [] { PLANMAKE(CurTable, REPORTOPTS(ReportOut), Plan); });
  struct Expected {
    std::uint32_t storedAt, imageAt;
    std::uint8_t length;
    char kind;
    std::int32_t nullBit;
    bool numeric, memo;
    const char* name;
  };
  const Expected expected[] = {
      {0, 1, 5, 'C', -1, false, false, "NAME"},         {5, 7, 4, 'N', -1, true, false, "QTY"},
      {9, 12, 6, 'F', 0, true, false, "RATE"},          {15, 19, 4, 'M', -1, false, true, "NOTES"},
      {19, 24, 1, '0', -1, false, false, "_NullFlags"},
  };
  ASSERT_EQ(Plan.rowCount, 5);
  for (std::int32_t r = 0; r < Plan.rowCount; ++r) {
    const FieldRow& row = Plan.rows[r];
    const Expected& e = expected[r];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(row.index, r);
    EXPECT_EQ(row.storedAt, e.storedAt);
    EXPECT_EQ(row.imageAt, e.imageAt);
    EXPECT_EQ(row.length, e.length);
    EXPECT_EQ(row.kind, e.kind);
    EXPECT_EQ(row.nullBit, e.nullBit);
    EXPECT_EQ(row.numeric, e.numeric);
    EXPECT_EQ(row.memo, e.memo);
    const std::string prefix(row.linePrefix, Chunk);
    EXPECT_EQ(prefix, e.name + std::string(Chunk - std::string(e.name).size(), ' '));
  }
  EXPECT_TRUE(Plan.nullFlags);
  EXPECT_EQ(Plan.nullFlagsAt, 24u);
  EXPECT_EQ(Plan.nullFlagsLength, 1u);
}

TEST(ReportPlanTest, TheSourceHandsOutLiveRecordsByNumberInEitherLayout) {
  TableBuilder builder;
  builder.Field("A", 'C', 3)
      .Field("B", 'N', 2)
      .Record({"one", " 1"})
      .DeletedRecord({"two", " 2"})
      .Record({"thr", " 3"})
      .DeletedRecord({"fou", " 4"})
      .Record({"fiv", " 5"});
  test::TempDir dir;
  const std::string path = builder.Write(dir, "S.DBF");
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "through an image");
    std::vector<std::string> seen;
    test::ReportOn(path, [&] {
      PLANMAKE(CurTable, REPORTOPTS(ReportOut), Plan);
      RECSTART(Plan, inPlace);
      Record record;
      while (RECNEXT(Plan.source, record)) {
        EXPECT_FALSE(record.deleted);
        // In place only where the read buffer holds room for the pieces after the record:
        // the last records of the file come through the image.
        EXPECT_TRUE(inPlace || !record.stored);
        EXPECT_TRUE(record.number != 1 || record.stored == inPlace);
        EXPECT_EQ(record.size, record.stored ? 5u : 7u);
        std::string text = std::to_string(record.number) + ":";
        for (std::int32_t r = 0; r < Plan.rowCount; ++r)
          text.append(reinterpret_cast<const char*>(VALUEAT(record, Plan.rows[r])),
                      Plan.rows[r].length);
        seen.push_back(text);
      }
      RECDONE(Plan);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"1:one 1", "3:thr 3", "5:fiv 5"}));
  }
}

// Sets the switches of the record source's options for one call, and back afterwards.
struct SourceSwitches {
  SourceSwitches(std::uint32_t first, std::uint32_t last, bool deleted, const char* fields = "") {
    FirstRecord = first;
    LastRecord = last;
    DeletedFlag = deleted;
    FieldText = fields;
  }
  ~SourceSwitches() {
    FirstRecord = 1;
    LastRecord = UINT32_MAX;
    DeletedFlag = false;
    FieldText.clear();
  }
};

TEST(ReportPlanTest, TheSourceHandsOutTheRangeAskedForWithTheDeletedRecordsUnderD) {
  // 2,000 records of 10 bytes: the ranges start and end in blocks of the read buffer that
  // the records before them fill; every fifth record is deleted.
  TableBuilder builder;
  builder.Field("V", 'C', 9);
  for (int k = 1; k <= 2000; ++k) {
    if (k % 5 == 0) {
      builder.DeletedRecord({std::to_string(k)});
    } else {
      builder.Record({std::to_string(k)});
    }
  }
  test::TempDir dir;
  const std::string path = builder.Write(dir, "R.DBF");
  struct Case {
    std::uint32_t first, last;
    bool deleted;
    std::vector<std::uint32_t> numbers;
  };
  const Case cases[] = {
      {1, 3, false, {1, 2, 3}},
      {1, 6, true, {1, 2, 3, 4, 5, 6}},
      {1638, 1641, false, {1638, 1639, 1641}},
      {1638, 1641, true, {1638, 1639, 1640, 1641}},
      {1999, UINT32_MAX, false, {1999}},
      {1999, UINT32_MAX, true, {1999, 2000}},
      {2000, 2000, false, {}},
      {2001, UINT32_MAX, true, {}},
  };
  for (const Case& c : cases) {
    for (const bool inPlace : {false, true}) {
      SCOPED_TRACE(std::to_string(c.first) + "-" + std::to_string(c.last) +
                   (c.deleted ? " with deleted" : "") + (inPlace ? " in place" : ""));
      SourceSwitches switches(c.first, c.last, c.deleted);
      std::vector<std::uint32_t> numbers;
      test::ReportOn(path, [&] {
        PLANMAKE(CurTable, REPORTOPTS(ReportOut), Plan);
        RECSTART(Plan, inPlace);
        Record record;
        while (RECNEXT(Plan.source, record)) {
          numbers.push_back(record.number);
          EXPECT_EQ(record.deleted, record.number % 5 == 0);
          // Each record's own value, wherever it was taken from.
          const std::string value(reinterpret_cast<const char*>(VALUEAT(record, Plan.rows[0])),
                                  Plan.rows[0].length);
          EXPECT_EQ(value.substr(0, value.find(' ')), std::to_string(record.number));
        }
        RECDONE(Plan);
      });
      EXPECT_EQ(numbers, c.numbers);
    }
  }
}

TEST(ReportPlanTest, AFieldListMakesTheRowsOfItsFieldsInItsOrder) {
  TableBuilder builder;
  builder.Version(0x30)
      .Field("NAME", 'C', 5)
      .Field("RATE", 'F', 6, 2, 0x02)
      .Field("CITY", 'C', 3)
      .Field("_NullFlags", '0', 1)
      .Record({"ab", "1.25", "xyz", "\x01"});
  test::TempDir dir;
  SourceSwitches switches(1, UINT32_MAX, false, "city,rate,CITY");
  test::ReportOn(builder.Write(dir, "F.DBF"),
                 [] { PLANMAKE(CurTable, REPORTOPTS(ReportOut), Plan); });
  ASSERT_EQ(Plan.rowCount, 2);
  EXPECT_EQ(Plan.rows[0].index, 2);
  EXPECT_EQ(Plan.rows[0].storedAt, 11u);
  EXPECT_EQ(Plan.rows[0].imageAt, 14u);
  EXPECT_EQ(Plan.rows[1].index, 1);
  EXPECT_EQ(Plan.rows[1].storedAt, 5u);
  EXPECT_EQ(Plan.rows[1].nullBit, 0);
  EXPECT_TRUE(Plan.rows[1].numeric);
  // The null flags are found whether a row shows them or not.
  EXPECT_TRUE(Plan.nullFlags);
  EXPECT_EQ(Plan.nullFlagsAt, 18u);
}

std::string Shown(const EntryNumber& number) {
  return std::string(number.digits + number.first, sizeof number.digits - number.first);
}

TEST(EntryNumberTest, ANumberSetAnewCountsOnFromThere) {
  for (const std::uint32_t value : {1u, 9u, 99u, 1000u, 4294967294u}) {
    SCOPED_TRACE(value);
    EntryNumber number;
    // A longer number first: the digits it leaves must not come back.
    NUMSET(number, 123456789);
    NUMSET(number, value);
    NEXTNUM(number);
    EXPECT_EQ(Shown(number), std::to_string(std::uint64_t{value} + 1));
  }
  // NUMSTEP counts up by one, and sets the number anew after a gap.
  EntryNumber number;
  std::uint32_t counted = 0;
  for (const std::uint32_t value : {1u, 2u, 7u, 8u, 9u, 10u, 1000u, 1001u}) {
    NUMSTEP(number, counted, value);
    EXPECT_EQ(Shown(number), std::to_string(value));
    EXPECT_EQ(counted, value);
  }
}

}  // namespace
}  // namespace karvel
