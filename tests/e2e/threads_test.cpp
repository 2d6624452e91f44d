// Records written on several threads: every output, with the options that shape its values,
// gives the same standard output, standard error and exit status on one thread and on eight
// (KARVEL_THREADS), over the committed tables and over generated tables long enough for many
// ranges: with deleted records, memos, a record cut short in the middle, records missing at
// the end, values their type cannot hold in several ranges, and record ranges (-n) that
// start and end inside a range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "outside_programs.h"
#include "run_karvel.h"
#include "support/temp_dir.h"
#include "table/table_builder.h"

namespace {

namespace fs = std::filesystem;
using karvel::test::Outcome;
using karvel::test::Run;
using karvel::test::RunKarvel;
using karvel::test::RunOutside;
using karvel::test::TableBuilder;
using karvel::test::TempDir;

// The byte where two outputs first differ, for the failure's message.
std::size_t FirstDifference(const std::string& one, const std::string& other) {
  const auto pair = std::mismatch(one.begin(), one.end(), other.begin(), other.end());
  return static_cast<std::size_t>(pair.first - one.begin());
}

// Runs karvel with args in dir on one thread and on eight; expects the same of both, and
// gives the run on one.
Outcome SameOnEight(const std::string& dir, const std::vector<std::string>& args) {
  Run one{.args = args, .workDir = dir, .timeLimit = 120};
  one.threads = "1";
  Run eight = one;
  eight.threads = "8";
  const Outcome single = RunKarvel(one);
  const Outcome several = RunKarvel(eight);
  std::string shown;
  for (const std::string& arg : args) shown += arg + " ";
  SCOPED_TRACE(shown + "in " + dir);
  EXPECT_EQ(single.status, several.status);
  EXPECT_EQ(single.err, several.err);
  EXPECT_EQ(single.out.size(), several.out.size());
  EXPECT_TRUE(single.out == several.out)
      << "first difference at byte " << FirstDifference(single.out, several.out);
  return single;
}

// Each output, and the options that shape values, alone and together; the ranges of -n
// start and end inside ranges of the threads.
const std::vector<std::vector<std::string>> Outputs = {
    {"-l"},
    {"-t"},
    {"-c"},
    {"-j"},
    {"-q"},
    {"-p"},
    {"-lm"},
    {"-ldb"},
    {"-le"},
    {"-le850"},
    {"-tdm"},
    {"-te"},
    {"-cd"},
    {"-cem"},
    {"-jd"},
    {"-je850"},
    {"-qd"},
    {"-pd"},
    {"-jb"},
    {"-leb"},
    {"-cu"},
    {"-ls"},
    {"-rsl"},
    {"-ce850", "-fNAME,ID"},
    {"-l", "-n", "1500,9000"},
    {"-t", "-n", "2222,2223"},
    {"-q", "-n", "999,11000"},
    {"-qd", "-n", "3,12000"},
    {"-j", "-fID,NAME,NOTHERE"},
};

std::vector<std::string> With(std::vector<std::string> options, const std::string& name) {
  options.push_back(name);
  return options;
}

void Make(const std::vector<std::string>& args) {
  const Outcome made = RunOutside(KARVEL_MAKE_TABLE, args);
  ASSERT_EQ(made.status, 0) << made.err;
}

// The record length in a table's header, bytes 10 and 11.
std::uintmax_t RecordLength(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  char bytes[12] = {};
  file.read(bytes, sizeof bytes);
  return static_cast<unsigned char>(bytes[10]) + 256u * static_cast<unsigned char>(bytes[11]);
}

// Tables of the benchmark's table maker, made once a process: long enough for many ranges
// of a few thousand records.
const TempDir& Generated() {
  static const TempDir* const dir = [] {
    auto* made = new TempDir();
    Make({"-n", "12000", "-d", "7", "-t", "cp850", "-o", made->at("MANY.DBF")});
    Make({"-n", "3000", "-d", "1", "-o", made->at("GONE.DBF")});
    Make({"-n", "4000", "-d", "5", "-m", "dbt", "-o", made->at("MEMOS.DBF")});
    Make({"-n", "3000", "-d", "3", "-m", "fpt", "-o", made->at("FOX.DBF")});
    // Cut in the middle of a record well inside the table, and at the end of a record.
    const std::string many = made->at("MANY.DBF");
    fs::copy_file(many, made->at("CUT.DBF"));
    fs::copy_file(many, made->at("SHORT.DBF"));
    const std::uintmax_t length = RecordLength(many);
    const std::uintmax_t header = fs::file_size(many) - 1 - 12000 * length;
    fs::resize_file(made->at("CUT.DBF"), header + 6542 * length + length / 2);
    fs::resize_file(made->at("SHORT.DBF"), header + 9000 * length);
    // Memos whose file ends halfway through them: the memos past its end are cut short.
    fs::copy_file(made->at("MEMOS.DBF"), made->at("TORN.DBF"));
    fs::copy_file(made->at("MEMOS.DBT"), made->at("TORN.DBT"));
    fs::resize_file(made->at("TORN.DBT"), fs::file_size(made->at("TORN.DBT")) / 2);
    return made;
  }();
  return *dir;
}

// One case for each entry of Outputs, so that the runs spread over the shards of a run
// under valgrind.
class ThreadsOutputTest : public testing::TestWithParam<std::size_t> {};

TEST_P(ThreadsOutputTest, CommittedTablesGiveTheSameBytes) {
  const std::string source = KARVEL_SOURCE_DIR;
  for (const std::string& folder : {source + "/tests/data/tables", source + "/tests/e2e/foreign",
                                    source + "/tests/e2e/coded"}) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
      std::string extension = entry.path().extension().string();
      std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
      if (!entry.is_regular_file() || extension != ".dbf") continue;
      SameOnEight(entry.path().parent_path().string(),
                  With(Outputs[GetParam()], entry.path().filename().string()));
    }
  }
}

