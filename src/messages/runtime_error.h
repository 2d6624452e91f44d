// The run-time error report: one line on the console when the program ends because of a
// platform failure, "CLASS error: TEXT at XXXX:XXXX.", instead of the platform's own.
//
// It works through the chain of exit handlers and uses neither ProgName nor ConsoleOut,
// so it works even when those are the cause of the error. What ReportOut still holds is
// written out first (unchecked), so the report lines finished before the error are kept.
#pragma once

#include <cstdint>

#include "common/short_string.h"
#include "platform/process.h"

namespace karvel {

// Start-up: chains RTEXIT in front of the installed exit handler.
void RTINIT();
// The exit handler.
void RTEXIT();
// "DOS", "I/O", "Critical", "Fatal" or empty.
ShortString<8> ERRCLASS(int code);
// The message text of a code; "Runtime error" for a code without one.
ShortString<40> ERRTEXT(int code);
// Four upper-case hex digits, leading zeros kept.
ShortString<4> HEXWORD(std::uint16_t value);
// HEXWORD(segment) ":" HEXWORD(offset).
ShortString<9> HEXADDR(ErrorAddress address);

}  // namespace karvel
