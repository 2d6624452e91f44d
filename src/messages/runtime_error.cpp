// The run-time error report; see runtime_error.h.
//
// The handler writes through a channel of its own and makes no checked write, so a failing
// console cannot start a second run-time error while the first is being reported.
#include "messages/runtime_error.h"

#include <string_view>

#include "messages/messages.h"
#include "platform/channel.h"

namespace karvel {

namespace {

ExitHandler PrevExit = nullptr;

struct CodeText {
  int code;
  std::string_view text;
};

constexpr CodeText ErrorTexts[] = {
    {1, "Invalid DOS function code"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {12, "Invalid file access code"},
    {15, "Invalid drive number"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename across drives"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {150, "Disk is write-protected"},
    {151, "Unknown unit"},
    {152, "Drive not ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive request structure length"},
    {156, "Disk seek error"},
    {157, "Unknown media type"},
    {158, "Sector not found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Invalid floating point operation"},
    {208, "Overlay manager not installed"},
    {209, "Overlay file read error"},
    {210, "Object not initialized"},
};

}  // namespace

void RTINIT() {
  PrevExit = ExitProc;
  ExitProc = RTEXIT;
}

void RTEXIT() {
  // Re-installed first, so the chain goes on whatever happens below.
  ExitProc = PrevExit;
  if (ErrorAddr.Segment == 0 && ErrorAddr.Offset == 0) return;
  // The report lines finished before the error are written out first, in one unchecked
  // attempt. A channel whose write failed holds nothing, so when ReportOut's own write is
  // the error, nothing is tried again.
  CHTRYFLUSH(ReportOut);
  // Other codes are left to the platform's own report.
  if (ExitCode < 1 || ExitCode > 210) return;
  // Room for the one line, the longest class and text with an address.
  char line[128];
  OutChannel ErrorConsole = OUTCHAN(line);
  OPENOUT(ErrorConsole, "CON:");
  CHWRITE(ErrorConsole, ERRCLASS(ExitCode));
  CHWRITE(ErrorConsole, " error: ");
  CHWRITE(ErrorConsole, ERRTEXT(ExitCode));
  CHWRITE(ErrorConsole, " at ");
  CHWRITE(ErrorConsole, HEXADDR(ErrorAddr));
  CHWRITE(ErrorConsole, ".\r\n");
  // A line that cannot be written is lost; the address is cleared all the same, so the
  // platform adds no report of its own.
  CHTRYFLUSH(ErrorConsole);
  ErrorAddr = ErrorAddress{};
  // The buffer is empty now, so closing writes nothing and cannot fail.
  CHCLOSE(ErrorConsole);
}

ShortString<8> ERRCLASS(int code) {
  if (code >= 1 && code <= 17) return "DOS";
  if (code >= 100 && code <= 106) return "I/O";
  if (code >= 150 && code <= 162) return "Critical";
  if (code >= 200 && code <= 210) return "Fatal";
  return {};
}

ShortString<40> ERRTEXT(int code) {
  for (const CodeText& entry : ErrorTexts)
    if (entry.code == code) return entry.text;
  return "Runtime error";
}

ShortString<4> HEXWORD(std::uint16_t value) {
  return NUMSTR(value, 16, 4);
}

ShortString<9> HEXADDR(ErrorAddress address) {
  return JOINSTR<9>(HEXWORD(address.Segment), ":", HEXWORD(address.Offset));
}

}  // namespace karvel
