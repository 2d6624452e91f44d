// UTF-8 as the outputs for other programs need it: always well formed, whatever bytes a
// table or a broken conversion delivers.
#pragma once

#include <cstddef>

namespace karvel {

// The length (1 to 4) of the well-formed UTF-8 character at text, which has count bytes;
// 0 when the bytes there are none: a stray continuation byte, an overlong form, a
// surrogate, a code point above U+10FFFF or a sequence cut short.
std::size_t UTF8LEN(const char* text, std::size_t count);

// U+FFFD, the replacement character, in UTF-8: what the writers put for a byte that
// UTF8LEN refuses.
inline constexpr char Replacement[] = "\xEF\xBF\xBD";

}  // namespace karvel
