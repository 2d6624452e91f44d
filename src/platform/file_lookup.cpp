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
#include "platform/heap.h"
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

// The names of the directory looked in last, kept whole: a name that is not among them is
// there in no case, and one that is comes with its spelling, so the directory need not be
// read again for it. Without them, each side file of many tables in one directory would
// read the whole directory again. The directory is known by its device and inode, and its
// modification and change times: any change to its entries reads it again. A directory
// changed in the last seconds is not kept, as a change within the same tick of the file
// system's clock would leave its times as they were. The names take room from the heap, as
// much as the directory needs up to MaxBytes; a larger directory, or a heap that has no
// room, is read for every name as if none were kept.
struct FolderNames {
  static constexpr std::size_t MaxBytes = std::size_t{16} << 20;
  bool valid = false;
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified = {};
  timespec changed = {};
  // Each name as its length byte and its bytes, in the directory's order.
  char* names = nullptr;
  std::size_t used = 0;
  std::size_t capacity = 0;
  // An open-addressing table of the names by NAMEHASH: 1 + the offset of a name in names,
  // 0 for an empty slot; a power of two, at least twice the names.
  std::uint32_t* slots = nullptr;
  std::size_t slotCount = 0;
};
FolderNames Folder;

// FNV-1a of the upper-cased name.
std::uint64_t NAMEHASH(std::string_view name) {
  std::uint64_t hash = 14695981039346656037u;
  for (char byte : name) hash = (hash ^ static_cast<unsigned char>(UPCHAR(byte))) * 1099511628211u;
  return hash;
}

std::string_view KEPTNAME(std::uint32_t slot) {
  const char* at = Folder.names + slot - 1;
  return {at + 1, static_cast<unsigned char>(*at)};
}

// Forgets the names, keeping the room for the next directory.
void FOLDERDROP() {
  Folder.valid = false;
  Folder.used = 0;
}

// Appends a name; false when the room cannot grow to hold it.
bool FOLDERADD(std::string_view name) {
  const std::size_t need = Folder.used + 1 + name.size();
  if (need > Folder.capacity) {
    std::size_t larger = Folder.capacity == 0 ? std::size_t{64} << 10 : 2 * Folder.capacity;
    while (larger < need) larger *= 2;
    if (larger > FolderNames::MaxBytes) larger = FolderNames::MaxBytes;
    if (need > larger) return false;
    auto* room = static_cast<char*>(HEAPTRY(larger));
    if (room == nullptr) return false;
    if (Folder.used > 0) std::memcpy(room, Folder.names, Folder.used);
    HEAPFREE(Folder.names);
    Folder.names = room;
    Folder.capacity = larger;
  }
  Folder.names[Folder.used] = static_cast<char>(name.size());
  std::memcpy(Folder.names + Folder.used + 1, name.data(), name.size());
  Folder.used = need;
  return true;
}

// The slot of name, or of the empty slot where it would go.
std::size_t FOLDERSLOT(std::string_view name) {
  const std::size_t mask = Folder.slotCount - 1;
  for (std::size_t at = NAMEHASH(name) & mask;; at = (at + 1) & mask) {
    const std::uint32_t slot = Folder.slots[at];
    if (slot == 0) return at;
    const std::string_view kept = KEPTNAME(slot);
    if (kept.size() == name.size() && SAMENAME(kept, name)) return at;
  }
}

// Makes the table of the count names appended; false when the heap has no room for it.
bool FOLDERINDEX(std::size_t count) {
  std::size_t slotCount = 16;
  while (slotCount < 2 * count) slotCount *= 2;
  if (slotCount > Folder.slotCount) {
    auto* slots = static_cast<std::uint32_t*>(HEAPTRY(slotCount * sizeof *Folder.slots));
    if (slots == nullptr) return false;
    HEAPFREE(Folder.slots);
    Folder.slots = slots;
  }
  Folder.slotCount = slotCount;
  std::memset(Folder.slots, 0, slotCount * sizeof *Folder.slots);
  // Of names that differ in case only, the first in the directory's order stays, as a
  // read of the directory finds it first.
  for (std::size_t offset = 0; offset < Folder.used;) {
    const std::uint32_t slot = static_cast<std::uint32_t>(offset + 1);
    const std::string_view name = KEPTNAME(slot);
    const std::size_t at = FOLDERSLOT(name);
    if (Folder.slots[at] == 0) Folder.slots[at] = slot;
    offset += 1 + name.size();
  }
  return true;
}

