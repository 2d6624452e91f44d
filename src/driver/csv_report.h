// CSV rows (RFC 4180) of a table, written in place of the whole report under option c, for
// programs rather than people.
//
// A header row of the stored field names, then one row per live record in file order;
// deleted records are left out. A value loses its trailing blanks, and a value of an N or F
// field its leading blanks too. A value that holds a comma, a double quote, CR or LF is
// quoted, each double quote doubled; so is the empty value of a one-field row, which would
// otherwise be an empty line that CSV readers skip. Every row ends with the given eol.
#pragma once

#include <string_view>

namespace karvel {

// Writes CurTable as CSV on ReportOut. With decoded on, every value is the text FLDPUT
// gives (as in the decoded listing); otherwise the stored bytes, through a fast path. A
// table that ends before its record count ends the program with "Cannot read record" after
// the rows of the records before.
void SHOWCSV(std::string_view eol, bool decoded);
// Writes text on ReportOut as it stands between the double quotes of a quoted value: each
// double quote doubled. For a value written in pieces, such as a memo.
void CSVPIECE(std::string_view text);

}  // namespace karvel
