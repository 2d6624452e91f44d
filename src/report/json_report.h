// JSON Lines of a table (RFC 8259 objects, one a line), written in place of the whole report
// under option j, for data tools.
//
// One object per live record in file order, each ended by LF whatever -u says; deleted
// records are left out, or under -d written with the key "_deleted": true after the others. Its
// keys are the columns of typed_columns.h in field order, its values by type: text as a string,
// numbers with their stored digits, dates as "YYYY-MM-DD", logicals as true and false, date and
// time as "YYYY-MM-DDTHH:MM:SS", memo text exact, binary memos and varbinary fields as strings of
// upper-case hexadecimal, and null for a blank value, a null bit set or a missing memo. A value
// that its type cannot hold is null (a number, date or double: ODDNULL), or else kept as its
// stored text (a bad date and time as hexadecimal), and counted in its field's warning. The output
// is always well-formed UTF-8 with every control byte escaped, a zero byte as \u0000.
#pragma once

#include "report/table_report.h"

namespace karvel {

// The writer of option j: report's table as JSON Lines on its channel, the fields of its
// rows in their order. A table that ends inside or before a record of its count ends with the
// lines of the records before, and a warning.
extern const ReportWriter JsonWriter;

}  // namespace karvel
