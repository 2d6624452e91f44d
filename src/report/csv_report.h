// CSV rows (RFC 4180) of a table, written in place of the whole report under option c, for
// programs rather than people.
//
// A header row of the column names of JSON Lines (typed_columns.h: the stored names in
// UTF-8, made unique; _NullFlags is none), then one row per live record in file order;
// deleted records are left out, but under option d they are rows too, after a first column
// _DELETED that holds "*" for them and nothing for the others. The values are those of JSON
// Lines, whatever -b, -m and -e say (-e's code page aside), as CSV text: text in UTF-8
// without the blanks and zero bytes that pad it, numbers with their stored digits, dates as
// YYYY-MM-DD, logicals as true and false, date and time as YYYY-MM-DDTHH:MM:SS, memo text
// exactly as stored, binary memos and Q fields in upper-case hexadecimal; a null, and a value
// its type cannot hold of a number, date or double, is an empty field. A value that holds a
// comma, a double quote, CR or LF is quoted, each double quote doubled; so is the empty value
// of a one-field row, which would otherwise be an empty line that CSV readers skip. Every row
// ends with the report's line end.
// Where the report goes to a terminal, control bytes and C1 controls of the values are
// written as \xNN instead (ReportOptions::escape), but the line ends of memo text, CR LF and
// LF; field names show them so wherever the output goes. A record that the file ends inside
// ends the table.
#pragma once

#include "report/table_report.h"

namespace karvel {

// The writer of option c: report's table as CSV on its channel, the fields of its rows in
// their order. A table that ends inside or before a record of its count ends with the rows of
// the records before, and a warning.
extern const ReportWriter CsvWriter;

}  // namespace karvel
