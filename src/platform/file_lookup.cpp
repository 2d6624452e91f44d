// Case-insensitive lookup of DOS-style names; see file_lookup.h.
#include "platform/file_lookup.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "common/upcase.h"

namespace karvel {

namespace {

inline constexpr int DirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// One component of a name, NUL-terminated for the system calls: at most NAME_MAX bytes,
// the longest a file system takes.
struct Component {
  char text[NAME_MAX + 1];
  std::size_t length = 0;
};

bool ISSEP(char byte) {
  return byte == '/' || byte == '\\';
}

// Takes text as a component; false (ENAMETOOLONG) when it is longer than any entry's name.
bool TAKECOMP(std::string_view text, Component& component) {
  if (text.size() > NAME_MAX) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(component.text, text.data(), text.size());
  component.text[text.size()] = '\0';
  component.length = text.size();
  return true;
}

// Looks for an entry of the directory whose name matches component case-insensitively and
// writes its name over component (same length, only the case differs). False if none.
bool MATCHIN(int directory, Component& component) {
  // The stream takes a descriptor of its own, so that the directory's stays open.
  int handle = ::openat(directory, ".", DirectoryFlags);
  if (handle < 0) return false;
  DIR* stream = ::fdopendir(handle);
  if (stream == nullptr) {
    ::close(handle);
    return false;
  }
  bool found = false;
  const std::string_view wanted(component.text, component.length);
  while (dirent* entry = ::readdir(stream)) {
    if (std::strlen(entry->d_name) == component.length && SAMENAME(entry->d_name, wanted)) {
      std::memcpy(component.text, entry->d_name, component.length);
      found = true;
      break;
    }
  }
  ::closedir(stream);
  return found;
}

void CLOSEDIR(int directory) {
  if (directory != AT_FDCWD) ::close(directory);
}

// Opens the directories of name up to its last component, each one tried as given first
// and looked up case-insensitively only when it is not there. directory is the one that
// holds the last component (AT_FDCWD for a name without a directory part; the caller
// closes it with CLOSEDIR), leaf that component ("." when the name is separators alone),
// and directoryOnly whether the name ends in a separator. False, with errno set, when a
// directory on the way cannot be opened.
bool WALKTO(std::string_view name, int& directory, Component& leaf, bool& directoryOnly) {
  directory = AT_FDCWD;
  directoryOnly = !name.empty() && ISSEP(name.back());
  std::size_t end = name.size();
  while (end > 0 && ISSEP(name[end - 1])) --end;
  if (!name.empty() && ISSEP(name[0])) {
    directory = ::open("/", DirectoryFlags);
    if (directory < 0) return false;
  }
  std::size_t at = 0;
  for (;;) {
    while (at < end && ISSEP(name[at])) ++at;
    if (at >= end) return TAKECOMP(".", leaf);
    std::size_t next = at;
    while (next < end && !ISSEP(name[next])) ++next;
    if (next == end) {
      if (TAKECOMP(name.substr(at, next - at), leaf)) return true;
    } else {
      Component part;
      int inner = -1;
      if (TAKECOMP(name.substr(at, next - at), part)) {
        inner = ::openat(directory, part.text, DirectoryFlags);
        if (inner < 0 && errno == ENOENT && MATCHIN(directory, part))
          inner = ::openat(directory, part.text, DirectoryFlags);
      }
      if (inner >= 0) {
        CLOSEDIR(directory);
        directory = inner;
        at = next;
        continue;
      }
    }
    const int error = errno;
    CLOSEDIR(directory);
    errno = error;
    return false;
  }
}

}  // namespace

bool SAMENAME(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i)
    if (UPCHAR(left[i]) != UPCHAR(right[i])) return false;
  return true;
}

int OPENNAME(std::string_view name, int flags) {
  if (name.empty()) {
    errno = ENOENT;
    return -1;
  }
  // The name as given is right nearly always: a short one is tried whole first, in one
  // call, before it is walked.
  if (char whole[256]; name.size() < sizeof whole) {
    for (std::size_t i = 0; i < name.size(); ++i) whole[i] = ISSEP(name[i]) ? '/' : name[i];
    whole[name.size()] = '\0';
    const int handle = ::open(whole, flags);
    if (handle >= 0 || (errno != ENOENT && errno != ENOTDIR)) return handle;
  }
  int directory;
  Component leaf;
  bool directoryOnly;
  if (!WALKTO(name, directory, leaf, directoryOnly)) return -1;
  if (directoryOnly) flags |= O_DIRECTORY;
  int handle = ::openat(directory, leaf.text, flags);
  if (handle < 0 && errno == ENOENT && MATCHIN(directory, leaf))
    handle = ::openat(directory, leaf.text, flags);
  const int error = errno;
  CLOSEDIR(directory);
  errno = error;
  return handle;
}

bool NAMEFOUND(std::string_view name) {
  if (name.empty()) return false;
  int directory;
  Component leaf;
  bool directoryOnly;
  if (!WALKTO(name, directory, leaf, directoryOnly)) return false;
  struct stat status;
  bool found = ::fstatat(directory, leaf.text, &status, AT_SYMLINK_NOFOLLOW) == 0 ||
               MATCHIN(directory, leaf);
  CLOSEDIR(directory);
  return found;
}

}  // namespace karvel
