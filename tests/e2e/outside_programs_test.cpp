// The outside programs the SQL and JSON Lines outputs are checked with, proved on texts
// written by hand in the form those outputs take: one table of every column type loads into
// PostgreSQL and SQLite and every column comes back; JSON Lines with every escape goes
// through jq and Python's json module.
#include <gtest/gtest.h>

#include <string>

#include "outside_programs.h"

namespace karvel::test {
namespace {

// A table as the SQL output writes it: a comment, a transaction, the table, one INSERT
// of several rows. The values are the hard ones: a doubled quote, a backslash, a line end,
// digits that binary floating point would change, a negative fraction, a leap day, NULL in
// every column.
const char* const LoadText = R"(-- TEST.DBF: 3 records
BEGIN;
CREATE TABLE "test" ("NAME" VARCHAR(20), "PRICE" NUMERIC, "BOUGHT" DATE, "LENT" BOOLEAN,
"COUNT" INTEGER, "AMOUNT" NUMERIC(19, 4), "RATIO" DOUBLE PRECISION, "STAMP" TIMESTAMP,
"NOTES" TEXT, "NAME_2" VARCHAR(5));
INSERT INTO "test" VALUES
('O''Brien \ Mx', 12.90, '1991-03-02', TRUE, 7, 12.3400, 1e-07, '2020-01-02T03:04:05',
'line one
line two', 'M'),
('Müller', -0.5, '2000-02-29', FALSE, -2147483648, -922337203685477.5808, -1.5e+300,
'1999-12-31T23:59:59', '', 'ä€😀'),
(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
COMMIT;
)";

// Every column, a line end in NOTES shown as "/"; the names are quoted, as they are
// upper case.
const char* const Columns =
    "\"NAME\", \"PRICE\", \"BOUGHT\", \"LENT\", \"COUNT\", \"AMOUNT\", \"RATIO\", \"STAMP\", "
    "replace(\"NOTES\", '\n', '/'), \"NAME_2\"";

TEST(OutsideProgramsTest, TheSqlFormLoadsIntoPostgresql) {
  KARVEL_NEED_POSTGRES(server);
  const std::string database = server->NewDatabase();
  const Outcome loaded = server->Psql(database, LoadText);
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_EQ(loaded.err, "");
  const Outcome rows = server->Psql(database, std::string("SELECT ") + Columns +
                                                  " FROM test ORDER BY \"COUNT\" DESC NULLS LAST;");
  EXPECT_EQ(rows.err, "");
  EXPECT_EQ(rows.out,
            "O'Brien \\ Mx|12.90|1991-03-02|t|7|12.3400|1e-07|2020-01-02 03:04:05|line one/line "
            "two|M\n"
            "Müller|-0.5|2000-02-29|f|-2147483648|-922337203685477.5808|-1.5e+300|1999-12-31 "
            "23:59:59||ä€😀\n"
            "NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL\n");
  // The columns have the types the output declares, the numbers their stored digits.
  const Outcome types = server->Psql(
      database,
      "SELECT pg_typeof(\"NAME\"), pg_typeof(\"PRICE\"), pg_typeof(\"BOUGHT\"), "
      "pg_typeof(\"LENT\"), pg_typeof(\"COUNT\"), pg_typeof(\"AMOUNT\"), pg_typeof(\"RATIO\"), "
      "pg_typeof(\"STAMP\"), pg_typeof(\"NOTES\"), \"PRICE\" = 12.9, scale(\"PRICE\") FROM test "
      "WHERE \"COUNT\" = 7;");
  EXPECT_EQ(types.out,
            "character varying|numeric|date|boolean|integer|numeric|double precision|timestamp "
            "without time zone|text|t|2\n");
}

TEST(OutsideProgramsTest, PostgresqlRefusesWhatTheOutputMustNotWrite) {
  KARVEL_NEED_POSTGRES(server);
  const std::string database = server->NewDatabase();
  // A failed statement stops the load with psql's status 3: the tests see every error.
  struct Refused {
    const char* sql;
    const char* error;
  };
  const Refused cases[] = {
      {"SELECT 'a' || chr(0);", "null character not permitted"},
      {"SELECT '2021-02-29'::date;", "date/time field value out of range"},
      {"SELECT 'NaN'::numeric::integer;", "cannot convert NaN to integer"},
      {"SELECT '\xFF';", "invalid byte sequence for encoding \"UTF8\""},
      {"SELECT 1e-20000::numeric;", "value overflows numeric format"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.sql);
    const Outcome refused = server->Psql(database, c.sql);
    EXPECT_EQ(refused.status, 3);
    EXPECT_NE(refused.err.find(c.error), std::string::npos) << refused.err;
  }
  // The numbers a stored value can write, exponents of four digits among them, load.
  const Outcome taken = server->Psql(
      database, "SELECT 1e+0009999::numeric > 0, -12345678901234567.5e-9999::numeric < 0;");
  EXPECT_EQ(taken.err, "");
  EXPECT_EQ(taken.out, "t|t\n");
}

TEST(OutsideProgramsTest, TheSqlFormLoadsIntoSqlite) {
  KARVEL_NEED_PROGRAM(FindProgram("sqlite3"), "sqlite3 (package sqlite3)");
  TempDir dir;
  const std::string database = dir.at("test.db");
  const Outcome loaded = Sqlite(database, LoadText);
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_EQ(loaded.err, "");
  const Outcome rows = Sqlite(database, std::string("SELECT ") + Columns +
                                            " FROM test ORDER BY \"COUNT\" DESC NULLS LAST;");
  EXPECT_EQ(rows.err, "");
  // SQLite keeps numbers as its own numbers (NUMERIC(19, 4) beyond 15 digits rounded as a
  // double), dates and times as the text loaded, and booleans as 1 and 0.
  EXPECT_EQ(rows.out,
            "O'Brien \\ Mx|12.9|1991-03-02|1|7|12.34|1.0e-07|2020-01-02T03:04:05|line one/line "
            "two|M\n"
            "Müller|-0.5|2000-02-29|0|-2147483648|-922337203685478.0|-1.5e+300|1999-12-31T23:59:59|"
            "|ä€😀\n"
            "NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL\n");
  const Outcome types =
      Sqlite(database,
             "SELECT typeof(\"NAME\"), typeof(\"PRICE\"), typeof(\"BOUGHT\"), typeof(\"LENT\"), "
             "typeof(\"COUNT\"), typeof(\"AMOUNT\"), typeof(\"RATIO\"), typeof(\"STAMP\"), "
             "typeof(\"NOTES\") FROM test WHERE \"COUNT\" = 7;");
  EXPECT_EQ(types.out, "text|real|text|integer|integer|real|real|text|text\n");
}

// JSON Lines with every escape, a zero byte, text beyond ASCII, numbers whose digits count,
// nulls and booleans.
const char* const JsonLines =
    "{\"NAME\":\"say \\\"hi\\\" \\\\ \\b\\f\\n\\r\\t\\u0000\\u001F\",\"PRICE\":12.90,"
    "\"DAY\":\"1991-03-02\",\"LENT\":true,\"NAME_2\":\"M\xC3\xBCller \xE2\x82\xAC\"}\n"
    "{\"NAME\":null,\"PRICE\":-0.5,\"DAY\":null,\"LENT\":false,\"NAME_2\":\"\"}\n";

TEST(OutsideProgramsTest, JsonLinesGoThroughJq) {
  KARVEL_NEED_PROGRAM(FindProgram("jq"), "jq (package jq)");
  const Outcome read =
      Jq("[.NAME, .PRICE == 12.9, .DAY, .LENT, .NAME_2, (.NAME | length?)]", JsonLines);
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out,
            "[\"say \\\"hi\\\" \\\\ \\b\\f\\n\\r\\t\\u0000\\u001f\",true,\"1991-03-02\",true,"
            "\"M\xC3\xBCller \xE2\x82\xAC\",18]\n"
            "[null,false,null,false,\"\",0]\n");
  EXPECT_NE(Jq(".", "{\"A\":\"\x01\"}\n").status, 0);
}

TEST(OutsideProgramsTest, JsonLinesGoThroughPythonsJsonModule) {
  KARVEL_NEED_PROGRAM(SystemPython(), "Python (package python3)");
  const Outcome read = PythonJsonLines(JsonLines);
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out,
            "NAME='say \"hi\" \\\\ \\x08\\x0c\\n\\r\\t\\x00\\x1f'\n"
            "PRICE=Decimal('12.90')\n"
            "DAY='1991-03-02'\n"
            "LENT=True\n"
            "NAME_2='M\xC3\xBCller \xE2\x82\xAC'\n"
            "\n"
            "NAME=None\n"
            "PRICE=Decimal('-0.5')\n"
            "DAY=None\n"
            "LENT=False\n"
            "NAME_2=''\n"
            "\n");
  // What is not JSON Lines fails the reading.
  for (const char* wrong :
       {"{\"A\":NaN}\n", "{\"A\":\"\x01\"}\n", "[1]\n", "{\"A\":1}", "{\"A\":\"\xFF\"}\n"}) {
    SCOPED_TRACE(wrong);
    EXPECT_NE(PythonJsonLines(wrong).status, 0);
  }
}

}  // namespace
}  // namespace karvel::test
