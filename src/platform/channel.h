// Output text channels (standard output, the console, or memory) and input text channels.
//
// An output channel collects bytes in its buffer and writes them out when the buffer is
// full or flushed; one on a terminal writes every piece out at once. A channel opened on
// memory appends what it writes to a string, which is how tests read back what a routine
// wrote. A failed write or flush is a run-time error (OSERRCODE with 101). Bytes pass
// untranslated: line ends are whatever the caller writes.
//
// An input text channel reads a Listfile by the program's line rule: a line is the bytes
// up to the first CR, LF or Ctrl-Z, at most PathCapacity of them (a longer line is then
// too long to open: no name is cut into another); the rest of the line up to and including
// its line end is skipped. A line ends in CR LF, in LF alone (as on Linux) or in
// CR alone; CR LF is one line end. The channel is at its end when no byte is left or the
// next byte is Ctrl-Z.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/path_split.h"
#include "common/short_string.h"
#include "platform/check.h"

namespace karvel {

// A channel writes through a buffer that whoever declares it provides, sized for its use
// (see OUTCHAN): the report's is large, the console's holds a line or two.
struct OutChannel {
  int handle = -1;                // the file descriptor, -1 when on memory or closed
  std::string* memory = nullptr;  // the string that a memory channel appends to
  std::size_t used = 0;           // bytes waiting in buffer
  bool passOn = false;      // every write is written out at once: standard output on a terminal
  bool terminal = false;    // it writes to a terminal, which acts on control bytes
  std::size_t granted = 0;  // the room CHROOM handed out, kept by assertion builds only
  char* buffer = nullptr;   // capacity bytes, which live as long as the channel
  std::size_t capacity = 0;
  // The buffer the channel was made with while it writes through a larger one of the heap
  // (standard output on a pipe); null otherwise.
  char* given = nullptr;
  std::size_t givenCapacity = 0;
};

// A channel, not yet open, on the bytes of storage as its buffer.
template <std::size_t Size>
constexpr OutChannel OUTCHAN(char (&storage)[Size]) {
  OutChannel channel;
  channel.buffer = storage;
  channel.capacity = Size;
  return channel;
}

// Opens a channel on standard output ("") or on the console ("CON", "CON:"), which is
// standard error. Any other name is a run-time error (code 2). The channel knows whether
// it writes to a terminal. Standard output on a terminal passes every write on at once, so
// that its lines keep their order against the console's; to a file, a pipe or a device
// that is no terminal it keeps its buffer. Standard output on a pipe asks the system for a
// pipe buffer of up to 1 MiB (as much as /proc/sys/fs/pipe-max-size allows), so that the
// report does not wait on its reader every 64 KiB, and writes in blocks of up to half of
// it; a refusal changes nothing.
void OPENOUT(OutChannel& channel, std::string_view device);
// Opens a channel that appends everything it writes to sink.
void OPENMEM(OutChannel& channel, std::string* sink);

// Writes out what the buffer holds. A failed write drops what the buffer held, so a
// channel whose write failed holds nothing afterwards.
void CHFLUSH(OutChannel& channel);
// Writes out what the buffer holds without the I/O check, for a caller that must not start
// a run-time error yet: the error number of a failure (the bytes are dropped), 0 when
// written.
int CHTRYFLUSH(OutChannel& channel);
// Ends the program with the run-time error of a write that failed with the error number
// osError, as CHFLUSH would.
[[noreturn]] void CHFAIL(int osError);
// Flushes and releases the channel. A standard channel's descriptor stays open.
void CHCLOSE(OutChannel& channel);

// Makes room for count bytes by writing the buffer out, or writes a run too large for the
// buffer directly. Used by the inline writers below.
void CHSPILL(OutChannel& channel, const char* bytes, std::size_t count);

inline void CHWRITE(OutChannel& channel, const char* bytes, std::size_t count) {
  // Both bounds are tested, so that the compiler can see the copy stays in the buffer.
  if (channel.used <= channel.capacity && count <= channel.capacity - channel.used) {
    std::memcpy(channel.buffer + channel.used, bytes, count);
    channel.used += count;
    if (channel.passOn) CHFLUSH(channel);
    return;
  }
  // A channel that passes writes on holds nothing, so only a run larger than its buffer
  // comes here, and that is written directly.
  CHSPILL(channel, bytes, count);
}
inline void CHWRITE(OutChannel& channel, std::string_view text) {
  CHWRITE(channel, text.data(), text.size());
}
// Room in the buffer for up to atMost bytes (at most its capacity), the buffer written
// out first when it has less: a caller that formats a line straight into the buffer asks
// for room, puts its bytes there and keeps what it used with CHTAKE, with no copy in
// between. Nothing else may write to the channel between the two calls.
inline char* CHROOM(OutChannel& channel, std::size_t atMost) {
  KARVEL_ASSERT(atMost <= channel.capacity);
  if (channel.used > channel.capacity - atMost) CHFLUSH(channel);
  if constexpr (AssertionsOn) channel.granted = atMost;
  return channel.buffer + channel.used;
}
inline void CHTAKE(OutChannel& channel, std::size_t used) {
  KARVEL_ASSERT(used <= channel.granted);
  KARVEL_ASSERT(channel.used + used <= channel.capacity);
  channel.used += used;
  if (channel.passOn) CHFLUSH(channel);
  if constexpr (AssertionsOn) channel.granted = 0;
}
// Writes count blanks.
void CHBLANKS(OutChannel& channel, std::size_t count);
// Writes a character with blanks before it up to width characters in all.
void CHCHAR(OutChannel& channel, char byte, std::size_t width);
// The platform's number-to-text service, which every number the program shows goes
// through: value in base 10 or 16 (digits A to F in upper case), "-" before a negative
// one, with zeros before the digits up to width of them (0: none, as in "42").
ShortString<20> NUMSTR(std::int64_t value, int base = 10, std::size_t width = 0);
// Writes a number in decimal, "-" before a negative one, with blanks before it up to width
// characters in all; a longer number is never cut, width 0 writes no blanks.
void CHNUM(OutChannel& channel, std::int64_t value, std::size_t width);

struct InChannel {
  int handle = -1;
  bool ownsHandle = false;  // false for standard input, which is never closed
  std::size_t next = 0;     // index in buffer of the next byte to read
  std::size_t filled = 0;   // bytes in buffer
  bool drained = false;     // the file has no bytes beyond those in buffer
  char buffer[4096];
};

// Opens a text file for reading by name ("" is standard input). The name goes through
// OPENNAME's rules (see file_lookup.h). False when it cannot be opened, for whatever
// reason, a directory included; that is no run-time error.
bool INOPEN(InChannel& channel, std::string_view name);
// True when no byte is left or the next byte is Ctrl-Z.
bool INEOF(InChannel& channel);
// Reads one line by the rule above.
void INLINE(InChannel& channel, PathName& line);
void INCLOSE(InChannel& channel);

}  // namespace karvel
