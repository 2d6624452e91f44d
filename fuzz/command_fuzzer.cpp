// Fuzz target: arbitrary bytes as the program's arguments (split at zero bytes, as argv
// cannot hold them), through the command-tail tokenizer and the option parser with the
// program's own option letters, and the debug dump of what they found.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cmdline/options.h"
#include "cmdline/tokenizer.h"
#include "common/report_state.h"
#include "fuzz_support.h"
#include "messages/debug.h"
#include "messages/messages.h"

using namespace karvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static char programName[] = "karvel";
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<char*> arguments{programName};
  for (std::size_t start = 0;;) {
    arguments.push_back(bytes.data() + start);
    std::size_t end = bytes.find('\0', start);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  arguments.push_back(nullptr);

  static std::string report;
  static std::string console;
  report.clear();
  console.clear();
  PLATINIT(static_cast<int>(arguments.size() - 1), arguments.data());
  MSGINIT();
  OPENMEM(ReportOut, &report);
  OPENMEM(ConsoleOut, &console);
  DEBUGINIT();
  DEBUGON();

  if (setjmp(fuzz::HaltPoint) == 0) {
    fuzz::ArmHalt();
    TOKINIT();
    std::uint8_t optionCount = 0;
    std::uint8_t nameCount = 0;
    SCANOPTS("hHlrsuv*", optionCount, nameCount);
    SHOWOPTS();
    // Beyond the last name comes the end-of-names marker, whatever the tail held.
    if (GETNAM(static_cast<std::uint8_t>(nameCount + 1)) != ENDNAMES) __builtin_trap();
    CHFLUSH(ConsoleOut);
  }
  fuzz::DisarmHalt();
  return 0;
}
