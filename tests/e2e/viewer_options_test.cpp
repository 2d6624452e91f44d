// The viewer's options as a user meets them: one line a record (-t), chosen fields (-f), a
// record range (-n) and deleted records (-d), alone and together, with the listing, the
// row listing and CSV, on tables made here and on tables other programs wrote; the bad
// lists and ranges; and a range near the end of a large table, which reads only its own
// records.
#include <filesystem>
#include <regex>

#include "e2e_support.h"
#include "table/memo_builder.h"

namespace karvel::test {
namespace {

namespace fs = std::filesystem;

const fs::path ForeignDir = fs::path(KARVEL_SOURCE_DIR) / "tests/e2e/foreign";
const fs::path CodedDir = fs::path(KARVEL_SOURCE_DIR) / "tests/e2e/coded";

using ViewerTest = KarvelRun;

// Twelve records, so that the number column takes two; a name wider than its field, a
// field wider than its name, empty values inside and at the end of a line, and record 3
// deleted.
TableBuilder TwelveTable() {
  TableBuilder table;
  table.Field("ID", 'N', 3).Field("LONGNAME", 'C', 2).Field("CITY", 'C', 7).Field("X", 'C', 1);
  for (int k = 1; k <= 12; ++k) {
    const std::string id = (k < 10 ? "  " : " ") + std::to_string(k);
    const std::string city = k % 2 == 0 ? "" : "Rome";
    const std::string x = k % 3 == 0 ? "" : "y";
    if (k == 3) {
      table.DeletedRecord({id, "ab", city, x});
    } else {
      table.Record({id, "ab", city, x});
    }
  }
  return table.EndMarker();
}

// The row listing of TwelveTable's records from..to, without the deleted one unless marks.
std::vector<std::string> TwelveRows(int from, int to, bool marks) {
  const std::string lead = marks ? "    " : "   ";
  std::vector<std::string> lines = {lead + "ID  LONGNAME CITY    X"};
  for (int k = from; k <= to; ++k) {
    if (k == 3 && !marks) continue;
    std::string line = (k < 10 ? " " : "") + std::to_string(k);
    if (marks) line += k == 3 ? "*" : " ";
    line += std::string(" ") + (k < 10 ? "  " : " ") + std::to_string(k) + " ab       ";
    if (k % 2 == 1) {
      line += "Rome   ";
    } else {
      line += "       ";
    }
    line += k % 3 == 0 ? "" : " y";
    // Trailing blanks go.
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

TEST_F(ViewerTest, RowsStandInColumnsUnderTheHeadLine) {
  TwelveTable().Write(dir, "T.DBF");
  const std::vector<std::string> title = {Title("T.DBF"), ""};
  CheckAll(
      dir,
      {
          // -t takes the place of -r -s, as -l does.
          {{"-t", "T.DBF"}, Lines(Join({title, TwelveRows(1, 12, false)})), "", 0},
          {{"-tu", "T.DBF"}, Lines(Join({title, TwelveRows(1, 12, false)}), "\n"), "", 0},
          // After the count and the structure; instead of -l's entries.
          {{"-rtl", "T.DBF"},
           Lines(Join({title, {"Total: 12 Records"}, TwelveRows(1, 12, false)})),
           "",
           0},
          {{"-tdn2-4", "T.DBF"}, Lines(Join({title, TwelveRows(2, 4, true)})), "", 0},
          {{"-tdn10-20", "T.DBF"}, Lines(Join({title, TwelveRows(10, 12, true)})), "", 0},
          // A range past the end lists nothing, head line included.
          {{"-tn13-", "T.DBF"}, Lines(title), "", 0},
          // A range of the deleted record alone.
          {{"-tn3", "T.DBF"}, Lines(title), "", 0},
          // CSV is all the report, whatever else is asked.
          {{"-ctn11-", "T.DBF"}, Lines({"ID,LONGNAME,CITY,X", "11,ab,Rome,y", "12,ab,,"}), "", 0},
      });
}

TEST_F(ViewerTest, ChosenFieldsComeInTheOrderAskedInEveryListing) {
  TwelveTable().Write(dir, "T.DBF");
  TestTable().Write(dir, "U.DBF");
  const std::string title = Title("T.DBF");
  const std::string missing = WarningLine("Field \"NOPE\" not in \"T.DBF\"");
  CheckAll(
      dir,
      {
          {{"-tfcity,Id", "T.DBF", "-n5-6"},
           Lines({title, "", "   CITY    ID", " 5 Rome      5", " 6           6"}),
           "",
           0},
          {{"-lfX,CITY,x", "-n9", "T.DBF"},
           Lines({title, "", "--------- 9", "X            ", "CITY         Rome"}),
           "",
           0},
          {{"-cfx,NOPE", "-n1-2", "T.DBF"}, Lines({"X", "y", "y"}), missing, 2},
          // Under -d, the marks come first, and the one field is no row's only value.
          {{"-cdfCITY", "-n2-3", "T.DBF"}, Lines({"_DELETED,CITY", ",", "*,Rome"}), "", 0},
          // The structure keeps every field; a table with none of the fields asked for is
          // left out, the others still listed. A warning makes the status 2.
          {{"-sfAGE", "T.DBF", "U.DBF"},
           Lines({Title("U.DBF"), "", "", "File Structure ---------", "NAME            20     C",
                  "AGE              3     N", "Total:          24 Bytes", ""}),
           WarningLine("Field \"AGE\" not in \"T.DBF\""),
           2},
          {{"-tfage", "U.DBF", "T.DBF"},
           Lines({Title("U.DBF"), "", "  AGE", "1  42", "2   7"}),
           WarningLine("Field \"age\" not in \"T.DBF\""),
           2},
          // A name with a blank inside the program's own quotes.
          {{"'-fLONG NAME,ID'", "-tn1", "T.DBF"},
           Lines({title, "", "   ID", " 1   1"}),
           WarningLine("Field \"LONG NAME\" not in \"T.DBF\""),
           2},
      });
}

TEST_F(ViewerTest, DeletedRecordsAreListedWithTheirMarksAndStillCounted) {
  TwelveTable().Write(dir, "T.DBF");
  const std::string title = Title("T.DBF");
  CheckAll(
      dir,
      {
          {{"-ldn2-4", "T.DBF"},
           Lines({title, "", "--------- 2", "ID             2", "LONGNAME     ab", "CITY         ",
                  "X            y", "--------- 3 (deleted)", "ID             3", "LONGNAME     ab",
                  "CITY         Rome", "X            ", "--------- 4", "ID             4",
                  "LONGNAME     ab", "CITY         ", "X            y"}),
           "",
           0},
          {{"-rd", "T.DBF"}, Lines({title, "", "Total: 12 Records"}), "", 0},
          {{"-cdn3-4", "T.DBF"},
           Lines({"_DELETED,ID,LONGNAME,CITY,X", "*,3,ab,Rome,", ",4,ab,,y"}),
           "",
           0},
      });
}

TEST_F(ViewerTest, BadListsAndRangesAreFatal) {
  CheckAll(dir,
           {
               {{"-n0", "TEST.DBF"}, "", ErrorLine("Bad record range \"0\""), 255},
               {{"-ln5-3", "TEST.DBF"}, "", ErrorLine("Bad record range \"5-3\""), 255},
               {{"-n1-2-3", "TEST.DBF"}, "", ErrorLine("Bad record range \"1-2-3\""), 255},
               {{"-nx", "TEST.DBF"}, "", ErrorLine("Bad record range \"x\""), 255},
               {{"TEST.DBF", "-n"}, "", ErrorLine("Bad record range \"\""), 255},
               {{"TEST.DBF", "-f"}, "", ErrorLine("Bad field list \"\""), 255},
               {{"-fNAME,,AGE", "TEST.DBF"}, "", ErrorLine("Bad field list \"NAME,,AGE\""), 255},
               // A group that ends with f or n takes the next argument as the value, a
               // bad one shown as an attached one is.
               {{"-f", "a,,b", "TEST.DBF"}, "", ErrorLine("Bad field list \"a,,b\""), 255},
               {{"-tn", "x", "TEST.DBF"}, "", ErrorLine("Bad record range \"x\""), 255},
               {{"-n", "TEST.DBF"}, "", ErrorLine("Bad record range \"TEST.DBF\""), 255},
               // Only the last of each counts.
               {{"-n0", "-tn2", "TEST.DBF"},
                Lines({Title("TEST.DBF"), "", "  NAME                 AGE",
                       "2                        7"}),
                "",
                0},
           });
}

// "-f NAME,POP" and "-n 1-20" as getopt programs take them: the same output as attached.
TEST_F(ViewerTest, AValueInTheNextArgumentWorksAsAnAttachedOne) {
  const std::vector<std::vector<std::string>> pairs[] = {
      {{"-t", "-n", "2", "-f", "AGE,NAME", "TEST.DBF"}, {"-tn2", "-fAGE,NAME", "TEST.DBF"}},
      {{"TEST.DBF", "-cf", "NAME", "-n", "-1"}, {"TEST.DBF", "-cfNAME", "-n-1"}},
  };
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair[1][1]);
    const Outcome detached = Karvel(pair[0]);
    const Outcome attached = Karvel(pair[1]);
    EXPECT_EQ(detached.out, attached.out);
    EXPECT_EQ(detached.err, "");
    EXPECT_EQ(detached.status, 0);
    EXPECT_NE(detached.out, "");
  }
}

TEST_F(ViewerTest, LongValuesAndLongRunsOfEmptyColumnsKeepTheirPlaces) {
  // A C field of 300 bytes; five empty columns of 250, whose blanks are held back past the
  // room of one value, before the last value.
  const std::string stored = std::string(299, '\x82') + "y";
  std::string converted;
  for (int i = 0; i < 299; ++i) converted += "\xC3\xA9";
  converted += "y";
  TableBuilder table;
  table.Version(0xF5).Field("NOTE", 'C', 300);
  for (const char* name : {"E1", "E2", "E3", "E4", "E5"}) table.Field(name, 'C', 250);
  table.Field("LAST", 'C', 4);
  table.Record({stored, "", "", "", "", "", "z"}).Record({"short", "", "", "", "", "", ""});
  table.Write(dir, "W.DBF");
  dir.write("W.CPG", "850");
  const std::string names = "  NOTE" + std::string(297, ' ') + "E1" + std::string(249, ' ') + "E2" +
                            std::string(249, ' ') + "E3" + std::string(249, ' ') + "E4" +
                            std::string(249, ' ') + "E5" + std::string(249, ' ') + "LAST";
  const std::string empties(5 * 251, ' ');
  CheckAll(
      dir,
      {
          {{"-t", "W.DBF"},
           Lines({Title("W.DBF"), "", names, "1 " + stored + " " + empties + "z", "2 short"}),
           "",
           0},
          // A character of UTF-8 is one column, however many bytes it takes.
          {{"-te", "W.DBF"},
           Lines({Title("W.DBF"), "", names, "1 " + converted + " " + empties + "z", "2 short"}),
           "",
           0},
      });
}

// A row listing line worked out from its parts: the number right-aligned in numberWidth,
// under -d the mark, then each value (as stored, trimmed) padded to its width, one blank
// between, trailing blanks dropped.
std::string RowLine(const std::string& number, std::size_t numberWidth, const std::string& mark,
                    const std::vector<std::size_t>& widths,
                    const std::vector<std::string>& values) {
  std::string line = std::string(numberWidth - number.size(), ' ') + number + mark;
  for (std::size_t k = 0; k < widths.size(); ++k) {
    std::string value = values[k];
    value.erase(value.find_last_not_of(' ') + 1);
    line += " " + value + std::string(widths[k] - value.size(), ' ');
  }
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

TEST_F(ViewerTest, LinesAreTheSameWhicheverWayTheyAreMade) {
  // The narrow table's plain records go whole into a fixed layout; the wide one's lines are
  // too long for it, and the record with a byte above 127 is made value by value, as are
  // all of them under -e.
  struct Shape {
    const char* name;
    std::vector<std::size_t> lengths;
  };
  const Shape shapes[] = {{"NARROW.DBF", {1, 5, 12, 2, 40}},
                          {"WIDE.DBF", std::vector<std::size_t>(40, 250)}};
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    TableBuilder table;
    std::vector<std::size_t> widths;
    for (std::size_t k = 0; k < shape.lengths.size(); ++k) {
      // Names of one to eleven letters, wider or narrower than their fields.
      const std::string name = std::string(1 + k % 11, static_cast<char>('A' + k % 26));
      table.Field(name, 'C', static_cast<std::uint8_t>(shape.lengths[k]));
      widths.push_back(std::max(name.size(), shape.lengths[k]));
    }
    std::vector<std::vector<std::string>> records;
    for (int r = 0; r < 12; ++r) {
      std::vector<std::string> values;
      for (std::size_t k = 0; k < shape.lengths.size(); ++k) {
        const std::size_t length = std::min<std::size_t>(shape.lengths[k], (r * 7 + k * 3) % 9);
        std::string value = (r + k) % 4 == 0 ? "" : std::string(length, static_cast<char>('a' + r));
        if (!value.empty() && (r + k) % 5 == 0) value[0] = ' ';
        if (r == 6 && k == 1 && !value.empty()) value.back() = '\xE9';
        values.push_back(value);
      }
      records.push_back(values);
    }
    // An empty line but for the number, and one empty at its end.
    records[3] = std::vector<std::string>(shape.lengths.size(), "");
    records[4].back() = "";
    for (std::size_t r = 0; r < records.size(); ++r) {
      const std::vector<std::string>& v = records[r];
      auto add = [&](auto&&... values) {
        if (r % 3 == 2) {
          table.DeletedRecord({values...});
        } else {
          table.Record({values...});
        }
      };
      if (shape.lengths.size() == 5) {
        add(v[0], v[1], v[2], v[3], v[4]);
      } else {
        std::string raw(1, r % 3 == 2 ? '*' : ' ');
        for (std::size_t k = 0; k < v.size(); ++k)
          raw += v[k] + std::string(shape.lengths[k] - v[k].size(), ' ');
        table.RawRecord(raw);
      }
    }
    table.Write(dir, shape.name);
    std::string names = "   ";
    for (std::size_t k = 0; k < shape.lengths.size(); ++k) {
      const std::string name = std::string(1 + k % 11, static_cast<char>('A' + k % 26));
      names += (k > 0 ? " " : "") + name + std::string(widths[k] - name.size(), ' ');
    }
    names.erase(names.find_last_not_of(' ') + 1);
    for (const bool marks : {false, true}) {
      std::vector<std::string> lines = {Title(shape.name), "", marks ? " " + names : names};
      for (std::size_t r = 0; r < records.size(); ++r) {
        const bool deleted = r % 3 == 2;
        if (deleted && !marks) continue;
        lines.push_back(RowLine(std::to_string(r + 1), 2, marks ? (deleted ? "*" : " ") : "",
                                widths, records[r]));
      }
      Outcome got = Karvel({marks ? "-td" : "-t", shape.name});
      EXPECT_EQ(got.out, Lines(lines)) << (marks ? "-td" : "-t");
      EXPECT_EQ(got.status, 0);
    }
  }
}

// A dBase III table T.DBF with a memo field, each record's memo as given.
void WriteMemos(const TempDir& dir, const std::vector<std::string>& memos, std::uint8_t driver) {
  MemoBuilder memo(MemoBuilder::Format::DbaseIII);
  TableBuilder table;
  table.Version(0x83).LanguageDriver(driver).Field("NOTES", 'M', 10).Field("N", 'C', 1);
  for (const std::string& text : memos) table.Record({MemoBuilder::Digits(memo.Text(text)), "n"});
  table.Write(dir, "T.DBF");
  memo.Write(dir, "T.DBT");
}

TEST_F(ViewerTest, AMemoShowsTheStartOfItsFirstLineCutToFortyColumns) {
  const std::string forty = "0123456789abcdefghijABCDEFGHIJ0123456789";
  // Code page 850: 0x81 is "ü", two bytes of UTF-8 and one column.
  const std::string wide(41, '\x81');
  WriteMemos(dir, {forty + "\r\nsecond line", forty + "x", "short   \r\n", "", wide}, 0x02);
  const std::string cut = forty.substr(0, 37) + "...";
  std::string utf8Cut;
  for (int k = 0; k < 37; ++k) utf8Cut += "\xC3\xBC";
  const std::string head = "  NOTES                                    N";
  const std::string pad(40, ' ');
  CheckAll(dir, {
                    {{"-tm", "T.DBF"},
                     Lines({Title("T.DBF"), "", head, "1 " + forty + " n", "2 " + cut + " n",
                            "3 short" + pad.substr(5) + " n", "4 " + pad + " n",
                            "5 " + std::string(37, '\x81') + "... n"}),
                     "",
                     0},
                    {{"-tmn5", "-e", "T.DBF"},
                     Lines({Title("T.DBF"), "", head, "5 " + utf8Cut + "... n"}),
                     "",
                     0},
                });
}

// The row listing of tables other programs wrote: the values are the listing's, in the
// columns of their fields.
TEST(ViewerForeignTest, TablesOfOtherWritersListOneLineARecord) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{"-tdn2-5", "DELETED.DBF"},
       {Title("DELETED.DBF"), "", "   NAME                 AGE BORN     ACTIVE",
        "2  Jones                  7 20010101 F", "3* Brown                  0          ?",
        "4* Miller               123 19690720 T", "5                         5          F"}},
      // Visual FoxPro's binary fields under -b take the columns of their widest text.
      {{"-tb", "VISUAL.DBF"},
       {Title("VISUAL.DBF"), "",
        "  NAME       NOTES      COUNT       AMOUNT                   STAMP               PRICE "
        "                DAY",
        "1 Anna       4          7           1.5                      2020-01-02 03:04:05 "
        "12.2500               20210101",
        "2 Bert       5          -1          -2.75                    1999-12-31 23:59:59 "
        "0.0000                19800630"}},
      // A code page: a character of UTF-8 is one column.
      {{"-te", "LD850.DBF"},
       {Title("LD850.DBF"), "", "  TEXT                           N",
        "1 \xC3\x86r\xC3\xB8sk\xC3\xB8"
        "bing                       1",
        "2 Se\xC3\xB1or fa\xC3\xA7"
        "ade                     2",
        "3 \xC3\x80\xC3\x89\xC3\x8E\xC3\x95\xC3\x9C \xC2\xA4\xC2\xAE\xC2\xA9                       "
        " 3"}},
      {{"-tm", "DBASE4.DBF"},
       {Title("DBASE4.DBF"), "", "  TITLE      NOTES", "1 one        a dBase IV memo",
        "2 lines      first", "4 empty", "5 soft       soft",
        "6 long       line 1 of a long memo"}},
      // Chosen fields of a wide table.
      {{"-tfnum_32,COL1", "-n2", "WIDE.DBF"},
       {Title("WIDE.DBF"), "", "  num_32 Col1", "2   64   r2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const fs::path dir = fs::exists(ForeignDir / c.args.back()) ? ForeignDir : CodedDir;
    Outcome got = RunKarvel({.args = c.args, .workDir = dir.string()});
    EXPECT_EQ(got.out, Lines(c.lines));
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.status, 0);
  }
}

