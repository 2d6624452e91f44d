// Text inside a quoted CSV value (RFC 4180), for the CSV rows and the memos in them.
#pragma once

#include <string_view>

namespace karvel {

// Writes text on ReportOut as it stands between the double quotes of a quoted value: each
// double quote doubled. For a value written in pieces, such as a memo.
void CSVPIECE(std::string_view text);
// Writes text between double quotes on ReportOut, each double quote in it doubled.
void CSVQUOTE(std::string_view text);

}  // namespace karvel
