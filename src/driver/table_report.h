// The table report: the title line, the record count, the field structure, the table check
// (option -i) and the listing of every record of CurTable, on ReportOut, each line ended with
// EolText.
#pragma once

#include "table/table_file.h"

namespace karvel {

// The driver's one table, reused for every table in turn.
extern TableFile CurTable;

// Writes the report for CurTable under the name CurName, as the switches ask. A record
// that cannot be read ends the program with "Cannot read record".
void SHOWDBF();

}  // namespace karvel
