// The platform's file services: case-insensitive lookup, the directory search and the
// byte files that tables are read through.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/byte_file.h"
#include "platform/dir_search.h"
#include "platform/file_lookup.h"
#include "support/temp_dir.h"

namespace karvel {
namespace {

using FileLookupTest = test::InTempDir;
using DirSearchTest = test::InTempDir;
using ByteFileTest = test::InTempDir;

std::string lookup(std::string_view name) {
  char path[MaxPathLength];
  OPENPATH(name, path);
  return path;
}

std::set<std::string> searchAll(std::string_view pattern, int* firstStatus = nullptr) {
  std::set<std::string> names;
  SearchRec search;
  int status = DIRFIRST(search, pattern);
  if (firstStatus != nullptr) *firstStatus = status;
  while (status == SearchFound) {
    names.insert(std::string(search.FoundName.view()));
    status = DIRNEXT(search);
  }
  return names;
}

TEST_F(FileLookupTest, ComponentsMatchCaseInsensitivelyAndExactMatchWins) {
  dir.write("Data/cds.dbf", "x");
  dir.write("Data/Sub Dir/Lps.DBF", "x");
  dir.write("both/A.DBF", "upper");
  dir.write("both/a.dbf", "lower");
  struct Case {
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"DATA\\CDS.DBF", "Data/cds.dbf"},
      {"data/SUB DIR/lps.dbf", "Data/Sub Dir/Lps.DBF"},
      {"BOTH\\A.DBF", "both/A.DBF"},
      {"both/a.dbf", "both/a.dbf"},
      {"DATA\\MISSING\\X.DBF", "Data/MISSING/X.DBF"},
      {"NOWHERE/x.dbf", "NOWHERE/x.dbf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lookup(c.name), c.expected);
  }
  EXPECT_EQ(lookup(dir.at("DATA/CDS.DBF")), dir.at("Data/cds.dbf"));
}

TEST_F(DirSearchTest, WildcardsMatchFilesCaseInsensitivelyInUpperCase) {
  dir.write("cds.dbf", "");
  dir.write("Lps.Dbf", "");
  dir.write(".hidden.dbf", "");
  dir.write("notes.txt", "");
  dir.write("README", "");
  dir.mkdir("sub.dbf");
  ASSERT_EQ(::symlink("cds.dbf", dir.at("link.dbf").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", dir.at("broken.dbf").c_str()), 0);
  ASSERT_EQ(::symlink("sub.dbf", dir.at("dirlink.dbf").c_str()), 0);
  ::chmod(dir.write("ro.dbf", "").c_str(), 0444);

  struct Case {
    const char* pattern;
    std::set<std::string> expected;
  };
  const Case cases[] = {
      {"*.DBF", {"CDS.DBF", "LPS.DBF", ".HIDDEN.DBF", "LINK.DBF", "RO.DBF"}},
      {"?DS.*", {"CDS.DBF"}},
      {"*.*", {"CDS.DBF", "LPS.DBF", ".HIDDEN.DBF", "LINK.DBF", "RO.DBF", "NOTES.TXT", "README"}},
      {"*", {"CDS.DBF", "LPS.DBF", ".HIDDEN.DBF", "LINK.DBF", "RO.DBF", "NOTES.TXT", "README"}},
      {"R*", {"RO.DBF", "README"}},
      {"*E", {"README"}},
      {"lps.dbf", {"LPS.DBF"}},
      {"SUB.DBF", {}},
      {"*.DB", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(searchAll(c.pattern), c.expected);
  }
}

TEST_F(DirSearchTest, DirectoryPartIsFoundLikeAnOpenedName) {
  dir.write("Data/One.dbf", "");
  dir.write("Data/two.DBF", "");
  EXPECT_EQ(searchAll("DATA\\*.DBF"), (std::set<std::string>{"ONE.DBF", "TWO.DBF"}));
  EXPECT_EQ(searchAll("data/o*"), (std::set<std::string>{"ONE.DBF"}));
  EXPECT_EQ(searchAll(dir.at("DATA/T*")), (std::set<std::string>{"TWO.DBF"}));
}

TEST_F(DirSearchTest, FailuresGiveTheirCodes) {
  dir.write("a.dbf", "");
  struct Case {
    const char* pattern;
    int status;
  };
  const Case cases[] = {{"*.XYZ", SearchNoFile},
                        {"b.dbf", SearchNoFile},
                        {"NODIR\\*.DBF", SearchNoPath},
                        {"a.dbf/", SearchNoPath}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    int status = -1;
    EXPECT_TRUE(searchAll(c.pattern, &status).empty());
    EXPECT_EQ(status, c.status);
  }
}

TEST_F(DirSearchTest, PlainNamePrefersTheExactEntryAndYieldsOne) {
  dir.write("A.DBF", "");
  dir.write("a.dbf", "");
  SearchRec search;
  ASSERT_EQ(DIRFIRST(search, "a.dbf"), SearchFound);
  EXPECT_EQ(search.FoundName, "A.DBF");
  EXPECT_EQ(DIRNEXT(search), SearchNoMore);
  EXPECT_EQ(DIRNEXT(search), SearchNoMore);
}

TEST_F(ByteFileTest, OnlyRegularFilesOpen) {
  dir.write("t.dbf", "0123456789");
  dir.mkdir("d.dbf");
  ::mkfifo(dir.at("f.dbf").c_str(), 0600);
  const char* refused[] = {"d.dbf", "f.dbf", "missing.dbf", "/dev/null", ""};
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    ByteFile file;
    EXPECT_FALSE(BFOPEN(file, name));
  }
  ByteFile file;
  ASSERT_TRUE(BFOPEN(file, "T.DBF"));
  EXPECT_EQ(BFSIZE(file), 10);
  char bytes[16] = {};
  BFSEEK(file, 4);
  EXPECT_EQ(BFREAD(file, bytes, sizeof bytes), 6u);
  EXPECT_EQ(std::string(bytes, 6), "456789");
  EXPECT_EQ(BFREAD(file, bytes, sizeof bytes), 0u);
  BFCLOSE(file);
}

}  // namespace
}  // namespace karvel
