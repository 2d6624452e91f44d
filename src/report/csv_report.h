// CSV rows (RFC 4180) of a table, written in place of the whole report under option c, for
// programs rather than people.
//
// A header row of the stored field names, then one row per live record in file order;
// deleted records are left out, but under option d they are rows too, after a first column
// _DELETED that holds "*" for them and nothing for the others. A value loses its trailing blanks,
// and a value of an N or F field its leading blanks too. A value that holds a comma, a double
// quote, CR or LF is quoted, each double quote doubled; so is the empty value of a one-field row,
// which would otherwise be an empty line that CSV readers skip. Every row ends with the report's
// line end.
// Where the report goes to a terminal, control bytes of the values are written as \xNN
// instead (ReportOptions::escape). A record that the file ends inside is no row.
#pragma once

#include "report/table_report.h"

namespace karvel {

// The writer of option c: report's table as CSV on its channel, the fields of its rows in
// their order. Where values are decoded (report.decoded), every value is the text FLDPUT
// gives (as in the decoded listing); otherwise the stored bytes, through a fast path. A table
// that ends inside or before a record of its count ends with the rows of the records before,
// and a warning.
extern const ReportWriter CsvWriter;

}  // namespace karvel
