// JSON Lines (-j) and SQL (-q) read by the programs they are written for: every foreign,
// coded and real table's JSON through jq and Python's json, its SQL loaded into sqlite3 and
// into a PostgreSQL server of the test's own and queried back, each value compared with
// python3-dbfread's reading of the same table (tests/e2e/typed_values.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "outside_programs.h"

namespace karvel::test {
namespace {

namespace fs = std::filesystem;

const fs::path Source = KARVEL_SOURCE_DIR;
const fs::path SharedTables = KARVEL_SHARED_TABLES;
const fs::path IndexTables = KARVEL_INDEX_TABLES;
const std::string Compare = (Source / "tests/e2e/typed_values.py").string();

// Tables whose values are not compared, and why; they are loaded all the same.
struct Unread {
  const char* name;
  const char* why;
};
const Unread Unreadable[] = {
    {"dbase_02.dbf", "dbfread reads no dBase II table"},
    {"dbase_8c.dbf", "dbfread reads no dBase 7 header"},
    {"dBaseVII.dbf", "dbfread reads no dBase 7 header"},
    {"dBaseVII_int.dbf", "dbfread reads no dBase 7 header"},
    {"dBaseVII_double.dbf", "dbfread reads no dBase 7 header"},
    {"dBaseVII_ts.dbf", "dbfread reads no dBase 7 header"},
    // dbfread ends a picture in an M field at its first 0x1F.
    {"dBaseIV.dbf", "dbfread cuts the pictures of its M fields short"},
};

const char* UNREAD(const fs::path& table) {
  for (const Unread& unread : Unreadable)
    if (table.filename() == unread.name) return unread.why;
  return nullptr;
}

bool ISTABLE(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), ::toupper);
  return extension == ".DBF";
}

// The foreign and coded tables, and the real ones of other projects' suites.
std::vector<fs::path> Tables() {
  std::vector<fs::path> tables;
  for (const char* dir : {"tests/e2e/foreign", "tests/e2e/coded"})
    for (const fs::directory_entry& file : fs::directory_iterator(Source / dir))
      if (ISTABLE(file.path())) tables.push_back(file.path());
  for (const fs::path& root : {SharedTables, IndexTables})
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(root))
      if (ISTABLE(file.path())) tables.push_back(file.path());
  std::sort(tables.begin(), tables.end());
  return tables;
}

// The table's name in SQL: its base name in lower case.
std::string SqlTable(const fs::path& table) {
  std::string name = table.stem().string();
  std::transform(name.begin(), name.end(), name.begin(), ::tolower);
  return name;
}

Outcome Karvel(const fs::path& table, const std::string& option) {
  return RunKarvel(
      {.args = {option, table.filename().string()}, .workDir = table.parent_path().string()});
}

// The code page that karvel -i says it found in the text of a table that states none, as
// its -i line names it ("CP936" of "CP936 (GBK) guessed from the values"); empty for none.
std::string FOUNDPAGE(const fs::path& table) {
  const std::string out = Karvel(table, "-i").out;
  for (const char* how : {" found in the values", " guessed from the values"}) {
    const std::size_t end = out.find(how);
    if (end == std::string::npos) continue;
    const std::size_t start = out.rfind("; ", end) + 2;
    const std::string named = out.substr(start, end - start);
    return named.substr(0, named.find(' '));
  }
  return "";
}

// The rows compared with dbfread's reading of table; form as typed_values.py takes it.
void EXPECTSAME(const fs::path& table, const std::string& form, const std::string& rows) {
  if (const char* why = UNREAD(table)) {
    std::cout << "values of " << table.filename() << " not compared: " << why << "\n";
    return;
  }
  std::vector<std::string> args = {Compare, form, table.string()};
  if (const std::string found = FOUNDPAGE(table); !found.empty()) args.push_back(found);
  const Outcome compared = RunOutside(SystemPython(), args, rows);
  EXPECT_EQ(compared.status, 0) << compared.out << compared.err;
}

class TypedOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KARVEL_NEED_PROGRAM(SystemPython(), "python3-dbfread");
    if (!fs::is_directory(SharedTables))
      std::cout << "no real tables at " << SharedTables << ": only the test's own are read\n";
  }
  TempDir dir;
};

