// How a DOS-style name becomes a path on this system.
//
// "\" counts as "/". A path component that does not exist exactly is looked up
// case-insensitively (by UPCHAR) among the entries of its directory; an exact match is
// always preferred. So the upper-cased names of a directory search or a Listfile open on a
// case-sensitive file system.
#pragma once

#include <cstddef>
#include <string_view>

namespace karvel {

inline constexpr std::size_t MaxPathLength = 4096;

// Writes the system path for name into path (NUL-terminated). Components that match
// nothing are kept as given, so that opening the result fails as it should.
void OPENPATH(std::string_view name, char (&path)[MaxPathLength]);

// Opens name with open(2) and the given flags by the same rules: the name as given first,
// and only when that finds nothing, the case-insensitive lookup. The descriptor, or -1.
int OPENNAME(std::string_view name, int flags);

// True when name, by the same rules, names an entry of any kind (a file, a directory, a
// dangling link), whether or not it could be opened.
bool NAMEFOUND(std::string_view name);

// Case-insensitive comparison by UPCHAR.
bool SAMENAME(std::string_view left, std::string_view right);

}  // namespace karvel
