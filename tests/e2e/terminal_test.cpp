// What a table can send to a terminal: on a terminal the control bytes of values, memo
// text, field names and file names are written as \xNN, wherever they appear (titles, the
// structure, CSV, the table check, warnings, debug lines), and under -e the C1 controls of
// the converted text too; through a pipe every byte goes as stored.
#include <string>
#include <vector>

#include "e2e_support.h"
#include "table/memo_builder.h"

namespace karvel::test {
namespace {

// A table whose file name, field name, values and memo hold escape sequences, CR, BS and
// DEL, which a terminal would act on: a window title set, the screen cleared, a line
// overwritten. 0xE9 is a letter of the DOS and Windows code pages and stays.
class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MemoBuilder memo(MemoBuilder::Format::DbaseIII);
    TableBuilder()
        .Version(0x83)
        .Field("N\x1B]0;x\x07", 'C', 20)
        .Field("AGE", 'N', 3)
        .Field("NOTES", 'M', 10)
        .Record({"\x1B]0;pwned\x07", " 42",
                 MemoBuilder::Digits(memo.Text("line\x1B[2J one\r\nline two\x07"))})
        .Record({"a\rb\x08"
                 "c\x7F\xE9",
                 "  7", ""})
        .Write(dir, Name);
    memo.Write(dir, "T\x1B[2J.DBT");
  }
  Outcome Run(std::vector<std::string> args, bool terminal) {
    return RunKarvel({.args = std::move(args), .workDir = dir.path(), .terminal = terminal});
  }
  static constexpr const char* Name = "T\x1B[2J.DBF";
  TempDir dir;
};

// True when text holds no byte a terminal acts on but the line ends CR and LF and the tab,
// which parts COPY's values.
bool Harmless(const std::string& text) {
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if ((byte < 0x20 && byte != '\r' && byte != '\n' && byte != '\t') || byte == 0x7F) return false;
  }
  return true;
}

