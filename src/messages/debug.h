// The debug trace: lines on the console while option "*" is on.
//
// A debug line is ProgName, ": ", "Debug: ", the caller's text, the number in decimal and,
// for DEBUGTXT, a further text; it is cut to 127 bytes and written through CONLINE.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/short_string.h"

namespace karvel {

extern bool DebugFlag;

void DEBUGINIT();  // start-up: DebugFlag off
void DEBUGON();
void DEBUGNUM(std::string_view text, std::int64_t number);
void DEBUGTXT(std::string_view text, std::int64_t number, std::string_view further);
// Decimal digits without leading zeros, "-" before a negative number.
ShortString<20> NUMTEXT(std::int64_t number);

}  // namespace karvel
