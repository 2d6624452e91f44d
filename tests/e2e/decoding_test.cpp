// The decoding options on tables made for the case: the code page from byte 29, from a .CPG
// and from the command line, each table of a run in its own, a byte to convert at every
// place of a value, an unknown code page, unreadable and nonsense .CPG files, and binary
// values of a Visual FoxPro table that cannot be decoded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"
#include "table/memo_builder.h"

namespace karvel::test {
namespace {

// One character field holding "Müller" in code page 850, two records.
TableBuilder MullerTable(std::uint8_t languageDriver) {
  return TableBuilder()
      .LanguageDriver(languageDriver)
      .Field("NAME", 'C', 8)
      .Record({"M\x81ller"})
      .Record({"\xE1"});
}

std::string Listing(const std::string& title, const std::string& first, const std::string& second) {
  return Lines(
      {title, "", "--------- 1", "NAME         " + first, "--------- 2", "NAME         " + second});
}

TEST(DecodingTest, CodePageComesFromTheOptionElseTheCpgElseByteTwentyNine) {
  TempDir dir;
  MullerTable(0x02).Write(dir, "LD.DBF");
  MullerTable(0x00).Write(dir, "CPG.DBF");
  dir.write("CPG.cpg", "850\r\n");
  // Signs alone tell no code page from the text.
  const auto signs = [] {
    return TableBuilder().Field("NAME", 'C', 8).Record({"\xB0\xB1"}).Record({"\xB2"});
  };
  signs().Write(dir, "NONE.DBF");
  signs().LanguageDriver(0xEE).Write(dir, "ODD.DBF");
  MullerTable(0x00).Write(dir, "FOUND.DBF");
  const std::string ld = Title("LD.DBF");
  const std::string cpg = Title("CPG.DBF");
  const std::string none = Title("NONE.DBF");
  const std::string guessed =
      Lines({"KARVEL: Warning: No code page is known for \"NONE.DBF\": its bytes above 127 are ",
             "                 read as code page 437!"});
  CheckAll(
      dir,
      {
          {{"-le", "LD.DBF"}, Listing(ld, "M\xC3\xBCller", "\xC3\x9F"), "", 0},
          {{"-le", "CPG.DBF"}, Listing(cpg, "M\xC3\xBCller", "\xC3\x9F"), "", 0},
          // No code page stated, and none found in the text: the bytes as stored, and a
          // warning that says so.
          {{"-le", "NONE.DBF"},
           Listing(none, "\xB0\xB1", "\xB2"),
           WarningLine("Code page of \"NONE.DBF\" unknown: values as stored"),
           2},
          // CSV, as JSON, reads them as code page 437 and says so.
          {{"-ce", "NONE.DBF", "NONE.DBF"},
           Lines({"NAME", "\xE2\x96\x91\xE2\x96\x92", "\xE2\x96\x93", "NAME",
                  "\xE2\x96\x91\xE2\x96\x92", "\xE2\x96\x93"}),
           guessed + guessed,
           2},
          // Nor does byte 29 name one when no code page has its value.
          {{"-le", "ODD.DBF"},
           Listing(Title("ODD.DBF"), "\xB0\xB1", "\xB2"),
           WarningLine("Code page of \"ODD.DBF\" unknown: values as stored"),
           2},
          // 0x81 is no character of code page 1252.
          {{"-le1252", "LD.DBF"}, Listing(ld, "M\xEF\xBF\xBDller", "\xC3\xA1"), "", 0},
          {{"-leISO-8859-1", "CPG.DBF"}, Listing(cpg, "M\xC2\x81ller", "\xC3\xA1"), "", 0},
          {{"-l", "LD.DBF"}, Listing(ld, "M\x81ller", "\xE1"), "", 0},
          // CSV rows are converted the same way, -e or not.
          {{"-ce", "LD.DBF"}, Lines({"NAME", "M\xC3\xBCller", "\xC3\x9F"}), "", 0},
          {{"-c", "LD.DBF"}, Lines({"NAME", "M\xC3\xBCller", "\xC3\x9F"}), "", 0},
          {{"-ce1252", "LD.DBF"}, Lines({"NAME", "M\xEF\xBF\xBDller", "\xC3\xA1"}), "", 0},
          // Nothing states the page of these, and only DOS pages read them as letters
          // (0x81 is no character of 1252): 437 and 850 read them alike.
          {{"-le", "FOUND.DBF"}, Listing(Title("FOUND.DBF"), "M\xC3\xBCller", "\xC3\x9F"), "", 0},
      });
}

TEST(DecodingTest, EachTableOfARunIsConvertedFromItsOwnCodePage) {
  // The code page of one table is kept for the next that has the same: tables in turns of
  // two single-byte code pages, one multi-byte and none must each get their own. 0x80 is a
  // character of each of the three, another one in code page 850 than in the others.
  TempDir dir;
  auto write = [&](std::uint8_t languageDriver, const std::string& name) {
    MullerTable(languageDriver).Record({"\x80"}).Write(dir, name);
  };
  write(0x02, "D850.DBF");
  write(0x00, "W1252.DBF");
  dir.write("W1252.CPG", "1252");
  write(0x00, "G936.DBF");
  dir.write("G936.CPG", "936");
  TableBuilder().Field("NAME", 'C', 8).Record({"\xB0\xB1"}).Write(dir, "NONE.DBF");
  auto listing = [](const std::string& name, const std::string& first, const std::string& second,
                    const std::string& third) {
    return Listing(Title(name), first, second) + Lines({"--------- 3", "NAME         " + third});
  };
  const std::string d850 = listing("D850.DBF", "M\xC3\xBCller", "\xC3\x9F", "\xC3\x87");
  const std::string w1252 = listing("W1252.DBF", "M\xEF\xBF\xBDller", "\xC3\xA1", "\xE2\x82\xAC");
  // 0x81 0x6C is one character of code page 936; 0xE1 alone ends the value cut short.
  const std::string g936 = listing("G936.DBF", "M\xE4\xB9\xB4ler", "\xEF\xBF\xBD", "\xE2\x82\xAC");
  const std::string none = Lines({Title("NONE.DBF"), "", "--------- 1", "NAME         \xB0\xB1"});
  CheckAll(dir, {{{"-le", "D850.DBF", "W1252.DBF", "D850.DBF", "G936.DBF", "D850.DBF", "NONE.DBF",
                   "W1252.DBF"},
                  d850 + w1252 + d850 + g936 + d850 + none + w1252,
                  WarningLine("Code page of \"NONE.DBF\" unknown: values as stored"),
                  2}});
}

TEST(DecodingTest, AByteToConvertIsFoundWhereverItStandsInAValue) {
  // Values are judged 16 bytes at a time as they are copied: one byte of code page 850 at
  // every place of a 40-byte field, in the first, a middle and the last piece, at a value's
  // end and before trailing blanks, and a control byte (kept, as -b is not given).
  TempDir dir;
  TableBuilder table = TableBuilder().LanguageDriver(0x02).Field("NAME", 'C', 40);
  std::vector<std::string> lines = {Title("T.DBF"), ""};
  std::size_t record = 0;
  for (std::size_t at = 0; at < 40; ++at) {
    for (const std::string& after : {std::string(), std::string("yz  ")}) {
      if (at + 1 + after.size() > 40) continue;
      const char stored = at % 3 == 2 ? '\x7F' : '\x81';
      table.Record({std::string(at, 'x') + stored + after});
      const std::string shown = stored == '\x7F' ? "\x7F" : "\xC3\xBC";
      const std::string kept = after.empty() ? "" : "yz";
      lines.push_back("--------- " + std::to_string(++record));
      lines.push_back("NAME         " + std::string(at, 'x') + shown + kept);
    }
  }
  table.Write(dir, "T.DBF");
  CheckAll(dir, {{{"-le850", "T.DBF"}, Lines(lines), "", 0}});
}

// In TSCII, which a .CPG may name, the byte 0x82 is four characters, 12 bytes of UTF-8: far
// more than the four bytes a byte of a byte-table code page can grow to. No value or memo
// is cut, however many such values an entry or a row holds, in the listing, in CSV and in
// the text of a memo; other values of the table still show as stored.
TEST(DecodingTest, NoTextIsCutWhereACodePageGrowsAByteToManyCharacters) {
  TempDir dir;
  const std::string grown = "\xE0\xAE\xB8\xE0\xAF\x8D\xE0\xAE\xB0\xE0\xAF\x80";
  auto times = [](const std::string& text, std::size_t count) {
    std::string all;
    for (std::size_t i = 0; i < count; ++i) all += text;
    return all;
  };
  const std::string full(255, '\x82');
  MemoBuilder memo(MemoBuilder::Format::DbaseIII);
  TableBuilder()
      .Version(0x83)
      .Field("A", 'C', 255)
      .Field("B", 'C', 255)
      .Field("C", 'C', 255)
      .Field("LONG", 'C', 300)
      .Field("NOTE", 'M', 10)
      .Field("PLAIN", 'C', 5)
      .Record({full, full, full, std::string(300, '\x82'),
               MemoBuilder::Digits(memo.Text(std::string(1000, '\x82'))), "ok"})
      .Record({full, full, full, "x", MemoBuilder::Digits(memo.Text("\x82 \x82")), "ok"})
      .Write(dir, "T.DBF");
  memo.Write(dir, "T.DBT");
  dir.write("T.CPG", "TSCII");
  const std::string value = times(grown, 255);
  auto entry = [&](int number, const std::string& longText, const std::string& note) {
    return std::vector<std::string>{"--------- " + std::to_string(number),
                                    "A            " + value,
                                    "B            " + value,
                                    "C            " + value,
                                    "LONG         " + longText,
                                    "NOTE         " + note,
                                    "PLAIN        ok"};
  };
  const std::string longMemo = times(grown, 1000);
  const std::string shortMemo = grown + " " + grown;
  CheckAll(
      dir,
      {{{"-lme", "T.DBF"},
        Lines(Join({{Title("T.DBF"), ""},
                    entry(1, times(grown, 300), longMemo),
                    entry(2, "x", shortMemo)})),
        "",
        0},
       {{"-cme", "T.DBF"},
        Lines({"A,B,C,LONG,NOTE,PLAIN",
               value + "," + value + "," + value + "," + times(grown, 300) + "," + longMemo + ",ok",
               value + "," + value + "," + value + ",x," + shortMemo + ",ok"}),
        "",
        0}});
  // One line a record: each value whole in its column.
  const Outcome rows = RunKarvel({.args = {"-te", "T.DBF"}, .workDir = dir.path()});
  EXPECT_EQ(rows.status, 0);
  EXPECT_NE(rows.out.find(value + " " + value + " " + value + " " + times(grown, 300)),
            std::string::npos)
      << rows.out.size();
  // JSON Lines too.
  const Outcome json = RunKarvel({.args = {"-j", "T.DBF"}, .workDir = dir.path()});
  EXPECT_EQ(json.status, 0);
  EXPECT_NE(json.out.find("{\"A\":\"" + value + "\",\"B\":\"" + value + "\""), std::string::npos)
      << json.out.size();
}

TEST(DecodingTest, UnknownCodePageOnTheCommandLineEndsTheRunBeforeAnyTable) {
  TempDir dir;
  MullerTable(0x02).Write(dir, "LD.DBF");
  CheckAll(dir,
           {
               {{"-leFOO", "LD.DBF"}, "", ErrorLine("Unknown code page \"FOO\""), 255},
               {{"-s", "-eCP99999", "LD.DBF"}, "", ErrorLine("Unknown code page \"CP99999\""), 255},
               // The converter's own option syntax is no part of a code page name.
               {{"-leUTF-8//IGNORE", "LD.DBF"},
                "",
                ErrorLine("Unknown code page \"UTF-8//IGNORE\""),
                255},
               // e takes the rest of its group: "b" is its code page.
               {{"-leb", "LD.DBF"}, "", ErrorLine("Unknown code page \"b\""), 255},
           });
}

TEST(DecodingTest, BadCpgGivesOneWarningForItsTableAndValuesAsStored) {
  TempDir dir;
  MullerTable(0x02).Write(dir, "BAD.DBF");
  dir.write("BAD.CPG", "ANSI 9999\n");
  MullerTable(0x02).Write(dir, "DIR.DBF");
  dir.mkdir("DIR.CPG");
  const std::string bad = Title("BAD.DBF");
  const std::string directory = Title("DIR.DBF");
  CheckAll(dir, {
                    {{"-le", "BAD.DBF"},
                     Listing(bad, "M\x81ller", "\xE1"),
                     WarningLine("Unknown code page \"ANSI 9999\" in \"BAD.CPG\""),
                     2},
                    {{"-le", "DIR.DBF"},
                     Listing(directory, "M\x81ller", "\xE1"),
                     WarningLine("Cannot read code page file \"DIR.CPG\""),
                     2},
                    // A code page on the command line leaves the .CPG unread.
                    {{"-le850", "BAD.DBF"}, Listing(bad, "M\xC3\xBCller", "\xC3\x9F"), "", 0},
                });
}

TEST(DecodingTest, VisualFoxProValuesThatCannotBeDecodedShowTheirBytesInHex) {
  TempDir dir;
  const std::string stamp("\x01\x00\x00\x00\x00\x00\x00\x00", 8);  // day 1: before year 1
  const std::string late = std::string("\xE3\x84\x25\x00\x00\x5C\x26\x05", 8);  // 24:00:00
  TableBuilder()
      .Version(0x30)
      .Field("SHORT", 'I', 2)
      .Field("STAMP", 'T', 8)
      .Field("LATE", 'T', 8)
      .Field("MEMO", 'M', 10)
      .Field("NAME", 'C', 4)
      .RawRecord(std::string(" \x01\xFF", 3) + stamp + late + "0000000012" + "a\r\nb")
      .Write(dir, "V.DBF");
  // The same bytes in a dBase III table: -b leaves them as stored.
  TableBuilder()
      .Field("COUNT", 'I', 4)
      .RawRecord(std::string(" \x41\x00\x42\x20", 5))
      .Write(dir, "D.DBF");
  CheckAll(dir, {
                    {{"-lb", "V.DBF"},
                     Lines({Title("V.DBF"), "", "--------- 1", "SHORT        01FF",
                            "STAMP        0100000000000000", "LATE         E3842500005C2605",
                            "MEMO         30303030303030303132", "NAME         a\\x0D\\x0Ab"}),
                     "",
                     0},
                    // CSV keeps control bytes; quotes carry them. Its values and warnings
                    // are those of JSON: the memo file is missing.
                    {{"-cb", "V.DBF"},
                     Lines({"SHORT,STAMP,LATE,MEMO,NAME",
                            "01FF,0100000000000000,E3842500005C2605,,\"a\r\nb\""}),
                     Lines({"KARVEL: Warning: Memo file \"V.FPT\" not found!",
                            "KARVEL: Warning: Field \"SHORT\" of \"V.DBF\": 1 value not of its "
                            "type kept as ",
                            "                 text, the first in record 1!",
                            "KARVEL: Warning: Field \"STAMP\" of \"V.DBF\": 1 value not of its "
                            "type written in ",
                            "                 hexadecimal, the first in record 1!",
                            "KARVEL: Warning: Field \"LATE\" of \"V.DBF\": 1 value not of its "
                            "type written in ",
                            "                 hexadecimal, the first in record 1!"}),
                     2},
                    {{"-lb", "D.DBF"},
                     Lines({Title("D.DBF"), "", "--------- 1"}) + "COUNT        " +
                         std::string("\x41\x00\x42", 3) + "\r\n",
                     "",
                     0},
                });
}

TEST(DecodingTest, NullBitsCountOnlyTheNullableFields) {
  TempDir dir;
  // COUNT has bit 0, TOTAL (not nullable) none, NAME bit 1.
  TableBuilder()
      .Version(0x30)
      .Field("COUNT", 'I', 4, 0, 0x02)
      .Field("TOTAL", 'I', 4)
      .Field("NAME", 'C', 4, 0, 0x02)
      .Field("_NullFlags", '0', 1, 0, 0x05)
      .RawRecord(std::string(" \x05\x00\x00\x00\x06\x00\x00\x00"
                             "abcd\x02",
                             14))
      .RawRecord(std::string(" \x05\x00\x00\x00\x06\x00\x00\x00"
                             "abcd\x01",
                             14))
      .Write(dir, "N.DBF");
  CheckAll(dir, {
                    {{"-lb", "N.DBF"},
                     Lines({Title("N.DBF"), "", "--------- 1", "COUNT        5", "TOTAL        6",
                            "NAME         ", "_NullFlags   02", "--------- 2", "COUNT        ",
                            "TOTAL        6", "NAME         abcd", "_NullFlags   01"}),
                     "",
                     0},
                });
}

}  // namespace
}  // namespace karvel::test