TEST_P(ThreadsOutputTest, GeneratedTablesGiveTheSameBytes) {
  for (const char* table : {"MANY.DBF", "GONE.DBF", "MEMOS.DBF", "FOX.DBF", "CUT.DBF", "SHORT.DBF"})
    SameOnEight(Generated().path(), With(Outputs[GetParam()], table));
}

INSTANTIATE_TEST_SUITE_P(Outputs, ThreadsOutputTest, testing::Range(std::size_t{0}, Outputs.size()),
                         [](const testing::TestParamInfo<std::size_t>& param) {
                           std::string name;
                           for (const std::string& arg : Outputs[param.param])
                             for (char c : arg)
                               if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name + "_" + std::to_string(param.param);
                         });

// The listings end at the record cut short with "Cannot read record", CSV, JSON and SQL
// after the records before it with a warning, and either comes after all the bytes before it.
TEST(ThreadsTest, ARecordCutShortEndsTheOutputAsOnOneThread) {
  struct Case {
    const char* table;
    const char* options;
    int status;
    const char* err;
  };
  const std::string cutWarning =
      "KARVEL: Warning: Record 6543 of \"CUT.DBF\" cut short by the end of the file!\r\n";
  const std::string shortWarning =
      "KARVEL: Warning: Record 9001 of \"SHORT.DBF\" cut short by the end of the file!\r\n";
  const std::string cannot = "KARVEL: Error: Cannot read record! Type KARVEL -h/-H for help\r\n";
  for (const char* options : {"-l", "-t", "-ld", "-te850"}) {
    EXPECT_EQ(SameOnEight(Generated().path(), {options, "CUT.DBF"}).err, cannot);
    EXPECT_EQ(SameOnEight(Generated().path(), {options, "SHORT.DBF"}).err, cannot);
  }
  for (const char* options : {"-c", "-j", "-q", "-p", "-qd", "-je850", "-cd"}) {
    const Outcome cut = SameOnEight(Generated().path(), {options, "CUT.DBF"});
    EXPECT_NE(cut.err.find(cutWarning), std::string::npos) << cut.err;
    const Outcome missing = SameOnEight(Generated().path(), {options, "SHORT.DBF"});
    EXPECT_NE(missing.err.find(shortWarning), std::string::npos) << missing.err;
  }
}

// A memo file cut short, read on many threads: the warning that it is damaged comes once,
// after the output, as on one thread.
TEST(ThreadsTest, AMemoFileCutShortIsDamagedAsOnOneThread) {
  for (const char* options : {"-lm", "-tm", "-cm", "-j", "-q", "-p"}) {
    const Outcome torn = SameOnEight(Generated().path(), {options, "TORN.DBF"});
    EXPECT_NE(torn.err.find("\"TORN.DBT\" is damaged"), std::string::npos) << torn.err;
  }
}

// Values their type cannot hold, and zero bytes SQL leaves out, in many ranges: each
// column's count and first record are those of one thread.
TEST(ThreadsTest, CountsOfOddValuesAreThoseOfOneThread) {
  TempDir dir;
  TableBuilder table;
  table.Field("AMOUNT", 'N', 6).Field("DAY", 'D', 8).Field("NOTE", 'C', 10);
  for (int k = 1; k <= 9000; ++k) {
    const std::string amount =
        k % 701 == 0 ? "  abc " : "   " + std::to_string(k % 1000).substr(0, 3);
    const std::string day = k % 907 == 0 ? "20241399" : "20240131";
    const std::string note = k % 1103 == 0 ? std::string("a\0b", 3) : "note";
    if (k % 13 == 0) {
      table.DeletedRecord({amount, day, note});
    } else {
      table.Record({amount, day, note});
    }
  }
  dir.write("ODD.DBF", table.EndMarker().Bytes());
  for (const char* options : {"-j", "-q", "-p", "-c", "-qd", "-jd"}) {
    const Outcome outcome = SameOnEight(dir.path(), {options, "ODD.DBF"});
    EXPECT_NE(outcome.err.find("not of its type"), std::string::npos) << outcome.err;
  }
}

}  // namespace
