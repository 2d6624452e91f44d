// The table check of option -i: what a table's header says and what its file holds, and
// every problem found between the two, as one block of the report on a channel.
#pragma once

#include <string_view>

#include "report/report_plan.h"

namespace karvel {

// Writes the block for plan's table on out, each line ended with the plan's line end: the line
// "Table Check" and its rule, one line per fact, one line per problem or "No problems found", an
// empty line. The table is read over once for its deletion flags, and once for the block numbers of
// its memo fields when it has a memo file, and left on its first record.
void SHOWCHK(ReportPlan& plan, OutChannel& out);

// Bytes on out, every byte that would not show as itself (control bytes, bytes above
// 126, and the backslash that starts the escape) as \xNN; CHKQUOTE puts them between
// double quotes.
void CHKTEXT(OutChannel& out, std::string_view bytes);
void CHKQUOTE(OutChannel& out, std::string_view bytes);
// A fact's label, its colon and the blanks up to the column of the values.
void CHKLABEL(OutChannel& out, std::string_view label);

}  // namespace karvel
