// The code page of a table: the .CPG side file.
#include "table/code_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "table/language_driver.h"

namespace karvel {
namespace {

using test::TempDir;

// The line ends at the first CR or LF, so a lone CR is enough and a file that starts with LF gives
// an empty line whatever follows. A line longer than the 127 characters of the result is cut, not
// refused.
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
    // A new directory for each case keeps T.CPG and t.cpg from lying side by side, which would
    // leave open which one was read.
    TempDir dir;
    dir.write("T.DBF", "");
    dir.write(c.file, c.bytes);
    ShortString<127> line;
    // An empty file still counts as Read with an empty line, which sets it apart from a file that
    // is absent.
    EXPECT_EQ(CPGREAD(dir.at("T.DBF"), line), CpgFile::Read);
    EXPECT_EQ(line.view(), c.line);
  }
}

// The line is filled with "stale" before each call to show that a failed read empties it, so a
// caller cannot pick up the name of an earlier table.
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

TEST(CodePageTest, KnownCodePagesAreThoseTheConverterTakes) {
  for (const char* name : {"850", "cp850", "CP1252", "utf-8", "65001", "ISO-8859-1", "932", "88591",
                           "8859-1", "ANSI 1252", "shiftjis", "Big-5", "OEM 866"})
    EXPECT_TRUE(CPKNOWN(name)) << name;
  // A "/" would hand the converter options that drop or change bytes.
  for (const char* name :
       {"", "FOO", "0", "ANSI", "UTF-8//IGNORE", "CP1252//TRANSLIT", "UTF 8//IGNORE"})
    EXPECT_FALSE(CPKNOWN(name)) << name;
}

class ConversionTest : public ::testing::Test {
 protected:
  void TearDown() override { CPCLEAR(conversion); }

  // Selects the code page as the command line names it.
  void Select(const char* page) {
    ShortString<127> name;
    ASSERT_EQ(CPSELECT(conversion, *table, page, name), PageChoice::Selected) << page;
  }
  std::string Convert(std::string_view bytes, bool ends = true, std::size_t room = 4096) {
    std::string out(room, '\0');
    out.resize(CPRUN(conversion, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                     ends, out.data(), room)
                   .written);
    return out;
  }

  std::unique_ptr<TableFile> table = std::make_unique<TableFile>();
  CodePage conversion;
};

TEST_F(ConversionTest, BytesBecomeUtf8AndWhatHasNoCharacterBecomesReplacement) {
  struct Case {
    const char* page;
    std::string bytes;
    std::string text;
  };
  const std::string bad = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"850", "M\x81ller \xE1", "M\xC3\xBCller \xC3\x9F"},
      {"437", std::string("\x00\x7F\xB0", 3), std::string("\x00\x7F\xE2\x96\x91", 5)},
      {"866", "\x8F\xE0\xA8", "\xD0\x9F\xD1\x80\xD0\xB8"},
      {"1252", "\x80\x81\x9F", "\xE2\x82\xAC" + bad + "\xC5\xB8"},
      {"932", "\x93\xFA\x96\x7B\xB6", "\xE6\x97\xA5\xE6\x9C\xAC\xEF\xBD\xB6"},
      // A lead byte the value ends on, and one followed by no trail byte.
      {"932", "a\x93", "a" + bad},
      {"936", "\xD6\xD0x\xFF",
       "\xE4\xB8\xAD"
       "x" +
           bad},
      {"UTF-8", "\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC"},
      // A stray continuation byte, an overlong form, a sequence cut at the end.
      {"UTF-8",
       "a\x80"
       "b\xC0\xAF"
       "c\xE2\x82",
       "a" + bad + "b" + bad + bad + "c" + bad},
      // Characters beyond U+10FFFF, which the C library takes: each byte is one U+FFFD.
      {"UTF-8",
       "a\xF7\xAD\x9A\x9B"
       "b\xF4\x90\x80\x80"
       "c\xF4\x8F\xBF\xBF",
       "a" + bad + bad + bad + bad + "b" + bad + bad + bad + bad + "c\xF4\x8F\xBF\xBF"},
      {"UTF-8", "\xF8\x88\x80\x80\x80z", bad + bad + bad + bad + bad + "z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + c.bytes);
    Select(c.page);
    EXPECT_EQ(Convert(c.bytes), c.text);
  }
}

