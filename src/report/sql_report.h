// SQL for PostgreSQL and SQLite, written in place of the whole report under option q: the
// text loads as it stands into either (karvel -q T.DBF | psql DB, | sqlite3 t.db).
//
// For each table, a comment line that names its file and its record count, then "BEGIN;",
// a CREATE TABLE named after the file's base name without ".DBF" in lower case, one column
// per column of typed_columns.h (C and V VARCHAR(n), N and F NUMERIC, D DATE, L BOOLEAN, I
// and + INTEGER, Y NUMERIC(19, 4), B and O DOUBLE PRECISION, T and @ TIMESTAMP, memos and
// varbinary fields TEXT), the live records in file order as INSERT statements of many rows
// each, and "COMMIT;"; each line ends with LF. Under -d the deleted records are rows too,
// and a last column "_deleted" BOOLEAN tells them from the live ones. Values are those of JSON
// Lines as SQL literals; one that its type cannot hold is NULL and counted in its field's warning,
// and a zero byte, which PostgreSQL cannot store in text, is left out and counted too. A table name
// that PostgreSQL would cut (more than 63 bytes) is cut shorter and ends in a hexadecimal digest of
// the whole name, so that two long names stay apart; a table named as an earlier one of the same
// run gets "_2", "_3" and so on.
#pragma once

#include <string_view>

#include "common/short_string.h"
#include "report/report_plan.h"

namespace karvel {

// Writes plan's table as SQL on ReportOut. A table that ends inside or before a record of its
// count ends with the rows of the records before, committed, and a warning.
void SHOWSQL(ReportPlan& plan);

// The table's name in SQL, unquoted: the base name of path without its ".DBF", lower case,
// well-formed UTF-8, at most 63 bytes.
ShortString<63> SQLTABLE(std::string_view path);

}  // namespace karvel
