// The command-tail tokenizer: splits the command tail into arguments by the program's own
// quoting rules. Blanks and TABs separate arguments, single and double quotes group bytes,
// "!" takes the next byte literally, and "#" outside quotes ends the command line.
#pragma once

#include <cstdint>

#include "common/short_string.h"

namespace karvel {

// Start-up: takes the command tail from the platform (CMDTAIL) and splits it. Arguments
// that, joined by blanks, are longer than 127 characters are the fatal error "Command line
// longer than 127 characters".
void TOKINIT();
// Builds the argument table afresh from the command tail.
void SPLITCMD();
std::int16_t NUMARGS();
// Argument i; 0 gives the program's path (cut to 127), an index out of range the empty
// string.
ShortString<127> GETARG(std::int16_t i);

}  // namespace karvel
