// The table check of option -i: what CurTable's header says and what its file holds, and
// every problem found between the two, as one block of the report on ReportOut.
#pragma once

#include <string_view>

namespace karvel {

// Writes the block for CurTable, each line ended with eol: the line "Table Check" and its
// rule, one line per fact, one line per problem or "No problems found", an empty line. The
// table is read over once for its deletion flags and left on its first record.
void SHOWCHK(std::string_view eol);

}  // namespace karvel