TEST_F(TypedOutputTest, JsonLinesOfEveryTableReadAsDbfreadReadsThem) {
  KARVEL_NEED_PROGRAM(FindProgram("jq"), "jq");
  for (const fs::path& table : Tables()) {
    SCOPED_TRACE(table.string());
    const Outcome json = Karvel(table, "-j");
    EXPECT_TRUE(json.status == 0 || json.status == 2) << json.err;
    EXPECT_EQ(json.out.find('\r'), std::string::npos);
    // Every line one object to jq too.
    const Outcome objects = Jq("type", json.out);
    EXPECT_EQ(objects.status, 0) << objects.err;
    std::string expected;
    for (char byte : json.out)
      if (byte == '\n') expected += "\"object\"\n";
    EXPECT_EQ(objects.out, expected);
    EXPECTSAME(table, "json", json.out);
  }
}

TEST_F(TypedOutputTest, SqlOfEveryTableLoadsIntoSqliteAndComesBackAsDbfreadReadsIt) {
  const std::string sqlite = FindProgram("sqlite3");
  KARVEL_NEED_PROGRAM(sqlite, "sqlite3");
  int count = 0;
  for (const fs::path& table : Tables()) {
    SCOPED_TRACE(table.string());
    const Outcome sql = Karvel(table, "-q");
    EXPECT_TRUE(sql.status == 0 || sql.status == 2) << sql.err;
    const std::string database = dir.at("t" + std::to_string(++count) + ".db");
    const Outcome loaded = Sqlite(database, sql.out);
    EXPECT_EQ(loaded.status, 0) << loaded.err;
    EXPECT_EQ(loaded.err, "");
    const Outcome rows = RunOutside(
        sqlite, {"-bail", "-json", database, "SELECT * FROM \"" + SqlTable(table) + "\";"});
    EXPECT_EQ(rows.status, 0) << rows.err;
    EXPECTSAME(table, "sqlite", rows.out);
  }
}

// Compares the rows PostgreSQL gives back (row_to_json, one a line) with -j's lines, value
// by value in column order, the rows taken in any order: numbers by their decimal value, a
// zero byte, which SQL leaves out, left out of JSON's text too, and a value JSON keeps as its
// stored text (one its type cannot hold) NULL in SQL. Every table is compared so, those
// that dbfread cannot read too.
const char* const SameAsJson = R"(
import decimal, json, sys
def rows(text):
    out = []
    for line in text.splitlines():
        if line:
            out.append([value for _, value in
                        json.loads(line, parse_float=decimal.Decimal, object_pairs_hook=list)])
    return out
def shown(value):
    if isinstance(value, bool) or value is None:
        return repr(value)
    if isinstance(value, (int, decimal.Decimal)):
        return 'n' + str(decimal.Decimal(value).normalize())
    return 's' + value.replace('\x00', '')
pg, js = rows(open(sys.argv[1]).read()), rows(open(sys.argv[2]).read())
faults = []
if len(pg) != len(js):
    faults.append('%d rows, -j writes %d' % (len(pg), len(js)))
def key(row):
    return [shown(value) for value in row]
for a, b in zip(sorted(pg, key=key), sorted(js, key=key)):
    if len(a) != len(b):
        faults.append('%d values, -j writes %d' % (len(a), len(b)))
        continue
    for x, y in zip(a, b):
        if shown(x) != shown(y) and not (x is None and isinstance(y, str)):
            faults.append('%r, -j writes %r' % (x, y))
print('\n'.join(faults[:20]))
sys.exit(1 if faults else 0)
)";

// The rows of a query, one a line, in order: PostgreSQL returns a table's rows in the order
// of its pages, which two ways of loading may fill apart.
std::string Sorted(const std::string& rows) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = rows.find('\n', from)) != std::string::npos; from = end + 1)
    lines.push_back(rows.substr(from, end + 1 - from));
  std::sort(lines.begin(), lines.end());
  std::string sorted;
  for (const std::string& line : lines) sorted += line;
  return sorted;
}

