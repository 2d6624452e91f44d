// The input name sources; see name_source.h.
//
// One source is open at a time: opening the next one ends the previous, closing its
// Listfile or releasing its directory. A search runs one step ahead of the names it hands
// out, so its end shows as ENDNAMES on the call after the last entry.
#include "names/name_source.h"

#include <cstdint>

#include "common/path_split.h"
#include "common/report_state.h"
#include "common/upcase.h"
#include "messages/messages.h"
#include "platform/channel.h"
#include "platform/dir_search.h"

namespace karvel {

namespace {

enum SourceKind : std::uint8_t {
  SRC_SEARCH = 0,
  SRC_LIST = 1,
  SRC_STDIN = 2,
  SRC_NONE = 3,
};

SourceKind SourceState = SRC_NONE;
// The directory part as typed, whole, put in front of every entry the search finds.
PathName SearchDir;
SearchRec Search;
int SearchStatus = SearchNoMore;
InChannel ListText;

}  // namespace

void NAMEINIT() {
  SourceState = SRC_NONE;
}

bool FIRSTNAM(std::string_view name) {
  PathName local(name);
  if (SourceState == SRC_LIST) INCLOSE(ListText);
  // A search left unfinished still holds its directory.
  if (SourceState == SRC_SEARCH) DIREND(Search);
  SourceState = SRC_NONE;

  if (local == ENDNAMES) return false;
  if (local.empty()) {
    SourceState = SRC_STDIN;
    return true;
  }
  if (local[0] == '@') {
    SourceState = SRC_LIST;
    std::string_view listName = local.view().substr(1);
    if (!INOPEN(ListText, listName)) {
      ERRORNAME("Listfile \"", listName, "\" does not exist");
    }
    return true;
  }
  SourceState = SRC_SEARCH;
  SearchDir = local.view().substr(0, DIRLENGTH(local));
  SearchStatus = DIRFIRST(Search, local);
  return SearchStatus == SearchFound;
}

void NEXTNAM(PathName& name, PathName& path) {
  switch (SourceState) {
    case SRC_SEARCH:
      if (SearchStatus != SearchFound) {
        name = ENDNAMES;
        path = ENDNAMES;
        SourceState = SRC_NONE;
        return;
      }
      // Assigned piece by piece: a path has room for 4 KiB, and only its bytes are copied.
      path.assign(SearchDir);
      path.append(Search.FoundName);
      name.assign(path);
      // Only the entry is upper-cased, as DOS reports it; the directory stays as typed.
      UPBYTES(name.data() + SearchDir.size(), name.size() - SearchDir.size());
      SearchStatus = DIRNEXT(Search);
      return;
    case SRC_LIST:
      if (INEOF(ListText)) {
        name = ENDNAMES;
        path = ENDNAMES;
        SourceState = SRC_NONE;
        INCLOSE(ListText);
        return;
      }
      INLINE(ListText, path);
      name.assign(path);
      UPSTR(name);
      return;
    case SRC_STDIN:
      name.clear();
      path.clear();
      SourceState = SRC_NONE;
      return;
    case SRC_NONE:
      name = ENDNAMES;
      path = ENDNAMES;
      return;
  }
}

}  // namespace karvel
