// The listing of option l: for each live record (under option d each deleted one too, its
// number followed by " (deleted)") a line of hyphens and its record number, then one line
// a field, its name and blanks up to column 13, then its value. A value is
// its stored bytes without trailing blanks; when a decoding option is given (e, b, m), it
// is the text that field_text.h and memo_text.h describe instead.
#pragma once

#include "report/table_report.h"

namespace karvel {

// The table report's writer: its head (REPORTHEAD) and, under option l, every record handed
// out, each line ended with the plan's line end; values are shown as the decoding options
// ask. A record that cannot be read ends the program with "Cannot read record".
extern const ReportWriter ListWriter;

}  // namespace karvel
