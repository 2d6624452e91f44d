// The report plan's field rows and its record source: the rows locate each value in both
// record layouts, and the source hands out the live records alone, numbered as the table
// counts them, from the read buffer or through an image as asked.
#include "report/report_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/report_state.h"
#include "driver/driver.h"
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
  test::ReportOn(builder.Write(dir, "P.DBF"), [] { PLANMAKE(CurTable, Plan); });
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
      PLANMAKE(CurTable, Plan);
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

}  // namespace
}  // namespace karvel