// Both SQLs: -q's INSERTs and -p's COPY give the same rows.
TEST_F(TypedOutputTest, SqlOfEveryTableLoadsIntoPostgresAndComesBackAsDbfreadReadsIt) {
  KARVEL_NEED_POSTGRES(server);
  for (const fs::path& table : Tables()) {
    SCOPED_TRACE(table.string());
    std::string inserted;
    for (const std::string option : {"-q", "-p"}) {
      SCOPED_TRACE(option);
      const Outcome sql = Karvel(table, option);
      EXPECT_TRUE(sql.status == 0 || sql.status == 2) << sql.err;
      const std::string database = server->NewDatabase();
      const Outcome loaded = server->Psql(database, sql.out);
      EXPECT_EQ(loaded.status, 0) << loaded.err;
      EXPECT_EQ(loaded.err, "");
      const Outcome rows =
          server->Psql(database, "SELECT row_to_json(t) FROM \"" + SqlTable(table) + "\" t;");
      EXPECT_EQ(rows.status, 0) << rows.err;
      EXPECTSAME(table, "pg", rows.out);
      dir.write("pg.json", rows.out);
      dir.write("j.json", Karvel(table, "-j").out);
      const Outcome same =
          RunOutside(SystemPython(), {"-c", SameAsJson, dir.at("pg.json"), dir.at("j.json")});
      EXPECT_EQ(same.status, 0) << same.out << same.err;
      if (option == "-q") {
        inserted = Sorted(rows.out);
      } else {
        EXPECT_EQ(Sorted(rows.out), inserted);
      }
    }
  }
}

// Values that their types cannot hold, numbers whose digits must stay, and two tables in
// one run: a table made here.
TEST_F(TypedOutputTest, OddValuesAreKeptOrNullAndEachFieldWarnsOnceWithItsCountAndFirstRecord) {
  TableBuilder()
      .Field("NAME", 'C', 6)
      .Field("PRICE", 'N', 7, 2)
      .Field("DAY", 'D', 8)
      .Field("OK", 'L', 1)
      .Record({"it's", "  12.90", "20240229", "T"})
      .Record({"b\"\\", "    -.5", "20231301", "?"})
      .Record({"", "***    ", "        ", "n"})
      .Record({"x", "abc", "00000000", " "})
      .Write(dir, "ODD.DBF");
  const Outcome json = RunKarvel({.args = {"-j", "ODD.DBF"}, .workDir = dir.path()});
  // Warnings, not errors: the run goes on, and ends with status 2.
  EXPECT_EQ(json.status, 2);
  EXPECT_EQ(json.err, Lines({"KARVEL: Warning: Field \"PRICE\" of \"ODD.DBF\": 2 values not of "
                             "its type written ",
                             "                 as null, the first in record 3!",
                             "KARVEL: Warning: Field \"DAY\" of \"ODD.DBF\": 1 value not of its "
                             "type written as ",
                             "                 null, the first in record 2!"}));
  const Outcome read = PythonJsonLines(json.out);
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out,
            "NAME=\"it's\"\nPRICE=Decimal('12.90')\nDAY='2024-02-29'\nOK=True\n\n"
            "NAME='b\"\\\\'\nPRICE=Decimal('-0.5')\nDAY=None\nOK=None\n\n"
            "NAME=''\nPRICE=None\nDAY=None\nOK=False\n\n"
            "NAME='x'\nPRICE=None\nDAY=None\nOK=None\n\n");
  // In SQL those values are NULL; the quote and the backslash come back as stored.
  const Outcome sql = RunKarvel({.args = {"-q", "ODD.DBF", "ODD.DBF"}, .workDir = dir.path()});
  EXPECT_EQ(sql.status, 2);
  // Each table warns of its own values.
  const std::string warned =
      Lines({"KARVEL: Warning: Field \"PRICE\" of \"ODD.DBF\": 2 values not "
             "of its type written ",
             "                 as NULL, the first in record 3!",
             "KARVEL: Warning: Field \"DAY\" of \"ODD.DBF\": 1 value not of "
             "its type written as ",
             "                 NULL, the first in record 2!"});
  EXPECT_EQ(sql.err, warned + warned);
  // The same table twice: the second is named apart, and both load into one database.
  EXPECT_NE(sql.out.find("CREATE TABLE \"odd_2\" ("), std::string::npos);
  const std::string sqlite = FindProgram("sqlite3");
  KARVEL_NEED_PROGRAM(sqlite, "sqlite3");
  const std::string first = sql.out.substr(0, sql.out.find("-- ", 1));
  EXPECT_EQ(
      first.substr(0, first.find("INSERT")),
      "-- ODD.DBF: 4 records\nBEGIN;\nDROP TABLE IF EXISTS \"odd\";\nCREATE TABLE \"odd\" (\n"
      "  \"name\" VARCHAR(6),\n  \"price\" NUMERIC,\n  \"day\" DATE,\n  \"ok\" BOOLEAN\n);\n");
  const Outcome both = Sqlite(dir.at("both.db"), sql.out + "SELECT count(*) FROM odd_2;");
  EXPECT_EQ(both.out, "4\n") << both.err;
  const Outcome loaded = Sqlite(dir.at("odd.db"), first + "SELECT * FROM odd;");
  EXPECT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_EQ(loaded.out,
            "it's|12.9|2024-02-29|1\nb\"\\|-0.5|NULL|NULL\n|NULL|NULL|0\n"
            "x|NULL|NULL|NULL\n");
}