TEST_F(TerminalTest, OnATerminalControlBytesAreWrittenAsEscapes) {
  const std::string title = Title("T\\x1B[2J.DBF");
  const std::string block = MemoBuilder::Digits(1);
  struct Case {
    std::vector<std::string> args;
    std::string shown;
    int status = 0;
  };
  const std::vector<Case> cases = {
      {{"-l", Name},
       Lines({title, "", "--------- 1", "N\\x1B]0;x\\x07 \\x1B]0;pwned\\x07", "AGE           42",
              "NOTES        " + block, "--------- 2", "N\\x1B]0;x\\x07 a\\x0Db\\x08c\\x7F\xE9",
              "AGE            7", "NOTES        "})},
      {{"-lm", Name},
       Lines({title, "", "--------- 1", "N\\x1B]0;x\\x07 \\x1B]0;pwned\\x07", "AGE           42",
              "NOTES        line\\x1B[2J one", "             line two\\x07", "--------- 2",
              "N\\x1B]0;x\\x07 a\\x0Db\\x08c\\x7F\xE9", "AGE            7", "NOTES        "})},
      {{"-s", Name},
       Lines({title, "", "", "File Structure ---------", "N\\x1B]0;x\\x07     20     C",
              "AGE              3     N", "NOTES           10     M", "Total:          34 Bytes",
              ""})},
      {{"-si", Name},
       Lines({"T\\x1B[2J.DBF ===========", "", "", "File Structure ---------",
              "N\\x1B]0;x\\x07     20     C   0", "AGE              3     N   0",
              "NOTES           10     M   0", "Total:          34 Bytes", ""})},
      // CSV values are escaped too, and a memo keeps its line ends alone; its text is that
      // of JSON, in UTF-8 (0xE9 of code page 437, which no code page stated makes it read
      // as, is U+0398, and a warning says so).
      {{"-c", Name},
       Lines({"N\\x1B]0;x\\x07,AGE,NOTES", "\\x1B]0;pwned\\x07,42,\"line\\x1B[2J one",
              "line two\\x07\"", "a\\x0Db\\x08c\\x7F\xCE\x98,7,"}),
       2},
      // SQL's values too, each escape's backslash coded as any other (-q) or escaped (-p).
      {{"-q", Name}, "-- T?[2J.DBF: 2 records\n", 2},
      {{"-p", Name}, "-- T?[2J.DBF: 2 records\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const Outcome got = Run(c.args, true);
    EXPECT_EQ(got.out.substr(0, c.shown.size()), c.shown);
    EXPECT_TRUE(Harmless(got.out)) << got.out;
    EXPECT_EQ(got.status, c.status);
  }
  const Outcome sql = Run({"-q", Name}, true);
  EXPECT_NE(sql.out.find("('\\x1B]0;pwned\\x07',42,'line\\x1B[2J one\\x0D\\x0Aline two\\x07'),\n"
                         "('a\\x0Db\\x08c\\x7F\xCE\x98',7,NULL);"),
            std::string::npos)
      << sql.out;
}

// Names in the table check, in warnings and in debug lines are escaped as well.
TEST_F(TerminalTest, NamesInTheCheckWarningsAndDebugLinesAreEscapedOnATerminal) {
  TableBuilder().Version(0x83).Field("NOTES", 'M', 10).Record({""}).Write(dir, "M\x1B[2J.DBF");
  dir.write("X\x1B[2J.TXT", "no table");
  struct Case {
    std::vector<std::string> args;
    std::string line;
    int status;
  };
  const std::vector<Case> cases = {
      {{"-i", Name}, "Memo file:     T\\x1B[2J.DBT found\r\n", 0},
      {{"-i", Name}, "Field 1 name \"N\\x1B]0;x\\x07\" holds", 0},
      {{"-i", "M\x1B[2J.DBF"}, "Memo file:     M\\x1B[2J.DBT missing\r\n", 2},
      {{"-i", "M\x1B[2J.DBF"},
       "Memo file M\\x1B[2J.DBT missing: the memo fields cannot be read",
       2},
      {{"-lm", "M\x1B[2J.DBF"}, WarningLine("Memo file \"M\\x1B[2J.DBT\" not found"), 2},
      {{"-r", "X\x1B[2J.TXT"}, NotValid("X\\x1B[2J.TXT"), 2},
      {{"-r*", Name}, "KARVEL: Debug: Read buffer size (T\\x1B[2J.DBF) : ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Outcome got = Run(c.args, true);
    EXPECT_NE(got.out.find(c.line), std::string::npos) << got.out;
    EXPECT_TRUE(Harmless(got.out)) << got.out;
    EXPECT_EQ(got.status, c.status);
  }
}

// Through a pipe and into a file every byte of a value and a file name is as stored (a
// field name always shows its control bytes as \xNN).
TEST_F(TerminalTest, ThroughAPipeEveryByteIsAsStored) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-l", Name}, "N\\x1B]0;x\\x07 \x1B]0;pwned\x07\r\n"},
      {{"-l", Name},
       "N\\x1B]0;x\\x07 a\rb\x08"
       "c\x7F\xE9\r\n"},
      {{"-lm", Name}, "NOTES        line\x1B[2J one\r\n             line two\x07\r\n"},
      // The file name as stored in the title.
      {{"-si", Name}, Title(Name) + "\r\n"},
      {{"-c", Name}, "N\\x1B]0;x\\x07,AGE,NOTES\r\n\x1B]0;pwned\x07,42,"},
      {{"-c", Name}, ",\"line\x1B[2J one\r\nline two\x07\"\r\n"},
      {{"-q", Name},
       "('\x1B]0;pwned\x07',42,replace('line\x1B[2J one~2\nline two\x07','~2','\r')),\n"
       "(replace('a~2b\x08"
       "c\x7F\xCE\x98','~2','\r'),7,NULL);"},
      {{"-p", Name},
       "\x1B]0;pwned\x07\t42\tline\x1B[2J one\\r\\nline two\x07\na\\rb\x08"
       "c\x7F\xCE\x98\t7\t\\N\n"},
  };
  for (const auto& [args, bytes] : cases) {
    SCOPED_TRACE(args.front());
    const Outcome got = Run(args, false);
    EXPECT_NE(got.out.find(bytes), std::string::npos) << got.out;
    // CSV and SQL warn that no code page is known.
    EXPECT_EQ(got.status,
              args.front() == "-c" || args.front() == "-q" || args.front() == "-p" ? 2 : 0);
  }
  dir.write("X\x1B[2J.TXT", "no table");
  const Outcome warned = Run({"-r", "X\x1B[2J.TXT"}, false);
  EXPECT_EQ(warned.err, NotValid("X\x1B[2J.TXT"));
}

// Text as JSON escapes CR and LF.
std::string Jsoned(const std::string& text) {
  std::string out;
  for (const char ch : text) out += ch == '\r' ? "\\r" : ch == '\n' ? "\\n" : std::string(1, ch);
  return out;
}

