// Fuzz target: arbitrary bytes as a Listfile, opened with FIRSTNAM("@name") and read with
// NEXTNAM up to ENDNAMES.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/report_state.h"
#include "fuzz_support.h"
#include "messages/messages.h"
#include "names/name_source.h"

using namespace karvel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartProgram();
  NAMEINIT();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = fuzz::ScratchPath(".LST");
  fuzz::WriteScratch(path, data, size);
  static std::string console;
  console.clear();
  OPENMEM(ConsoleOut, &console);
  PendingLine.clear();

  if (setjmp(fuzz::HaltPoint) == 0) {
    fuzz::ArmHalt();
    if (!FIRSTNAM("@" + path)) __builtin_trap();
    // Every line takes at least one byte, so more names than bytes mean a loop.
    std::size_t names = 0;
    PathName name;
    PathName opened;
    do {
      NEXTNAM(name, opened);
      if (++names > size + 1) __builtin_trap();
    } while (name != ENDNAMES);
  }
  fuzz::DisarmHalt();
  return 0;
}