// Text of a table that states no code page is read as code page 437, with one warning for
// the table; a code page named with -e is taken instead, and needs no warning. A zero byte is
// \u0000 in JSON and is left out of SQL, which warns of it.
TEST_F(TypedOutputTest, TextWithoutACodePageIsReadAs437AndZeroBytesAreEscapedOrLeftOut) {
  TableBuilder()
      .Field("NAME", 'C', 8)
      .Record({"Stra\xE1"
               "e"})
      .Record({std::string_view("a\0b\xE1", 4)})
      .Write(dir, "DOS.DBF");
  const Outcome guessed = RunKarvel({.args = {"-j", "DOS.DBF"}, .workDir = dir.path()});
  EXPECT_EQ(guessed.out,
            "{\"NAME\":\"Stra\xC3\x9F"
            "e\"}\n{\"NAME\":\"a\\u0000b\xC3\x9F\"}\n");
  EXPECT_EQ(guessed.err, Lines({"KARVEL: Warning: No code page is known for \"DOS.DBF\": its bytes "
                                "above 127 are ",
                                "                 read as code page 437!"}));
  EXPECT_EQ(guessed.status, 2);
  const Outcome named = RunKarvel({.args = {"-je1252", "DOS.DBF"}, .workDir = dir.path()});
  EXPECT_EQ(named.out,
            "{\"NAME\":\"Stra\xC3\xA1"
            "e\"}\n{\"NAME\":\"a\\u0000b\xC3\xA1\"}\n");
  EXPECT_EQ(named.err, "");
  EXPECT_EQ(named.status, 0);
  const Outcome sql = RunKarvel({.args = {"-qe1252", "DOS.DBF"}, .workDir = dir.path()});
  EXPECT_NE(sql.out.find("('Stra\xC3\xA1"
                         "e'),\n('ab\xC3\xA1');"),
            std::string::npos)
      << sql.out;
  EXPECT_EQ(sql.err, Lines({"KARVEL: Warning: Field \"NAME\" of \"DOS.DBF\": 1 zero byte left out "
                            "of its text, ",
                            "                 the first in record 2!"}));
}

// Deleted records are left out, and under -d written with their mark: a key of JSON's,
// a column of SQL's; -f and -n choose the fields and records as for the listing.
TEST_F(TypedOutputTest, DeletedRecordsComeWithTheirMarkUnderDAndFieldsAndRangesChoose) {
  TableBuilder()
      .Field("NAME", 'C', 5)
      .Field("AGE", 'N', 3)
      .Record({"Ann", " 30"})
      .DeletedRecord({"Bob", " 40"})
      .Record({"Cy", " 50"})
      .Write(dir, "DEL.DBF");
  auto json = [&](const char* options) {
    return RunKarvel({.args = {options, "DEL.DBF"}, .workDir = dir.path()}).out;
  };
  EXPECT_EQ(json("-j"), "{\"NAME\":\"Ann\",\"AGE\":30}\n{\"NAME\":\"Cy\",\"AGE\":50}\n");
  EXPECT_EQ(json("-jd"),
            "{\"NAME\":\"Ann\",\"AGE\":30}\n{\"NAME\":\"Bob\",\"AGE\":40,"
            "\"_deleted\":true}\n{\"NAME\":\"Cy\",\"AGE\":50}\n");
  EXPECT_EQ(json("-jn2-"), "{\"NAME\":\"Cy\",\"AGE\":50}\n");
  EXPECT_EQ(json("-jfAGE"), "{\"AGE\":30}\n{\"AGE\":50}\n");
  const Outcome sql = RunKarvel({.args = {"-qd", "DEL.DBF"}, .workDir = dir.path()});
  KARVEL_NEED_PROGRAM(FindProgram("sqlite3"), "sqlite3");
  const Outcome loaded =
      Sqlite(dir.at("del.db"), sql.out + "SELECT NAME, _deleted FROM del ORDER BY NAME;");
  EXPECT_EQ(loaded.out, "Ann|0\nBob|1\nCy|0\n") << loaded.err;
}

