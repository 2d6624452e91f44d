// The platform's file services: case-insensitive lookup, the directory search and the
// byte files that tables are read through.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "common/path_split.h"
#include "platform/byte_file.h"
#include "platform/dir_search.h"
#include "platform/file_lookup.h"
#include "platform/heap.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace karvel {
namespace {

using FileLookupTest = test::InTempDir;
using DirSearchTest = test::InTempDir;
using ByteFileTest = test::InTempDir;

// What the file that name opens by the lookup rules holds, or "(none)" when none opens.
std::string opened(std::string_view name) {
  int handle = OPENNAME(name, O_RDONLY | O_CLOEXEC);
  if (handle < 0) return "(none)";
  std::string bytes;
  char block[256];
  ssize_t got;
  while ((got = ::read(handle, block, sizeof block)) > 0)
    bytes.append(block, static_cast<std::size_t>(got));
  ::close(handle);
  return bytes;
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
  dir.write("Data/cds.dbf", "cds");
  dir.write("Data/Sub Dir/Lps.DBF", "lps");
  dir.write("both/A.DBF", "upper");
  dir.write("both/a.dbf", "lower");
  dir.write("plain.txt", "plain");
  struct Case {
    const char* name;
    const char* holds;
  };
  const Case cases[] = {
      {"DATA\\CDS.DBF", "cds"},
      {"data/SUB DIR/lps.dbf", "lps"},
      {"data//sub dir/./LPS.DBF", "lps"},
      {"BOTH\\A.DBF", "upper"},
      {"both/a.dbf", "lower"},
      {"DATA\\MISSING\\X.DBF", "(none)"},
      {"NOWHERE/x.dbf", "(none)"},
      {"PLAIN.TXT", "plain"},
      // A name that ends in a separator is a directory.
      {"PLAIN.TXT/", "(none)"},
      {"plain.txt/x", "(none)"},
      {"", "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(opened(c.name), c.holds);
  }
  EXPECT_EQ(opened(dir.at("DATA/CDS.DBF")), "cds");
  EXPECT_TRUE(NAMEFOUND("data\\Sub dir"));
  EXPECT_TRUE(NAMEFOUND("DATA/CDS.DBF"));
  EXPECT_FALSE(NAMEFOUND("DATA/NONE.DBF"));
  EXPECT_FALSE(NAMEFOUND("NONE/CDS.DBF"));
}

TEST_F(FileLookupTest, ADirectoryThatHasSettledIsReadOnceForManyMissingNamesAndAgainOnAChange) {
  // Many names of one directory, then the clock moved on until it counts as settled: its
  // names are then kept as a filter, which must neither hide a name that is there in
  // another case nor outlive a change to the directory.
  for (int i = 0; i < 200; ++i) dir.write("many/t" + std::to_string(i) + ".dbf", "t");
  dir.write("many/Kept.Cpg", "kept");
  CLOCKAHEAD(3);
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(opened("MANY/T" + std::to_string(i) + ".CPG"), "(none)");
    EXPECT_EQ(opened("MANY/T" + std::to_string(i) + ".DBF"), "t");
  }
  EXPECT_EQ(opened("MANY/KEPT.CPG"), "kept");
  EXPECT_FALSE(NAMEFOUND("many/T7.DBT"));
  // A name that comes later, in another case, is found at once.
  dir.write("many/t7.dbt", "new");
  EXPECT_TRUE(NAMEFOUND("many/T7.DBT"));
  EXPECT_EQ(opened("MANY/T7.DBT"), "new");
  // So is one that a rename brings.
  ASSERT_EQ(::rename(dir.at("many/t8.dbf").c_str(), dir.at("many/t8.fpt").c_str()), 0);
  EXPECT_EQ(opened("MANY/T8.FPT"), "t");
  EXPECT_EQ(opened("MANY/T8.DBF"), "(none)");
  CLOCKAHEAD(0);
}

// What BFOPEN makes of name: its bytes, or why it gave none and whether it is an entry.
std::string byteFile(std::string_view name) {
  ByteFile file;
  bool found = false;
  if (!BFOPEN(file, name, &found)) return found ? "(refused)" : "(none)";
  std::string bytes(static_cast<std::size_t>(BFSIZE(file)), '\0');
  bytes.resize(BFREAD(file, bytes.data(), bytes.size()));
  BFCLOSE(file);
  return bytes;
}

TEST_F(FileLookupTest, KeptNamesOfAFolderAnswerAsItsEntriesDoUntilItChanges) {
  // More names than the first room for them holds, so that the room grows; then the same
  // cases while the folder is too new to be kept, once it has settled, after changes to
  // it, and with a heap that cannot hold its names.
  const std::string padding(40, 'p');
  for (int i = 0; i < 2000; ++i) dir.write("many/t" + std::to_string(i) + padding + ".dbf", "t");
  dir.write("many/Side.Cpg", "side");
  dir.write("many/both.cpg", "lower");
  dir.write("many/BOTH.CPG", "upper");
  dir.mkdir("many/sub.dbf");
  ASSERT_EQ(::symlink("nowhere", dir.at("many/gone.cpg").c_str()), 0);
  struct Case {
    std::string name;
    const char* holds;
  };
  const std::vector<Case> cases = {
      {"MANY/SIDE.CPG", "side"},
      {"many\\side.cpg", "side"},
      {"MANY/BOTH.CPG", "upper"},
      {"many/both.cpg", "lower"},
      {"MANY/T1999" + padding + ".DBF", "t"},
      {"MANY/T2000" + padding + ".DBF", "(none)"},
      {"MANY/T7.CPG", "(none)"},
      {"MANY/SUB.DBF", "(refused)"},
      {"MANY/GONE.CPG", "(refused)"},
      {"MANY/NOWHERE", "(none)"},
  };
  // A third spelling opens whichever of the two the folder lists first, kept or not.
  const std::string first = byteFile("Many/Both.Cpg");
  EXPECT_TRUE(first == "lower" || first == "upper") << first;
  auto check = [&](const char* state) {
    SCOPED_TRACE(state);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(byteFile(c.name), c.holds);
      EXPECT_EQ(NAMEFOUND(c.name), std::string(c.holds) != "(none)");
    }
    EXPECT_EQ(byteFile("Many/Both.Cpg"), first);
  };
  check("new");
  CLOCKAHEAD(3);
  check("settled");
  // A name the folder gains, in another case, and one it loses, count at once.
  dir.write("many/t7.Cpg", "new");
  ASSERT_EQ(::unlink(dir.at("many/Side.Cpg").c_str()), 0);
  EXPECT_EQ(byteFile("MANY/T7.CPG"), "new");
  EXPECT_EQ(byteFile("MANY/SIDE.CPG"), "(none)");
  dir.write("many/Side.Cpg", "side");
  ASSERT_EQ(::unlink(dir.at("many/t7.Cpg").c_str()), 0);
  CLOCKAHEAD(6);
  check("settled again");
  HEAPCAP(1024);
  dir.write("many/later.dbf", "later");
  CLOCKAHEAD(9);
  check("no room");
  EXPECT_EQ(byteFile("MANY/LATER.DBF"), "later");
  HEAPCAP(SIZE_MAX);
  CLOCKAHEAD(0);
}

