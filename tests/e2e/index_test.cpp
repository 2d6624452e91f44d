// Index files end to end: -o lists the records in a tag's order for every output, as the
// Perl reader of Debian's libdbd-xbase-perl orders them; -k finds what a full scan finds;
// -i lists every index and tag and finds nothing on the intact ones, and each kind of
// finding on an index made stale or damaged after it was written.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "e2e_support.h"
#include "outside_programs.h"

namespace karvel::test {
namespace {

namespace fs = std::filesystem;

const fs::path IndexTables = KARVEL_INDEX_TABLES;

std::vector<std::string> SplitLines(const std::string& text, const std::string& eol = "\r\n") {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find(eol, at)) != std::string::npos; at = end + eol.size())
    lines.push_back(text.substr(at, end - at));
  return lines;
}

// The record numbers of a row listing (-t), in the order listed.
std::vector<int> Listed(const std::string& out) {
  std::vector<int> records;
  const std::vector<std::string> lines = SplitLines(out);
  for (std::size_t i = 3; i < lines.size(); ++i) {
    std::istringstream line(lines[i]);
    int record = 0;
    if (line >> record) records.push_back(record);
  }
  return records;
}

// The lines of -i from the first index line on.
std::vector<std::string> IndexLines(const std::string& out) {
  const std::vector<std::string> lines = SplitLines(out);
  auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("Index file:", 0) == 0;
  });
  return std::vector<std::string>(first, lines.end());
}

// The Perl reader's order of a tag (an empty tag for a file of one key).
const char* const PerlOrder =
    "use XBase::Index; $i = XBase::Index->new($ARGV[0], ($ARGV[1] ne '' ? (tag => $ARGV[1]) : "
    "()), type => 'char') or die XBase::Index->errstr; $i->prepare_select; "
    "while (($k, $r) = $i->fetch) { print \"$r\\n\" }";

struct IndexCase {
  std::string table;  // relative to IndexTables
  std::string order;  // what -o gets: a tag, or an index file's name
  std::string index;  // the index file, for the Perl reader
  std::string tag;    // the tag, for the Perl reader; empty for a file of one key
};

// Every tag of every real index.
std::vector<IndexCase> RealIndexes() {
  std::vector<IndexCase> cases = {
      {"dbd-xbase/ndx-char.dbf", "ndx-char.ndx", "ndx-char.ndx", ""},
      {"dbd-xbase/ndx-num.dbf", "ndx-num.ndx", "ndx-num.ndx", ""},
      {"dbd-xbase/ndx-date.dbf", "ndx-date.ndx", "ndx-date.ndx", ""},
      {"dbd-xbase/ntx-char.dbf", "ntx-char.ntx", "ntx-char.ntx", ""},
  };
  for (const char* tag : {"AUDIO", "FACILITY", "FILM", "MAIN", "ROOMNAME"})
    cases.push_back({"dbd-xbase/rooms.dbf", tag, "rooms.cdx", tag});
  const std::pair<const char*, const char*> fox[] = {
      {"calls", "CALL_ID"},    {"calls", "CONTACT_ID"}, {"contacts", "CONTACT_ID"},
      {"contacts", "TYPE_ID"}, {"setup", "KEY_NAME"},   {"types", "TYPE_ID"}};
  for (const auto& [table, tag] : fox)
    cases.push_back(
        {std::string("ruby-dbf/") + table + ".dbf", tag, std::string(table) + ".CDX", tag});
  return cases;
}

class IndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    perl = FindProgram("perl");
    KARVEL_NEED_PROGRAM(perl, "perl");
    if (RunOutside(perl, {"-MXBase::Index", "-e", "1"}).status != 0)
      GTEST_SKIP() << "libdbd-xbase-perl is not installed (./dev test installs it)";
  }
  static Outcome Karvel(const fs::path& table, std::vector<std::string> options,
                        const std::string& workDir = "") {
    options.push_back(table.filename().string());
    return RunKarvel({.args = options,
                      .workDir = workDir.empty() ? table.parent_path().string() : workDir,
                      .timeLimit = 60});
  }
  std::vector<int> Perl(const fs::path& where, const std::string& index, const std::string& tag) {
    const Outcome got = RunOutside(perl, {"-e", PerlOrder, index, tag}, "", where.string());
    EXPECT_EQ(got.status, 0) << got.err;
    std::vector<int> records;
    std::istringstream lines(got.out);
    for (int record; lines >> record;) records.push_back(record);
    return records;
  }

  // Writes PEOPLE.dbf with the Perl writer: one record a line of name, tab, id, tab, date;
  // a line that starts with "*" is a deleted record.
  void WriteTable(const std::string& rows) {
    const char* const script =
        "use XBase; my $t = XBase->create(name => 'PEOPLE', field_names => ['NAME', 'ID', "
        "'BORN'], field_types => ['C', 'N', 'D'], field_lengths => [12, 5, 8], "
        "field_decimals => [0, 0, 0]) or die XBase->errstr; my $n = 0; while (<STDIN>) { "
        "chomp; my $del = s/^\\*//; $t->set_record($n, split /\\t/); $t->delete_record($n) "
        "if $del; $n++ } $t->close";
    const Outcome got = RunOutside(perl, {"-e", script}, rows, dir.path());
    ASSERT_EQ(got.status, 0) << got.err;
  }
  // Sets record (1-based) of PEOPLE.dbf with the Perl writer, or appends it.
  void SetRecord(int record, const std::string& name, const std::string& id,
                 const std::string& born) {
    const char* const script =
        "use XBase; my $t = XBase->new('PEOPLE.dbf') or die XBase->errstr; "
        "$t->set_record($ARGV[0] - 1, @ARGV[1..3]) or die $t->errstr; $t->close";
    const Outcome got =
        RunOutside(perl, {"-e", script, std::to_string(record), name, id, born}, "", dir.path());
    ASSERT_EQ(got.status, 0) << got.err;
  }
  std::string perl;
  TempDir dir;
};

TEST_F(IndexTest, EveryRealTagListsItsRecordsInThePerlReadersOrder) {
  for (const IndexCase& c : RealIndexes()) {
    SCOPED_TRACE(c.table + " -o" + c.order);
    const fs::path table = IndexTables / c.table;
    const Outcome got = Karvel(table, {"-t", "-d", "-o" + c.order});
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.status, 0);
    const std::vector<int> expected = Perl(table.parent_path(), c.index, c.tag);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(Listed(got.out), expected);
  }
}

