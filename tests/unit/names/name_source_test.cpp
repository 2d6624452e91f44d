// The input name sources, on real files in a temporary directory: directory searches with
// and without a directory part, Listfiles read line by line, standard input, and the rule
// that opening a source ends the one before it.
#include "names/name_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/report_state.h"
#include "messages/messages.h"
#include "support/command_line.h"
#include "support/temp_dir.h"

namespace karvel {
namespace {

using Texts = std::vector<std::string>;

// Every name the source for name delivers, or nothing when FIRSTNAM refuses it.
std::optional<Texts> namesFrom(std::string_view name) {
  // Refused and empty are different results: a search without a match gives nullopt, an empty
  // Listfile an empty list.
  if (!FIRSTNAM(name)) return std::nullopt;
  Texts names;
  PathName next;
  PathName path;
  // An empty name is a name like any other; ENDNAMES is what marks the end. The bound of 100 stops
  // a source that never runs out, and the check after the loop then fails instead of the test
  // hanging.
  for (NEXTNAM(next, path); next != ENDNAMES && names.size() < 100; NEXTNAM(next, path)) {
    // The next call overwrites next, so its text is copied into a string.
    names.emplace_back(next.view());
  }
  NEXTNAM(next, path);
  EXPECT_EQ(next, ENDNAMES) << "a used-up source stays used up";
  return names;
}

// The same, in sorted order, for searches, whose order is the directory's.
std::optional<Texts> sortedNamesFrom(std::string_view name) {
  std::optional<Texts> names = namesFrom(name);
  // The order is by bytes, and expected lists have to be written in it: the full stop comes before
  // the letters.
  if (names) std::sort(names->begin(), names->end());
  return names;
}

// Reading the listing takes a descriptor of its own, which is counted too. It is the same in each
// call, so compare two counts and do not use one alone.
std::size_t openDescriptors() {
  return static_cast<std::size_t>(std::distance(
      std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

class NameSourceTest : public test::InTempDir {
 protected:
  // FIRSTNAM and NEXTNAM work on a source that no parameter names, so it could carry over between
  // tests. gtest builds a fixture for each test, which puts this call before each body.
  NameSourceTest() { NAMEINIT(); }
};

// The matching is the directory search's (file_system_test.cpp), seen here through a
// source, which adds that it is refused when nothing matches.
TEST_F(NameSourceTest, SearchDeliversFoundFilesAndIsRefusedWhenNoneMatches) {
  dir.write("cds.dbf", "");
  dir.write("Mixed.Dbf", "");
  dir.write(".hidden.dbf", "");
  ::chmod(dir.write("locked.dbf", "").c_str(), 0444);
  dir.write("NOTES.TXT", "");
  // A directory whose name fits *.dbf: searches must leave it out, and asking for it by name is
  // refused.
  dir.mkdir("sub.dbf");
  struct Case {
    const char* name;
    std::optional<Texts> expected;
  };
  const Case cases[] = {
      {"*.dbf", Texts{".HIDDEN.DBF", "CDS.DBF", "LOCKED.DBF", "MIXED.DBF"}},
      {"*.*", Texts{".HIDDEN.DBF", "CDS.DBF", "LOCKED.DBF", "MIXED.DBF", "NOTES.TXT"}},
      {"?DS.DBF", Texts{"CDS.DBF"}},
      {"cds.dbf", Texts{"CDS.DBF"}},
      {"MIXED.DBF", Texts{"MIXED.DBF"}},
      {"mixed.dbf", Texts{"MIXED.DBF"}},
      {".hidden.dbf", Texts{".HIDDEN.DBF"}},
      {"sub.dbf", std::nullopt},
      {"none.dbf", std::nullopt},
      {"*.ndx", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sortedNamesFrom(c.name), c.expected);
  }
}

// Only the file's own name is upper-cased. The directory part keeps the letters and separators
// typed, even where the directory is stored in another case: DATA\*.DBF searches data and gives
// DATA\CDS.DBF.
TEST_F(NameSourceTest, SearchKeepsTheDirectoryPartAsTyped) {
  dir.write("data/cds.dbf", "");
  dir.write("data/Two.dbf", "");
  dir.write("data/sub/deeper.dbf", "");
  struct Case {
    const char* name;
    std::optional<Texts> expected;
  };
  const Case cases[] = {
      {"data/*.dbf", Texts{"data/CDS.DBF", "data/TWO.DBF"}},
      {"DATA\\*.DBF", Texts{"DATA\\CDS.DBF", "DATA\\TWO.DBF"}},
      {"Data/t*", Texts{"Data/TWO.DBF"}},
      {"./data/../data/cds.dbf", Texts{"./data/../data/CDS.DBF"}},
      {"data\\sub\\*.*", Texts{"data\\sub\\DEEPER.DBF"}},
      {"data/*", Texts{"data/CDS.DBF", "data/TWO.DBF"}},
      {"nodir/*.dbf", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sortedNamesFrom(c.name), c.expected);
  }
  std::string absolute = dir.at("data/");
  EXPECT_EQ(namesFrom(absolute + "c*.dbf"), (Texts{absolute + "CDS.DBF"}));
}

TEST_F(NameSourceTest, ALongDirectoryPartAndNameAreKeptWhole) {
  std::string directory;
  while (directory.size() < 70) directory += "abcdefghi/";
  // Seven rounds of 10 characters and a name of 24 make 94 in all.
  dir.write(directory + "abcdefghijklmnopqrst.dbf", "");
  EXPECT_EQ(namesFrom(directory + "*.dbf"), (Texts{directory + "ABCDEFGHIJKLMNOPQRST.DBF"}));
}

// The names as they are opened: the entry as the directory holds it, the line as written.
TEST_F(NameSourceTest, ThePathOfANameIsTheBytesItWasFoundOrListedWith) {
  dir.write("data/cds.dbf", "");
  dir.write("data/Mixed.Dbf", "");
  dir.write("list.txt", "data/cds.dbf\nData/Mixed.Dbf\n");
  // Gathers path where namesFrom gathers next. A refused source gives an empty list, which fails
  // the comparisons below, as each expects names.
  const auto pathsFrom = [](std::string_view name) {
    Texts paths;
    PathName next;
    PathName path;
    if (!FIRSTNAM(name)) return paths;
    for (NEXTNAM(next, path); next != ENDNAMES; NEXTNAM(next, path)) {
      paths.emplace_back(path.view());
    }
    // At the end path is set to ENDNAMES as well, not next alone.
    EXPECT_EQ(path, ENDNAMES);
    std::sort(paths.begin(), paths.end());
    return paths;
  };
  EXPECT_EQ(pathsFrom("data/*.dbf"), (Texts{"data/Mixed.Dbf", "data/cds.dbf"}));
  // Both rules in one name: the directory as typed, the entry as stored.
  EXPECT_EQ(pathsFrom("DATA/MIXED.DBF"), (Texts{"DATA/Mixed.Dbf"}));
  EXPECT_EQ(pathsFrom("@list.txt"), (Texts{"Data/Mixed.Dbf", "data/cds.dbf"}));
}

// The line rule is the input channel's (channel_test.cpp), seen here through a Listfile,
// whose lines are upper-cased and otherwise taken as they stand.
TEST_F(NameSourceTest, ListfileLinesAreUpperCasedNamesTakenAsTheyStand) {
  struct Case {
    const char* label;
    std::string bytes;
    Texts expected;
  };
  // Ctrl-Z ends the list, but text before it on the same line still counts: "a\x1a" gives A, while
  // at a line start it adds no empty name. In "a\r\r\nb" the first CR ends a and the CR LF after
  // it ends an empty line. Upper-casing reaches bytes beyond ASCII, as 0x84 becomes 0x8E. The
  // literal with Ctrl-Z before b is split because the hex escape would otherwise take b as one
  // more digit.
  const Case cases[] = {
      {"CR LF lines", "cds.dbf\r\nData\\b.dbf\r\n", {"CDS.DBF", "DATA\\B.DBF"}},
      {"empty line, last line without CR", "a\r\n\r\nb", {"A", "", "B"}},
      {"trailing blank", "a.dbf \r\n", {"A.DBF "}},
      {"over 79", std::string(85, 'x') + "\r\nnext\r\n", {std::string(85, 'X'), "NEXT"}},
      {"LF only", "a\nb\n" + std::string(90, 'c'), {"A", "B", std::string(90, 'C')}},
      {"lone CR", "a\r\r\nb", {"A", "", "B"}},
      {"one LF after CR", "a\r\n\nb", {"A", "", "B"}},
      {"Ctrl-Z after the last line", "a\r\nb\r\n\x1a", {"A", "B"}},
      {"Ctrl-Z inside a line", "a\x1a\r\nb\r\n", {"A"}},
      {"Ctrl-Z at a line start",
       "a\r\n\x1a"
       "b\r\n",
       {"A"}},
      {"empty file", "", {}},
      {"umlauts", "\x84\x94\x81.dbf", {"\x8E\x99\x9A.DBF"}},
      {"nothing interpreted", "*.dbf\r\n@other\r\n-\r\n", {"*.DBF", "@OTHER", "-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    dir.write("list.txt", c.bytes);
    EXPECT_EQ(namesFrom("@list.txt"), c.expected);
  }
  dir.write("sub/Names.Lst", "x\r\n");
  // The Listfile itself is found in any case and with either separator, like the other names.
  EXPECT_EQ(namesFrom("@SUB\\NAMES.LST"), (Texts{"X"}));
}

TEST_F(NameSourceTest, ByteZeroLineEndsTheListAndTheNextSourceClosesIt) {
  // The length 9 is given because the zero byte would otherwise end the text after "a\r\n".
  dir.write("list.txt", std::string("a\r\n\0\r\nb\r\n", 9));
  std::size_t before = openDescriptors();
  PathName name;
  PathName path;
  ASSERT_TRUE(FIRSTNAM("@list.txt"));
  NEXTNAM(name, path);
  EXPECT_EQ(name, "A");
  // The line of one zero byte reads the same as ENDNAMES, so a caller stops here and b is not
  // reached.
  NEXTNAM(name, path);
  EXPECT_EQ(name, ENDNAMES);
  // The list was left before its last line; opening this source has to release its descriptor,
  // which the count then shows.
  EXPECT_EQ(namesFrom(""), (Texts{""}));
  EXPECT_EQ(openDescriptors(), before);
}

TEST_F(NameSourceTest, OpeningASourceEndsTheOneBefore) {
  dir.write("one.dbf", "");
  dir.write("two.dbf", "");
  dir.write("list.txt", "first\r\nsecond\r\n");
  std::size_t before = openDescriptors();
  PathName name;
  PathName path;

  ASSERT_TRUE(FIRSTNAM("@list.txt"));
  NEXTNAM(name, path);
  EXPECT_EQ(name, "FIRST");
  // The list still had SECOND to give; it must not turn up among the found files.
  EXPECT_EQ(sortedNamesFrom("*.dbf"), (Texts{"ONE.DBF", "TWO.DBF"}));

  ASSERT_TRUE(FIRSTNAM("*.dbf"));
  // One of two files is taken, so the search is left halfway. Which one comes first depends on the
  // directory and is not checked.
  NEXTNAM(name, path);
  EXPECT_EQ(namesFrom(""), (Texts{""}));
  EXPECT_EQ(openDescriptors(), before);

  ASSERT_TRUE(FIRSTNAM("@list.txt"));
  // A refused name ends the source before it too: the list just opened delivers nothing more, and
  // its file is closed.
  EXPECT_FALSE(FIRSTNAM(ENDNAMES));
  NEXTNAM(name, path);
  EXPECT_EQ(name, ENDNAMES);
  EXPECT_EQ(openDescriptors(), before);
}

TEST_F(NameSourceTest, LoneAtReadsTheListFromStandardInput) {
  std::string list = dir.write("stdin.txt", "a.dbf\r\nb.dbf");
  // Keeps the real standard input, to be put back for the tests that follow.
  int saved = ::dup(0);
  int input = ::open(list.c_str(), O_RDONLY);
  ASSERT_GE(input, 0);
  ::dup2(input, 0);
  ::close(input);
  // The result is only stored here and compared once standard input is back.
  std::optional<Texts> names = namesFrom("@");
  ::dup2(saved, 0);
  ::close(saved);
  EXPECT_EQ(names, (Texts{"A.DBF", "B.DBF"}));
}

TEST_F(NameSourceTest, EmptyNameStandsForStandardInputOnce) {
  EXPECT_EQ(namesFrom(""), (Texts{""}));
  PathName name;
  PathName path;
  // namesFrom has already asked past the end twice; the empty name must not come back on a later
  // call either.
  NEXTNAM(name, path);
  EXPECT_EQ(name, ENDNAMES);
}

using NameSourceDeathTest = NameSourceTest;

TEST_F(NameSourceDeathTest, ListfileThatCannotBeOpenedIsFatal) {
  // A directory exists but cannot be read as a list, and gets the same message as a missing file.
  dir.mkdir("folder");
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"@no.lst", "KARVEL: Error: Listfile \"no.lst\" does not exist! Type KARVEL -h/-H for help"},
      {"@folder", "KARVEL: Error: Listfile \"folder\" does not exist! Type KARVEL -h/-H for help"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The block runs in a child process, so its exit leaves the other tests running; if FIRSTNAM
    // returned, the test would fail. The message quotes the name as typed, without the @. It is
    // matched as a pattern, anchored at both ends, so nothing else may appear on standard error.
    EXPECT_EXIT(
        {
          test::commandLine("");
          MSGINIT();
          FIRSTNAM(c.name);
        },
        ::testing::ExitedWithCode(255), std::string("^") + c.message + "\r\n$");
  }
}

}  // namespace
}  // namespace karvel
