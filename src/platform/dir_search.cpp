// The directory search; see dir_search.h.
#include "platform/dir_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "common/path_split.h"
#include "common/upcase.h"
#include "platform/file_lookup.h"

namespace karvel {

namespace {

// Matches name against pattern case-insensitively: "*" any run of bytes, "?" one byte.
bool globMatch(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t starAt = std::string_view::npos;
  std::size_t resumeAt = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || UPCHAR(pattern[p]) == UPCHAR(name[n]))) {
      ++p;
      ++n;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;
      n = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// As DOS has it, a pattern ending in ".*" also matches names without an extension, so that
// "*.*" matches every name.
bool patternMatch(std::string_view pattern, std::string_view name) {
  if (globMatch(pattern, name)) return true;
  return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
         globMatch(pattern.substr(0, pattern.size() - 2), name);
}

// True when the entry of the directory is something other than a directory; a symbolic
// link counts as what it points to, and one that points nowhere is not found.
bool isFile(DIR* directory, const char* name, unsigned char type) {
  if (type == DT_REG) return true;
  if (type == DT_DIR) return false;
  struct stat status;
  return ::fstatat(::dirfd(directory), name, &status, 0) == 0 && !S_ISDIR(status.st_mode);
}

// The name as the directory holds it, the bytes that open the entry.
void found(SearchRec& search, const char* name) {
  search.FoundName.assign(name);
}

}  // namespace

int DIRFIRST(SearchRec& search, std::string_view pattern) {
  DIREND(search);
  std::size_t directoryLength = DIRLENGTH(pattern);
  // A name longer than the system takes, or a last part longer than an entry's name, is
  // none: cut, it could match another.
  if (pattern.size() > MaxPathLength || pattern.size() - directoryLength > NAME_MAX)
    return SearchNoFile;
  search.pattern.assign(pattern.substr(directoryLength));
  search.wildcards = search.pattern.view().find_first_of("*?") != std::string_view::npos;

  constexpr int DirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  int handle = directoryLength == 0 ? ::open(".", DirectoryFlags)
                                    : OPENNAME(pattern.substr(0, directoryLength), DirectoryFlags);
  if (handle < 0) return SearchNoPath;
  DIR* stream = ::fdopendir(handle);
  if (stream == nullptr) {
    ::close(handle);
    return SearchNoPath;
  }
  search.directory = stream;

  // A plain name prefers the entry that matches it exactly.
  if (!search.wildcards && !search.pattern.empty()) {
    ShortString<255> exact = search.pattern;
    char name[256];
    std::memcpy(name, exact.data(), exact.size());
    name[exact.size()] = '\0';
    if (std::strlen(name) == exact.size() && isFile(stream, name, DT_UNKNOWN)) {
      found(search, name);
      DIREND(search);
      return SearchFound;
    }
  }
  int status = DIRNEXT(search);
  return status == SearchNoMore ? SearchNoFile : status;
}

int DIRNEXT(SearchRec& search) {
  auto* stream = static_cast<DIR*>(search.directory);
  if (stream == nullptr) return SearchNoMore;
  while (dirent* entry = ::readdir(stream)) {
    if (!patternMatch(search.pattern, entry->d_name)) continue;
    if (!isFile(stream, entry->d_name, entry->d_type)) continue;
    found(search, entry->d_name);
    // A plain name yields one entry only.
    if (!search.wildcards) DIREND(search);
    return SearchFound;
  }
  DIREND(search);
  return SearchNoMore;
}

void DIREND(SearchRec& search) {
  if (search.directory != nullptr) ::closedir(static_cast<DIR*>(search.directory));
  search.directory = nullptr;
}

}  // namespace karvel
