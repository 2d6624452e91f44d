// The table report: the title line, the record count, the field structure, the table check
// (option -i) and the listing of every record (or, under option t, the row listing), on
// ReportOut, each line ended with EolText; or instead CSV rows under CsvFlag, JSON Lines
// under JsonFlag, SQL under SqlFlag.
#pragma once

#include "table/table_file.h"

namespace karvel {

// Writes the report for table, open by DBFOPEN, under the name CurName, as the switches
// ask; the report's plan is made for it here. A record that cannot be read ends the
// program with "Cannot read record" in the listings, and the table in CSV, JSON and SQL.
void SHOWDBF(TableFile& table);

}  // namespace karvel
