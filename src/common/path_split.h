// The split of a path into its directory, name and extension parts.
//
// The directory part is everything up to and including the last "/", "\" or ":" (empty
// when there is none), cut to 67 bytes; the name part runs from there up to the first "."
// after it, cut to 8; the extension part is the rest from that "." on, cut to 4.
// C:\DATA\CDS.DBF gives C:\DATA\, CDS and .DBF; A.B.C gives A and .B.C.
#pragma once

#include <limits.h>

#include <string_view>

#include "common/short_string.h"

namespace karvel {

// The longest name the system takes is PATH_MAX - 1 bytes. A file name holds one byte
// more, so that a longer one stays too long to open instead of being cut into another.
inline constexpr std::size_t PathCapacity = PATH_MAX;
inline constexpr std::size_t MaxPathLength = PATH_MAX - 1;
using PathName = ShortString<PathCapacity>;

struct PathParts {
  ShortString<67> directory;
  ShortString<8> name;
  ShortString<4> extension;
};

PathParts SPLITPATH(std::string_view path);

// The length of the directory part before it is cut: the position just after the last
// "/", "\" or ":", 0 when there is none.
std::size_t DIRLENGTH(std::string_view path);
// The path without its directory part.
std::string_view BARENAME(std::string_view path);

// Name and extension parts of a path, upper-cased.
ShortString<8> NAMEPART(std::string_view path);
ShortString<4> EXTPART(std::string_view path);

// The name of a file beside path with another extension: path without its last extension
// (from the last "." of its name part on), then extension. "DATA/T.DBF" with ".CPG" gives
// "DATA/T.CPG".
PathName SIDENAME(std::string_view path, std::string_view extension);

}  // namespace karvel
