// The directory search: the entries of one directory that match a wildcard pattern.
//
// The directory part of the pattern (up to its last "/", "\" or ":", "" for the current
// directory) is found by the rules of file_lookup.h and listed in its own order. An entry
// is found when it is not a directory (a symbolic link counts as what it points to) and its
// name matches the pattern's last component case-insensitively: "*" matches any run of
// bytes, dots included, possibly empty; "?" exactly one byte; "*.*" every name. A name
// without wildcards yields the one entry that matches it, the exact one if there is one.
// Found names are handed out as the directory holds them, so that they open that entry.
#pragma once

#include <string_view>

#include "common/short_string.h"

namespace karvel {

// Result codes of a search step, as DOS gives them.
inline constexpr int SearchFound = 0;
inline constexpr int SearchNoFile = 2;
inline constexpr int SearchNoPath = 3;
inline constexpr int SearchNoMore = 18;

// All of a search's state: searches do not disturb one another, however they interleave.
struct SearchRec {
  void* directory = nullptr;   // the open directory stream while the search goes on; its
                               // descriptor is where the entries found are looked at
  ShortString<255> pattern;    // the last component of the pattern
  bool wildcards = false;      // the pattern holds "*" or "?"
  ShortString<255> FoundName;  // the entry found by the last successful step
};

// Starts a search; SearchFound and the first entry in FoundName, or an error code.
int DIRFIRST(SearchRec& search, std::string_view pattern);
// Continues it; SearchFound and the next entry, or an error code. The directory is
// released when the search ends.
int DIRNEXT(SearchRec& search);
// Ends a search early and releases its directory.
void DIREND(SearchRec& search);

}  // namespace karvel
