// Byte files opened read-only; see byte_file.h.
#include "platform/byte_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_lookup.h"
#include "platform/process.h"

namespace karvel {

namespace {

[[noreturn]] __attribute__((noinline)) void fileFailed(int osError, const void* site) {
  RUNERROR(OSERRCODE(osError, 100), site);
}

}  // namespace

bool BFOPEN(ByteFile& file, std::string_view name, bool* found) {
  // Non-blocking, so that opening a FIFO does not wait for a writer; it is refused below,
  // and on a regular file the flag changes nothing.
  int handle = OPENNAME(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK, found);
  if (handle < 0) return false;
  struct stat status;
  if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(handle);
    return false;
  }
  // The tables are read front to back; tell the kernel so it reads ahead generously.
  ::posix_fadvise(handle, 0, 0, POSIX_FADV_SEQUENTIAL);
  file.handle = handle;
  file.size = status.st_size;
  return true;
}

std::int64_t BFSIZE(const ByteFile& file) {
  return file.size;
}

std::size_t BFREAD(ByteFile& file, void* destination, std::size_t count) {
  auto* bytes = static_cast<char*>(destination);
  std::size_t total = 0;
  while (total < count) {
    ssize_t got = ::read(file.handle, bytes + total, count - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      fileFailed(errno, __builtin_return_address(0));
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return total;
}

void BFSEEK(ByteFile& file, std::int64_t offset) {
  if (::lseek(file.handle, offset, SEEK_SET) < 0) fileFailed(errno, __builtin_return_address(0));
}

void BFCLOSE(ByteFile& file) {
  int handle = file.handle;
  file.handle = -1;
  if (::close(handle) != 0) fileFailed(errno, __builtin_return_address(0));
}

}  // namespace karvel