TEST_F(ConversionTest, EveryWayWritersNameAPageConvertsAsThatPage) {
  // Each name against the page it means, compared on every byte and on the pairs a
  // double-byte page reads.
  const std::pair<const char*, const char*> cases[] = {
      {"850", "CP850"},
      {"8 50", "CP850"},
      {"65001", "UTF-8"},
      {"UTF8", "UTF-8"},
      {"utf_8", "UTF-8"},
      {"88591", "ISO-8859-1"},
      {"8859-1", "ISO-8859-1"},
      {"ISO 8859-1", "ISO-8859-1"},
      {"885915", "ISO-8859-15"},
      {"28592", "ISO-8859-2"},
      {"ANSI 1252", "CP1252"},
      {"1252", "CP1252"},
      {"OEM 866", "CP866"},
      {"windows-1251", "CP1251"},
      {"Windows 1250", "CP1250"},
      {"20866", "KOI8-R"},
      {"KOI8 R", "KOI8-R"},
      {"shiftjis", "CP932"},
      {"Shift JIS", "CP932"},
      {"Big-5", "CP950"},
      {"gbk", "GBK"},
      {"GB 2312", "GB2312"},
      {"euc-kr", "EUC-KR"},
      {"UHC", "CP949"},
  };
  std::string bytes;
  for (unsigned lead = 0x20; lead < 0x100; ++lead) {
    bytes += static_cast<char>(lead);
    bytes += static_cast<char>(lead ^ 0x5A);
  }
  for (const auto& [name, page] : cases) {
    SCOPED_TRACE(name);
    Select(page);
    const std::string expected = Convert(bytes);
    Select(name);
    EXPECT_EQ(Convert(bytes), expected);
  }
  // What still names nothing stays as written, for the warning to quote.
  for (const char* name : {"FOO", "ANSI", "ISO 8859"}) EXPECT_EQ(CPNAME(name).view(), name);
}

TEST_F(ConversionTest, SingleByteCodePagesHaveAByteTableAndOthersNone) {
  for (const char* page : {"437", "850", "1251", "ISO-8859-1"}) {
    Select(page);
    EXPECT_NE(CPBYTES(conversion), nullptr) << page;
  }
  for (const char* page : {"932", "950", "UTF-8"}) {
    Select(page);
    EXPECT_EQ(CPBYTES(conversion), nullptr) << page;
  }
  CPCLEAR(conversion);
  EXPECT_EQ(CPBYTES(conversion), nullptr);
  EXPECT_EQ(Convert("M\x81ller"), "M\x81ller");
}

TEST_F(ConversionTest, TextInPiecesConvertsAsWholeWhereverItIsCut) {
  const std::pair<const char*, std::string> cases[] = {
      {"UTF-8", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80!\x80"},
      {"932",
       "\x93\xFA\x96\x7B\x8C\xEA"
       "abc"},
      {"850", "M\x81ller"},
  };
  for (const auto& [page, bytes] : cases) {
    Select(page);
    const std::string whole = Convert(bytes);
    // Tries each pair of cuts, equal ones included, so empty pieces occur at the start, in the
    // middle and at the end. The 6 bytes of the code page 850 case give 28 pairs.
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
      for (std::size_t second = cut; second <= bytes.size(); ++second) {
        SCOPED_TRACE(std::string(page) + " cut at " + std::to_string(cut) + " and " +
                     std::to_string(second));
        // The calls must run in text order, as each may leave the start of a character for the
        // next. The last one passes true even when its piece is empty, since only that flushes
        // what is still held.
        std::string pieces = Convert(bytes.substr(0, cut), false);
        pieces += Convert(bytes.substr(cut, second - cut), false);
        pieces += Convert(bytes.substr(second), true);
        EXPECT_EQ(pieces, whole);
      }
    }
  }
  // A character still incomplete when the text ends.
  Select("UTF-8");
  EXPECT_EQ(Convert("a\xE2", false), "a");
  EXPECT_EQ(Convert("\x82", false), "");
  // E2 and 82 were both held back, and the end of the text turns them into one replacement, not
  // two.
  EXPECT_EQ(Convert("", true), "\xEF\xBF\xBD");
}

