// The help and version screens. Each writes its lines on ReportOut and ends the program
// with exit status 1.
#pragma once

#include <string_view>

namespace karvel {

inline constexpr std::string_view PurposeText =
    "Display structure and contents of dBase III+ DBF files";
inline constexpr std::string_view YearText = "1992";
// The letters that the usage line shows.
inline constexpr std::string_view OptionLetters = "hHlrsuv*";
// The letters that the command line accepts: those shown, and the options that go beyond
// them. The option argument of e is the rest of its group.
inline constexpr std::string_view ScanLetters = "hHlrsuv*ibcmjqe:";
inline constexpr std::string_view BuiltinName = "KARVEL";
inline constexpr std::string_view RevisionText = "$Revision: 3.10 $";

[[noreturn]] void SHOWHELP();
[[noreturn]] void SHOWHLP2();
[[noreturn]] void SHOWVERS();

}  // namespace karvel
