// Damaged tables and hostile surroundings as the user meets them: header values that lie,
// the widest record the format allows, odd bytes in field names, names that are no files
// (directories, FIFOs, devices), files past 4 GiB and a very long Listfile. Every run ends
// in one of the program's own ways. (An output that cannot be written: errors_test.cpp.)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <regex>

#include "e2e_support.h"

namespace karvel::test {
namespace {

using DamagedTest = KarvelRun;

// Enough for the program and its buffers, far too little for anything sized by a record
// count of four thousand million.
constexpr std::uint64_t SmallAddressSpace = 32u << 20;
// Seconds a run over a small table may take before it counts as a hang.
constexpr unsigned QuickRun = 20;

// What karvel -ri writes for a table the test builder made (dBase III of 2024-01-31, no code
// page, no memo file): the title, the count and the check block with these facts and
// problems.
std::vector<std::string> CheckReport(const std::string& name, std::uint32_t headerLength,
                                     std::uint32_t recordLength, std::uint32_t count,
                                     std::uint64_t size, std::vector<std::string> problems) {
  std::vector<std::string> lines = {Title(name),
                                    "",
                                    "Total: " + std::to_string(count) + " Records",
                                    "",
                                    "Table Check ------------",
                                    "Version:       03 (dBase III)",
                                    "Last update:   2024-01-31",
                                    "Header length: " + std::to_string(headerLength),
                                    "Record length: " + std::to_string(recordLength),
                                    "Records:       " + std::to_string(count),
                                    "File size:     " + std::to_string(size),
                                    "Code page:     not stated",
                                    "Memo file:     none"};
  if (problems.empty()) problems.push_back("No problems found");
  lines.insert(lines.end(), problems.begin(), problems.end());
  lines.push_back("");
  return lines;
}

TEST_F(DamagedTest, ACountOfFourThousandMillionOnATinyFileEndsWithCannotReadRecordAtOnce) {
  TableBuilder().Field("A", 'C', 3).Record({"abc"}).Count(0xFFFFFFFF).Write(dir, "HUGE.DBF");
  TableBuilder().Field("A", 'C', 3).Count(0xFFFFFFFF).EndMarker().Write(dir, "NONE.DBF");
  const std::vector<std::string> structure = {
      "", "File Structure ---------", "A                3     C", "Total:           4 Bytes", ""};
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
  };
  const Case cases[] = {
      // The count is reported as the header has it; nothing is read for it.
      {{"-rs", "HUGE.DBF"},
       Lines(Join({{Title("HUGE.DBF"), "", "Total: 4294967295 Records"}, structure})),
       "",
       0},
      {{"-l", "HUGE.DBF"},
       Lines({Title("HUGE.DBF"), "", "--------- 1", "A            abc"}),
       ErrorLine("Cannot read record"),
       255},
      // The end marker right after the header is the end of the table, not a record.
      {{"-l", "NONE.DBF"}, Lines({Title("NONE.DBF"), ""}), ErrorLine("Cannot read record"), 255},
      // The check reads the flags the file holds, not the count's.
      {{"-ri", "HUGE.DBF"},
       Lines(CheckReport("HUGE.DBF", 65, 4, 0xFFFFFFFF, 69,
                         {"File holds 1 whole records of 4294967295, 17179869176 bytes missing"})),
       "",
       2},
      {{"-ri", "NONE.DBF"},
       Lines(CheckReport("NONE.DBF", 65, 4, 0xFFFFFFFF, 66,
                         {"File holds 0 whole records of 4294967295, 17179869179 bytes missing"})),
       "",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    Outcome got = RunKarvel({.args = c.args,
                             .workDir = dir.path(),
                             .addressSpace = SmallAddressSpace,
                             .timeLimit = QuickRun});
    EXPECT_EQ(got.out, c.out);
    EXPECT_EQ(got.err, c.err);
    EXPECT_EQ(got.status, c.status);
  }
}

TEST_F(DamagedTest, TheWidestRecordOf255FieldsOf255BytesIsReportedWhole) {
  // 255 fields of 255 bytes make 65,026 bytes with the flag; the header's record length of
  // 65,535 adds 509 bytes of padding after the fields, which must be stepped over.
  constexpr int FieldCount = 255;
  TableBuilder wide;
  std::vector<std::string> structure = {"", "File Structure ---------"};
  std::vector<std::string> names;
  for (int k = 1; k <= FieldCount; ++k) {
    std::string name = "F" + std::to_string(1000 + k).substr(1);
    wide.Field(name, 'C', 255);
    names.push_back(name);
    structure.push_back(name + "           255     C");
  }
  structure.insert(structure.end(), {"Total:       65535 Bytes", ""});
  const std::string padding(65535 - 1 - FieldCount * 255, 'P');
  // Record 1: every field full, its bytes telling which field it is; record 2: deleted;
  // record 3: every field a short value followed by blanks, the last field empty.
  std::string full = " ";
  std::string deleted = "*";
  std::string shortValues = " ";
  std::vector<std::string> listing = {"--------- 1"};
  for (int k = 0; k < FieldCount; ++k) {
    std::string value(255, static_cast<char>('A' + k % 26));
    value.back() = static_cast<char>('0' + k % 10);
    full += value;
    deleted += std::string(255, 'X');
    listing.push_back(names[k] + "         " + value);
  }
  listing.push_back("--------- 3");
  for (int k = 0; k < FieldCount; ++k) {
    std::string value = k + 1 == FieldCount ? "" : " v" + std::to_string(k);
    shortValues += value + std::string(255 - value.size(), ' ');
    listing.push_back(names[k] + "         " + value);
  }
  wide.RecordLength(65535)
      .RawRecord(full + padding)
      .RawRecord(deleted + padding)
      .RawRecord(shortValues + padding)
      .EndMarker()
      .Write(dir, "WIDE.DBF");
  CheckAll(dir,
           {{{"-rsl", "WIDE.DBF"},
             Lines(Join({{Title("WIDE.DBF"), "", "Total: 3 Records"}, structure, listing})),
             "",
             0},
            {{"-ri", "WIDE.DBF"},
             Lines(CheckReport("WIDE.DBF", 33 + 32 * FieldCount, 65535, 3,
                               33 + 32 * FieldCount + 3 * 65535 + 1,
                               {"Record length 65535 is 509 bytes more than 1 + the field lengths "
                                "= 65026: padding after the fields",
                                "1 record deleted"})),
             "",
             0}});
}

TEST_F(DamagedTest, AHeaderLengthThatCannotBeRightPutsTheRecordsRightAfterTheTerminator) {
  auto table = [](std::uint16_t headerLength) {
    return TableBuilder()
        .Field("NAME", 'C', 5)
        .Record({"first"})
        .Record({"last"})
        .EndMarker()
        .HeaderLength(headerLength);
  };
  table(60000).Write(dir, "BEYOND.DBF");
  table(10).Write(dir, "SHORT.DBF");
  // A header length of exactly the file's size is believed: the records start at the end.
  const std::uint16_t size = static_cast<std::uint16_t>(table(0).Bytes().size());
  table(size).Write(dir, "ATEND.DBF");
  const std::vector<std::string> listing = {"--------- 1", "NAME         first", "--------- 2",
                                            "NAME         last"};
  CheckAll(dir,
           {
               {{"-l", "BEYOND.DBF"}, Lines(Join({{Title("BEYOND.DBF"), ""}, listing})), "", 0},
               {{"-l", "SHORT.DBF"}, Lines(Join({{Title("SHORT.DBF"), ""}, listing})), "", 0},
               {{"-l", "ATEND.DBF"},
                Lines({Title("ATEND.DBF"), ""}),
                ErrorLine("Cannot read record"),
                255},
               {{"-ri", "BEYOND.DBF"},
                Lines(CheckReport("BEYOND.DBF", 60000, 6, 2, 78,
                                  {"Header length 60000 is 59935 bytes more than 33 + 32 * 1 = 65 "
                                   "and past the end of the file: the records are read from 65"})),
                "",
                0},
               {{"-ri", "SHORT.DBF"},
                Lines(CheckReport("SHORT.DBF", 10, 6, 2, 78,
                                  {"Header length 10 is 55 bytes less than 33 + 32 * 1 = 65: the "
                                   "records are read from 65"})),
                "",
                0},
               {{"-ri", "ATEND.DBF"},
                Lines(CheckReport("ATEND.DBF", size, 6, 2, size,
                                  {"Header length 78 is 13 bytes more than 33 + 32 * 1 = 65",
                                   "File holds 0 whole records of 2, 12 bytes missing"})),
                "",
                2},
           });
}

TEST_F(DamagedTest, AFieldNameIsItsStoredBytesUpToTheFirstZeroWithControlBytesEscaped) {
  struct Name {
    std::string stored;  // the descriptor's name bytes, zero-padded to 11
    std::string shown;
  };
  // Without -e a byte above 127 is shown as stored and takes a column.
  const Name names[] = {
      {std::string("\0BC", 3), "?"},
      {"A\x80"
       "B",
       "A\x80"
       "B"},
      {std::string("AB\0CD", 5), "AB"},
      {"\xC4PFEL", "\xC4PFEL"},
      {"Name_1\xFF", "Name_1\xFF"},
      {"ABCDEFGHIJK", "ABCDEFGHIJK"},
      {"\x01  ", "\\x01"},
  };
  TableBuilder table;
  std::vector<std::string> structure = {"", "File Structure ---------"};
  std::vector<std::string> listing = {"--------- 1"};
  std::string record = " ";
  for (const Name& name : names) {
    table.Field(name.stored, 'C', 2);
    std::string column = name.shown + std::string(12 - name.shown.size(), ' ');
    structure.push_back(column + "     2     C");
    listing.push_back(column + " " + std::to_string(listing.size()));
    record += std::to_string(listing.size() - 1) + " ";
  }
  structure.insert(structure.end(), {"Total:          15 Bytes", ""});
  table.RawRecord(record).Write(dir, "NAMES.DBF");
  const std::string outside = " holds bytes other than letters, digits and \"_\"";
  CheckAll(
      dir,
      {{{"-sl", "NAMES.DBF"}, Lines(Join({{Title("NAMES.DBF"), ""}, structure, listing})), "", 0},
       {{"-ri", "NAMES.DBF"},
        Lines(CheckReport("NAMES.DBF", 33 + 32 * 7, 15, 1, 33 + 32 * 7 + 15,
                          {"No 0x1A after the last record (harmless)", "Field 1 has no name",
                           "Field 7 name \"\\x01  \"" + outside})),
        "",
        0}});
}

TEST_F(DamagedTest, NamesThatAreNoFilesAreRefusedAsNoValidTableWithoutBlocking) {
  dir.mkdir("X.DBF");
  ASSERT_EQ(::mkfifo(dir.at("FIFO.DBF").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", dir.at("NULL.DBF"));
  std::filesystem::create_symlink("GONE.DBF", dir.at("DANGLING.DBF"));
  dir.write("LIST.LST", "x.dbf\r\nfifo.dbf\r\nnull.dbf\r\ndangling.dbf\r\ntest.dbf\r\n");
  const std::string testCount = Lines(Join({TestTitle(), TestCount()}));
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      // A Listfile line is opened as it stands; only the opening tells it is no table.
      {{"-r", "@LIST.LST"},
       testCount,
       NotValid("X.DBF") + NotValid("FIFO.DBF") + NotValid("NULL.DBF") + NotValid("DANGLING.DBF")},
      // On the command line the search finds no directory and no link that points nowhere.
      {{"-r", "FIFO.DBF", "NULL.DBF", "X.DBF", "DANGLING.DBF", "TEST.DBF"},
       testCount,
       NotValid("FIFO.DBF") + NotValid("NULL.DBF") + CannotProcess("X.DBF") +
           CannotProcess("DANGLING.DBF")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    Outcome got = RunKarvel({.args = c.args, .workDir = dir.path(), .timeLimit = QuickRun});
    EXPECT_EQ(got.out, c.out);
    EXPECT_EQ(got.err, c.err);
    EXPECT_EQ(got.status, 2);
  }
}

TEST_F(DamagedTest, UnderOptionIEachFileThatIsNoTableIsFollowedByWhy) {
  ASSERT_EQ(::mkfifo(dir.at("FIFO.DBF").c_str(), 0600), 0);
  dir.mkdir("X.DBF");
  dir.mkdir("OLD.DBF");
  TestTable().Write(dir, "OLD.DBF/T.DBF");
  dir.write("NOTES.TXT", "not a table");
  const std::string header = TestTable().Bytes();
  dir.write("SHORT.DBF", header.substr(0, 32));
  dir.write("CUT.DBF", header.substr(0, 90));
  TableBuilder tooMany;
  for (int k = 0; k <= 2046; ++k) tooMany.Field("F" + std::to_string(k), 'C', 1);
  tooMany.Write(dir, "MANY.DBF");
  dir.write("LIST.LST",
            "fifo.dbf\r\nx.dbf\r\nold.dbf/t.dbf\r\nnotes.txt\r\nshort.dbf\r\n"
            "cut.dbf\r\nmany.dbf\r\ngone.dbf\r\n");
  struct Refused {
    const char* name;
    const char* why;
  };
  const Refused refused[] = {
      {"FIFO.DBF", "It cannot be opened as a file"},
      {"X.DBF", "It cannot be opened as a file"},
      {"OLD.DBF/T.DBF", "Its name holds .DBF before the end"},
      {"NOTES.TXT", "Its name does not end in .DBF"},
      {"SHORT.DBF", "It is too short for a header: a table has at least 33 bytes"},
      {"CUT.DBF", "It ends before the terminator of its field descriptors"},
      {"MANY.DBF", "It holds more field descriptors than a header can (2046)"},
      {"GONE.DBF", "It cannot be opened as a file"},
  };
  std::string plain;
  std::string explained;
  for (const Refused& file : refused) {
    plain += NotValid(file.name);
    // Under the warning's text, after "KARVEL: Warning: ".
    explained += NotValid(file.name) + Lines({std::string(17, ' ') + file.why});
  }
  CheckAll(dir, {{{"-r", "@LIST.LST"}, "", plain, 2}, {{"-ri", "@LIST.LST"}, "", explained, 2}});
}

// Writes bytes at offset into the file at path.
void writeAt(const std::string& path, std::int64_t offset, const std::string& bytes) {
  int handle = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(::pwrite(handle, bytes.data(), bytes.size(), offset),
            static_cast<ssize_t>(bytes.size()));
  ::close(handle);
}

TEST_F(DamagedTest, RecordsBeyondFourGibibytesAreReadFromTheirOwnOffsets) {
  // Records of 65,535 bytes after a header of 65: record 65,538 is the first to start past
  // 4 GiB. The file is sparse, 4.5 GiB long; the records between the first two and the last
  // three are marked deleted, so the listing steps over 4 GiB by seeks alone.
  constexpr std::int64_t RecordLength = 65535;
  constexpr std::int64_t HeaderLength = 65;
  constexpr std::uint32_t Count = 65540;
  auto record = [](const std::string& value) {
    return " " + value + std::string(RecordLength - 1 - value.size(), ' ');
  };
  const std::string path = TableBuilder()
                               .Field("V", 'C', 4)
                               .RecordLength(RecordLength)
                               .Count(Count)
                               .RawRecord(record("one"))
                               .RawRecord(record("two"))
                               .Write(dir, "BIG.DBF");
  ASSERT_EQ(::truncate(path.c_str(), (std::int64_t{9} << 29)), 0);
  int handle = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(handle, 0);
  for (std::uint32_t e = 3; e <= Count - 3; ++e)
    ASSERT_EQ(::pwrite(handle, "*", 1, HeaderLength + (e - 1) * RecordLength), 1);
  ::close(handle);
  for (std::uint32_t e = Count - 2; e <= Count; ++e) {
    ASSERT_GT(HeaderLength + (e - 1) * RecordLength, std::int64_t{1} << 32);
    writeAt(path, HeaderLength + (e - 1) * RecordLength, record("r" + std::to_string(e % 1000)));
  }
  CheckAll(
      dir,
      {
          {{"-rs", "BIG.DBF"},
           Lines({Title("BIG.DBF"), "", "Total: 65540 Records", "", "File Structure ---------",
                  "V                4     C", "Total:       65535 Bytes", ""}),
           "",
           0},
          {{"-l", "BIG.DBF"},
           Lines({Title("BIG.DBF"), "", "--------- 1", "V            one", "--------- 2",
                  "V            two", "--------- 65538", "V            r538", "--------- 65539",
                  "V            r539", "--------- 65540", "V            r540"}),
           "",
           0},
          // The flags of the records lie 65,535 bytes apart: the pass reads only the blocks
          // that hold them, beyond 4 GiB too. The rest of the sparse file is left over.
          {{"-ri", "BIG.DBF"},
           Lines(CheckReport(
               "BIG.DBF", HeaderLength, RecordLength, Count, std::uint64_t{9} << 29,
               {"Record length 65535 is 65530 bytes more than 1 + the field lengths = 5: "
                "padding after the fields",
                "No 0x1A after the last record (harmless)",
                "File holds 65540 whole records of 65540, 536674243 bytes left over",
                "65535 records deleted"})),
           "",
           0},
      });
}

TEST_F(DamagedTest, AListfileOf100000LinesIsReadToItsEnd) {
  // Five kinds of line in turn: a table, the same in lower case, an empty line (standard
  // input), a missing table and a file that is no table.
  dir.write("NOTES.TXT", "not a table");
  const std::string lines[] = {"TEST.DBF", "test.dbf", "", "NOPE.DBF", "NOTES.TXT"};
  std::string list;
  std::string out;
  std::string err;
  const std::string report = Lines(Join({TestTitle(), TestCount()}));
  for (int k = 0; k < 100000; ++k) {
    const std::string& line = lines[k % 5];
    list += line + "\r\n";
    if (k % 5 < 2) out += report;
    if (k % 5 == 2) err += WarningLine("Input from stdin not allowed");
    if (k % 5 > 2) err += NotValid(line);
  }
  dir.write("MANY.LST", list);
  CheckAll(dir, {{{"-r", "@MANY.LST"}, out, err, 2}});
}

// A script learns from the status whether every table is whole: the check's findings that
// show a table damaged end the run with 2, the others leave it at 0.
TEST_F(DamagedTest, TheTableCheckEndsWithStatusTwoForADamagedTableOnly) {
  struct Case {
    const char* name;
    TableBuilder table;
    bool damaged;
  };
  const Case cases[] = {
      {"WHOLE.DBF", TestTable(), false},
      {"CUT.DBF", TestTable().TruncateTo(120), true},
      {"NARROW.DBF", TestTable().RecordLength(10), true},
      {"ODDTYPE.DBF", TableBuilder().Field("X", 'Z', 3).Record({"abc"}).EndMarker(), true},
      {"DELETED.DBF", TestTable().DeletedRecord({"Gone", "  1"}), false},
      {"ODDNAME.DBF", TableBuilder().Field("A-B", 'C', 1).Record({"x"}).EndMarker(), false},
      {"TWICE.DBF",
       TableBuilder().Field("A", 'C', 1).Field("a", 'C', 1).Record({"x", "y"}).EndMarker(), false},
      {"LEFTOVER.DBF", TestTable().Count(1), false},
      {"NOMARK.DBF", TestTable().EndMarker(false), false},
      {"PADDED.DBF", TableBuilder().Field("A", 'C', 3).RecordLength(10).Record({"abc"}).EndMarker(),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.table.Write(dir, c.name);
    Outcome got = Karvel({"-ri", c.name});
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.status, c.damaged ? 2 : 0);
    // Only a damaged table misses the table check's all-clear, harmless notes aside.
    if (c.damaged) {
      EXPECT_EQ(got.out.find("No problems found"), std::string::npos) << got.out;
    }
  }
  // Without -i nothing is checked, and a table that opens is reported with status 0.
  EXPECT_EQ(Karvel({"-r", "ODDTYPE.DBF"}).status, 0);
}

TEST_F(DamagedTest, AMissingMemoFileIsAProblemOfTheTableCheck) {
  TableBuilder()
      .Version(0x83)
      .Field("NOTES", 'M', 10)
      .Record({"         1"})
      .EndMarker()
      .Write(dir, "T.DBF");
  Outcome got = Karvel({"-ri", "T.DBF"});
  EXPECT_NE(got.out.find("Memo file:     T.DBT missing\r\n"
                         "Memo file T.DBT missing: the memo fields cannot be read\r\n"),
            std::string::npos)
      << got.out;
  EXPECT_EQ(got.out.find("No problems found"), std::string::npos) << got.out;
  EXPECT_EQ(got.err, "");
  EXPECT_EQ(got.status, 2);
  // With its memo file there, the same table is whole.
  dir.write("T.DBT", std::string(512, '\0') + "text\x1A");
  got = Karvel({"-ri", "T.DBF"});
  EXPECT_NE(got.out.find("Memo file:     T.DBT found\r\nNo problems found\r\n"), std::string::npos)
      << got.out;
  EXPECT_EQ(got.status, 0);
}

}  // namespace
}  // namespace karvel::test
