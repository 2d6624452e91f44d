// SQL (-q, -p) loaded by the real programs: sqlite3 with -bail and psql with ON_ERROR_STOP
// into a PostgreSQL server of the test's own, under standard_conforming_strings on and off.
// Every row must arrive with every byte, or the load must fail loudly; nothing in a value
// may run as a command; the names must be ones each database takes; a table loaded twice
// is replaced.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "outside_programs.h"
#include "table/memo_builder.h"

namespace karvel::test {
namespace {

std::string Hex(const std::string& text) {
  static const char Digits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char byte : text) {
    hex += Digits[static_cast<unsigned char>(byte) >> 4];
    hex += Digits[static_cast<unsigned char>(byte) & 0x0F];
  }
  return hex;
}

// Where got first differs from expected, for a failure that does not print a memo whole.
std::string Differs(const std::string& got, const std::string& expected) {
  std::size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  const std::size_t from = at < 40 ? 0 : at - 40;
  return "at byte " + std::to_string(at) + ": got \"" + got.substr(from, 80) + "\", expected \"" +
         expected.substr(from, 80) + "\"";
}

// The table written by karvel with option in dir, each run given a time limit.
Outcome Written(const TempDir& dir, std::vector<std::string> args) {
  return RunKarvel({.args = std::move(args), .workDir = dir.path(), .timeLimit = 60});
}

class SqlLoadTest : public ::testing::Test {
 protected:
  // A database of the test's server; with off, one whose standard_conforming_strings is
  // off, so that psql and the server read a backslash in a literal as an escape.
  std::string Database(PostgresServer& server, bool off) {
    const std::string database = server.NewDatabase();
    if (off) {
      const Outcome set = server.Psql(
          "postgres", "ALTER DATABASE " + database + " SET standard_conforming_strings = off;");
      EXPECT_EQ(set.status, 0) << set.err;
    }
    return database;
  }
  TempDir dir;
};

// Texts that a literal must carry exactly: backslashes where they would escape, the codes
// of the coded form itself, CRs alone and before LFs, quotes; and a DOS letter of 5,000 CR
// LF line ends in a memo, which a literal that nests with its lines takes too deep for both
// databases. 2,000 records, so that a lost INSERT of 1,000 rows shows in the count.
TEST_F(SqlLoadTest, EveryTextComesBackWholeFromSqliteAndPostgresWithEitherStringSetting) {
  const std::vector<std::string> texts = {
      "C:\\DOS\\", "\\",        "\\\\",     "a~1b",      "~0~1~2~",
      "\\~",       "~\\",       "it's \\'", "cr\ronly",  "crlf\r\nnext\r\n",
      "\r\n\r\n",  "x\\\r\n~2", "'\\''",    "tab\there", "plain",
  };
  std::string letter;
  for (int line = 1; line <= 5000; ++line) letter += "Line " + std::to_string(line) + "\r\n";
  MemoBuilder memo(MemoBuilder::Format::DbaseIII);
  TableBuilder table;
  table.Version(0x83).Field("ID", 'N', 5).Field("VAL", 'C', 20).Field("NOTES", 'M', 10);
  int id = 0;
  std::string expected;
  for (const std::string& text : texts) {
    table.Record({std::to_string(++id), text, MemoBuilder::Digits(memo.Text(text))});
    expected += std::to_string(id) + "|" + Hex(text) + "|" + Hex(text) + "\n";
  }
  table.Record({std::to_string(++id), "letter", MemoBuilder::Digits(memo.Text(letter))});
  expected += std::to_string(id) + "|" + Hex("letter") + "|" + Hex(letter) + "\n";
  const std::string filler = MemoBuilder::Digits(memo.Text("f"));
  while (id < 2000) table.Record({std::to_string(++id), "more", filler});
  table.Write(dir, "T.DBF");
  memo.Write(dir, "T.DBT");
  std::size_t length = letter.size() + (2000 - texts.size() - 1);
  for (const std::string& text : texts) length += text.size();
  const std::string counted = "2000|" + std::to_string(length) + "\n";

  const Outcome sql = Written(dir, {"-q", "T.DBF"});
  ASSERT_EQ(sql.status, 0) << sql.err;
  // No line of the text holds a CR before its LF, which both readers would drop.
  EXPECT_EQ(sql.out.find("\r\n"), std::string::npos);
  const std::string sqlite = FindProgram("sqlite3");
  KARVEL_NEED_PROGRAM(sqlite, "sqlite3");
  const Outcome lite = Sqlite(dir.at("t.db"), sql.out +
                                                  "SELECT id, hex(val), hex(notes) FROM t WHERE "
                                                  "id <= 16 ORDER BY id;\n"
                                                  "SELECT count(*), sum(length(notes)) FROM t;\n");
  EXPECT_EQ(lite.status, 0) << lite.err;
  EXPECT_TRUE(lite.out == expected + counted) << Differs(lite.out, expected + counted);

  KARVEL_NEED_POSTGRES(server);
  const Outcome copy = Written(dir, {"-p", "T.DBF"});
  ASSERT_EQ(copy.status, 0) << copy.err;
  const std::string query =
      "SELECT id, upper(encode(convert_to(val, 'UTF8'), 'hex')), "
      "upper(encode(convert_to(notes, 'UTF8'), 'hex')) FROM t WHERE id <= 16 ORDER BY id;\n"
      "SELECT count(*), sum(length(notes)) FROM t;\n";
  for (const bool off : {false, true}) {
    for (const Outcome* text : {&sql, &copy}) {
      SCOPED_TRACE(std::string(text == &sql ? "-q" : "-p") + (off ? ", strings off" : ""));
      const std::string database = Database(*server, off);
      const Outcome loaded = server->Psql(database, text->out);
      EXPECT_EQ(loaded.status, 0) << loaded.err;
      const Outcome rows = server->Psql(database, query);
      EXPECT_TRUE(rows.out == expected + counted)
          << Differs(rows.out, expected + counted) << rows.err;
    }
  }
}

// A table whose field A holds a backslash and field B a psql command: read with
// standard_conforming_strings off, a raw backslash in A's literal would end it early, and
// psql would run B as a shell command.
TEST_F(SqlLoadTest, NoValueRunsAsAPsqlCommandWhateverTheStringSetting) {
  KARVEL_NEED_POSTGRES(server);
  const std::string pwned = dir.at("PWNED");
  TableBuilder()
      .Field("A", 'C', 1)
      .Field("B", 'C', 200)
      .Record({"\\", "\\! echo PWNED > " + pwned + " #"})
      .Write(dir, "P.DBF");
  for (const char* option : {"-q", "-p"}) {
    for (const bool off : {false, true}) {
      SCOPED_TRACE(std::string(option) + (off ? ", strings off" : ""));
      const Outcome sql = Written(dir, {option, "P.DBF"});
      ASSERT_EQ(sql.status, 0) << sql.err;
      const std::string database = Database(*server, off);
      const Outcome loaded = server->Psql(database, sql.out + "SELECT a, b FROM p;");
      EXPECT_EQ(loaded.status, 0) << loaded.err;
      EXPECT_EQ(loaded.out, "\\|\\! echo PWNED > " + pwned + " #\n");
      EXPECT_FALSE(std::filesystem::exists(pwned));
    }
  }
}

// Names as both databases take them, and unquoted: lower case where the stored name is
// ASCII letters, digits and "_"; unique without regard to case, apart from PostgreSQL's
// system columns and from the column of deletion marks; control bytes as "_"; two names of
// more than 63 bytes apart. JSON keeps the stored case and makes its keys unique the same
// way.
TEST_F(SqlLoadTest, ColumnNamesAreOnesEveryDatabaseTakesUnquoted) {
  const std::string euro(30, '\x80');  // each "€" in code page 1252, three bytes of UTF-8
  TableBuilder()
      .Layout(TableBuilder::Kind::Dbase7)
      .Field("NAME", 'C', 3)
      .Field("name", 'C', 3)
      .Field("Xmin", 'C', 3)
      .Field("CTID", 'C', 3)
      .Field("_DELETED", 'C', 3)
      .Field("A\r\nB", 'C', 3)
      .Field(euro + "1", 'C', 3)
      .Field(euro + "2", 'C', 3)
      .Record({"n1", "n2", "x", "c", "d", "ab", "e1", "e2"})
      .DeletedRecord({"m1", "m2", "y", "c", "d", "ab", "e1", "e2"})
      .Write(dir, "N.DBF");
  dir.write("N.CPG", "1252\n");
  const Outcome sql = Written(dir, {"-qd", "N.DBF"});
  ASSERT_EQ(sql.status, 0) << sql.err;
  const std::string cut = "\xE2\x82\xAC";  // 18 of them fit before the digest
  std::string euros;
  for (int i = 0; i < 18; ++i) euros += cut;
  const std::size_t from = sql.out.find("CREATE TABLE");
  const std::size_t to = sql.out.find(");", from);
  ASSERT_NE(to, std::string::npos) << sql.out;
  const std::string create = sql.out.substr(from, to - from);
  EXPECT_NE(create.find("  \"name\" VARCHAR(3),\n  \"name_2\" VARCHAR(3),\n  \"xmin_2\" VARCHAR(3),"
                        "\n  \"ctid_2\" VARCHAR(3),\n  \"_deleted_2\" VARCHAR(3),\n"
                        "  \"A__B\" VARCHAR(3),\n  \"" +
                        euros + "_"),
            std::string::npos)
      << create;
  EXPECT_EQ(create.find('\r'), std::string::npos);
  const std::string query =
      "SELECT name, name_2, xmin_2, ctid_2, _deleted_2, _deleted FROM n ORDER BY name;";
  const std::string sqlite = FindProgram("sqlite3");
  KARVEL_NEED_PROGRAM(sqlite, "sqlite3");
  const Outcome lite = Sqlite(dir.at("n.db"), sql.out + query);
  EXPECT_EQ(lite.out, "m1|m2|y|c|d|1\nn1|n2|x|c|d|0\n") << lite.err;

  std::string euros30;
  for (int i = 0; i < 30; ++i) euros30 += cut;
  const Outcome json = Written(dir, {"-jd", "N.DBF"});
  EXPECT_EQ(json.out.substr(0, json.out.find('\n')),
            "{\"NAME\":\"n1\",\"name_2\":\"n2\",\"Xmin\":\"x\",\"CTID\":\"c\",\"_DELETED_2\":\"d\","
            "\"A\\r\\nB\":\"ab\",\"" +
                euros30 + "1\":\"e1\",\"" + euros30 + "2\":\"e2\"}");

  KARVEL_NEED_POSTGRES(server);
  for (const char* option : {"-qd", "-pd"}) {
    SCOPED_TRACE(option);
    const Outcome text = Written(dir, {option, "N.DBF"});
    const std::string database = server->NewDatabase();
    const Outcome loaded = server->Psql(database, text.out);
    EXPECT_EQ(loaded.status, 0) << loaded.err;
    const Outcome pg = server->Psql(database, query);
    EXPECT_EQ(pg.out, "m1|m2|y|c|d|t\nn1|n2|x|c|d|f\n") << pg.err;
    // The two long names stay two columns, each as PostgreSQL keeps it.
    const Outcome columns = server->Psql(
        database,
        "SELECT count(*), max(octet_length(column_name)) FROM information_schema.columns "
        "WHERE table_name = 'n' AND column_name LIKE '" +
            euros + "%';");
    EXPECT_EQ(columns.out, "2|63\n");
  }
}

// Tables of one name in one run: every one named apart, however many there are.
TEST_F(SqlLoadTest, TablesOfOneNameAreNamedApartPastThousands) {
  TestTable().Write(dir, "DATA.DBF");
  std::string list;
  constexpr int Count = 4200;
  for (int i = 0; i < Count; ++i) list += "DATA.DBF\n";
  dir.write("LIST", list);
  const Outcome sql = Written(dir, {"-q", "@LIST"});
  ASSERT_EQ(sql.status, 0) << sql.err.substr(0, 500);
  std::set<std::string> names;
  for (std::size_t at = 0; (at = sql.out.find("CREATE TABLE \"", at)) != std::string::npos;) {
    at += 14;
    names.insert(sql.out.substr(at, sql.out.find('"', at) - at));
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(Count));
  EXPECT_EQ(names.count("data_4200"), 1u);
  const std::string sqlite = FindProgram("sqlite3");
  KARVEL_NEED_PROGRAM(sqlite, "sqlite3");
  const Outcome tables =
      Sqlite(dir.at("d.db"), sql.out + "SELECT count(*) FROM sqlite_master WHERE type = 'table';");
  EXPECT_EQ(tables.out, std::to_string(Count) + "\n") << tables.err.substr(0, 500);
}

// A table loaded again is replaced: its rows are not doubled.
TEST_F(SqlLoadTest, ATableLoadedTwiceIsReplaced) {
  TestTable().Write(dir, "TWICE.DBF");
  const Outcome sql = Written(dir, {"-q", "TWICE.DBF"});
  ASSERT_EQ(sql.status, 0) << sql.err;
  const std::string count = "SELECT count(*) FROM twice;";
  const std::string sqlite = FindProgram("sqlite3");
  KARVEL_NEED_PROGRAM(sqlite, "sqlite3");
  const Outcome once = Sqlite(dir.at("w.db"), sql.out + count);
  const Outcome again = Sqlite(dir.at("w.db"), sql.out + count);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, once.out);
  KARVEL_NEED_POSTGRES(server);
  const Outcome copy = Written(dir, {"-p", "TWICE.DBF"});
  const std::string database = server->NewDatabase();
  const Outcome pg = server->Psql(database, sql.out + copy.out + sql.out + copy.out + count);
  EXPECT_EQ(pg.status, 0) << pg.err;
  EXPECT_EQ(pg.out, once.out);
}

// A code page that turns one byte into several characters: TSCII's 0x82 is four. The
// column holds the text however long it grows.
TEST_F(SqlLoadTest, AColumnHoldsTextThatItsCodePageGrowsBeyondItsBytes) {
  KARVEL_NEED_POSTGRES(server);
  TableBuilder().Field("WORD", 'C', 4).Record({"\x82\x82\x82\x82"}).Write(dir, "TAMIL.DBF");
  dir.write("TAMIL.CPG", "TSCII\n");
  for (const char* option : {"-q", "-p"}) {
    SCOPED_TRACE(option);
    const Outcome sql = Written(dir, {option, "TAMIL.DBF"});
    ASSERT_EQ(sql.status, 0) << sql.err;
    EXPECT_NE(sql.out.find("\"word\" TEXT"), std::string::npos) << sql.out;
    const std::string database = server->NewDatabase();
    const Outcome loaded = server->Psql(database, sql.out + "SELECT length(word) FROM tamil;");
    EXPECT_EQ(loaded.status, 0) << loaded.err;
    EXPECT_EQ(loaded.out, "16\n");
  }
}

}  // namespace
}  // namespace karvel::test
