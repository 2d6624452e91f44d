// The program driver: start-up in its fixed order, the options acted on, and the loop over
// all name arguments.
#pragma once

#include "table/table_file.h"

namespace karvel {

// The driver's one table, reused for every table in turn.
extern TableFile CurTable;

// Runs every start-up step, in order.
void STARTUP(int argc, char** argv);
// Scans the options and acts on them; does not return for a help or version screen.
void SETOPTS();
// The main body: options, every name in turn, the flush at the end; ends with status 0, or
// with TroubleStatus after a warning or a damaged table.
[[noreturn]] void RUNMAIN(int argc, char** argv);

}  // namespace karvel
