// The code page of a table that states none, found from its text: tables of real words in
// each code page (built by tests/e2e/page_tables.py, and written by GDAL in tests/data/pages,
// read back by python3-dbfread), a table
// whose text gives no page, and what -i, -e and -j make of each.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "e2e_support.h"
#include "outside_programs.h"
#include "table/memo_builder.h"

namespace karvel::test {
namespace {

namespace fs = std::filesystem;

TEST(PageFoundTest, RealWordsOfEveryPageAreReadInTheirPageOrInNone) {
  KARVEL_NEED_PROGRAM(SystemPython(), "python3-dbfread");
  TempDir dir;
  const fs::path source = KARVEL_SOURCE_DIR;
  const Outcome run = RunOutside(SystemPython(),
                                 {(source / "tests/e2e/page_tables.py").string(), KarvelPath(),
                                  dir.at(""), (source / "tests/data/pages").string()},
                                 "");
  std::cout << run.out;
  EXPECT_EQ(run.status, 0) << run.out << run.err;
}

TEST(PageFoundTest, TheFoundPageIsUsedAsAStatedOneAndTheCheckSaysHow) {
  TempDir dir;
  // A field "ГОРОД" holding "Москва" and "Новосибирск" in KOI8-R, and "Москва" in UTF-8,
  // with nothing stating a page.
  const std::string koi = "\xED\xCF\xD3\xCB\xD7\xC1";
  const std::string koi2 = "\xEE\xCF\xD7\xCF\xD3\xC9\xC2\xC9\xD2\xD3\xCB";
  const std::string town = "ГОРОД";
  TableBuilder()
      .Field("\xE7\xEF\xF2\xEF\xE4", 'C', 12)
      .Record({koi})
      .Record({koi2})
      .Write(dir, "K.DBF");
  TableBuilder()
      .Field("NAME", 'C', 12)
      .Record({"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"})
      .Write(dir, "U.DBF");
  const std::string moscow = "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0";
  const std::string novosibirsk =
      "\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD0\xB8\xD0\xB1\xD0\xB8\xD1\x80\xD1\x81\xD0\xBA";
  const Outcome check = RunKarvel({.args = {"-i", "K.DBF", "U.DBF"}, .workDir = dir.path()});
  EXPECT_NE(check.out.find("Code page:     not stated; KOI8-R guessed from the values"),
            std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("Code page:     not stated; UTF-8 found in the values"),
            std::string::npos)
      << check.out;
  // -* traces the look: the bytes above 127 of the values and the name, and the page.
  const Outcome traced = RunKarvel({.args = {"-j*", "K.DBF"}, .workDir = dir.path()});
  EXPECT_NE(traced.err.find("Debug: Code page of K.DBF from its text: 22 bytes above 127; "),
            std::string::npos)
      << traced.err;
  EXPECT_NE(traced.err.find("; page KOI8-R\r\n"), std::string::npos) << traced.err;
  CheckAll(dir, {
                    {{"-ce", "K.DBF"}, Lines({town, moscow, novosibirsk}), "", 0},
                    {{"-j", "K.DBF"},
                     "{\"" + town + "\":\"" + moscow + "\"}\n{\"" + town + "\":\"" + novosibirsk +
                         "\"}\n",
                     "",
                     0},
                    {{"-se", "K.DBF"},
                     Lines({"K.DBF ==================", "", "", "File Structure ---------",
                            town + "           12     C", "Total:          13 Bytes", ""}),
                     "",
                     0},
                    {{"-j", "U.DBF"}, "{\"NAME\":\"" + moscow + "\"}\n", "", 0},
                });
}

TEST(PageFoundTest, MemoTextAndNamesCountAndNothingFoundKeepsTheGuessOf437) {
  TempDir dir;
  // The page shows only in the memos: "Москва Новосибирск Екатеринбург" in code page 1251.
  const std::string cities =
      "\xCC\xEE\xF1\xEA\xE2\xE0 \xCD\xEE\xE2\xEE\xF1\xE8\xE1\xE8\xF0\xF1\xEA "
      "\xC5\xEA\xE0\xF2\xE5\xF0\xE8\xED\xE1\xF3\xF0\xE3";
  MemoBuilder memo(MemoBuilder::Format::DbaseIII);
  TableBuilder()
      .Version(0x83)
      .Field("CODE", 'C', 4)
      .Field("NOTE", 'M', 10)
      .Record({"a1", MemoBuilder::Digits(memo.Text(cities))})
      .Write(dir, "M.DBF");
  memo.Write(dir, "M.DBT");
  // A name's byte above 127 that no page tells is read as 437, with the values' warning.
  TableBuilder().Field("A\xB0", 'C', 2).Record({"x"}).Write(dir, "N.DBF");
  const Outcome check = RunKarvel({.args = {"-i", "M.DBF"}, .workDir = dir.path()});
  EXPECT_NE(check.out.find("not stated; CP1251 guessed from the values"), std::string::npos)
      << check.out;
  const Outcome json = RunKarvel({.args = {"-j", "N.DBF"}, .workDir = dir.path()});
  EXPECT_EQ(json.out, "{\"A\xE2\x96\x91\":\"x\"}\n");
  EXPECT_NE(json.err.find("No code page is known for \"N.DBF\""), std::string::npos) << json.err;
  EXPECT_EQ(json.status, 2);
}

TEST(PageFoundTest, TheWriterSettlesADosAgainstAWindowsReading) {
  // 0xE1 is "á" in 1252 and "ß" in 437 and 850: a letter either way.
  TempDir dir;
  const auto table = [] {
    return TableBuilder()
        .Field("NAME", 'C', 8)
        .Record({"Mar\xE1"
                 "a"})
        .Record({"Stra\xE1"
                 "e"});
  };
  table().Write(dir, "PLAIN.DBF");
  table().Write(dir, "SHAPE.DBF");
  dir.write("SHAPE.SHP", "");
  table().Version(0x30).Write(dir, "VISUAL.DBF");
  struct Case {
    const char* table;
    const char* line;
  };
  const Case cases[] = {
      {"PLAIN.DBF", "Code page:     not stated\r\n"},
      {"SHAPE.DBF", "Code page:     not stated; CP1252 guessed from the values\r\n"},
      {"VISUAL.DBF", "Code page:     not stated; CP1252 guessed from the values\r\n"},
  };
  for (const Case& c : cases) {
    const Outcome check = RunKarvel({.args = {"-i", c.table}, .workDir = dir.path()});
    EXPECT_NE(check.out.find(c.line), std::string::npos) << c.table << "\n" << check.out;
  }
}

}  // namespace
}  // namespace karvel::test
