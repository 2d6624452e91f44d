// The listing of decoded values: the same entries as the plain listing, with each value
// shown as the decoding options ask (see field_text.h). It takes the place of the plain
// listing only when such an option is given, so the plain listing keeps its fast path.
#pragma once

#include <string_view>

namespace karvel {

// Lists every live record of CurTable on ReportOut, each line ended with eol. A record that
// cannot be read ends the program with "Cannot read record".
void SHOWTEXT(std::string_view eol);

}  // namespace karvel
