// The process runtime: arguments, exit handlers, halt and run-time errors; see process.h.
#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <ctime>

#include "platform/channel.h"

// The first byte of the program image, provided by the linker.
extern "C" char __executable_start;

namespace karvel {

int ExitCode = 0;
ErrorAddress ErrorAddr;
ExitHandler ExitProc = nullptr;

namespace {

int ArgumentCount = 0;
char** Arguments = nullptr;
std::int64_t ClockAhead = 0;

// Writes the platform's own report of a run-time error that no handler took over. No check
// is made: nothing is left to report a failure to.
void writeOwnReport() {
  char line[64];
  std::size_t length = 0;
  auto put = [&](std::string_view text) {
    for (char byte : text)
      if (length < sizeof line) line[length++] = byte;
  };
  put("Runtime error ");
  put(NUMSTR(ExitCode));
  put(" at ");
  put(NUMSTR(ErrorAddr.Segment, 16, 4));
  put(":");
  put(NUMSTR(ErrorAddr.Offset, 16, 4));
  put(".\r\n");
  ssize_t written = ::write(2, line, length);
  (void)written;
}

}  // namespace

void PLATINIT(int argc, char** argv) {
  ArgumentCount = argc;
  Arguments = argv;
  ExitCode = 0;
  ErrorAddr = ErrorAddress{};
  ExitProc = nullptr;
  // A standard channel left closed by the caller is taken by /dev/null, so no file the
  // program opens can land on it: read-only for an output, write-only for standard input,
  // so that using it fails as on a closed handle (Invalid file handle).
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int spare = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (spare != fd && spare >= 0) {
      ::dup2(spare, fd);
      ::close(spare);
    }
  }
}

void CONINIT() {}

ShortString<127> CMDTAIL() {
  ShortString<127> tail;
  for (int i = 1; i < ArgumentCount; ++i) {
    if (i > 1) tail.push_back(' ');
    tail.append(Arguments[i]);
  }
  return tail;
}

std::size_t CMDLENGTH() {
  std::size_t length = 0;
  for (int i = 1; i < ArgumentCount; ++i) length += (i > 1 ? 1 : 0) + std::strlen(Arguments[i]);
  return length;
}

std::string_view PROGPATH() {
  if (ArgumentCount < 1 || Arguments == nullptr || Arguments[0] == nullptr) return {};
  return Arguments[0];
}

void HALT(int status) {
  ExitCode = status;
  while (ExitProc != nullptr) {
    ExitHandler handler = ExitProc;
    ExitProc = nullptr;
    handler();
  }
  if (ErrorAddr.Segment != 0 || ErrorAddr.Offset != 0) writeOwnReport();
  ::_exit(ExitCode & 0xFF);
}

ErrorAddress SITEADDR(const void* site) {
  auto offset = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(site) -
                                           reinterpret_cast<std::uintptr_t>(&__executable_start));
  // An address of zero means "no error"; a site always reports as non-zero.
  if (offset == 0) offset = 1;
  return ErrorAddress{static_cast<std::uint16_t>(offset >> 16),
                      static_cast<std::uint16_t>(offset & 0xFFFF)};
}

void RUNERROR(int code, const void* site) {
  ErrorAddr = SITEADDR(site);
  HALT(code);
}

int OSERRCODE(int osError, int fallback) {
  switch (osError) {
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
      return 5;
    case EBADF:
      return 6;
    default:
      return fallback;
  }
}

std::int64_t CLOCKSECS() {
  timespec now;
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return -1;
  return static_cast<std::int64_t>(now.tv_sec) + ClockAhead;
}

void CLOCKAHEAD(std::int64_t seconds) {
  ClockAhead = seconds;
}

}  // namespace karvel