TEST_F(FileLookupTest, NamesUpToTheSystemsLimitAreWalkedAndLongerOnesAreNone) {
  // 24 directories of 200 bytes each, made one inside the other: the file at level 19 has
  // a name of 3,827 bytes, within the 4,095 a path may have, and is walked to with its
  // directories in the wrong case; the one at level 24 has more than 4,800, which the
  // system takes for no name, and so does the program.
  const std::string component(200, 'd');
  std::string name;
  std::string within;
  int directory = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  for (int level = 0; level < 24; ++level) {
    ASSERT_EQ(::mkdirat(directory, component.c_str(), 0700), 0);
    int inner = ::openat(directory, component.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(directory);
    ASSERT_GE(inner, 0);
    directory = inner;
    name += (level % 2 == 0 ? component : std::string(200, 'D')) + "\\";
    if (level == 18) {
      int file = ::openat(directory, "mid.dbf", O_WRONLY | O_CREAT, 0600);
      ASSERT_GE(file, 0);
      ASSERT_EQ(::write(file, "mid", 3), 3);
      ::close(file);
      within = name;
    }
  }
  int file = ::openat(directory, "deep.dbf", O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::write(file, "deep", 4), 4);
  ::close(file);
  ::close(directory);
  ASSERT_LE((within + "MID.DBF").size(), MaxPathLength);
  EXPECT_EQ(opened(within + "MID.DBF"), "mid");
  EXPECT_TRUE(NAMEFOUND(within + "mid.dbf"));
  EXPECT_EQ(searchAll(within + "*.DBF"), (std::set<std::string>{"mid.dbf"}));
  EXPECT_EQ(opened(name + "DEEP.DBF"), "(none)");
  EXPECT_FALSE(NAMEFOUND(name + "deep.dbf"));
  EXPECT_EQ(searchAll(name + "*.DBF"), (std::set<std::string>{}));
  // A component longer than any entry's name is found nowhere.
  EXPECT_EQ(opened(std::string(300, 'd') + "/deep.dbf"), "(none)");
}

TEST_F(DirSearchTest, WildcardsMatchFilesCaseInsensitivelyAndGiveTheirNamesAsStored) {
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
      {"*.DBF", {"cds.dbf", "Lps.Dbf", ".hidden.dbf", "link.dbf", "ro.dbf"}},
      {"?DS.*", {"cds.dbf"}},
      {"*.*", {"cds.dbf", "Lps.Dbf", ".hidden.dbf", "link.dbf", "ro.dbf", "notes.txt", "README"}},
      {"*", {"cds.dbf", "Lps.Dbf", ".hidden.dbf", "link.dbf", "ro.dbf", "notes.txt", "README"}},
      {"R*", {"ro.dbf", "README"}},
      {"*E", {"README"}},
      {"lps.dbf", {"Lps.Dbf"}},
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
  EXPECT_EQ(searchAll("DATA\\*.DBF"), (std::set<std::string>{"One.dbf", "two.DBF"}));
  EXPECT_EQ(searchAll("data/o*"), (std::set<std::string>{"One.dbf"}));
  EXPECT_EQ(searchAll(dir.at("DATA/T*")), (std::set<std::string>{"two.DBF"}));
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

TEST_F(DirSearchTest, SearchesThatInterleaveKeepTheirOwnDirectories) {
  // The entries of one are links, which the search has to look at to tell a file from a
  // directory: it must look at them in their own directory.
  dir.write("one/target.txt", "");
  dir.mkdir("one/folder");
  for (const char* link : {"one/a1.dbf", "one/a2.dbf", "one/a3.dbf"})
    ASSERT_EQ(::symlink("target.txt", dir.at(link).c_str()), 0);
  ASSERT_EQ(::symlink("folder", dir.at("one/a4.dbf").c_str()), 0);
  dir.write("two/b1.dbf", "");
  dir.write("two/sub/b2.dbf", "");
  // One step of the first search, then a whole second one, then the first one on: each
  // finds what is in its own directory, files only.
  SearchRec first;
  std::set<std::string> firstNames;
  ASSERT_EQ(DIRFIRST(first, "ONE\\*.DBF"), SearchFound);
  firstNames.insert(std::string(first.FoundName.view()));
  EXPECT_EQ(searchAll("TWO\\*.DBF"), (std::set<std::string>{"b1.dbf"}));
  SearchRec second;
  ASSERT_EQ(DIRFIRST(second, "two/sub/*"), SearchFound);
  EXPECT_EQ(second.FoundName, "b2.dbf");
  while (DIRNEXT(first) == SearchFound) firstNames.insert(std::string(first.FoundName.view()));
  EXPECT_EQ(firstNames, (std::set<std::string>{"a1.dbf", "a2.dbf", "a3.dbf"}));
  EXPECT_EQ(DIRNEXT(second), SearchNoMore);
}

TEST_F(DirSearchTest, PlainNamePrefersTheExactEntryAndYieldsOne) {
  dir.write("A.DBF", "");
  dir.write("a.dbf", "");
  SearchRec search;
  ASSERT_EQ(DIRFIRST(search, "a.dbf"), SearchFound);
  EXPECT_EQ(search.FoundName, "a.dbf");
  EXPECT_EQ(DIRNEXT(search), SearchNoMore);
  EXPECT_EQ(DIRNEXT(search), SearchNoMore);
  ASSERT_EQ(DIRFIRST(search, "A.DBF"), SearchFound);
  EXPECT_EQ(search.FoundName, "A.DBF");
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
