// The process: command tail, program path, exit status, exit handlers and run-time errors.
//
// The program ends in exactly one way: HALT, which runs the chain of exit handlers and
// then ends the process with the exit code. A platform failure that the program does not
// handle itself goes through RUNERROR, which records the error code and the address of the
// failing call site before it halts; an exit handler may report it and clear the address.
// When the address is still set after the handlers, the platform writes its own short
// report ("Runtime error N at XXXX:XXXX.") on standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/short_string.h"

namespace karvel {

// The address of a run-time error: two 16-bit halves of the failing call site's offset
// from the start of the program image. Both zero when no run-time error happened.
struct ErrorAddress {
  std::uint16_t Segment = 0;
  std::uint16_t Offset = 0;
};

using ExitHandler = void (*)();

// The exit code the process will end with; on a run-time error, the error's code.
extern int ExitCode;
extern ErrorAddress ErrorAddr;
// The installed exit handler, or null. HALT clears it before it calls it, so a handler that
// wants the chain to go on re-installs its predecessor.
extern ExitHandler ExitProc;

// Start-up of the platform: keeps the arguments for CMDTAIL and PROGPATH, and makes sure
// that file descriptors 0 to 2 are taken, so that no file the program opens lands on a
// standard channel that the caller left closed (reads and writes there fail instead).
void PLATINIT(int argc, char** argv);

// The platform's console support. Nothing in the program relies on it.
void CONINIT();

// The command tail: argv[1..] joined with single blanks, cut to 127 bytes.
ShortString<127> CMDTAIL();
// The length of argv[1..] joined with single blanks, before any cut.
std::size_t CMDLENGTH();

// The program's own path, argv[0] as given; empty when there is none.
std::string_view PROGPATH();

// Runs the exit handlers and ends the process with the given status.
[[noreturn]] void HALT(int status);

// Ends the program with a run-time error: code as the exit code, the call site as the error
// address. site is a code address, normally __builtin_return_address(0) of the platform
// routine that failed.
[[noreturn]] void RUNERROR(int code, const void* site);

// The run-time error code for an operating-system error number: the DOS codes for the
// errors that have one (ENOENT 2, ENOTDIR 3, EMFILE and ENFILE 4, EACCES and EPERM 5,
// EBADF 6), fallback for every other (100 for a read, 101 for a write).
int OSERRCODE(int osError, int fallback);

// The error address for a code address, as RUNERROR records it.
ErrorAddress SITEADDR(const void* site);

// The wall clock in whole seconds since 1970, the clock that stamps the times of files;
// -1 when it cannot be read.
std::int64_t CLOCKSECS();
// Sets how far ahead of the wall clock CLOCKSECS runs (0 at start): a test of what
// depends on time passing moves the clock instead of waiting.
void CLOCKAHEAD(std::int64_t seconds);

}  // namespace karvel