// The rows of each output in index order are the rows of the table's own order, taken in
// the order of the tag's records; -n counts positions in that order, -f and -d apply.
TEST_F(IndexTest, EveryOutputComesInIndexOrderAndTheRangeCountsPositions) {
  const fs::path table = IndexTables / "dbd-xbase/rooms.dbf";
  const std::vector<int> order = Perl(table.parent_path(), "rooms.cdx", "ROOMNAME");
  ASSERT_EQ(order.size(), 42u);
  const struct {
    std::vector<std::string> options;
    std::size_t skip;  // lines before the first record's
  } outputs[] = {
      {{"-c"}, 1},
      {{"-c", "-fFACILITY,ROOMNAME"}, 1},
      {{"-j"}, 0},
      {{"-t", "-u"}, 3},
  };
  for (const auto& o : outputs) {
    SCOPED_TRACE(o.options[0] + (o.options.size() > 1 ? " " + o.options[1] : ""));
    const std::string eol = o.options[0] == "-c" ? "\r\n" : "\n";
    const std::vector<std::string> plain = SplitLines(Karvel(table, o.options).out, eol);
    std::vector<std::string> options = o.options;
    options.push_back("-oROOMNAME");
    const Outcome got = Karvel(table, options);
    EXPECT_EQ(got.err, "");
    std::vector<std::string> expected(plain.begin(), plain.begin() + o.skip);
    for (int record : order) expected.push_back(plain[o.skip + record - 1]);
    EXPECT_EQ(SplitLines(got.out, eol), expected);
    options.push_back("-n3-5");
    expected.erase(expected.begin() + o.skip, expected.begin() + o.skip + 2);
    expected.resize(o.skip + 3);
    EXPECT_EQ(SplitLines(Karvel(table, options).out, eol), expected);
  }
  // The listing's entries carry each record's own number.
  const Outcome listing = Karvel(table, {"-l", "-oROOMNAME", "-n1-3"});
  std::vector<int> numbers;
  for (const std::string& line : SplitLines(listing.out))
    if (line.rfind("--------- ", 0) == 0) numbers.push_back(std::stoi(line.substr(10)));
  EXPECT_EQ(numbers, std::vector<int>(order.begin(), order.begin() + 3));
  // SQL: the rows inserted in index order.
  const Outcome sql = Karvel(table, {"-q", "-oROOMNAME", "-fROOMNAME"});
  EXPECT_LT(sql.out.find("'ADR-Foley'"), sql.out.find("'Bay  1'"));
}

