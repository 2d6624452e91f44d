// The shared helpers: short strings keep their first bytes, upper-casing knows three code
// page 437 umlauts, and the path split takes "/", "\" and ":" as directory ends.
#include <gtest/gtest.h>

#include <string>

#include "common/path_split.h"
#include "common/short_string.h"
#include "common/upcase.h"

namespace karvel {
namespace {

TEST(ShortStringTest, StoringOrAppendingMoreKeepsTheFirstBytes) {
  ShortString<5> text("abcdefgh");
  EXPECT_EQ(text, "abcde");
  text.assign("ab");
  text += "cdefg";
  EXPECT_EQ(text, "abcde");
  text.push_back('x');
  EXPECT_EQ(text.size(), 5u);
  ShortString<3> narrower(text);
  EXPECT_EQ(narrower, "abc");
  EXPECT_EQ((JOINSTR<6>("ab", narrower, "xyz")), "ababcx");
  // Bytes are bytes: a zero byte is an ordinary one and counts for equality.
  ShortString<4> zero(std::string_view("a\0b", 3));
  EXPECT_EQ(zero.size(), 3u);
  EXPECT_FALSE(zero == "a");
  // Past 255 bytes the length is no longer one byte, and still the first bytes stay.
  ShortString<300> wide(std::string(400, 'w'));
  EXPECT_EQ(wide.size(), 300u);
  wide.truncate(256);
  wide += "xy";
  EXPECT_EQ(wide.view().substr(255), "wxy");
}

TEST(UpcaseTest, LettersAndThreeUmlautsBecomeUpperCase) {
  std::string bytes = "az AZ 09 \x84\x94\x81 \x8E\x99\x9A \x86\xA4 ~";
  UPSTR(bytes);
  EXPECT_EQ(bytes, "AZ AZ 09 \x8E\x99\x9A \x8E\x99\x9A \x86\xA4 ~");
}

TEST(PathSplitTest, DirectoryNameAndExtensionParts) {
  struct Case {
    const char* path;
    const char* directory;
    const char* name;
    const char* extension;
  };
  const Case cases[] = {
      {"C:\\DATA\\CDS.DBF", "C:\\DATA\\", "CDS", ".DBF"},
      {"A.B.C", "", "A", ".B.C"},
      {"LONGFILENAME.DBF", "", "LONGFILE", ".DBF"},
      {"data/sub/cds.dbf", "data/sub/", "cds", ".dbf"},
      {"A:B.DBFX", "A:", "B", ".DBF"},
      {"DIR.X\\NAME", "DIR.X\\", "NAME", ""},
      {"/", "/", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PathParts parts = SPLITPATH(c.path);
    EXPECT_EQ(parts.directory, c.directory);
    EXPECT_EQ(parts.name, c.name);
    EXPECT_EQ(parts.extension, c.extension);
  }
  EXPECT_EQ(SPLITPATH(std::string(70, 'd') + "\\X").directory.size(), 67u);
}

TEST(PathSplitTest, NameAndExtensionPartsAreUpperCasedFromTheWholePath) {
  EXPECT_EQ(NAMEPART("data\\cds.dbf"), "CDS");
  EXPECT_EQ(EXTPART("data\\cds.dbf"), ".DBF");
  EXPECT_EQ(NAMEPART("\x84pfel.dbf"), "\x8EPFEL");
  // A long path is not cut: its own name part is taken, however far it lies.
  std::string longName = std::string(300, 'x') + "/ab.dbf";
  EXPECT_EQ(NAMEPART(longName), "AB");
  EXPECT_EQ(EXTPART(longName), ".DBF");
}

TEST(PathSplitTest, SideNameReplacesTheLastExtensionOfTheNamePart) {
  struct Case {
    const char* path;
    const char* side;
  };
  const Case cases[] = {
      {"DATA/T.DBF", "DATA/T.CPG"},
      {"t.dbf", "t.CPG"},
      {"A.B.DBF", "A.B.CPG"},
      {"DIR.X/NAME", "DIR.X/NAME.CPG"},
      {"DIR.X\\NAME", "DIR.X\\NAME.CPG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(SIDENAME(c.path, ".CPG"), c.side);
  }
}

}  // namespace
}  // namespace karvel
