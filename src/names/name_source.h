// Input name sources: one name argument becomes a sequence of file names, by a directory
// search (wildcards allowed), by reading a Listfile ("@name"; "@" alone is standard
// input), or as the empty name of standard input. Only one source is open at a time.
#pragma once

#include <string_view>

#include "common/path_split.h"
#include "common/short_string.h"

namespace karvel {

// Start-up: no source open.
void NAMEINIT();
// Opens the source that name stands for. False for ENDNAMES and for a
// search that finds nothing. A Listfile that cannot be opened is the fatal error
// "Listfile "NAME" does not exist".
bool FIRSTNAM(std::string_view name);
// The next name of the open source, or ENDNAMES (in both) when it is used up: in name as it
// is shown, a found entry or a Listfile line upper-cased; in path as it is opened, the
// bytes the directory holds or the line holds.
void NEXTNAM(PathName& name, PathName& path);

}  // namespace karvel
