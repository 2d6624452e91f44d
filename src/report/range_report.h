// A table's records written on several threads: the records of the report's range are cut
// into ranges of a few thousand, each formatted by a thread into a buffer of its own from a
// read of the table of its own, and one writer puts the buffers out in the order of the
// file, so that the bytes are those of one thread. A record the file ends inside ends the
// ranges there, and what follows (the warning, or the error) comes after all the output
// before it, as with one thread.
//
// One thread does it where the report goes to a terminal (its lines keep their order
// against the console's), under the debug lines, where KARVEL_THREADS is 1, for a range
// too short for a second range, and where a writer's records need what a thread cannot
// have of its own: records in an index's order, a code page converted by the C library.
// Memos are read by each thread through a memo file of its own.
#pragma once

#include "report/table_report.h"

namespace karvel {

// Hands every record of report, begun by REPORTBEGIN, to its writer on several threads,
// where that may be done; false, with nothing read, where not.
bool REPORTRANGES(TableReport& report);

}  // namespace karvel
