// SQL for PostgreSQL and SQLite, written in place of the whole report under option q (text
// that loads as it stands into either: karvel -q T.DBF | psql DB, | sqlite3 t.db), and SQL
// for PostgreSQL alone under option p, whose rows are COPY's text (karvel -p T.DBF | psql DB).
//
// For each table, a comment line that names its file and its record count; under p the
// settings the text relies on (SET standard_conforming_strings = on; SET client_encoding =
// 'UTF8';); "BEGIN;", a DROP TABLE IF EXISTS and a CREATE TABLE named after the file's base
// name without ".DBF" in lower case, one column per column of typed_columns.h (C and V
// VARCHAR(n), n the characters its bytes can grow to, or TEXT where a code page grows a
// byte to several; N and F NUMERIC, D DATE, L BOOLEAN, I and + INTEGER, Y NUMERIC(19, 4), B
// and O DOUBLE PRECISION, T and @ TIMESTAMP, memos and varbinary fields TEXT); the live
// records in file order, as INSERT statements of many rows each under q, as one COPY ...
// FROM STDIN with a row a line (tab-separated, \N for null, COPY's backslash escapes) and
// "\." under p; and "COMMIT;". Each line ends with LF. Under -d the deleted records are rows
// too, and a last column "_deleted" BOOLEAN tells them from the live ones. Values are those
// of JSON Lines; one that its type cannot hold is NULL and counted in its field's warning,
// and a zero byte, which PostgreSQL cannot store in text, is left out and counted too.
//
// A column's name is the field's in lower case where that is ASCII letters, digits and "_",
// as stored otherwise, control bytes as "_", made unique without regard to case and apart
// from PostgreSQL's system columns and from "_deleted" (field_names.h). A name that
// PostgreSQL would cut (more than 63 bytes) is cut shorter and ends in a hexadecimal digest
// of the whole name, so that two long names stay apart; a table named as an earlier one of
// the same run gets "_2", "_3" and so on, however many there are.
#pragma once

#include <string_view>

#include "report/sql_text.h"
#include "report/table_report.h"

namespace karvel {

// The writer of options q and p: report's table as SQL on its channel. A table that ends
// inside or before a record of its count ends with the rows of the records before,
// committed, and a warning.
extern const ReportWriter SqlWriter;

// The table's name in SQL, unquoted: the base name of path without its ".DBF", lower case,
// as SQLSHORT keeps it.
SqlName SQLTABLE(std::string_view path);

}  // namespace karvel
