// The code page of a table: the .CPG side file.
#include "table/code_page.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace karvel {
namespace {

using testing::TempDir;

TEST(CodePageTest, CpgFirstLineIsReadWithoutItsLineEndAndTrailingBlanks) {
  struct Case {
    const char* file;
    std::string bytes;
    std::string line;
  };
  const Case cases[] = {
      {"T.CPG", "UTF-8", "UTF-8"},
      {"T.CPG", "1252\r\n", "1252"},
      {"T.CPG", "CP1250 \t\nISO-8859-1\n", "CP1250"},
      {"T.CPG", "\n65001\n", ""},
      {"T.CPG", "", ""},
      {"t.cpg", "866\r", "866"},
      {"T.CPG", std::string(200, 'x'), std::string(127, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    TempDir dir;
    dir.write("T.DBF", "");
    dir.write(c.file, c.bytes);
    ShortString<127> line;
    EXPECT_EQ(CPGREAD(dir.at("T.DBF"), line), CpgFile::Read);
    EXPECT_EQ(line.view(), c.line);
  }
}

TEST(CodePageTest, CpgThatIsMissingOrNoFileIsToldApart) {
  TempDir dir;
  ShortString<127> line = "stale";
  EXPECT_EQ(CPGREAD(dir.at("T.DBF"), line), CpgFile::Absent);
  EXPECT_TRUE(line.empty());
  dir.mkdir("T.CPG");
  line = "stale";
  EXPECT_EQ(CPGREAD(dir.at("T.DBF"), line), CpgFile::Unreadable);
  EXPECT_TRUE(line.empty());
}

}  // namespace
}  // namespace karvel
