// Output and input text channels; see channel.h.
#include "platform/channel.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>

#include "platform/file_lookup.h"
#include "platform/heap.h"
#include "platform/process.h"

namespace karvel {

namespace {

// Collects output text in each channel's buffer and passes it on, in order, to a descriptor or a
// string in memory, and reads input text through a second kind of channel, line by line. Flushed
// output goes through emit, input through peek and refill. A channel is opened first, which sets
// its ends and resets its counts. Failed reads and writes end in RUNERROR, but CHTRYFLUSH returns
// the error number instead.
constexpr char CtrlZ = 26;
constexpr char CarriageReturn = 13;
constexpr char LineFeed = 10;

// Writes count bytes to a descriptor, resuming after partial writes and interrupts. Gives
// the error number of a failure, 0 on success.
int writeAll(int handle, const char* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t written = ::write(handle, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return 0;
}

// Writes bytes on to the channel's destination; the error number of a failure, or 0.
int emit(OutChannel& channel, const char* bytes, std::size_t count) {
  if (channel.memory != nullptr) {
    channel.memory->append(bytes, count);
    return 0;
  }
  // A closed channel has neither a string nor a descriptor, so text flushed to it is reported as
  // an error instead of vanishing.
  if (channel.handle < 0) return EBADF;
  return writeAll(channel.handle, bytes, count);
}

[[noreturn]] __attribute__((noinline)) void writeFailed(int osError, const void* site) {
  RUNERROR(OSERRCODE(osError, 101), site);
}

[[noreturn]] __attribute__((noinline)) void readFailed(int osError, const void* site) {
  RUNERROR(OSERRCODE(osError, 100), site);
}

// Refills an input channel's buffer; false at the end of the input.
bool refill(InChannel& channel, const void* site) {
  // Once a read has returned 0 the input stays at its end, so a terminal is not asked again.
  if (channel.drained) return false;
  for (;;) {
    ssize_t got = ::read(channel.handle, channel.buffer, sizeof channel.buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      readFailed(errno, site);
    }
    channel.next = 0;
    channel.filled = static_cast<std::size_t>(got);
    if (got == 0) channel.drained = true;
    return got > 0;
  }
}

// The next byte without taking it; -1 at the end of the input.
int peek(InChannel& channel, const void* site) {
  if (channel.next >= channel.filled && !refill(channel, site)) return -1;
  // The cast keeps byte 0xFF at 255, apart from the -1 that stands for the end.
  return static_cast<unsigned char>(channel.buffer[channel.next]);
}

// The most a pipe's buffer is asked to hold, and what the system lets a user ask for unless
// /proc/sys/fs/pipe-max-size says otherwise.
inline constexpr long PipeRoom = 1L << 20;

// The most a channel on a pipe writes at a time: half the pipe's buffer, so that the
// reader takes one block while the next goes in.
inline constexpr std::size_t PipeBlock = std::size_t{1} << 19;

// Standard output on a pipe: its buffer of 64 KiB makes a writer faster than its reader wait
// every few blocks, so a larger one is asked for, up to what the system allows a user. A
// refusal leaves the pipe as it was. The channel then writes in blocks of up to half the
// pipe's buffer, from the heap where its own buffer is smaller and the heap has room.
void PIPEGROW(OutChannel& channel) {
  const int handle = channel.handle;
  struct stat status;
  if (::fstat(handle, &status) != 0 || !S_ISFIFO(status.st_mode)) return;
  const int error = errno;
  long room = PipeRoom;
  if (const int file = ::open("/proc/sys/fs/pipe-max-size", O_RDONLY | O_CLOEXEC); file >= 0) {
    char text[24];
    const ssize_t got = ::read(file, text, sizeof text);
    ::close(file);
    long most = 0;
    if (got > 0 && std::from_chars(text, text + got, most).ec == std::errc() && most > 0 &&
        most < room)
      room = most;
  }
  int held = ::fcntl(handle, F_GETPIPE_SZ);
  if (held >= 0 && held < room && ::fcntl(handle, F_SETPIPE_SZ, static_cast<int>(room)) >= 0)
    held = ::fcntl(handle, F_GETPIPE_SZ);
  errno = error;
  const std::size_t block = held > 0 ? std::min(PipeBlock, static_cast<std::size_t>(held) / 2) : 0;
  if (block <= channel.capacity) return;
  if (auto* larger = static_cast<char*>(HEAPTRY(block))) {
    channel.given = channel.buffer;
    channel.givenCapacity = channel.capacity;
    channel.buffer = larger;
    channel.capacity = block;
  }
}

// Gives the channel back the buffer it was made with.
void OWNBUFFER(OutChannel& channel) {
  if (channel.given == nullptr) return;
  HEAPFREE(channel.buffer);
  channel.buffer = channel.given;
  channel.capacity = channel.givenCapacity;
  channel.given = nullptr;
  channel.givenCapacity = 0;
}

}  // namespace

void OPENOUT(OutChannel& channel, std::string_view device) {
  OWNBUFFER(channel);
  KARVEL_ASSERT(channel.capacity > 0);
  channel.memory = nullptr;
  channel.used = 0;
  channel.passOn = false;
  channel.terminal = false;
  if (device.empty()) {
    channel.handle = 1;
    channel.terminal = ::isatty(1) == 1;
    channel.passOn = channel.terminal;
    if (!channel.terminal) PIPEGROW(channel);
  } else if (device == "CON" || device == "CON:") {
    channel.handle = 2;
    channel.terminal = ::isatty(2) == 1;
  } else {
    channel.handle = -1;
    RUNERROR(2, __builtin_return_address(0));
  }
}

void OPENMEM(OutChannel& channel, std::string* sink) {
  OWNBUFFER(channel);
  KARVEL_ASSERT(channel.capacity > 0);
  channel.handle = -1;
  channel.passOn = false;
  channel.terminal = false;
  channel.memory = sink;
  channel.used = 0;
}

int CHTRYFLUSH(OutChannel& channel) {
  int error = channel.used == 0 ? 0 : emit(channel, channel.buffer, channel.used);
  // Emptied after a failure too: the bytes are given up, so a later flush or CHCLOSE does not run
  // into the same error again.
  channel.used = 0;
  return error;
}

void CHFLUSH(OutChannel& channel) {
  if (const int error = CHTRYFLUSH(channel)) writeFailed(error, __builtin_return_address(0));
}

void CHFAIL(int osError) {
  writeFailed(osError, __builtin_return_address(0));
}

void CHCLOSE(OutChannel& channel) {
  CHFLUSH(channel);
  OWNBUFFER(channel);
  channel.handle = -1;
  channel.memory = nullptr;
}

void CHSPILL(OutChannel& channel, const char* bytes, std::size_t count) {
  int error = CHTRYFLUSH(channel);
  // The held bytes have gone out first, which keeps the order. With a capacity of 512, a piece of
  // 512 still goes into the emptied buffer, and one of 513 straight to the destination.
  if (error == 0 && count > channel.capacity) {
    error = emit(channel, bytes, count);
  } else if (error == 0) {
    std::memcpy(channel.buffer, bytes, count);
    channel.used = count;
  }
  if (error != 0) writeFailed(error, __builtin_return_address(0));
}

void CHBLANKS(OutChannel& channel, std::size_t count) {
  static constexpr char Blanks[64] = {
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  while (count > 0) {
    std::size_t piece = count < sizeof Blanks ? count : sizeof Blanks;
    CHWRITE(channel, Blanks, piece);
    count -= piece;
  }
}

void CHCHAR(OutChannel& channel, char byte, std::size_t width) {
  if (width > 1) CHBLANKS(channel, width - 1);
  CHWRITE(channel, &byte, 1);
}

ShortString<20> NUMSTR(std::int64_t value, int base, std::size_t width) {
  // 16 hex digits and a sign at most, for any 64-bit value.
  char text[20];
  const char* end = std::to_chars(text, text + sizeof text, value, base).ptr;
  std::string_view digits(text, static_cast<std::size_t>(end - text));
  ShortString<20> result;
  // The sign is set aside so that the zeros go between it and the digits; width counts digits
  // alone, so -5 with width 4 gives -0005.
  if (digits.front() == '-') {
    result.push_back('-');
    digits.remove_prefix(1);
  }
  for (std::size_t count = digits.size(); count < width; ++count) result.push_back('0');
  for (char digit : digits)
    result.push_back(digit >= 'a' ? static_cast<char>(digit - 'a' + 'A') : digit);
  return result;
}

void CHNUM(OutChannel& channel, std::int64_t value, std::size_t width) {
  ShortString<20> digits = NUMSTR(value);
  if (width > digits.size()) CHBLANKS(channel, width - digits.size());
  CHWRITE(channel, digits);
}

bool INOPEN(InChannel& channel, std::string_view name) {
  channel.next = 0;
  channel.filled = 0;
  channel.drained = false;
  if (name.empty()) {
    channel.handle = 0;
    // Keeps INCLOSE from closing descriptor 0, which this channel did not open.
    channel.ownsHandle = false;
    return true;
  }
  int handle = OPENNAME(name, O_RDONLY | O_CLOEXEC);
  if (handle < 0) return false;
  struct stat status;
  // Opening a directory for reading succeeds and only the read would fail, so it is refused here
  // and the caller gets false instead of a run-time error.
  if (::fstat(handle, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(handle);
    return false;
  }
  channel.handle = handle;
  channel.ownsHandle = true;
  return true;
}

bool INEOF(InChannel& channel) {
  int next = peek(channel, __builtin_return_address(0));
  return next < 0 || next == CtrlZ;
}

void INLINE(InChannel& channel, PathName& line) {
  const void* site = __builtin_return_address(0);
  line.clear();
  for (;;) {
    int next = peek(channel, site);
    // Ctrl-Z is not taken, so INEOF stays true from here on and the bytes after it are never
    // handed out.
    if (next < 0 || next == CtrlZ) return;
    ++channel.next;
    if (next == LineFeed) return;
    // CR ends a line even without LF: A CR B CR LF gives the lines A and B. The peek below refills
    // when needed, so a CR LF split between two reads is still one end.
    if (next == CarriageReturn) break;
    line.push_back(static_cast<char>(next));
  }
  // CR LF is one line end, not two.
  if (peek(channel, site) == LineFeed) ++channel.next;
}

void INCLOSE(InChannel& channel) {
  if (channel.ownsHandle && channel.handle >= 0 && ::close(channel.handle) != 0)
    readFailed(errno, __builtin_return_address(0));
  channel.handle = -1;
  channel.ownsHandle = false;
}

}  // namespace karvel