TEST_F(IndexTest, DeletedRecordsAreLeftOutOfTheOrderUnlessDAsksForThem) {
  std::ifstream in(IndexTables / "dbd-xbase/rooms.dbf", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  bytes[97 + 21 * 1] = '*';  // record 2
  dir.write("ROOMS.DBF", bytes);
  fs::copy_file(IndexTables / "dbd-xbase/rooms.cdx", dir.at("ROOMS.CDX"));
  const std::vector<int> order = Perl(IndexTables / "dbd-xbase", "rooms.cdx", "ROOMNAME");
  std::vector<int> live = order;
  live.erase(std::find(live.begin(), live.end(), 2));
  EXPECT_EQ(Listed(Karvel(dir.at("ROOMS.DBF"), {"-t", "-oROOMNAME"}).out), live);
  EXPECT_EQ(Listed(Karvel(dir.at("ROOMS.DBF"), {"-t", "-d", "-oROOMNAME"}).out), order);
}

// -k: the records whose key begins with the value (equals it, for a number), in index
// order: those of the full listing in that order whose field holds such a value, as a full
// scan of the table (-cb) reads it.
TEST_F(IndexTest, AKeyLooksUpTheRecordsAFullScanFinds) {
  const struct {
    const char* table;
    const char* order;
    const char* field;
    const char* key;
    bool number;
  } cases[] = {
      {"dbd-xbase/rooms.dbf", "ROOMNAME", "ROOMNAME", "Bay", false},
      {"dbd-xbase/rooms.dbf", "ROOMNAME", "ROOMNAME", "\"Bay  1\"", false},
      {"dbd-xbase/rooms.dbf", "FACILITY", "FACILITY", "Audio", false},
      {"dbd-xbase/rooms.dbf", "ROOMNAME", "ROOMNAME", "Nothing", false},
      {"ruby-dbf/calls.dbf", "CONTACT_ID", "CONTACT_ID", "3", true},
      {"ruby-dbf/calls.dbf", "CALL_ID", "CALL_ID", "16", true},
      {"ruby-dbf/contacts.dbf", "TYPE_ID", "CONTACT_TY", "1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.order) + " " + c.key);
    const fs::path table = IndexTables / c.table;
    const std::vector<std::string> values =
        SplitLines(Karvel(table, {"-c", "-b", "-f" + std::string(c.field)}).out);
    std::string key = c.key;
    key.erase(std::remove(key.begin(), key.end(), '"'), key.end());
    std::vector<int> expected;
    for (int record : Listed(Karvel(table, {"-t", "-o" + std::string(c.order)}).out)) {
      const std::string& value = values[record];
      if (c.number ? value == key : value.rfind(key, 0) == 0) expected.push_back(record);
    }
    const Outcome got =
        Karvel(table, {"-t", "-o" + std::string(c.order), "-k" + std::string(c.key)});
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(Listed(got.out), expected);
    if (std::string(c.key) != "Nothing") {
      EXPECT_FALSE(expected.empty());
    }
  }
}

// Every key of each NDX, NTX and CDX tag looked up: the records found are those that the
// full walk lists with a key that begins so.
TEST_F(IndexTest, EveryKeyOfEveryRealIndexIsFoundByLookingItUp) {
  const struct {
    const char* table;
    const char* order;
    const char* peer;  // the keys as the Perl reader read them: record, tab, key
  } cases[] = {
      {"dbd-xbase/ndx-char.dbf", "ndx-char.ndx", "dbd-xbase/ndx-char.ndx.order.tsv"},
      {"dbd-xbase/ndx-num.dbf", "ndx-num.ndx", "dbd-xbase/ndx-num.ndx.order.tsv"},
      {"dbd-xbase/ntx-char.dbf", "ntx-char.ntx", "dbd-xbase/ntx-char.ntx.order.tsv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    std::map<std::string, std::vector<int>> byKey;
    std::vector<std::string> keys;
    std::ifstream in(IndexTables / c.peer);
    for (std::string line; std::getline(in, line);) {
      const std::string key = line.substr(line.find('\t') + 1);
      if (byKey.find(key) == byKey.end()) keys.push_back(key);
      byKey[key].push_back(std::stoi(line));
    }
    const fs::path table = IndexTables / c.table;
    for (const std::string& key : keys) {
      SCOPED_TRACE(key);
      const Outcome got = Karvel(table, {"-t", "-d", "-o" + std::string(c.order), "-k" + key});
      // A character key matches as a prefix: every key that begins with it.
      std::vector<int> expected;
      std::ifstream again(IndexTables / c.peer);
      const bool number = std::string(c.order) == "ndx-num.ndx";
      for (std::string line; std::getline(again, line);) {
        const std::string other = line.substr(line.find('\t') + 1);
        if (number ? other == key : other.rfind(key, 0) == 0) expected.push_back(std::stoi(line));
      }
      EXPECT_EQ(Listed(got.out), expected);
    }
  }
  // A date key is looked up as YYYYMMDD: Julian day 2450701 is 1997-09-09.
  std::vector<int> expected;
  std::ifstream dates(IndexTables / "dbd-xbase/ndx-date.ndx.order.tsv");
  for (std::string line; std::getline(dates, line);)
    if (line.substr(line.find('\t') + 1) == "2450701") expected.push_back(std::stoi(line));
  EXPECT_EQ(Listed(Karvel(IndexTables / "dbd-xbase/ndx-date.dbf",
                          {"-t", "-d", "-ondx-date.ndx", "-k19970909"})
                       .out),
            expected);
}

TEST_F(IndexTest, AMissingTagOrIndexIsAWarningAndListsNoRecord) {
  const fs::path rooms = IndexTables / "dbd-xbase/rooms.dbf";
  const fs::path plain = IndexTables / "dbd-xbase/ndx-char.dbf";
  const struct {
    fs::path table;
    std::vector<std::string> options;
    std::string err;
    int status;
  } cases[] = {
      {rooms, {"-t", "-oNOSUCH"}, "KARVEL: Warning: Tag \"NOSUCH\" not in \"ROOMS.DBF\"!\r\n", 2},
      {plain, {"-t", "-oNAME"}, "KARVEL: Warning: Tag \"NAME\" not in \"NDX-CHAR.DBF\"!\r\n", 2},
      {plain, {"-t", "-oNONE.NDX"}, "KARVEL: Warning: Index \"NONE.NDX\" not found!\r\n", 2},
      {plain,
       {"-t", "-ondx-char.dbf"},
       "KARVEL: Warning: Index \"ndx-char.dbf\" is of no format the program reads!\r\n",
       2},
      {rooms, {"-t", "-oROOMNAME", "-kx"}, "", 0},
      {IndexTables / "dbd-xbase/ndx-num.dbf",
       {"-t", "-ondx-num.ndx", "-kabc"},
       "KARVEL: Warning: Key \"abc\" is no value of tag \"NDX-NUM\" in \"NDX-NUM.DBF\"!\r\n",
       2},
      {IndexTables / "dbd-xbase/ndx-date.dbf",
       {"-t", "-ondx-date.ndx", "-k1997-09-09"},
       "KARVEL: Warning: Key \"1997-09-09\" is no value of tag \"NDX-DATE\" in \"NDX-\r\n"
       "                 DATE.DBF\"!\r\n",
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options[1]);
    const Outcome got = Karvel(c.table, c.options);
    EXPECT_EQ(got.err, c.err);
    EXPECT_EQ(got.status, c.status);
    EXPECT_TRUE(Listed(got.out).empty()) << got.out;
  }
  // A production MDX whose header names no block size is found by the table's name and
  // refused, as damage.
  fs::copy_file(rooms, dir.at("ROOMS.DBF"));
  dir.write("ROOMS.MDX", std::string(2048, '\0'));
  const Outcome mdx = Karvel(dir.at("ROOMS.DBF"), {"-t", "-oROOMNAME"}, dir.path());
  EXPECT_EQ(mdx.err,
            "KARVEL: Warning: Index \"ROOMS.MDX\" cannot be read: its header describes no \r\n"
            "                 index the program reads!\r\n");
  EXPECT_EQ(mdx.status, 2);
  const Outcome listed = Karvel(dir.at("ROOMS.DBF"), {"-i"}, dir.path());
  EXPECT_EQ(IndexLines(listed.out),
            (std::vector<std::string>{
                "Index file:    ROOMS.MDX cannot be read: its header describes no index the "
                "program reads",
                "File holds 42 whole records of 42, 1 byte left over after the 0x1A",
                "Index file ROOMS.MDX cannot be read", ""}));
  EXPECT_EQ(listed.status, 2);
  const Outcome alone = Karvel(rooms, {"-t", "-kBay"});
  EXPECT_EQ(alone.err, "KARVEL: Error: Option k needs option o! Type KARVEL -h/-H for help\r\n");
  EXPECT_EQ(alone.status, 255);
}

TEST_F(IndexTest, TheCheckListsEveryRealIndexAndFindsNothingFalse) {
  const Outcome rooms = Karvel(IndexTables / "dbd-xbase/rooms.dbf", {"-i"});
  EXPECT_EQ(rooms.status, 0);
  EXPECT_EQ(
      IndexLines(rooms.out),
      (std::vector<std::string>{
          "Index file:    ROOMS.CDX, CDX (FoxPro compound), 5 tags",
          "Tag AUDIO: key roomname; for TRIM(UPPER(facility))==\"AUDIO\"; type C, length 10; 13 "
          "keys",
          "Tag FACILITY: key facility; type C, length 10; 42 keys",
          "Tag FILM: key roomname; for TRIM(UPPER(facility))==\"FILM\"; type C, length 10; 6 keys",
          "Tag MAIN: key roomname; for TRIM(UPPER(facility))==\"MAIN\"; type C, length 10; 21 keys",
          "Tag ROOMNAME: key roomname; type C, length 10; 42 keys",
          "File holds 42 whole records of 42, 1 byte left over after the 0x1A", ""}));
  const struct {
    const char* table;
    std::vector<std::string> options;
    std::vector<std::string> lines;
  } cases[] = {
      {"dbd-xbase/ndx-num.dbf",
       {"-i", "-ondx-num.ndx"},
       {"Index file:    ndx-num.ndx, NDX (dBase III), 1 tag",
        "Tag NDX-NUM: key field1; type N, length 8; 594 keys", "No problems found", ""}},
      {"dbd-xbase/ndx-date.dbf",
       {"-i", "-ondx-date.ndx"},
       {"Index file:    ndx-date.ndx, NDX (dBase III), 1 tag",
        "Tag NDX-DATE: key field1; type D, length 8; 297 keys", "No problems found", ""}},
      {"dbd-xbase/ntx-char.dbf",
       {"-i", "-ontx-char.ntx"},
       {"Index file:    ntx-char.ntx, NTX (Clipper), 1 tag",
        "Tag NTX-CHAR: key ntx_char->v1; type C, length 78; 68 keys",
        "No 0x1A after the last record (harmless)", ""}},
      {"ruby-dbf/contacts.dbf",
       {"-i"},
       {"Index file:    CONTACTS.CDX, CDX (FoxPro compound), 2 tags",
        "Tag CONTACT_ID: key contact_id; type I, length 4; 5 keys",
        "Tag TYPE_ID: key contact_type_id; type I, length 4; 5 keys",
        "Header length 1224 is 263 bytes more than 33 + 32 * 29 = 961: the Visual FoxPro block "
        "(harmless)",
        ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    const Outcome got = Karvel(IndexTables / c.table, c.options);
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(IndexLines(got.out), c.lines);
  }
  // Every real table: each tag listed, no finding about any.
  for (const IndexCase& c : RealIndexes()) {
    SCOPED_TRACE(c.table + " " + c.order);
    std::vector<std::string> options = {"-i"};
    if (c.tag.empty()) options.push_back("-o" + c.order);
    const Outcome got = Karvel(IndexTables / c.table, options);
    EXPECT_EQ(got.status, 0) << got.out;
    const std::vector<std::string> lines = IndexLines(got.out);
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [&](const std::string& line) {
                             return line.rfind("Tag ", 0) == 0 &&
                                    line.find(" keys") != std::string::npos;
                           }),
              lines.end());
    for (const std::string& line : lines)
      EXPECT_EQ(line.find("Tag " + std::string(c.tag.empty() ? "" : c.tag) + ": 1"),
                std::string::npos)
          << line;
  }
}

// The benchmark's table of 5,000 records with its NDX on NAME: a tree of four levels whose
// order has nothing to do with the records', read in batches of growing size.
TEST_F(IndexTest, ALargeIndexListsInThePerlReadersOrderBatchAfterBatch) {
  const Outcome made = RunOutside(KARVEL_MAKE_TABLE, {"-n", "5000", "-d", "97", "-x",
                                                      dir.at("BIG.NDX"), "-o", dir.at("BIG.DBF")});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::vector<int> order = Perl(dir.path(), "BIG.NDX", "");
  ASSERT_EQ(order.size(), 5000u);
  const fs::path table = dir.at("BIG.DBF");
  EXPECT_EQ(Listed(Karvel(table, {"-t", "-d", "-oBIG.NDX"}).out), order);
  std::vector<int> live;
  for (int record : order)
    if (record % 97 != 0) live.push_back(record);
  EXPECT_EQ(Listed(Karvel(table, {"-t", "-oBIG.NDX", "-fID"}).out), live);
  EXPECT_EQ(Listed(Karvel(table, {"-t", "-d", "-oBIG.NDX", "-n601-4700"}).out),
            std::vector<int>(order.begin() + 600, order.begin() + 4700));
  const std::vector<std::string> lines = IndexLines(Karvel(table, {"-i", "-oBIG.NDX"}).out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Tag BIG: key NAME; type C, length 24; 5000 keys");
  for (std::size_t i = 2; i < lines.size(); ++i)
    EXPECT_NE(lines[i].rfind("Tag ", 0), 0u) << lines[i];
}

// Copies of a real table and its index, changed after the index was written.
TEST_F(IndexTest, AStaleOrDamagedIndexShowsEachFinding) {
  const fs::path source = IndexTables / "dbd-xbase";
  auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  const std::string table = read(source / "ndx-char.dbf");
  const std::string index = read(source / "ndx-char.ndx");
  const std::size_t header =
      static_cast<unsigned char>(table[8]) | static_cast<unsigned char>(table[9]) << 8;
  const std::size_t length = static_cast<unsigned char>(table[10]);
  auto field = [&](int record) { return header + (record - 1) * length + 1; };
  // The first leaf (block 1): its count, then entries of 88 bytes: child, record, key.
  const std::size_t leaf = 512;
  auto entry = [&](int i) { return leaf + 4 + 88 * i; };

  std::string changed = table;
  changed.replace(field(17), 3, "ZZZ");
  std::string shorter = table;
  shorter[4] = static_cast<char>(shorter[4] - 1);  // the count one record less
  std::string longer = table;                      // one record more, which the index never saw
  longer[4] = static_cast<char>(longer[4] + 1);
  longer.insert(longer.size() - 1, " " + std::string(length - 1, 'Q'));
  std::string swapped = index;  // the first two keys of the first leaf exchanged
  std::swap_ranges(swapped.begin() + entry(0) + 8, swapped.begin() + entry(0) + 88,
                   swapped.begin() + entry(2) + 8);
  std::string twice = index;  // the first entry's record number that of the second
  twice.replace(entry(0) + 4, 4, index.substr(entry(1) + 4, 4));
  std::string pastEnd = index;  // the root's first child past the end of the file
  const std::size_t root = 512 * static_cast<unsigned char>(index[0]);
  pastEnd.replace(root + 4, 4, std::string("\x63\x00\x00\x00", 4));

  const struct {
    const char* what;
    std::string table;
    std::string index;
    std::vector<std::string> findings;
  } cases[] = {
      {"intact", table, index, {"No problems found"}},
      {"a record changed",
       changed,
       index,
       {"Tag T: 1 key does not match its record (first: record 17, key \"4\", record holds "
        "\"ZZZ\")"}},
      {"a record removed",
       shorter,
       index,
       {"Tag T: 1 key points to no record (first: record 28 of 27)"}},
      {"a record added", longer, index, {"Tag T: 1 live record not indexed (first: record 29)"}},
      {"two keys exchanged",
       table,
       swapped,
       {"Tag T: 1 key out of order (first: record 20, key \"1\" after \"10\")",
        "Tag T: 2 keys do not match their records (first: record 4, key \"10\", record "
        "holds \"1\")"}},
      {"a record indexed twice",
       table,
       twice,
       {"Tag T: 1 record indexed more than once (first: record 20)",
        "Tag T: 1 live record not indexed (first: record 4)"}},
      {"a pointer past the end",
       table,
       pastEnd,
       {"Tag T: the index is damaged: a pointer leads past the end of the file (node at "
        "50688)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("T.DBF", c.table);
    dir.write("T.NDX", c.index);
    const Outcome got = Karvel(dir.at("T.DBF"), {"-i", "-oT.NDX"}, dir.path());
    // The tag's findings, after its own line; the table's own are another test's.
    const std::vector<std::string> lines = IndexLines(got.out);
    ASSERT_GE(lines.size(), 3u) << got.out;
    EXPECT_EQ(lines[1].rfind("Tag T: key v1; type C, length 78; ", 0), 0u) << lines[1];
    std::vector<std::string> findings;
    for (auto line = lines.begin() + 2; line != lines.end(); ++line)
      if (line->rfind("Tag T: ", 0) == 0 || *line == "No problems found") findings.push_back(*line);
    EXPECT_EQ(findings, c.findings) << got.out;
    EXPECT_EQ(got.status, c.findings[0] == "No problems found" ? 0 : 2);
  }
  // The listing in the order of the damaged index warns, after the records it reached.
  dir.write("T.NDX", pastEnd);
  const Outcome listed = Karvel(dir.at("T.DBF"), {"-t", "-oT.NDX"}, dir.path());
  EXPECT_EQ(listed.err,
            "KARVEL: Warning: Index \"T.NDX\" is damaged: a pointer leads past the end of the \r\n"
            "                 file!\r\n");
  EXPECT_EQ(listed.status, 2);
}

// Tables written by the Perl writer (IndexTest::WriteTable), indexed by libxbase64 (NDX on a
// character, a numeric and a date field), then changed after the index was written. The library
// builds a sound index of one node only (its splits leave the leaves without a branch above them,
// which the check reports), so the tables are small; the real indexes have trees of many levels.
class WrittenIndexTest : public IndexTest {
 protected:
  void SetUp() override {
    IndexTest::SetUp();
    if (IsSkipped()) return;
#ifdef KARVEL_NDX_WRITER
    writer = KARVEL_NDX_WRITER;
#endif
    if (writer.empty()) GTEST_SKIP() << "libxbase64-dev is not installed (./dev test installs it)";
  }
  void Index(const std::string& index, const std::string& expression) {
    const Outcome got =
        RunOutside(writer, {dir.at("PEOPLE.dbf"), dir.at(index), expression}, "", dir.path());
    ASSERT_EQ(got.status, 0) << got.err;
  }
  // The findings of -i on the index: the lines about its tag after the tag's own, or
  // "No problems found".
  std::vector<std::string> Findings(const std::string& index) {
    const Outcome got = Karvel(dir.at("PEOPLE.DBF"), {"-i", "-o" + index}, dir.path());
    const std::vector<std::string> lines = IndexLines(got.out);
    std::vector<std::string> findings;
    for (std::size_t i = 2; i < lines.size(); ++i)
      if (lines[i].rfind("Tag ", 0) == 0 || lines[i] == "No problems found")
        findings.push_back(lines[i]);
    return findings;
  }

  std::string writer;
};

std::string PeopleRows() {
  const char* const names[] = {"Smith", "Jones", "Adams",  "Brown", "Miller", "Young",
                               "Klein", "Meyer", "Zeller", "Abbot", "Jonas",  "Smithers"};
  std::string rows;
  std::uint32_t state = 12345;
  auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF; };
  for (int i = 0; i < 20; ++i) {
    if (i % 7 == 5) rows += "*";
    rows += names[next() % 12];
    rows += "\t" + std::to_string(static_cast<int>(next() % 2000) - 400);
    char born[16];
    std::snprintf(born, sizeof born, "%04u%02u%02u", 1930 + next() % 80, 1 + next() % 12,
                  1 + next() % 28);
    rows += std::string("\t") + born + "\n";
  }
  return rows;
}

TEST_F(WrittenIndexTest, ItsIndexesReadAsThePerlReaderReadsThemAndCheckClean) {
  WriteTable(PeopleRows());
  const std::pair<const char*, const char*> indexes[] = {
      {"NAME.NDX", "NAME"}, {"ID.NDX", "ID"}, {"BORN.NDX", "BORN"}};
  for (const auto& [index, expression] : indexes) {
    SCOPED_TRACE(index);
    Index(index, expression);
    const Outcome got =
        Karvel(dir.at("PEOPLE.DBF"), {"-t", "-d", "-o" + std::string(index)}, dir.path());
    EXPECT_EQ(got.err, "");
    const std::vector<int> order = Perl(dir.path(), index, "");
    EXPECT_EQ(order.size(), 20u);
    EXPECT_EQ(Listed(got.out), order);
    // The table's own lines (its deleted records) aside, nothing.
    EXPECT_EQ(Findings(index), std::vector<std::string>{});
  }
  // Lookups agree with a full scan: the live records in index order whose field holds the
  // value (a name as a prefix, a number and a date whole).
  const struct {
    const char* index;
    int field;  // in the -c row: NAME, ID, BORN
    std::string key;
  } lookups[] = {
      {"NAME.NDX", 0, "Smith"}, {"NAME.NDX", 0, "Jon"}, {"NAME.NDX", 0, "Zz"},
      {"ID.NDX", 1, "-12"},     {"ID.NDX", 1, "1000"},  {"BORN.NDX", 2, "19900101"},
  };
  const std::vector<std::string> rows = SplitLines(Karvel(dir.at("PEOPLE.DBF"), {"-c", "-d"}).out);
  for (const auto& l : lookups) {
    SCOPED_TRACE(std::string(l.index) + " " + l.key);
    std::vector<int> expected;
    for (int record : Listed(
             Karvel(dir.at("PEOPLE.DBF"), {"-t", "-o" + std::string(l.index)}, dir.path()).out)) {
      std::vector<std::string> values;
      std::istringstream row(rows[record]);
      for (std::string value; std::getline(row, value, ',');) values.push_back(value);
      const std::string& value = values[l.field + 1];
      if (l.field == 0 ? value.rfind(l.key, 0) == 0 : value == l.key) expected.push_back(record);
    }
    const Outcome got =
        Karvel(dir.at("PEOPLE.DBF"), {"-t", "-o" + std::string(l.index), "-k" + l.key}, dir.path());
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(Listed(got.out), expected);
  }
}

TEST_F(WrittenIndexTest, ARecordChangedOrAddedAfterTheIndexIsFound) {
  WriteTable(PeopleRows());
  Index("NAME.NDX", "NAME");
  Index("ID.NDX", "ID");
  Index("BORN.NDX", "BORN");
  SetRecord(17, "Quincy", "4242", "20010203");
  EXPECT_EQ(Findings("NAME.NDX")[0].rfind("Tag NAME: 1 key does not match its record (first: "
                                          "record 17, key \"",
                                          0),
            0u);
  EXPECT_NE(Findings("NAME.NDX")[0].find("record holds \"Quincy\")"), std::string::npos);
  EXPECT_NE(Findings("ID.NDX")[0].find("record holds \"4242\")"), std::string::npos);
  EXPECT_NE(Findings("BORN.NDX")[0].find("record holds \"20010203\")"), std::string::npos);
  SetRecord(21, "Young", "7", "19991231");
  const std::vector<std::string> after = Findings("ID.NDX");
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0], "Tag ID: 1 live record not indexed (first: record 21)");
  EXPECT_NE(after[1].find("record holds \"4242\")"), std::string::npos);
}

// FoxPro's non-compact IDX, which no peer writes: the test lays the files out itself, and
// the Perl reader is the judge that each is laid out as meant (it lists the keys in the
// order the builder sorted them) before KARVEL's order is held against the Perl reader's.
struct PlainKey {
  std::string key;
  int record;
};

void PutLittle(std::string& bytes, std::size_t at, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A file of 512-byte nodes: the keys sorted (stably, so equal keys keep their records'
// order), perNode of them to a leaf and perNode children to a branch, each branch entry
// the greatest key below its child; siblings linked, the root marked.
std::string PlainIdx(std::vector<PlainKey> keys, std::size_t keyLength, std::size_t perNode,
                     const std::string& expression, const std::string& forExpression, bool unique) {
  std::stable_sort(keys.begin(), keys.end(),
                   [](const PlainKey& a, const PlainKey& b) { return a.key < b.key; });
  struct Node {
    std::uint16_t attribute;
    std::vector<std::pair<std::string, std::uint32_t>> entries;
    std::uint32_t left;
    std::uint32_t right;
  };
  std::vector<Node> nodes;
  std::vector<std::pair<std::string, std::uint32_t>> level;
  for (const PlainKey& k : keys)
    level.push_back(
        {k.key + std::string(keyLength - k.key.size(), ' '), static_cast<std::uint32_t>(k.record)});
  std::uint16_t attribute = 2;
  std::uint32_t root = 0;
  for (;;) {
    std::vector<std::pair<std::string, std::uint32_t>> up;
    for (std::size_t i = 0; i < level.size(); i += perNode) {
      const std::size_t end = std::min(level.size(), i + perNode);
      const auto at = static_cast<std::uint32_t>(512 * (nodes.size() + 1));
      nodes.push_back({attribute,
                       {level.begin() + i, level.begin() + end},
                       i == 0 ? 0xFFFFFFFFu : at - 512,
                       end == level.size() ? 0xFFFFFFFFu : at + 512});
      up.push_back({level[end - 1].first, at});
    }
    if (up.size() == 1) {
      nodes.back().attribute |= 1;
      root = up[0].second;
      break;
    }
    level = up;
    attribute = 0;
  }
  std::string bytes(512 * (nodes.size() + 1), '\0');
  PutLittle(bytes, 0, root, 4);
  PutLittle(bytes, 4, 0xFFFFFFFFu, 4);
  PutLittle(bytes, 8, static_cast<std::uint32_t>(bytes.size()), 4);
  PutLittle(bytes, 12, static_cast<std::uint32_t>(keyLength), 2);
  bytes[14] = static_cast<char>((unique ? 0x01 : 0) | (forExpression.empty() ? 0 : 0x08));
  bytes.replace(16, expression.size(), expression);
  bytes.replace(236, forExpression.size(), forExpression);
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    const std::size_t at = 512 * (n + 1);
    PutLittle(bytes, at, nodes[n].attribute, 2);
    PutLittle(bytes, at + 2, static_cast<std::uint32_t>(nodes[n].entries.size()), 2);
    PutLittle(bytes, at + 4, nodes[n].left, 4);
    PutLittle(bytes, at + 8, nodes[n].right, 4);
    std::size_t entry = at + 12;
    for (const auto& [key, number] : nodes[n].entries) {
      bytes.replace(entry, keyLength, key);
      for (int i = 0; i < 4; ++i)
        bytes[entry + keyLength + i] = static_cast<char>(number >> (24 - 8 * i));
      entry += keyLength + 4;
    }
  }
  return bytes;
}

// The fields of PeopleRows' records: name, id and date, and whether the record is deleted.
struct Person {
  std::string name;
  int id;
  std::string born;
};

std::vector<Person> People() {
  std::vector<Person> people;
  std::istringstream rows(PeopleRows());
  for (std::string line; std::getline(rows, line);) {
    if (line[0] == '*') line.erase(0, 1);
    std::istringstream fields(line);
    Person p;
    std::string id;
    std::getline(fields, p.name, '\t');
    std::getline(fields, id, '\t');
    std::getline(fields, p.born, '\t');
    p.id = std::stoi(id);
    people.push_back(p);
  }
  return people;
}

struct PlainCase {
  const char* file;
  const char* expression;
  const char* forExpression;
  bool unique;
  std::size_t keyLength;
  std::size_t perNode;
  std::string (*key)(const Person&);
  bool (*holds)(const Person&);  // the FOR clause
};

std::string Upper(const Person& p) {
  std::string key = p.name;
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

const PlainCase PlainCases[] = {
    // Three levels: seven leaves of three keys under three branches under the root.
    {"UNAME.IDX", "UPPER(NAME)", "", false, 12, 3, Upper, [](const Person&) { return true; }},
    {"BORN.IDX", "DTOS(BORN)", "ID>0", false, 8, 4, [](const Person& p) { return p.born; },
     [](const Person& p) { return p.id > 0; }},
    {"NAME.IDX", "NAME", "", true, 12, 5, [](const Person& p) { return p.name; },
     [](const Person&) { return true; }},
};

std::string WritePlainIdx(TempDir& dir, const PlainCase& c, std::vector<int>& order) {
  std::vector<PlainKey> keys;
  std::vector<std::string> seen;
  const std::vector<Person> people = People();
  for (std::size_t r = 0; r < people.size(); ++r) {
    const std::string key = c.key(people[r]);
    if (!c.holds(people[r])) continue;
    if (c.unique && std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
    keys.push_back({key, static_cast<int>(r + 1)});
  }
  std::stable_sort(keys.begin(), keys.end(),
                   [](const PlainKey& a, const PlainKey& b) { return a.key < b.key; });
  order.clear();
  for (const PlainKey& k : keys) order.push_back(k.record);
  const std::string bytes =
      PlainIdx(keys, c.keyLength, c.perNode, c.expression, c.forExpression, c.unique);
  dir.write(c.file, bytes);
  return bytes;
}

TEST_F(IndexTest, NonCompactIdxReadsAsThePerlReaderReadsItAndChecksClean) {
  WriteTable(PeopleRows());
  for (const PlainCase& c : PlainCases) {
    SCOPED_TRACE(c.file);
    std::vector<int> meant;
    WritePlainIdx(dir, c, meant);
    const std::vector<int> order = Perl(dir.path(), c.file, "");
    EXPECT_EQ(order, meant);
    const Outcome got =
        Karvel(dir.at("PEOPLE.DBF"), {"-t", "-d", "-o" + std::string(c.file)}, dir.path());
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(Listed(got.out), order);
    const std::vector<std::string> lines = IndexLines(
        Karvel(dir.at("PEOPLE.DBF"), {"-i", "-o" + std::string(c.file)}, dir.path()).out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(lines[0].find("IDX (FoxPro)"), std::string::npos) << lines[0];
    std::string tag = std::string("Tag ") + c.file;
    tag.resize(tag.find('.'));
    EXPECT_EQ(lines[1].rfind(tag + ": key " + c.expression, 0), 0u) << lines[1];
    if (*c.forExpression != '\0') {
      EXPECT_NE(lines[1].find(c.forExpression), std::string::npos) << lines[1];
    }
    for (std::size_t i = 2; i < lines.size(); ++i)
      EXPECT_NE(lines[i].rfind("Tag ", 0), 0u) << lines[i];
  }
  // Lookups: the live records in index order whose key begins with the value.
  const struct {
    std::size_t plain;
    std::string value;
    std::string prefix;
  } lookups[] = {{0, "smi", "SMI"}, {0, "Zz", "ZZ"}, {1, "19", "19"}, {2, "Jon", "Jon"}};
  const std::vector<Person> people = People();
  for (const auto& l : lookups) {
    const PlainCase& c = PlainCases[l.plain];
    SCOPED_TRACE(std::string(c.file) + " " + l.value);
    std::vector<int> meant;
    WritePlainIdx(dir, c, meant);
    std::vector<int> expected;
    for (int record :
         Listed(Karvel(dir.at("PEOPLE.DBF"), {"-t", "-o" + std::string(c.file)}, dir.path()).out))
      if (c.key(people[record - 1]).rfind(l.prefix, 0) == 0) expected.push_back(record);
    const Outcome got = Karvel(dir.at("PEOPLE.DBF"),
                               {"-t", "-o" + std::string(c.file), "-k" + l.value}, dir.path());
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(Listed(got.out), expected);
  }
}

TEST_F(IndexTest, AStaleOrDamagedNonCompactIdxIsFound) {
  WriteTable(PeopleRows());
  std::vector<int> order;
  std::string bytes = WritePlainIdx(dir, PlainCases[0], order);
  SetRecord(17, "Quincy", "4242", "20010203");
  const auto findings = [this] {
    const std::vector<std::string> lines =
        IndexLines(Karvel(dir.at("PEOPLE.DBF"), {"-i", "-oUNAME.IDX"}, dir.path()).out);
    std::vector<std::string> found;
    for (std::size_t i = 2; i < lines.size(); ++i)
      if (lines[i].rfind("Tag ", 0) == 0 || lines[i].find("UNAME.IDX") != std::string::npos)
        found.push_back(lines[i]);
    return found;
  };
  std::vector<std::string> found = findings();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].rfind("Tag UNAME: 1 key does not match its record (first: record 17", 0), 0u)
      << found[0];
  // The root's first child made the root itself: a loop, reported, not followed.
  const std::uint32_t root =
      static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[1]) << 8;
  const std::string self = {0, 0, static_cast<char>(root >> 8), static_cast<char>(root)};
  bytes.replace(root + 12 + 12, 4, self);
  dir.write("UNAME.IDX", bytes);
  const Outcome got = Karvel(dir.at("PEOPLE.DBF"), {"-t", "-oUNAME.IDX"}, dir.path());
  EXPECT_NE(got.err.find("loop"), std::string::npos) << got.err;
  EXPECT_EQ(got.status, 2);
}

// dBase IV's production MDX, which no peer writes either: laid out by the test, judged by
// the Perl reader as the IDX files above are. Keys are bytes as stored: text, BCD numbers
// and dates as little-endian doubles of the Julian day.
struct MdxTag {
  std::string name;
  char type;
  std::string expression;
  std::string forExpression;
  std::size_t keyLength;
  std::size_t perNode;
  bool descending;
  bool unique;
  std::vector<PlainKey> keys;  // in the order stored
};

std::string Bcd(int value) {
  std::string key(12, '\0');
  std::string digits = std::to_string(value < 0 ? -value : value);
  const int exponent = static_cast<int>(digits.size());
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  if (value == 0) digits.clear();
  key[0] = static_cast<char>(0x34 + (value == 0 ? 0 : exponent));
  key[1] = static_cast<char>(digits.size() << 2 | (value < 0 ? 0x80 : 0) | 0x01);
  for (std::size_t i = 0; i < digits.size(); ++i)
    key[2 + i / 2] = static_cast<char>(key[2 + i / 2] | (digits[i] - '0') << (i % 2 == 0 ? 4 : 0));
  return key;
}

std::string JulianDouble(const std::string& yyyymmdd) {
  const int y = std::stoi(yyyymmdd.substr(0, 4));
  const int m = std::stoi(yyyymmdd.substr(4, 2));
  const int d = std::stoi(yyyymmdd.substr(6, 2));
  const int a = (14 - m) / 12;
  const int yy = y + 4800 - a;
  const int mm = m + 12 * a - 3;
  const double day = d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
  std::string key(8, '\0');
  std::memcpy(key.data(), &day, sizeof day);
  return key;
}

// Blocks of two pages (1024 bytes): the header and tag table in blocks 0 and 1, then for
// each tag its header block and its tree, perNode keys to a leaf and perNode children to a
// branch, whose keys are the greatest of each child but the last.
std::string Mdx(const std::vector<MdxTag>& tags) {
  const std::uint32_t block = 1024;
  std::string bytes(2 * block, '\0');
  bytes[0] = 2;
  bytes.replace(4, 6, "PEOPLE");
  PutLittle(bytes, 20, block / 512, 2);
  PutLittle(bytes, 22, block, 2);
  bytes[24] = 1;
  bytes[25] = 48;
  bytes[26] = 32;
  PutLittle(bytes, 28, static_cast<std::uint32_t>(tags.size()), 2);
  for (std::size_t t = 0; t < tags.size(); ++t) {
    const MdxTag& tag = tags[t];
    const std::size_t item = (tag.keyLength + 4 + 3) / 4 * 4;
    const auto headerPage = static_cast<std::uint32_t>(bytes.size() / 512);
    bytes.resize(bytes.size() + block, '\0');
    std::vector<std::pair<std::string, std::uint32_t>> level;
    for (const PlainKey& k : tag.keys)
      level.push_back({k.key + std::string(tag.keyLength - k.key.size(), ' '),
                       static_cast<std::uint32_t>(k.record)});
    bool leaf = true;
    std::uint32_t root = 0;
    for (;;) {
      std::vector<std::pair<std::string, std::uint32_t>> up;
      for (std::size_t i = 0; i < level.size(); i += tag.perNode) {
        const std::size_t end = std::min(level.size(), i + tag.perNode);
        const std::size_t at = bytes.size();
        bytes.resize(at + block, '\0');
        PutLittle(bytes, at, static_cast<std::uint32_t>(end - i - (leaf ? 0 : 1)), 4);
        for (std::size_t k = i; k < end; ++k) {
          PutLittle(bytes, at + 8 + (k - i) * item, level[k].second, 4);
          if (leaf || k + 1 < end)
            bytes.replace(at + 8 + (k - i) * item + 4, tag.keyLength, level[k].first);
        }
        up.push_back({level[end - 1].first, static_cast<std::uint32_t>(at / 512)});
      }
      if (up.size() == 1) {
        root = up[0].second;
        break;
      }
      level = up;
      leaf = false;
    }
    const std::size_t header = std::size_t{headerPage} * 512;
    PutLittle(bytes, header, root, 4);
    PutLittle(bytes, header + 4, static_cast<std::uint32_t>(bytes.size() / 512), 4);
    bytes[header + 8] =
        static_cast<char>(0x10 | (tag.descending ? 0x08 : 0) | (tag.unique ? 0x40 : 0));
    bytes[header + 9] = tag.type;
    PutLittle(bytes, header + 12, static_cast<std::uint32_t>(tag.keyLength), 2);
    PutLittle(bytes, header + 14, static_cast<std::uint32_t>((block - 12) / item), 2);
    PutLittle(bytes, header + 18, static_cast<std::uint32_t>(item), 2);
    bytes[header + 23] = tag.unique ? 1 : 0;
    bytes.replace(header + 24, tag.expression.size(), tag.expression);
    if (!tag.forExpression.empty()) {
      bytes[header + 245] = 1;
      bytes.replace(header + 246, tag.forExpression.size(), tag.forExpression);
    }
    const std::size_t entry = 544 + 32 * t;
    PutLittle(bytes, entry, headerPage, 4);
    bytes.replace(entry + 4, tag.name.size(), tag.name);
    bytes[entry + 15] = 0x10;
    bytes[entry + 19] = 0x02;
    bytes[entry + 20] = tag.type;
  }
  PutLittle(bytes, 32, static_cast<std::uint32_t>(bytes.size() / 512), 4);
  return bytes;
}

// The tags of PEOPLE.MDX over PeopleRows' records: a name upper-cased in three levels, the
// number descending, the date for positive numbers only, the name unique.
std::vector<MdxTag> PeopleTags() {
  const std::vector<Person> people = People();
  std::vector<MdxTag> tags = {
      {"UNAME", 'C', "UPPER(NAME)", "", 12, 3, false, false, {}},
      {"ID", 'N', "ID", "", 12, 4, true, false, {}},
      {"BORN", 'D', "BORN", "ID>0", 8, 5, false, false, {}},
      {"NAME", 'C', "NAME", "", 12, 4, false, true, {}},
  };
  struct Sorted {
    std::string text;  // sorts as the key does
    double number;
    int record;
  };
  for (MdxTag& tag : tags) {
    std::vector<Sorted> order;
    std::vector<std::string> seen;
    for (std::size_t r = 0; r < people.size(); ++r) {
      const Person& p = people[r];
      if (tag.name == "BORN" && p.id <= 0) continue;
      const std::string text = tag.name == "UNAME"  ? Upper(p)
                               : tag.name == "BORN" ? p.born
                                                    : p.name;
      if (tag.unique && std::find(seen.begin(), seen.end(), text) != seen.end()) continue;
      seen.push_back(text);
      order.push_back({text, static_cast<double>(p.id), static_cast<int>(r + 1)});
    }
    std::stable_sort(order.begin(), order.end(), [&tag](const Sorted& a, const Sorted& b) {
      if (tag.type == 'N') return tag.descending ? a.number > b.number : a.number < b.number;
      return a.text < b.text;
    });
    for (const Sorted& s : order) {
      const std::string key = tag.type == 'N'   ? Bcd(static_cast<int>(s.number))
                              : tag.type == 'D' ? JulianDouble(s.text)
                                                : s.text;
      tag.keys.push_back({key, s.record});
    }
  }
  return tags;
}

TEST_F(IndexTest, AProductionMdxReadsAsThePerlReaderReadsItAndChecksClean) {
  WriteTable(PeopleRows());
  const std::vector<MdxTag> tags = PeopleTags();
  dir.write("PEOPLE.MDX", Mdx(tags));
  for (const MdxTag& tag : tags) {
    SCOPED_TRACE(tag.name);
    std::vector<int> meant;
    for (const PlainKey& k : tag.keys) meant.push_back(k.record);
    const std::vector<int> order = Perl(dir.path(), "PEOPLE.MDX", tag.name);
    EXPECT_EQ(order, meant);
    const Outcome got = Karvel(dir.at("PEOPLE.DBF"), {"-t", "-d", "-o" + tag.name}, dir.path());
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(Listed(got.out), order);
  }
  const Outcome listed = Karvel(dir.at("PEOPLE.DBF"), {"-i"}, dir.path());
  const std::vector<std::string> lines = IndexLines(listed.out);
  const std::vector<std::string> tagLines = {
      "Index file:    PEOPLE.MDX, MDX (dBase IV), 4 tags",
      "Tag UNAME: key UPPER(NAME); type C, length 12; 20 keys",
      "Tag ID: key ID; type N, length 12, descending; 20 keys",
      "Tag BORN: key BORN; for ID>0; type D, length 8; " + std::to_string(tags[2].keys.size()) +
          " keys",
      "Tag NAME: key NAME; type C, length 12, unique; " + std::to_string(tags[3].keys.size()) +
          " keys",
  };
  ASSERT_GE(lines.size(), tagLines.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5), tagLines);
  for (std::size_t i = 5; i < lines.size(); ++i)
    EXPECT_NE(lines[i].rfind("Tag ", 0), 0u) << lines[i];
  EXPECT_EQ(listed.out.find("Index file PEOPLE.MDX"), std::string::npos);
  // Lookups: the live records in index order whose key begins with the value (a name) or
  // equals it (a number, a date).
  const std::vector<Person> people = People();
  const struct {
    const char* tag;
    std::string value;
    std::function<bool(const Person&)> holds;
  } lookups[] = {
      {"UNAME", "smi", [](const Person& p) { return Upper(p).rfind("SMI", 0) == 0; }},
      {"UNAME", "Zz", [](const Person&) { return false; }},
      {"ID", std::to_string(people[3].id), [&](const Person& p) { return p.id == people[3].id; }},
      {"BORN", people[4].born, [&](const Person& p) { return p.born == people[4].born; }},
      {"NAME", "Jon", [](const Person& p) { return p.name.rfind("Jon", 0) == 0; }},
  };
  for (const auto& l : lookups) {
    SCOPED_TRACE(std::string(l.tag) + " " + l.value);
    std::vector<int> expected;
    for (int record :
         Listed(Karvel(dir.at("PEOPLE.DBF"), {"-t", "-o" + std::string(l.tag)}, dir.path()).out))
      if (l.holds(people[record - 1])) expected.push_back(record);
    const Outcome got =
        Karvel(dir.at("PEOPLE.DBF"), {"-t", "-o" + std::string(l.tag), "-k" + l.value}, dir.path());
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(Listed(got.out), expected);
    if (std::string(l.value) != "Zz") {
      EXPECT_FALSE(expected.empty());
    }
  }
}

TEST_F(IndexTest, AStaleOrDamagedMdxIsFound) {
  WriteTable(PeopleRows());
  const std::vector<MdxTag> tags = PeopleTags();
  std::string bytes = Mdx(tags);
  dir.write("PEOPLE.MDX", bytes);
  SetRecord(17, "Quincy", "4242", "20010203");
  const std::vector<std::string> lines =
      IndexLines(Karvel(dir.at("PEOPLE.DBF"), {"-i"}, dir.path()).out);
  std::vector<std::string> found;
  for (std::size_t i = 1; i < lines.size(); ++i)
    if (lines[i].find("not match") != std::string::npos)
      found.push_back(lines[i].substr(0, lines[i].find(" (")));
  // Every tag that holds record 17.
  std::vector<std::string> stale;
  for (const MdxTag& tag : tags)
    if (std::any_of(tag.keys.begin(), tag.keys.end(),
                    [](const PlainKey& k) { return k.record == 17; }))
      stale.push_back("Tag " + tag.name + ": 1 key does not match its record");
  EXPECT_GE(stale.size(), 2u);
  EXPECT_EQ(found, stale);
  const auto contains = [&lines](const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&text](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  };
  EXPECT_TRUE(contains("record 17, key \"4242\"") || contains("record holds \"4242\")"));
  // The first tag's root made to point at itself: a loop, reported, not followed.
  const std::size_t header = 512 * static_cast<std::size_t>(static_cast<unsigned char>(bytes[544]));
  const std::size_t root =
      512 * static_cast<std::size_t>(static_cast<unsigned char>(bytes[header]));
  const std::uint32_t count = static_cast<unsigned char>(bytes[root]);
  PutLittle(bytes, root + 8 + count * 16, static_cast<std::uint32_t>(root / 512), 4);
  dir.write("PEOPLE.MDX", bytes);
  const Outcome got = Karvel(dir.at("PEOPLE.DBF"), {"-t", "-oUNAME"}, dir.path());
  EXPECT_NE(got.err.find("loop"), std::string::npos) << got.err;
  EXPECT_EQ(got.status, 2);
}
}  // namespace
}  // namespace karvel::test