// Looks for component among the names kept and writes its spelling there; false if absent.
bool FOLDERFIND(Component& component) {
  const std::uint32_t slot =
      Folder.slots[FOLDERSLOT(std::string_view(component.text, component.length))];
  if (slot == 0) return false;
  std::memcpy(component.text, KEPTNAME(slot).data(), component.length);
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

// True when the names kept are those of the directory whose status this is, as it is now.
bool KEPTFOR(const struct stat& status) {
  return Folder.valid && Folder.device == status.st_dev && Folder.inode == status.st_ino &&
         SAMETIME(Folder.modified, status.st_mtim) && SAMETIME(Folder.changed, status.st_ctim);
}

// Looks for an entry of the directory whose name matches component case-insensitively and
// writes its name over component (same length, only the case differs). False if none.
// With kept, the names of a directory that has settled are kept (FolderNames) and looked in
// while it stays as it was: the last component of a name, where the side files of many
// tables are looked for one after the other; a directory on the way is looked for as it is
// met. MATCHIN leaves errno as it was.
bool FINDIN(int directory, Component& component, bool kept) {
  const std::string_view wanted(component.text, component.length);
  struct stat status;
  const bool known = kept && ::fstatat(directory, ".", &status, 0) == 0;
  if (known && KEPTFOR(status)) return FOLDERFIND(component);
  // The stream takes a descriptor of its own, so that the directory's stays open.
  int handle = ::openat(directory, ".", DirectoryFlags);
  if (handle < 0) return false;
  DIR* stream = ::fdopendir(handle);
  if (stream == nullptr) {
    ::close(handle);
    return false;
  }
  bool keeping = known && SETTLED(status);
  if (keeping) FOLDERDROP();
  std::size_t count = 0;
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
    if (keeping) {
      keeping = FOLDERADD(name);
      ++count;
    }
    if (!found && name.size() == component.length && SAMENAME(name, wanted)) {
      std::memcpy(component.text, entry->d_name, component.length);
      found = true;
      if (!keeping) break;
    }
  }
  ::closedir(stream);
  if (keeping && whole && FOLDERINDEX(count)) {
    Folder.valid = true;
    Folder.device = status.st_dev;
    Folder.inode = status.st_ino;
    Folder.modified = status.st_mtim;
    Folder.changed = status.st_ctim;
  }
  return found;
}

// Whether the name is of plain ASCII bytes alone, whose case UPCHAR and every file system
// agree on.
bool ASCIINAME(const char* name, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    if (static_cast<unsigned char>(name[i]) > 0x7F) return false;
  return true;
}

// The open of whole, a name of length bytes with "/" for its separators, by the names kept
// when they are those of its directory as it is now: a name not among them is none, and no
// file system lookup is made for it; one there in another case opens as the directory
// spells it, unless it is there as given too. False when the names kept are not its
// directory's: the caller opens it by the system. found tells whether the name is an entry.
bool OPENKEPT(char* whole, std::size_t length, int flags, int& handle, bool& found) {
  if (!Folder.valid || length == 0 || whole[length - 1] == '/') return false;
  std::size_t cut = length;
  while (cut > 0 && whole[cut - 1] != '/') --cut;
  Component leaf;
  if (!ASCIINAME(whole + cut, length - cut) ||
      !TAKECOMP(std::string_view(whole + cut, length - cut), leaf))
    return false;
  struct stat status;
  bool same;
  if (cut == 0) {
    same = ::stat(".", &status) == 0;
  } else {
    // The directory part alone: "/" stands for the root, and is put back after.
    const std::size_t end = cut == 1 ? 1 : cut - 1;
    const char held = whole[end];
    whole[end] = '\0';
    same = ::stat(whole, &status) == 0;
    whole[end] = held;
  }
  if (!same || !S_ISDIR(status.st_mode) || !KEPTFOR(status)) return false;
  found = FOLDERFIND(leaf);
  if (!found) {
    handle = -1;
    errno = ENOENT;
    return true;
  }
  // An exact match wins over the spelling kept, which is the first in the directory's order.
  handle = ::open(whole, flags);
  if (handle < 0 && errno == ENOENT && std::memcmp(whole + cut, leaf.text, leaf.length) != 0) {
    std::memcpy(whole + cut, leaf.text, leaf.length);
    handle = ::open(whole, flags);
  }
  return true;
}

bool MATCHIN(int directory, Component& component, bool kept) {
  // The caller reports the error that sent it here when nothing matches.
  const int error = errno;
  const bool found = FINDIN(directory, component, kept);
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

// OPENNAME by the walk, for a name the system did not find as it stands.
int OPENWALK(std::string_view name, int flags) {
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

}  // namespace

bool SAMENAME(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i)
    if (UPCHAR(left[i]) != UPCHAR(right[i])) return false;
  return true;
}

int OPENNAME(std::string_view name, int flags, bool* found) {
  if (found != nullptr) *found = false;
  if (name.empty()) {
    errno = ENOENT;
    return -1;
  }
  // The walk below would open a longer name too, which the system as a whole refuses.
  if (name.size() > MaxPathLength) {
    errno = ENAMETOOLONG;
    return -1;
  }
  int handle = -1;
  // The name as given is right nearly always: a short one is tried whole first, in one
  // call, before it is walked, unless the names of its directory are kept.
  bool walk = true;
  if (char whole[256]; name.size() < sizeof whole) {
    for (std::size_t i = 0; i < name.size(); ++i) whole[i] = ISSEP(name[i]) ? '/' : name[i];
    whole[name.size()] = '\0';
    bool there = false;
    if (OPENKEPT(whole, name.size(), flags, handle, there)) {
      if (found != nullptr) *found = handle >= 0 || there;
      return handle;
    }
    handle = ::open(whole, flags);
    walk = handle < 0 && (errno == ENOENT || errno == ENOTDIR);
  }
  if (walk) handle = OPENWALK(name, flags);
  if (found != nullptr) {
    const int error = errno;
    *found = handle >= 0 || NAMEFOUND(name);
    errno = error;
  }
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
