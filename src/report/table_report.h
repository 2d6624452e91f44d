// The table report: the title line, the record count, the field structure, the table check
// (option -i) and the listing of every record (or, under option t, the row listing), each
// line ended with the plan's line end; or instead CSV rows (option c), JSON Lines (option j)
// or SQL (option q).
//
// Everything one table's report needs while it is written lives in one TableReport, made
// when the table opens and handed to every writer: the plan, the channel the report goes
// to, the decoder of its values and the reader of its memos. Nothing of it is kept between
// tables, so two reports can be written side by side, each on its own channel.
#pragma once

#include "platform/channel.h"
#include "report/field_text.h"
#include "report/memo_text.h"
#include "report/report_plan.h"
#include "table/table_file.h"

namespace karvel {

struct TableReport {
  ReportPlan plan;
  OutChannel* out = nullptr;  // where the report goes
  TextDecoder text;           // how values are shown, once TEXTOPEN prepared it
  MemoReader memo;            // the memo file, once MEMOBEGIN opened it
};

// Makes report for table, open by DBFOPEN, from options, to be written on out: its plan.
// REPORTCLOSE releases what it holds.
void REPORTOPEN(TableReport& report, TableFile& table, const ReportOptions& options,
                OutChannel& out);
void REPORTCLOSE(TableReport& report);

// Writes the report that report's options ask for. A record that cannot be read ends the
// program with "Cannot read record".
void REPORTWRITE(TableReport& report);

// Writes the report for table, open by DBFOPEN, under the name CurName, on ReportOut, as
// the switches ask.
void SHOWDBF(TableFile& table);

}  // namespace karvel
