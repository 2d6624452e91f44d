// Case-insensitive lookup of DOS-style names; see file_lookup.h.
#include "platform/file_lookup.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "common/path_split.h"
#include "common/upcase.h"
#include "platform/process.h"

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

// The names of the directory looked in last, as a filter of their upper-cased names: a
// name whose bits are not all set is there in no case, and the directory need not be read
// for it. Without it, each missing side file of many tables in one directory would read
// the whole directory again. The directory is known by its device and inode, and its
// modification and change times: any change to its entries reads it again. A directory
// changed in the last seconds is not filtered, as a change within the same tick of the
// file system's clock would leave its times as they were.
struct NameFilter {
  // 64 KiB: of 10,000 names, about one lookup in 5,000 of a missing name reads the
  // directory all the same.
  static constexpr std::uint64_t Bits = std::uint64_t{1} << 19;
  static constexpr int Probes = 3;
  bool valid = false;
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified = {};
  timespec changed = {};
  std::uint64_t words[Bits / 64] = {};
};
NameFilter Filter;

// FNV-1a of the upper-cased name; its halves give the filter's bits by double hashing.
std::uint64_t NAMEHASH(std::string_view name) {
  std::uint64_t hash = 14695981039346656037u;
  for (char byte : name) hash = (hash ^ static_cast<unsigned char>(UPCHAR(byte))) * 1099511628211u;
  return hash;
}

std::uint64_t PROBE(std::uint64_t hash, int probe) {
  const std::uint64_t step = (hash >> 32) | 1;
  return (hash + static_cast<std::uint64_t>(probe) * step) % NameFilter::Bits;
}

void FILTERADD(std::string_view name) {
  const std::uint64_t hash = NAMEHASH(name);
  for (int probe = 0; probe < NameFilter::Probes; ++probe) {
    const std::uint64_t bit = PROBE(hash, probe);
    Filter.words[bit / 64] |= std::uint64_t{1} << bit % 64;
  }
}

bool FILTERHAS(std::string_view name) {
  const std::uint64_t hash = NAMEHASH(name);
  for (int probe = 0; probe < NameFilter::Probes; ++probe) {
    const std::uint64_t bit = PROBE(hash, probe);
    if ((Filter.words[bit / 64] >> bit % 64 & 1) == 0) return false;
  }
  return true;
}

bool SAMETIME(const timespec& left, const timespec& right) {
  return left.tv_sec == right.tv_sec && left.tv_nsec == right.tv_nsec;
}

// Whole seconds on the clock since the directory last changed: at least one full second
// passes before a directory counts as settled.
inline constexpr time_t SettledSeconds = 2;
bool SETTLED(const struct stat& status) {
  const std::int64_t now = CLOCKSECS();
  if (now < 0) return false;
  const time_t last = std::max(status.st_mtim.tv_sec, status.st_ctim.tv_sec);
  return now - last >= SettledSeconds;
}

// Looks for an entry of the directory whose name matches component case-insensitively and
// writes its name over component (same length, only the case differs). False if none.
// With filtered, a directory whose names the filter holds is read only when the filter may
// have the name, and any other is read whole, its names filling the filter: the last
// component of a name, where the side files of many tables are looked for one after the
// other; a directory on the way is looked for as it is met. MATCHIN leaves errno as it was.
bool FINDIN(int directory, Component& component, bool filtered) {
  const std::string_view wanted(component.text, component.length);
  struct stat status;
  const bool known = filtered && ::fstatat(directory, ".", &status, 0) == 0;
  const bool current = known && Filter.valid && Filter.device == status.st_dev &&
                       Filter.inode == status.st_ino && SAMETIME(Filter.modified, status.st_mtim) &&
                       SAMETIME(Filter.changed, status.st_ctim);
  if (current && !FILTERHAS(wanted)) return false;
  // The stream takes a descriptor of its own, so that the directory's stays open.
  int handle = ::openat(directory, ".", DirectoryFlags);
  if (handle < 0) return false;
  DIR* stream = ::fdopendir(handle);
  if (stream == nullptr) {
    ::close(handle);
    return false;
  }
  const bool filling = known && !current && SETTLED(status);
  if (filling) {
    Filter.valid = false;
    std::memset(Filter.words, 0, sizeof Filter.words);
  }
  bool found = false;
  bool whole = false;  // read to its end without an error
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(stream);
    if (entry == nullptr) {
      whole = errno == 0;
      break;
    }
    const std::string_view name(entry->d_name);
    if (filling) FILTERADD(name);
    if (!found && name.size() == component.length && SAMENAME(name, wanted)) {
      std::memcpy(component.text, entry->d_name, component.length);
      found = true;
      if (!filling) break;
    }
  }
  if (filling && whole) {
    Filter.valid = true;
    Filter.device = status.st_dev;
    Filter.inode = status.st_ino;
    Filter.modified = status.st_mtim;
    Filter.changed = status.st_ctim;
  }
  ::closedir(stream);
  return found;
}

bool MATCHIN(int directory, Component& component, bool filtered) {
  // The caller reports the error that sent it here when nothing matches.
  const int error = errno;
  const bool found = FINDIN(directory, component, filtered);
  errno = error;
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
        if (inner < 0 && errno == ENOENT && MATCHIN(directory, part, false))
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
  // The walk below would open a longer name too, which the system as a whole refuses.
  if (name.size() > MaxPathLength) {
    errno = ENAMETOOLONG;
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
  if (handle < 0 && errno == ENOENT && MATCHIN(directory, leaf, true))
    handle = ::openat(directory, leaf.text, flags);
  const int error = errno;
  CLOSEDIR(directory);
  errno = error;
  return handle;
}

bool NAMEFOUND(std::string_view name) {
  if (name.empty() || name.size() > MaxPathLength) return false;
  int directory;
  Component leaf;
  bool directoryOnly;
  if (!WALKTO(name, directory, leaf, directoryOnly)) return false;
  struct stat status;
  bool found = ::fstatat(directory, leaf.text, &status, AT_SYMLINK_NOFOLLOW) == 0 ||
               MATCHIN(directory, leaf, true);
  CLOSEDIR(directory);
  return found;
}

}  // namespace karvel
