// Case-insensitive lookup of DOS-style names; see file_lookup.h.
#include "platform/file_lookup.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "common/upcase.h"

namespace karvel {

namespace {

bool exists(const char* path) {
  struct stat status;
  return ::lstat(path, &status) == 0;
}

// Looks for an entry of directory whose name matches component case-insensitively and
// writes its name over component (same length, only the case differs). False if none.
bool matchEntry(const char* directory, char* component, std::size_t length) {
  DIR* stream = ::opendir(directory);
  if (stream == nullptr) return false;
  bool found = false;
  while (dirent* entry = ::readdir(stream)) {
    if (std::strlen(entry->d_name) == length &&
        SAMENAME(std::string_view(entry->d_name, length), std::string_view(component, length))) {
      std::memcpy(component, entry->d_name, length);
      found = true;
      break;
    }
  }
  ::closedir(stream);
  return found;
}

// Copies name into path with "\\" as "/"; the length of the path.
std::size_t translate(std::string_view name, char (&path)[MaxPathLength]) {
  std::size_t length = name.size() < MaxPathLength - 1 ? name.size() : MaxPathLength - 1;
  for (std::size_t i = 0; i < length; ++i) path[i] = name[i] == '\\' ? '/' : name[i];
  path[length] = '\0';
  return length;
}

// Walks the components of path; each one that does not exist exactly is looked up among
// the entries of the directory before it. Once one is missing altogether, the rest stay.
void resolve(char (&path)[MaxPathLength], std::size_t length) {
  std::size_t start = path[0] == '/' ? 1 : 0;
  while (start < length) {
    std::size_t end = start;
    while (end < length && path[end] != '/') ++end;
    std::size_t componentLength = end - start;
    if (componentLength > 0) {
      char saved = path[end];
      path[end] = '\0';
      if (!exists(path)) {
        char directory[MaxPathLength];
        if (start == 0) {
          std::strcpy(directory, ".");
        } else {
          std::memcpy(directory, path, start);
          directory[start] = '\0';
        }
        if (!matchEntry(directory, path + start, componentLength)) {
          path[end] = saved;
          return;
        }
      }
      path[end] = saved;
    }
    start = end + 1;
  }
}

}  // namespace

bool SAMENAME(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i)
    if (UPCHAR(left[i]) != UPCHAR(right[i])) return false;
  return true;
}

void OPENPATH(std::string_view name, char (&path)[MaxPathLength]) {
  std::size_t length = translate(name, path);
  if (length > 0 && !exists(path)) resolve(path, length);
}

bool NAMEFOUND(std::string_view name) {
  char path[MaxPathLength];
  OPENPATH(name, path);
  return path[0] != '\0' && exists(path);
}

int OPENNAME(std::string_view name, int flags) {
  char path[MaxPathLength];
  std::size_t length = translate(name, path);
  if (length == 0) return -1;
  // The name as given is tried first: it is right nearly always, and costs one call.
  int handle = ::open(path, flags);
  if (handle >= 0 || (errno != ENOENT && errno != ENOTDIR)) return handle;
  resolve(path, length);
  return ::open(path, flags);
}

}  // namespace karvel
