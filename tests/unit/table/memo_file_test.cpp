// Memo files: which one a table has and whether it is there.
#include "table/memo_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "table/table_builder.h"

namespace karvel {
namespace {

using testing::TableBuilder;

class MemoFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (open) DBFCLOSE(*table);
  }
  void Open(std::uint8_t version, char type, std::string_view name = "T.DBF") {
    std::string path = TableBuilder().Version(version).Field("F", type, 10).Write(dir, name);
    bool ok = false;
    DBFOPEN(path, *table, ok);
    ASSERT_TRUE(ok);
    open = true;
  }

  testing::TempDir dir;
  std::unique_ptr<TableFile> table = std::make_unique<TableFile>();
  bool open = false;
};

TEST_F(MemoFileTest, MemoFieldsAreThoseWhoseValueIsABlockNumber) {
  struct Case {
    std::uint8_t version;
    char type;
    bool memo;
  };
  const std::vector<Case> cases = {
      {0x83, 'M', true},  {0x83, 'G', true},  {0x83, 'P', true},  {0x83, 'B', true},
      {0x8B, 'B', true},  {0xF5, 'M', true},  {0x30, 'M', true},  {0x30, 'G', true},
      {0x30, 'B', false}, {0x31, 'B', false}, {0x32, 'B', false}, {0x83, 'C', false},
      {0x83, 'N', false}, {0x83, 'm', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " " + c.type);
    Open(c.version, c.type);
    EXPECT_EQ(ISMEMO(*table, 0), c.memo);
    DBFCLOSE(*table);
    open = false;
  }
}

TEST_F(MemoFileTest, TheVersionByteNamesTheMemoFile) {
  struct Case {
    std::uint8_t version;
    std::vector<std::string> files;  // memo files beside the table
    MemoState state;
    MemoKind kind;
    std::string name;
  };
  const std::vector<Case> cases = {
      {0x83, {"T.DBT"}, MemoState::Found, MemoKind::DbaseIII, "T.DBT"},
      {0x83, {"T.FPT"}, MemoState::Missing, MemoKind::DbaseIII, "T.DBT"},
      {0x8B, {"T.DBT"}, MemoState::Found, MemoKind::DbaseIV, "T.DBT"},
      {0xCB, {}, MemoState::Missing, MemoKind::DbaseIV, "T.DBT"},
      {0xFB, {"T.DBT"}, MemoState::Found, MemoKind::DbaseIV, "T.DBT"},
      {0xF5, {"T.FPT"}, MemoState::Found, MemoKind::FoxPro, "T.FPT"},
      {0x30, {"T.DBT"}, MemoState::Missing, MemoKind::FoxPro, "T.FPT"},
      {0x31, {"T.FPT", "T.DBT"}, MemoState::Found, MemoKind::FoxPro, "T.FPT"},
      {0x32, {"T.FPT"}, MemoState::Found, MemoKind::FoxPro, "T.FPT"},
      // Versions that name no format take whichever file exists, the .DBT first.
      {0x03, {"T.DBT"}, MemoState::Found, MemoKind::Unknown, "T.DBT"},
      {0x03, {"T.FPT"}, MemoState::Found, MemoKind::FoxPro, "T.FPT"},
      {0x04, {"T.FPT", "T.DBT"}, MemoState::Found, MemoKind::Unknown, "T.DBT"},
      {0x43, {}, MemoState::Missing, MemoKind::Unknown, "T.DBT"},
      // Another case than the table's serves too.
      {0x83, {"t.dbt"}, MemoState::Found, MemoKind::DbaseIII, "T.DBT"},
      {0xF5, {"T.fpt"}, MemoState::Found, MemoKind::FoxPro, "T.FPT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " " + c.name);
    testing::TempDir here;
    for (const std::string& file : c.files) here.write(file, "memo");
    std::string path = TableBuilder().Version(c.version).Field("F", 'M', 10).Write(here, "T.DBF");
    bool ok = false;
    DBFOPEN(path, *table, ok);
    ASSERT_TRUE(ok);
    MemoLookup lookup;
    MEMOFIND(*table, lookup);
    DBFCLOSE(*table);
    EXPECT_EQ(lookup.State, c.state);
    EXPECT_EQ(lookup.Kind, c.kind);
    EXPECT_EQ(lookup.MemoName, here.at(c.name));
  }
}

TEST_F(MemoFileTest, ATableWithoutMemoFieldsHasNoMemoFile) {
  dir.write("T.DBT", "memo");
  Open(0x83, 'C');
  MemoLookup lookup;
  MEMOFIND(*table, lookup);
  EXPECT_EQ(lookup.State, MemoState::None);
  EXPECT_EQ(lookup.MemoName, "");
}

TEST_F(MemoFileTest, ADirectoryIsNoMemoFile) {
  dir.mkdir("T.DBT");
  Open(0x83, 'M');
  MemoLookup lookup;
  MEMOFIND(*table, lookup);
  EXPECT_EQ(lookup.State, MemoState::Missing);
}

}  // namespace
}  // namespace karvel
