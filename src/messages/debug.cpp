// The debug trace; see debug.h.
#include "messages/debug.h"

#include "messages/messages.h"

namespace karvel {

// Builds a console line from the caller's text and number and hands it to CONLINE; DEBUGNUM goes
// through DEBUGTXT, so a single test of DebugFlag there keeps both silent while it is off.
bool DebugFlag = false;

void DEBUGINIT() {
  DebugFlag = false;
}

void DEBUGON() {
  DebugFlag = true;
}

void DEBUGNUM(std::string_view text, std::int64_t number) {
  DEBUGTXT(text, number, "");
}

void DEBUGTXT(std::string_view text, std::int64_t number, std::string_view further) {
  if (!DebugFlag) return;
  CONLINE(JOINSTR<255>(ProgName, ": ", "Debug: ", ShortString<255>(text), NUMTEXT(number),
                       ShortString<255>(further)));
}

ShortString<20> NUMTEXT(std::int64_t number) {
  return NUMSTR(number);
}

}  // namespace karvel
