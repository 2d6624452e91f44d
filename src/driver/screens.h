// The help and version screens. Each writes its lines on ReportOut and ends the program
// with exit status 1.
#pragma once

#include <string_view>

namespace karvel {

inline constexpr std::string_view PurposeText =
    "Display structure and contents of dBase III+ DBF files";
inline constexpr std::string_view YearText = "1992";
inline constexpr std::string_view OptionLetters = "hHlrsuv*";
inline constexpr std::string_view BuiltinName = "KARVEL";
inline constexpr std::string_view RevisionText = "$Revision: 3.10 $";

[[noreturn]] void SHOWHELP();
[[noreturn]] void SHOWHLP2();
[[noreturn]] void SHOWVERS();

}  // namespace karvel
