// The option and name parser: sorts the arguments into option letters, option arguments
// and names. An argument that begins with "-" or "/" is a group of option letters, but one
// that begins with "/" and holds another "/" is a name (an absolute path: /data/T.DBF,
// //T.DBF); an empty argument or a lone "-" is the empty name (standard input); anything
// else is a name.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/short_string.h"

namespace karvel {

// The argument of the option that GETOPT fetched last; empty if it has none.
extern ShortString<127> OPTARG;
// True when the option that GETOPT fetched last was given as a long option: the whole
// argument "--help" stands for h, "--version" for v.
extern bool OPTLONG;

// Scans all arguments. letters names the accepted option letters; a letter followed by ":"
// takes an option argument, the rest of its group; one followed by "=" takes the rest of
// its group too, or, when its group ends with it, the whole next argument, as getopt
// programs do ("-f NAME,POP" as "-fNAME,POP"). Ends the program on an illegal letter and on more
// than 20 names, 20 options or 10 option arguments.
void SCANOPTS(std::string_view letters, std::uint8_t& optionCount, std::uint8_t& nameCount);
// Letter of option i (and OPTARG), or the character 0 out of range.
char GETOPT(std::uint8_t i);
// Name i, or ENDNAMES out of range.
ShortString<127> GETNAM(std::uint8_t i);
// The debug dump of options and names.
void SHOWOPTS();

}  // namespace karvel