// A memo's CR that no LF follows would send a terminal back to the start of the line: on a
// terminal CSV writes it as \x0D and keeps CR LF and LF, wherever the pieces of the memo
// divide them; through a pipe it goes as stored, and JSON escapes it everywhere.
TEST(TerminalMemoTest, ALoneCrOfAMemoIsEscapedOnATerminal) {
  TempDir dir;
  MemoBuilder memo(MemoBuilder::Format::DbaseIII);
  // The memo file is read 65024 bytes at a time, from its start or from the memo's block 512
  // bytes in: a CR LF stands across the end of the first piece either way.
  const std::string filler =
      std::string(65024 - 512 - 11 - 1, 'x') + "\r\n" + std::string(510, 'y');
  const std::string text = "a\rb\r\nc\nd\r\r\n" + filler + "\r\ne\r";
  TableBuilder()
      .Version(0x83)
      .Field("NOTES", 'M', 10)
      .Record({MemoBuilder::Digits(memo.Text(text))})
      .Write(dir, "CR.DBF");
  memo.Write(dir, "CR.DBT");
  const Outcome shown =
      RunKarvel({.args = {"-cu", "CR.DBF"}, .workDir = dir.path(), .terminal = true});
  EXPECT_EQ(shown.out, "NOTES\n\"a\\x0Db\r\nc\nd\\x0D\r\n" + filler + "\r\ne\\x0D\"\n");
  EXPECT_EQ(shown.status, 0);
  const Outcome piped = RunKarvel({.args = {"-cu", "CR.DBF"}, .workDir = dir.path()});
  EXPECT_EQ(piped.out, "NOTES\n\"" + text + "\"\n");
  for (const bool terminal : {true, false}) {
    const Outcome json =
        RunKarvel({.args = {"-j", "CR.DBF"}, .workDir = dir.path(), .terminal = terminal});
    EXPECT_EQ(json.out,
              "{\"NOTES\":\"a\\rb\\r\\nc\\nd\\r\\r\\n" + Jsoned(filler) + "\\r\\ne\\r\"}\n");
  }
}

// Under -e the C1 controls U+0080 to U+009F of the converted text are escaped on a terminal
// as \xNN of their code point, from a byte-table code page and from one iconv converts;
// the same text through a pipe is their UTF-8.
TEST(TerminalC1Test, UnderOptionEC1ControlsAreEscapedOnATerminal) {
  TempDir dir;
  MemoBuilder memo(MemoBuilder::Format::DbaseIII);
  TableBuilder()
      .Version(0x83)
      .Field("TEXT", 'C', 10)
      .Field("NOTES", 'M', 10)
      .Record({"a\x9B\x85z\xE9", MemoBuilder::Digits(memo.Text("m\x9Bn"))})
      .Write(dir, "LATIN.DBF");
  memo.Write(dir, "LATIN.DBT");
  dir.write("LATIN.CPG", "ISO-8859-1");
  TableBuilder().Field("TEXT", 'C', 10).Record({"a\xC2\x9Bz\x1B"}).Write(dir, "UTF.DBF");
  dir.write("UTF.CPG", "UTF-8");
  struct Case {
    std::vector<std::string> args;
    bool terminal;
    std::string shown;
  };
  std::vector<Case> cases = {
      {{"-lme", "LATIN.DBF"},
       true,
       Lines({Title("LATIN.DBF"), "", "--------- 1", "TEXT         a\\x9B\\x85z\xC3\xA9",
              "NOTES        m\\x9Bn"})},
      {{"-lme", "LATIN.DBF"},
       false,
       Lines({Title("LATIN.DBF"), "", "--------- 1", "TEXT         a\xC2\x9B\xC2\x85z\xC3\xA9",
              "NOTES        m\xC2\x9Bn"})},
      {{"-cme", "LATIN.DBF"}, true, Lines({"TEXT,NOTES", "a\\x9B\\x85z\xC3\xA9,m\\x9Bn"})},
      {{"-le", "UTF.DBF"},
       true,
       Lines({Title("UTF.DBF"), "", "--------- 1", "TEXT         a\\x9Bz\\x1B"})},
      {{"-le", "UTF.DBF"},
       false,
       Lines({Title("UTF.DBF"), "", "--------- 1", "TEXT         a\xC2\x9Bz\x1B"})},
      // Without -e the bytes from 0x80 on are letters of the table's code page and stay.
      {{"-l", "LATIN.DBF"},
       true,
       Lines({Title("LATIN.DBF"), "", "--------- 1", "TEXT         a\x9B\x85z\xE9",
              "NOTES        " + MemoBuilder::Digits(1)})},
  };
  // A field name converted under -e shows its C1 controls as \xNN, as it shows its control
  // bytes, wherever it goes; JSON writes DEL and the C1 controls as \u00XX in keys and values,
  // through a pipe too.
  TableBuilder().Field("T\xC2\x9BX", 'C', 6).Record({"\x7F\xC2\x9B[2J"}).Write(dir, "NAME.DBF");
  dir.write("NAME.CPG", "UTF-8");
  for (const bool terminal : {true, false}) {
    cases.push_back(
        {{"-le", "NAME.DBF"},
         terminal,
         Lines({Title("NAME.DBF"), "", "--------- 1",
                terminal ? "T\\x9BX       \\x7F\\x9B[2J" : "T\\x9BX       \x7F\xC2\x9B[2J"})});
    cases.push_back({{"-j", "NAME.DBF"}, terminal, "{\"T\\u009BX\":\"\\u007F\\u009B[2J\"}\n"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.terminal ? " on a terminal" : " through a pipe"));
    const Outcome got = RunKarvel({.args = c.args, .workDir = dir.path(), .terminal = c.terminal});
    EXPECT_EQ(got.out, c.shown);
    EXPECT_EQ(got.status, 0);
  }
}

}  // namespace
}  // namespace karvel::test
