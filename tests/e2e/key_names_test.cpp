// The names other programs key a table's values by: JSON's keys and CSV's header keep the
// stored case and are unique, letters compared without case, apart from the column of
// deletion marks under -d too; read back by Python's json and csv, every column is there.
#include <gtest/gtest.h>

#include <string>

#include "e2e_support.h"
#include "outside_programs.h"

namespace karvel::test {
namespace {

using KeyNamesTest = KarvelRun;

// The keys of each record as Python reads them, in order, and the CSV header likewise.
const char* const ReadKeys = R"(
import csv, io, json, sys
text = sys.stdin.read()
if sys.argv[1] == 'csv':
    print(','.join(next(csv.reader(io.StringIO(text)))))
else:
    for line in text.splitlines():
        pairs = json.loads(line, object_pairs_hook=lambda pairs: pairs)
        print(','.join(key for key, _ in pairs))
)";

TEST_F(KeyNamesTest, KeysAndHeadersKeepTheirCaseAndAreUniqueWithoutRegardToIt) {
  KARVEL_NEED_PROGRAM(SystemPython(), "python3");
  TableBuilder()
      .Field("Point_ID", 'C', 2)
      .Field("POINT_ID", 'C', 2)
      .Field("_deleted", 'C', 2)
      .Field("Point_ID_2", 'C', 2)
      .DeletedRecord({"a", "b", "c", "d"})
      .Write(dir, "P.DBF");
  struct Case {
    const char* option;
    const char* form;
    std::string keys;
  };
  const Case cases[] = {
      {"-c", "csv", "Point_ID,POINT_ID_3,_deleted,Point_ID_2\n"},
      {"-cd", "csv", "_DELETED,Point_ID,POINT_ID_3,_deleted_2,Point_ID_2\n"},
      {"-jd", "json", "Point_ID,POINT_ID_3,_deleted_2,Point_ID_2,_deleted\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const Outcome got = RunKarvel({.args = {c.option, "P.DBF"}, .workDir = dir.path()});
    EXPECT_EQ(got.status, 0) << got.err;
    const Outcome keys = RunOutside(SystemPython(), {"-c", ReadKeys, c.form}, got.out);
    EXPECT_EQ(keys.out, c.keys) << keys.err;
  }
}

// The most fields a header holds, all of one name: each gets its own number.
TEST_F(KeyNamesTest, TwoThousandFieldsOfOneNameGetTwoThousandNames) {
  TableBuilder table;
  constexpr int Fields = 2046;
  std::string expected = "A";
  for (int i = 0; i < Fields; ++i) table.Field("A", 'C', 1);
  for (int i = 2; i <= Fields; ++i) expected += ",A_" + std::to_string(i);
  table.Write(dir, "WIDE.DBF");
  const Outcome csv = RunKarvel({.args = {"-c", "WIDE.DBF"}, .workDir = dir.path()});
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out, expected + "\r\n");
}

}  // namespace
}  // namespace karvel::test
