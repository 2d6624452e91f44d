// The table check of option -i: what a table's header says and what its file holds, and
// every problem found between the two, as one block of the report on a channel.
#pragma once

#include "report/report_plan.h"

namespace karvel {

// Writes the block for plan's table on out, each line ended with the plan's line end: the line
// "Table Check" and its rule, one line per fact, one line per problem or "No problems found", an
// empty line. The table is read over once for its deletion flags, and once for the block numbers of
// its memo fields when it has a memo file, and left on its first record.
void SHOWCHK(ReportPlan& plan, OutChannel& out);

}  // namespace karvel
