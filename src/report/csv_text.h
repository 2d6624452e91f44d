// Text inside a quoted CSV value (RFC 4180), for the CSV rows and the memos in them.
#pragma once

#include <string_view>

#include "platform/channel.h"

namespace karvel {

// Writes text on out as it stands between the double quotes of a quoted value: each
// double quote doubled. For a value written in pieces, such as a memo.
void CSVPIECE(OutChannel& out, std::string_view text);
// Writes text between double quotes on out, each double quote in it doubled.
void CSVQUOTE(OutChannel& out, std::string_view text);

}  // namespace karvel
