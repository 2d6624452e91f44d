// The help and version screens. Each writes its lines on ReportOut and ends the program
// with the status it is given (the second help screen with ScreenStatus).
#pragma once

#include <string_view>

namespace karvel {

inline constexpr std::string_view PurposeText =
    "Display structure and contents of dBase III+ DBF files";
inline constexpr std::string_view YearText = "1992";
// The letters that the usage line shows in its first group: every accepted letter but e, f,
// k, n and o, which take arguments and are shown on their own.
inline constexpr std::string_view OptionLetters = "hHbcdijlmpqrstuv*";
// The letters that the command line accepts, in the same order. The option arguments of e,
// f, k, n and o are the rest of their groups; those of f, k, n and o, the next argument when
// their group ends with them (e's is optional: "-e T.DBF" names a table).
inline constexpr std::string_view ScanLetters = "hHbcde:f=ijk=lmn=o=pqrstuv*";
inline constexpr std::string_view BuiltinName = "KARVEL";
inline constexpr std::string_view RevisionText = "$Revision: 3.10 $";

// The exit status of a screen that an option letter or an empty command line asked for,
// and of one asked for by --help or --version, as GNU programs have it.
inline constexpr int ScreenStatus = 1;
inline constexpr int AskedStatus = 0;

[[noreturn]] void SHOWHELP(int status);
[[noreturn]] void SHOWHLP2();
[[noreturn]] void SHOWVERS(int status);

}  // namespace karvel