TEST_F(ConversionTest, TextIsCutWhereTheRoomEndsAndTheRestFollowsWithMoreRoom) {
  struct Case {
    const char* page;
    std::string bytes;
    std::size_t room;
    std::string first;  // what the room holds
    std::size_t taken;  // the bytes used for it
  };
  const Case cases[] = {
      {"850", "a\x81\x81", 4, "a\xC3\xBC", 2},
      // A byte that has no character is taken only with its U+FFFD.
      {"UTF-8", "a\x80", 3, "a", 1},
      {"UTF-8", "a\xE2\x82", 3, "a", 1},
      // A character beyond U+10FFFF: its bytes become U+FFFD one by one with the rest.
      {"UTF-8", "ab\xF7\xAD\x9A\x9B", 4, "ab", 2},
      // A byte of four characters, whose text does not fit four bytes: the converter takes
      // the last byte with the two characters that fit and holds the others for the rest.
      {"TSCII", "a\x82\x82", 20,
       "a\xE0\xAE\xB8\xE0\xAF\x8D\xE0\xAE\xB0\xE0\xAF\x80\xE0\xAE\xB8\xE0\xAF\x8D", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    Select(c.page);
    const std::string whole = Convert(c.bytes);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
    // One byte more than the text, so that the rest's run ends inside its room.
    std::string out(whole.size() + 1, '\0');
    const PageRun first = CPRUN(conversion, bytes, c.bytes.size(), true, out.data(), c.room);
    EXPECT_EQ(out.substr(0, first.written), c.first);
    EXPECT_EQ(first.taken, c.taken);
    EXPECT_TRUE(first.full);
    const PageRun rest = CPRUN(conversion, bytes + first.taken, c.bytes.size() - first.taken, true,
                               out.data() + first.written, out.size() - first.written);
    EXPECT_FALSE(rest.full);
    EXPECT_EQ(first.taken + rest.taken, c.bytes.size());
    EXPECT_EQ(out.substr(0, first.written + rest.written), whole);
  }
}

TEST_F(ConversionTest, CodePageComesFromTheArgumentElseTheCpgElseByteTwentyNine) {
  TempDir dir;
  table->TableName.assign(dir.at("T.DBF"));
  table->TablePath = table->TableName;
  table->LanguageDriver = 0x26;  // code page 866
  ShortString<127> name;
  EXPECT_EQ(CPSELECT(conversion, *table, "1251", name), PageChoice::Selected);
  EXPECT_EQ(name.view(), "1251");
  EXPECT_EQ(CPSELECT(conversion, *table, "", name), PageChoice::Selected);
  EXPECT_EQ(name.view(), "CP866");
  table->LanguageDriver = 0;
  EXPECT_EQ(CPSELECT(conversion, *table, "", name), PageChoice::None);
  EXPECT_FALSE(CPACTIVE(conversion));
  dir.write("t.cpg", "65001\r\n");
  EXPECT_EQ(CPSELECT(conversion, *table, "", name), PageChoice::Selected);
  EXPECT_EQ(name.view(), "65001");
  EXPECT_EQ(Convert("\xC3\xA9"), "\xC3\xA9");
  dir.write("t.cpg", "ANSI 1252");
  EXPECT_EQ(CPSELECT(conversion, *table, "", name), PageChoice::Selected);
  EXPECT_EQ(Convert("\x80"), "\xE2\x82\xAC");
  dir.write("t.cpg", "ANSI");
  EXPECT_EQ(CPSELECT(conversion, *table, "", name), PageChoice::Unknown);
  EXPECT_EQ(name.view(), "ANSI");
  EXPECT_FALSE(CPACTIVE(conversion));
}

}  // namespace
// After the prefix DB come either the digits of the code page, as in DB866RU0, or WIN for 1252.
// Another prefix or a name that is too short gives an empty page.
TEST(LanguageDriverTest, Dbase7NamesGiveTheirCodePages) {
  const struct {
    const char* name;
    const char* page;
  } cases[] = {{"DB866RU0", "CP866"},
               {"DB437US0", "CP437"},
               {"DB850WE0", "CP850"},
               {"DB852PO0", "CP852"},
               {"DBWINUS0", "CP1252"},
               {"DBWINWE0", "CP1252"},
               {"DB", ""},
               {"DBXX", ""},
               {"XB437US0", ""},
               {"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LDRVNAME(c.name).view(), c.page);
  }
}

TEST_F(ConversionTest, ADbase7TableTakesItsCodePageFromTheLanguageDriversName) {
  TempDir dir;
  table->TableName.assign(dir.at("T.DBF"));
  table->LanguageDriver = 0;
  table->DriverName = "DB866RU0";
  ShortString<127> name;
  EXPECT_EQ(CPSELECT(conversion, *table, "", name), PageChoice::Selected);
  EXPECT_EQ(name.view(), "CP866");
  EXPECT_EQ(Convert("\x8F"), "\xD0\x9F");  // Cyrillic capital PE
  table->LanguageDriver = 0x57;            // the byte, where it is set, comes first
  EXPECT_EQ(CPSELECT(conversion, *table, "", name), PageChoice::Selected);
  EXPECT_EQ(name.view(), "CP1252");
  table->DriverName.clear();
}

}  // namespace karvel
