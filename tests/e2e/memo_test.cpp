// Memo text under option m as the user meets it: the lines of a memo under the value
// column, binary memos, the formats' block numbers, and the faults of a memo file (missing,
// blocks and lengths past its end, a claimed length of 4 GiB), each warned about once.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "table/memo_builder.h"
#include "table/memo_file.h"

namespace karvel::test {
namespace {

using MemoTest = KarvelRun;
using Format = MemoBuilder::Format;

// Enough for the program and its buffers, far too little for a memo of 4 GiB.
constexpr std::uint64_t SmallAddressSpace = 32u << 20;

// A dBase III table T.DBF with a title and a memo per record; the memos go into T.DBT.
void WriteDbaseIII(const TempDir& dir, const std::vector<std::string>& memos) {
  MemoBuilder memo(Format::DbaseIII);
  TableBuilder table;
  table.Version(0x83).Field("TITLE", 'C', 5).Field("NOTES", 'M', 10);
  int number = 0;
  for (const std::string& text : memos) {
    std::string title = "r" + std::to_string(++number);
    table.Record({title, MemoBuilder::Digits(memo.Text(text))});
  }
  table.Write(dir, "T.DBF");
  memo.Write(dir, "T.DBT");
}

std::string CrLfs(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "\r\n";
  return text;
}

TEST_F(MemoTest, AMemosLinesStandUnderTheValueColumn) {
  struct Case {
    std::string label;
    std::string memo;
    std::vector<std::string> lines;  // the NOTES line and those after it
  };
  const std::vector<Case> cases = {
      {"one line", "one line", {"NOTES        one line"}},
      {"every line end",
       "crlf\r\nlf\ncr\rsoft\x8D\nlast",
       {"NOTES        crlf", "             lf", "             cr", "             soft",
        "             last"}},
      {"trailing blanks of each line",
       "a   \r\n  b  \r\nc ",
       {"NOTES        a", "               b", "             c"}},
      {"empty lines inside stay, at the end go",
       "a\r\n\r\n \r\nb\r\n\r\n  \r\n\n",
       {"NOTES        a", "", "", "             b"}},
      {"an empty first line", "\r\nsecond", {"NOTES        ", "             second"}},
      {"only blanks and line ends", "  \r\n \r\n", {"NOTES        "}},
      {"0x8D without LF is a byte of the text",
       "a\x8D"
       "b\x8D",
       {"NOTES        a\x8D"
        "b\x8D"}},
      {"CR CR LF is two line ends", "a\r\r\nb", {"NOTES        a", "", "             b"}},
      {"LF CR is two line ends", "a\n\rb", {"NOTES        a", "", "             b"}},
      {"control bytes pass", "tab\there\x01", {"NOTES        tab\there\x01"}},
      {"long lines lose their trailing blanks, blank lines theirs",
       "abcdefghij   \r\n            \r\nklmnopqrstuvwxyz\t \r\nend",
       {"NOTES        abcdefghij", "", "             klmnopqrstuvwxyz\t", "             end"}},
      // Text is taken 4096 bytes at a time: blanks that reach across are kept, or dropped
      // at the line's end, as any.
      {"blanks across 4096 bytes inside a line",
       std::string(4090, 'x') + std::string(10, ' ') + "y  \r\nz",
       {"NOTES        " + std::string(4090, 'x') + std::string(10, ' ') + "y", "             z"}},
      {"blanks across 4096 bytes at a line's end",
       std::string(4090, 'x') + std::string(10, ' ') + "\r\nz",
       {"NOTES        " + std::string(4090, 'x'), "             z"}},
      {"CR LF across 4096 bytes",
       std::string(4095, 'x') + "\r\nz",
       {"NOTES        " + std::string(4095, 'x'), "             z"}},
      {"a soft return across 4096 bytes",
       std::string(4095, 'x') + "\x8D\nz",
       {"NOTES        " + std::string(4095, 'x'), "             z"}},
      {"0x8D without LF across 4096 bytes",
       std::string(4095, 'x') + "\x8Dz",
       {"NOTES        " + std::string(4095, 'x') + "\x8Dz"}},
      // Line ends and blanks held back for longer than 4096 bytes.
      {"more empty lines than 4096 bytes hold", "a" + CrLfs(5000) + "b",
       Join({{"NOTES        a"}, std::vector<std::string>(4999, ""), {"             b"}})},
      {"more blanks than 4096 bytes hold",
       "a" + std::string(9000, ' ') + "b",
       {"NOTES        a" + std::string(9000, ' ') + "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteDbaseIII(dir, {c.memo});
    // Empty lines in the text are report lines without the indent's blanks.
    std::vector<std::string> lines = {Title("T.DBF"), "", "--------- 1", "TITLE        r1"};
    for (const std::string& line : c.lines) lines.push_back(line);
    Outcome got = Karvel({"-lm", "T.DBF"});
    EXPECT_EQ(got.out, Lines(lines));
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.status, 0);
  }
}

TEST_F(MemoTest, ALineEndOrAControlByteIsFoundWhereverItStands) {
  // The text is searched 32 bytes at a time, then 16, then a word at a time: one byte that
  // matters at every place in and across the first pieces and words, with text after it.
  for (std::size_t at = 0; at <= 72; ++at) {
    SCOPED_TRACE(at);
    const std::string before(at, 'x');
    const char control = at % 2 == 0 ? '\x1F' : '\x7F';
    WriteDbaseIII(dir, {before + "\nyyyyy", before + control + "yyyyy"});
    const std::vector<std::string> head = {Title("T.DBF"), "", "--------- 1", "TITLE        r1"};
    CheckAll(
        dir,
        {{{"-lm", "T.DBF"},
          Lines(Join({head,
                      {"NOTES        " + before, "             yyyyy", "--------- 2",
                       "TITLE        r2", "NOTES        " + before + control + "yyyyy"}})),
          "",
          0},
         {{"-lmb", "T.DBF"},
          Lines(Join(
              {head,
               {"NOTES        " + before, "             yyyyy", "--------- 2", "TITLE        r2",
                "NOTES        " + before + (control == '\x1F' ? "\\x1F" : "\\x7F") + "yyyyy"}})),
          "",
          0}});
  }
}

TEST_F(MemoTest, MemoLinesEndAsEveryReportLineDoes) {
  WriteDbaseIII(dir, {"one\r\ntwo", ""});
  const std::vector<std::string> lines = {Title("T.DBF"),     "",
                                          "--------- 1",      "TITLE        r1",
                                          "NOTES        one", "             two",
                                          "--------- 2",      "TITLE        r2",
                                          "NOTES        "};
  CheckAll(dir,
           {{{"-lm", "T.DBF"}, Lines(lines), "", 0},
            {{"-lmu", "T.DBF"}, Lines(lines, "\n"), "", 0},
            // Without m the block numbers show, as they always have.
            {{"-l", "T.DBF"},
             Lines({Title("T.DBF"), "", "--------- 1", "TITLE        r1", "NOTES                 1",
                    "--------- 2", "TITLE        r2", "NOTES                 2"}),
             "",
             0},
            // m changes the listing only.
            {{"-rm", "T.DBF"}, Lines({Title("T.DBF"), "", "Total: 2 Records"}), "", 0}});
}

TEST_F(MemoTest, ControlBytesOfAMemoAreEscapedUnderOptionB) {
  WriteDbaseIII(dir, {"tab\there\x01\x7F\r\nnext\x1B"});
  CheckAll(dir, {{{"-lmb", "T.DBF"},
                  Lines({Title("T.DBF"), "", "--------- 1", "TITLE        r1",
                         "NOTES        tab\\x09here\\x01\\x7F", "             next\\x1B"}),
                  "",
                  0}});
}

TEST_F(MemoTest, UnderOptionEMemoTextIsConvertedAsValuesAre) {
  // Code page 850: "Müller", "Straße"; code page 936: a character of two bytes that the
  // read buffer's first fill splits, at the end of its first block (in code page 850, two
  // characters).
  const std::string filler(MemoBufferSize - 512 - 1, 'x');
  WriteDbaseIII(dir, {"M\x81ller\r\nStra\xE1"
                      "e",
                      filler + "\xC4\xE3|"});
  const std::string longLine = "NOTES        " + filler + "\xE4\xBD\xA0|";
  CheckAll(
      dir,
      {{{"-lme850", "T.DBF"},
        Lines({Title("T.DBF"), "", "--------- 1", "TITLE        r1", "NOTES        M\xC3\xBCller",
               "             Stra\xC3\x9F"
               "e",
               "--------- 2", "TITLE        r2",
               "NOTES        " + filler + "\xE2\x94\x80\xC3\x92|"}),
        "",
        0},
       {{"-lme936", "T.DBF"},
        Lines({Title("T.DBF"), "", "--------- 1", "TITLE        r1",
               // 0x81 0x6C is one character of code page 936, as is 0xE1 0x65.
               "NOTES        M\xE4\xB9\xB4ler", "             Stra\xE9\x86\x97", "--------- 2",
               "TITLE        r2", longLine}),
        "",
        0},
       {{"-cme850", "T.DBF"},
        Lines({"TITLE,NOTES", "r1,\"M\xC3\xBCller",
               "Stra\xC3\x9F"
               "e\"",
               "r2," + filler + "\xE2\x94\x80\xC3\x92|"}),
        "",
        0}});
}

TEST_F(MemoTest, EachFormatFindsItsMemos) {
  // dBase IV with blocks of 1024 bytes, FoxPro 2 with 64, Visual FoxPro with 4-byte block
  // numbers; each table's version byte names its memo file.
  MemoBuilder dbase4(Format::DbaseIV, 1024);
  std::string first = MemoBuilder::Digits(dbase4.Text("dBase IV\r\ntext"));
  TableBuilder()
      .Version(0x8B)
      .Field("NOTES", 'M', 10)
      .Record({first})
      .Record({MemoBuilder::Digits(dbase4.Text("second"))})
      .Write(dir, "D4.DBF");
  dbase4.Write(dir, "D4.DBT");
  MemoBuilder fox(Format::FoxPro, 64);
  TableBuilder()
      .Version(0xF5)
      .Field("NOTES", 'M', 10)
      .Record({MemoBuilder::Digits(fox.Text("FoxPro text"))})
      .Write(dir, "FP.DBF");
  fox.Write(dir, "FP.FPT");
  MemoBuilder visual(Format::FoxPro, 64);
  TableBuilder()
      .Version(0x30)
      .Field("NOTES", 'M', 4)
      .Record({MemoBuilder::Binary(visual.Text("Visual FoxPro"))})
      .Record({MemoBuilder::Binary(0)})
      .Write(dir, "VF.DBF");
  visual.Write(dir, "vf.fpt");  // found whatever its case
  CheckAll(dir,
           {{{"-lm", "D4.DBF", "FP.DBF", "VF.DBF"},
             Lines({Title("D4.DBF"), "", "--------- 1", "NOTES        dBase IV",
                    "             text", "--------- 2", "NOTES        second", Title("FP.DBF"), "",
                    "--------- 1", "NOTES        FoxPro text", Title("VF.DBF"), "", "--------- 1",
                    "NOTES        Visual FoxPro", "--------- 2", "NOTES        "}),
             "",
             0}});
}

TEST_F(MemoTest, BinaryMemosShowTheirSize) {
  MemoBuilder fox(Format::FoxPro, 64);
  TableBuilder()
      .Version(0xF5)
      .Field("NOTES", 'M', 10)
      .Field("PICTURE", 'P', 10)
      .Field("OBJECT", 'G', 10)
      .Record({MemoBuilder::Digits(fox.FoxBlock(0, 5, "\x89PNG\r")),
               MemoBuilder::Digits(fox.FoxBlock(1, 3, "abc")),
               MemoBuilder::Digits(fox.FoxBlock(2, 0, ""))})
      .Record({MemoBuilder::Digits(fox.FoxBlock(2, 2, "\r\n")), "", "         0"})
      .Write(dir, "FP.DBF");
  fox.Write(dir, "FP.FPT");
  MemoBuilder dbase4(Format::DbaseIV, 512);
  TableBuilder()
      .Version(0x8B)
      .Field("DATA", 'B', 10)
      .Record({MemoBuilder::Digits(dbase4.DbaseIVBlock(8 + 700, std::string(700, '\x1A')))})
      .Write(dir, "D4.DBF");
  dbase4.Write(dir, "D4.DBT");
  CheckAll(dir,
           {{{"-lm", "FP.DBF", "D4.DBF"},
             Lines({Title("FP.DBF"), "", "--------- 1", "NOTES        (binary memo, 5 bytes)",
                    // An empty memo shows nothing, binary or not.
                    "PICTURE      (binary memo, 3 bytes)", "OBJECT       ", "--------- 2",
                    "NOTES        (binary memo, 2 bytes)", "PICTURE      ", "OBJECT       ",
                    Title("D4.DBF"), "", "--------- 1", "DATA         (binary memo, 700 bytes)"}),
             "",
             0}});
}

TEST_F(MemoTest, AMissingMemoFileIsWarnedAboutOnceAndTheBlockNumbersShow) {
  TableBuilder()
      .Version(0x83)
      .Field("NOTES", 'M', 10)
      .Field("MORE", 'M', 10)
      .Record({"         1", "         2"})
      .Record({"         3", ""})
      .Write(dir, "T.DBF");
  TableBuilder()
      .Version(0x30)
      .Field("NOTES", 'M', 4)
      .Record({std::string("\x01\0\0\0", 4)})
      .Write(dir, "V.DBF");
  const std::string plain =
      Lines({Title("T.DBF"), "", "--------- 1", "NOTES                 1",
             "MORE                  2", "--------- 2", "NOTES                 3", "MORE         "});
  CheckAll(
      dir,
      {{{"-lm", "T.DBF"}, plain, WarningLine("Memo file \"T.DBT\" not found"), 2},
       {{"-lm", "T.DBF", "T.DBF"},
        plain + plain,
        WarningLine("Memo file \"T.DBT\" not found") + WarningLine("Memo file \"T.DBT\" not found"),
        2},
       {{"-lm", "V.DBF"},
        Lines({Title("V.DBF"), "", "--------- 1", std::string("NOTES        \x01\0\0\0", 17)}),
        WarningLine("Memo file \"V.FPT\" not found"),
        2},
       // A table without memo fields needs no memo file.
       {{"-lm", "TEST.DBF"}, Lines(Join({TestTitle(), TestListing()})), "", 0}});
}

TEST_F(MemoTest, AMemoFileThatIsThereButCannotBeReadIsNotCalledMissing) {
  TableBuilder()
      .Version(0x83)
      .Field("NOTES", 'M', 10)
      .Record({"         1"})
      .EndMarker()
      .Write(dir, "T.DBF");
  const std::string plain = Lines({Title("T.DBF"), "", "--------- 1", "NOTES                 1"});
  struct Case {
    const char* label;
    bool permissions;  // the case needs file permissions that bind, which root's do not
  };
  const Case cases[] = {{"a directory of that name", false}, {"no read permission", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.permissions) {
      if (::geteuid() == 0) continue;
      std::filesystem::remove(dir.at("T.DBT"));
      dir.write("T.DBT", std::string(512, '\0') + "text\x1A");
      std::filesystem::permissions(dir.at("T.DBT"), std::filesystem::perms::none);
    } else {
      dir.mkdir("T.DBT");
    }
    Outcome got = Karvel({"-lm", "T.DBF"});
    EXPECT_EQ(got.out, plain);
    EXPECT_EQ(got.err, WarningLine("Memo file \"T.DBT\" cannot be read"));
    EXPECT_EQ(got.status, 2);
    got = Karvel({"-ri", "T.DBF"});
    EXPECT_NE(got.out.find("Memo file:     T.DBT cannot be read\r\n"
                           "Memo file T.DBT cannot be read\r\n"),
              std::string::npos)
        << got.out;
    EXPECT_EQ(got.status, 2);
  }
}

TEST_F(MemoTest, MemosPastTheEndOfTheMemoFileAreCutShortAndWarnedAboutAfterTheListing) {
  // dBase IV: a sound memo, a block past the end, a memo whose length reaches past the
  // end (the file ends 10 bytes into its text), and that block again.
  MemoBuilder memo(Format::DbaseIV, 512);
  std::uint32_t sound = memo.Text("sound");
  std::uint32_t longer = memo.DbaseIVBlock(8 + 2000, "first line\r\nsecond  and more");
  memo.TruncateTo(longer * 512 + 8 + 20);
  TableBuilder()
      .Version(0x8B)
      .Field("NOTES", 'M', 10)
      .Record({MemoBuilder::Digits(sound)})
      .Record({MemoBuilder::Digits(99)})
      .Record({MemoBuilder::Digits(longer)})
      .Record({MemoBuilder::Digits(longer)})
      .Write(dir, "T.DBF");
  memo.Write(dir, "T.DBT");
  // FoxPro: a block that claims 4 GiB, read as text and as a binary memo.
  MemoBuilder fox(Format::FoxPro, 64);
  std::string huge = MemoBuilder::Digits(fox.FoxBlock(1, 0xFFFFFFFF, "huge claim"));
  TableBuilder()
      .Version(0xF5)
      .Field("NOTES", 'M', 10)
      .Field("PICTURE", 'G', 10)
      .Record({huge, huge})
      .Write(dir, "F.DBF");
  fox.Write(dir, "F.FPT");
  // The claim is for 4 GiB; nothing of that size may be taken.
  Outcome got = RunKarvel({.args = {"-lm", "T.DBF", "F.DBF"},
                           .workDir = dir.path(),
                           .addressSpace = SmallAddressSpace});
  const std::string padding(64 - 8 - 10, '\0');
  EXPECT_EQ(got.out,
            Lines({Title("T.DBF"), "", "--------- 1", "NOTES        sound", "--------- 2",
                   "NOTES        (memo cut short)", "--------- 3", "NOTES        first line",
                   "             second (memo cut short)", "--------- 4", "NOTES        first line",
                   "             second (memo cut short)", Title("F.DBF"), "", "--------- 1",
                   "NOTES        huge claim" + padding + " (memo cut short)",
                   "PICTURE      (binary memo, 56 bytes) (memo cut short)"}));
  EXPECT_EQ(got.err, WarningLine("Memo file \"T.DBT\" is damaged") +
                         WarningLine("Memo file \"F.FPT\" is damaged"));
  EXPECT_EQ(got.status, 2);
}

// Whatever -u says: a row ends in the report's line end, a memo keeps its own.
TEST_F(MemoTest, InCsvAMemoIsOneValueOfItsTextAsStored) {
  WriteDbaseIII(dir, {"plain", "two  \r\nlines\r\n\r\n", "a, comma", "say \"hi\"", "", "\r\n  \r\n",
                      "\r\n\r\nthird", "trailing blanks   \r\nnext   "});
  const std::vector<std::string> rows = {"r1,plain",
                                         "r2,\"two  \r\nlines\r\n\r\n\"",
                                         "r3,\"a, comma\"",
                                         "r4,\"say \"\"hi\"\"\"",
                                         "r5,",
                                         "r6,\"\r\n  \r\n\"",
                                         "r7,\"\r\n\r\nthird\"",
                                         "r8,\"trailing blanks   \r\nnext   \""};
  std::string crlf = "TITLE,NOTES\r\n";
  std::string lf = "TITLE,NOTES\n";
  for (const std::string& row : rows) {
    crlf += row + "\r\n";
    lf += row + "\n";
  }
  // A row of one field whose memo is empty is quoted, so that it is no empty line.
  MemoBuilder memo(Format::DbaseIII);
  TableBuilder()
      .Version(0x83)
      .Field("NOTES", 'M', 10)
      .Record({MemoBuilder::Digits(memo.Text(" \r\n"))})
      .Record({""})
      .Record({MemoBuilder::Digits(memo.Text("x"))})
      .Write(dir, "ONE.DBF");
  memo.Write(dir, "ONE.DBT");
  CheckAll(dir, {{{"-cm", "T.DBF"}, crlf, "", 0},
                 {{"-cmu", "T.DBF"}, lf, "", 0},
                 {{"-cmue850", "T.DBF"}, lf, "", 0},
                 {{"-cm", "ONE.DBF"}, "NOTES\r\n\" \r\n\"\r\n\"\"\r\nx\r\n", "", 0}});
}

// A memo cut short gives the bytes the memo file holds and the table's one warning; the
// listing's mark is no part of a CSV value.
TEST_F(MemoTest, InCsvBinaryMemosAreTheirBytesInHexAndMemosCutShortTheBytesThereAre) {
  MemoBuilder fox(Format::FoxPro, 64);
  std::string picture = MemoBuilder::Digits(fox.FoxBlock(0, 3, "PIC"));
  std::string huge = MemoBuilder::Digits(fox.FoxBlock(1, 0xFFFFFFFF, "cut"));
  TableBuilder()
      .Version(0xF5)
      .Field("NOTES", 'M', 10)
      .Record({picture})
      .Record({huge})
      .Record({MemoBuilder::Digits(999)})
      .Write(dir, "F.DBF");
  fox.Write(dir, "F.FPT");
  TableBuilder().Version(0x83).Field("NOTES", 'M', 10).Record({"         7"}).Write(dir, "M.DBF");
  // A memo of two lines cut short: that it needs quotes is known at its first piece, and
  // the rest of it and the warning still follow.
  MemoBuilder lines(Format::FoxPro, 64);
  TableBuilder()
      .Version(0xF5)
      .Field("NOTES", 'M', 10)
      .Record({MemoBuilder::Digits(lines.FoxBlock(1, 0xFFFFFFFF, "a\r\nb"))})
      .Write(dir, "L.DBF");
  lines.Write(dir, "L.FPT");
  const std::string padding(64 - 8 - 3, '\0');
  CheckAll(dir, {{{"-cm", "F.DBF", "M.DBF"},
                  // A binary memo in hexadecimal; the memo past the file's end has no byte: the
                  // empty value of a single field.
                  Lines({"NOTES", "504943", "cut" + padding, "\"\"",
                         // No memo file: the memo is null, as in JSON.
                         "NOTES", "\"\""}),
                  WarningLine("Memo file \"F.FPT\" is damaged") +
                      WarningLine("Memo file \"M.DBT\" not found"),
                  2},
                 {{"-cm", "L.DBF"},
                  Lines({"NOTES", "\"a\r\nb" + std::string(64 - 8 - 4, '\0') + "\""}),
                  WarningLine("Memo file \"L.FPT\" is damaged"),
                  2}});
}

TEST_F(MemoTest, StoredBytesThatAreNoBlockNumberShowAsStored) {
  MemoBuilder memo(Format::DbaseIII);
  memo.Text("never shown");
  TableBuilder().Version(0x83).Field("NOTES", 'M', 10).Record({"   12ab   "}).Write(dir, "T.DBF");
  memo.Write(dir, "T.DBT");
  CheckAll(dir, {{{"-lm", "T.DBF"},
                  Lines({Title("T.DBF"), "", "--------- 1", "NOTES           12ab"}),
                  "",
                  0}});
}

TEST_F(MemoTest, TheMemoFilesReadBufferIsTracedAsTheTablesIs) {
  WriteDbaseIII(dir, {"text"});
  Outcome got = Karvel({"-lm*", "T.DBF"});
  EXPECT_EQ(got.status, 0);
  // The table's buffer opens, then the memo file's, which closes before the table's.
  const std::string sizeLine =
      "KARVEL: Debug: Read buffer size (T.DBT) : " + std::to_string(MemoBufferSize) + "\r\n";
  for (const std::string& line : std::vector<std::string>{
           sizeLine, "KARVEL: Debug: Read buffer end (T.DBT) : 1024\r\n",
           "KARVEL: Debug: Read file position (T.DBT) : 0\r\n",
           "KARVEL: Debug: Close read buffer (T.DBT) at file position 516\r\n"})
    EXPECT_NE(got.err.find(line), std::string::npos) << line;
  EXPECT_LT(got.err.find("Read buffer size (T.DBF)"), got.err.find("Read buffer size (T.DBT)"));
  EXPECT_LT(got.err.find("Close read buffer (T.DBT)"), got.err.find("Close read buffer (T.DBF)"));
}

}  // namespace
}  // namespace karvel::test
