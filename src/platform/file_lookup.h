// How a DOS-style name becomes a file on this system.
//
// "\" counts as "/". A path component that does not exist exactly is looked up
// case-insensitively (by UPCHAR) among the entries of its directory; an exact match is
// always preferred. So the upper-cased names of a directory search or a Listfile open on a
// case-sensitive file system. A name that is not found as given is walked one component at
// a time, each directory opened by its descriptor in the one before it: no path is put
// together; a name may be as long as the system allows a path to be (MaxPathLength), and
// a longer one is none (ENAMETOOLONG). The names of the directory last looked through for a
// last component are kept while it stays unchanged (up to a bound on their bytes), so that
// the side files of many tables in one directory read it once, not once each.
#pragma once

#include <string_view>

namespace karvel {

// Opens name with openat(2) and the given flags by these rules; a name that ends in "/" or
// "\" must be a directory. The descriptor, or -1 (errno says why). The empty name is none.
// With found, it also tells whether name is an entry (NAMEFOUND), also where it cannot be
// opened: a missing side file is then looked for once, not twice.
int OPENNAME(std::string_view name, int flags, bool* found = nullptr);

// True when name, by the same rules, names an entry of any kind (a file, a directory, a
// dangling link), whether or not it could be opened.
bool NAMEFOUND(std::string_view name);

// Case-insensitive comparison by UPCHAR.
bool SAMENAME(std::string_view left, std::string_view right);

}  // namespace karvel