// Under -d a field named as the mark (in any case) is renamed as a repeated name is, so that
// the mark's key stays one of its own and the SQL loads into both databases.
TEST_F(TypedOutputTest, AFieldNamedAsTheDeletedMarkIsRenamedUnderD) {
  TableBuilder()
      .Field("_deleted", 'C', 1)
      .Field("_DELETED", 'C', 1)
      .Record({"a", "b"})
      .DeletedRecord({"c", "d"})
      .Write(dir, "MARK.DBF");
  auto run = [&](const char* options) {
    return RunKarvel({.args = {options, "MARK.DBF"}, .workDir = dir.path()}).out;
  };
  EXPECT_EQ(run("-j"), "{\"_deleted\":\"a\",\"_DELETED_2\":\"b\"}\n");
  EXPECT_EQ(run("-jd"),
            "{\"_deleted_2\":\"a\",\"_DELETED_3\":\"b\"}\n"
            "{\"_deleted_2\":\"c\",\"_DELETED_3\":\"d\",\"_deleted\":true}\n");
  const std::string sql = run("-qd");
  const std::string query = "SELECT _deleted_2, _deleted_3 FROM mark WHERE _deleted;";
  KARVEL_NEED_PROGRAM(FindProgram("sqlite3"), "sqlite3");
  const Outcome lite = Sqlite(dir.at("mark.db"), sql + query);
  EXPECT_EQ(lite.out, "c|d\n") << lite.err;
  KARVEL_NEED_POSTGRES(server);
  const Outcome pg = server->Psql(server->NewDatabase(), sql + query);
  EXPECT_EQ(pg.out, "c|d\n") << pg.err;
}

// Zero bytes are left out of SQL text, and a CR with only zero bytes between it and an LF is
// kept as a CR before that LF: no line of the SQL ends in CR, and both databases keep it.
TEST_F(TypedOutputTest, ACrBeforeZeroBytesAndAnLfIsKeptInSql) {
  TableBuilder()
      .Field("TEXT", 'C', 8)
      .Record({std::string("a\r\0\0\nb\r\0", 7)})
      .Write(dir, "CRLF.DBF");
  const Outcome sql = RunKarvel({.args = {"-q", "CRLF.DBF"}, .workDir = dir.path()});
  EXPECT_EQ(sql.out.find("\r\n"), std::string::npos) << sql.out;
  KARVEL_NEED_PROGRAM(FindProgram("sqlite3"), "sqlite3");
  const Outcome lite = Sqlite(dir.at("crlf.db"), sql.out + "SELECT hex(\"TEXT\") FROM crlf;");
  EXPECT_EQ(lite.out, "610D0A620D\n") << lite.err;
  KARVEL_NEED_POSTGRES(server);
  const Outcome pg =
      server->Psql(server->NewDatabase(),
                   sql.out + "SELECT encode(convert_to(\"text\", 'UTF8'), 'hex') FROM crlf;");
  EXPECT_EQ(pg.out, "610d0a620d\n") << pg.err;
}

