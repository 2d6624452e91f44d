// Tables that the end of the file cuts short: the writers of rows (-c, -j, -q) end such a
// table with its whole records, warn and go on with the next name; the listings (-l, -t)
// stop the run at the cut record, whatever range reaches it.
#include "e2e_support.h"
#include "outside_programs.h"

namespace karvel::test {
namespace {

using CutTableTest = KarvelRun;

// NAME C(10) and POP N(6): 97 bytes of header, records of 17 bytes.
TableBuilder Towns(int count) {
  TableBuilder table;
  table.Field("NAME", 'C', 10).Field("POP", 'N', 6);
  for (int k = 1; k <= count; ++k) {
    const std::string number = std::to_string(k);
    table.Record({"town" + number, std::string(6 - number.size(), ' ') + number});
  }
  return table;
}

constexpr std::size_t HeaderBytes = 97;
constexpr std::size_t RecordBytes = 17;

std::string CutWarning(int record, const std::string& name) {
  return WarningLine("Record " + std::to_string(record) + " of \"" + name +
                     "\" cut short by the end of the file");
}

// A.DBF and C.DBF whole, B.DBF cut five bytes into its 15th record, and a Listfile of the
// three.
void WriteThree(const TempDir& dir) {
  Towns(2).Write(dir, "A.DBF");
  Towns(15).TruncateTo(HeaderBytes + 14 * RecordBytes + 5).Write(dir, "B.DBF");
  Towns(1).Write(dir, "C.DBF");
  dir.write("LIST", "a.dbf\nb.dbf\nc.dbf\n");
}

TEST_F(CutTableTest, SqlOfACutTableCommitsItsWholeRecordsAndTheRunGoesOn) {
  KARVEL_NEED_PROGRAM(FindProgram("sqlite3"), "sqlite3 (package sqlite3)");
  WriteThree(dir);
  // The header claims two records more than the file holds whole: the first one missing
  // ends the table as a cut one does.
  Towns(15).Count(17).Write(dir, "D.DBF");
  struct Case {
    std::vector<std::string> args;
    std::string warning;
    std::string middle;  // the cut table
    std::string counts;
  };
  const Case cases[] = {
      {{"-q", "@LIST"}, CutWarning(15, "B.DBF"), "b", "2|14|1\n"},
      {{"-q", "A.DBF", "D.DBF", "C.DBF"}, CutWarning(16, "D.DBF"), "d", "2|15|1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.middle);
    const Outcome sql = Karvel(c.args);
    EXPECT_EQ(sql.err, c.warning);
    EXPECT_EQ(sql.status, 2);
    const std::string database = dir.at(c.middle + ".db");
    const Outcome loaded = Sqlite(database, sql.out);
    EXPECT_EQ(loaded.err, "");
    EXPECT_EQ(loaded.status, 0);
    const Outcome counts =
        Sqlite(database, "SELECT (SELECT count(*) FROM a), (SELECT count(*) FROM " + c.middle +
                             "), (SELECT count(*) FROM c);\n");
    EXPECT_EQ(counts.out, c.counts);
  }
}

TEST_F(CutTableTest, CsvAndJsonEndACutTableWithItsWholeRecords) {
  WriteThree(dir);
  std::vector<std::string> csv = {"NAME,POP", "town1,1", "town2,2", "NAME,POP"};
  std::string json = "{\"NAME\":\"town1\",\"POP\":1}\n{\"NAME\":\"town2\",\"POP\":2}\n";
  for (int k = 1; k <= 14; ++k) {
    const std::string number = std::to_string(k);
    csv.push_back("town" + number + "," + number);
    json += "{\"NAME\":\"town" + number + "\",\"POP\":" + number + "}\n";
  }
  csv.insert(csv.end(), {"NAME,POP", "town1,1"});
  json += "{\"NAME\":\"town1\",\"POP\":1}\n";
  CheckAll(dir, {
                    {{"-cu", "@LIST"}, Lines(csv, "\n"), CutWarning(15, "B.DBF"), 2},
                    {{"-j", "@LIST"}, json, CutWarning(15, "B.DBF"), 2},
                });
}

TEST_F(CutTableTest, AListingOrARangeThatReachesACutRecordIsFatal) {
  WriteThree(dir);
  const std::string cut = ErrorLine("Cannot read record");
  const std::string head = Lines({Title("B.DBF"), ""}, "\n");
  CheckAll(dir, {
                    // The cut record alone, or as the end of a range: no line of it.
                    {{"-tu", "-n15", "B.DBF"}, head, cut, 255},
                    {{"-lu", "-n15", "B.DBF", "C.DBF"}, head, cut, 255},
                    {{"-lu", "-n15-", "@LIST"}, Lines({Title("A.DBF"), ""}, "\n") + head, cut, 255},
                });
  // Up to the record before it, all is well.
  const Outcome before = Karvel({"-tu", "-n14", "B.DBF"});
  EXPECT_EQ(before.status, 0);
  EXPECT_EQ(before.err, "");
  EXPECT_NE(before.out.find("\n14 town14 "), std::string::npos) << before.out;
  const Outcome whole = Karvel({"-lu", "B.DBF"});
  EXPECT_EQ(whole.err, cut);
  EXPECT_EQ(whole.status, 255);
  EXPECT_TRUE(whole.out.ends_with("--------- 14\nNAME         town14\nPOP              14\n"))
      << whole.out;
}

}  // namespace
}  // namespace karvel::test
