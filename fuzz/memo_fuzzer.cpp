// Fuzz target: arbitrary bytes as a table and its memo file, through the decoded listing
// with option m, or CSV rows, so that every memo field reads the memo file however both lie.
// The input's first byte chooses options (bit 0: b, bit 1: u, bit 2: e with the table's own
// code page, bit 3: c), the next two (little-endian)
// the table's length; the table is the bytes after them, the memo file the rest, stored as
// both NAME.DBT and NAME.FPT so that every version byte finds it. The report and the
// console go to memory; the debug trace is on.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/report_state.h"
#include "fuzz_support.h"
#include "messages/debug.h"

using namespace karvel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartProgram();
  DEBUGINIT();
  DEBUGON();
  ListFlag = true;
  MemoFlag = true;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t options = data[0];
  std::size_t tableSize = data[1] | static_cast<std::size_t>(data[2]) << 8;
  data += 3;
  size -= 3;
  if (tableSize > size) tableSize = size;

  fuzz::WriteTableAndMemo(fuzz::ScratchPath(".DBF"), data, tableSize, size);
  BinaryFlag = (options & 1) != 0;
  EolText = (options & 2) != 0 ? "\n" : "\r\n";
  TextFlag = (options & 4) != 0;
  CsvFlag = (options & 8) != 0;
  fuzz::ReportTable(fuzz::ScratchPath(".DBF"));
  return 0;
}