// A field name that holds CR LF has "_" for each: no line of the SQL ends in CR, and both
// databases name the column alike (sqlite3 would drop a CR there, psql keep it).
TEST_F(TypedOutputTest, AFieldNameWithCrLfIsNamedAsTheDatabasesReadIt) {
  TableBuilder().Field("N\r\nR", 'C', 1).Record({"x"}).Write(dir, "CRNAME.DBF");
  const Outcome sql = RunKarvel({.args = {"-q", "CRNAME.DBF"}, .workDir = dir.path()});
  EXPECT_EQ(sql.out.find("\r\n"), std::string::npos) << sql.out;
  KARVEL_NEED_PROGRAM(FindProgram("sqlite3"), "sqlite3");
  const Outcome lite =
      Sqlite(dir.at("crname.db"), sql.out + "SELECT hex(name) FROM pragma_table_info('crname');");
  EXPECT_EQ(lite.out, "4E5F5F52\n") << lite.err;
  KARVEL_NEED_POSTGRES(server);
  const Outcome pg = server->Psql(server->NewDatabase(),
                                  sql.out +
                                      "SELECT encode(convert_to(attname::text, 'UTF8'), 'hex') "
                                      "FROM pg_attribute WHERE attrelid = 'crname'::regclass "
                                      "AND attnum > 0;");
  EXPECT_EQ(pg.out, "4e5f5f52\n") << pg.err;
}

// One of CSV, JSON Lines and the two SQLs at a time: two of them are an error before any
// table.
TEST_F(TypedOutputTest, CsvJsonAndSqlExcludeEachOther) {
  TestTable().Write(dir, "TEST.DBF");
  for (const char* options : {"-jq", "-cj", "-qc", "-pq", "-jp", "-pc"}) {
    SCOPED_TRACE(options);
    const Outcome got = RunKarvel({.args = {options, "TEST.DBF"}, .workDir = dir.path()});
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, Lines({"KARVEL: Error: Options c, j, p, q exclude each other! Type "
                              "KARVEL -h/-H for ",
                              "               help"}));
    EXPECT_EQ(got.status, 255);
  }
}

// The README's queries of the example table, as psql and sqlite3 answer them.
TEST_F(TypedOutputTest, TheReadmesQueriesGiveItsAnswers) {
  const Outcome sql = RunKarvel({.args = {"-q", "examples/CDS.DBF"}, .workDir = Source.string()});
  EXPECT_EQ(sql.status, 0) << sql.err;
  const std::string sqlite = FindProgram("sqlite3");
  KARVEL_NEED_PROGRAM(sqlite, "sqlite3");
  const Outcome lite = Sqlite(dir.at("music.db"),
                              sql.out + "SELECT artist, year FROM cds WHERE lent ORDER BY year;");
  EXPECT_EQ(lite.out, "Glenn Gould|1981\n");
  KARVEL_NEED_POSTGRES(server);
  const std::string database = server->NewDatabase();
  const std::string query = "SELECT artist, price FROM cds WHERE NOT lent;";
  const Outcome pg = server->Psql(database, sql.out + query);
  EXPECT_EQ(pg.out, "Miles Davis|12.90\nKraftwerk|9.99\nArvo Part|18.00\n");
  const Outcome copy = RunKarvel({.args = {"-p", "examples/CDS.DBF"}, .workDir = Source.string()});
  const Outcome pgCopy = server->Psql(server->NewDatabase(), copy.out + query);
  EXPECT_EQ(pgCopy.out, pg.out) << pgCopy.err;
}

TEST_F(TypedOutputTest, ALongTableNameStaysApartFromAnotherInPostgres) {
  KARVEL_NEED_POSTGRES(server);
  const std::string stem(70, 'a');
  for (const std::string& name : {stem + "1.DBF", stem + "2.DBF"}) TestTable().Write(dir, name);
  const Outcome sql = RunKarvel({.args = {"-q", "a*.DBF"}, .workDir = dir.path()});
  EXPECT_EQ(sql.status, 0) << sql.err;
  const std::string database = server->NewDatabase();
  const Outcome loaded = server->Psql(database, sql.out);
  EXPECT_EQ(loaded.status, 0) << loaded.err;
  const Outcome tables = server->Psql(
      database,
      "SELECT count(*), max(length(tablename)) FROM pg_tables WHERE tablename LIKE 'aaa%';");
  EXPECT_EQ(tables.out, "2|63\n");
}

}  // namespace
}  // namespace karvel::test
