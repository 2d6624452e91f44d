// The row listing of option t: one line a record, in columns under a head line of the field
// names.
//
// Each line starts with the record number, right-aligned in a column as wide as the
// table's record count, and under option d a "*" after the number of a deleted record.
// Each value follows one blank after the column before, in a column as wide as the larger
// of its name and its field's value; a wider value pushes the rest of its line right.
// Values are those of the listing (see listing.h), a memo under option m the start of its
// first line, at most 40 columns, ending in "..." where it was cut. A column counts
// characters as they appear: a UTF-8 character is one, a \xNN four. Lines lose their
// trailing blanks; the head line comes with the first record listed, so that a table with
// none shows nothing.
#pragma once

#include "report/table_report.h"

namespace karvel {

// The writer of option t: the table report's head (REPORTHEAD), then the records as above,
// each line ended with the plan's line end; values are shown as the decoding options ask.
// A record that cannot be read ends the program with "Cannot read record".
extern const ReportWriter RowWriter;

}  // namespace karvel