// The reads of a range near the end of a large table: the header's block, then the block
// that holds the range, none of those before it.
TEST_F(ViewerTest, ARangeNearTheEndReadsOnlyItsOwnRecords) {
  constexpr int Records = 20000;
  TableBuilder table;
  table.Field("NAME", 'C', 20).Field("N", 'N', 6);
  for (int k = 1; k <= Records; ++k) {
    const std::string n = std::to_string(k);
    table.Record({"row", std::string(6 - n.size(), ' ') + n});
  }
  // Header 97 bytes, records of 27, the end marker: 540,098 bytes. Record 19,990 starts at
  // 97 + 19,989 * 27 = 539,800, in the block from 524,288, which holds the last 15,810.
  table.EndMarker().Write(dir, "BIG.DBF");
  Outcome got = Karvel({"-t*n19990-", "BIG.DBF"});
  ASSERT_EQ(got.status, 0);
  static const std::regex line("Read buffer end \\(BIG\\.DBF\\) : ([0-9]+)\r\n");
  std::vector<long> fills;
  for (std::sregex_iterator at(got.err.begin(), got.err.end(), line), end; at != end; ++at)
    fills.push_back(std::stol((*at)[1].str()));
  EXPECT_EQ(fills, (std::vector<long>{16384, 15810})) << got.err;
  std::vector<std::string> lines = {Title("BIG.DBF"), "", "      NAME                 N"};
  for (int k = 19990; k <= Records; ++k)
    lines.push_back(std::to_string(k) + " row                  " +
                    std::string(6 - std::to_string(k).size(), ' ') + std::to_string(k));
  EXPECT_EQ(got.out, Lines(lines));
}

}  // namespace
}  // namespace karvel::test
