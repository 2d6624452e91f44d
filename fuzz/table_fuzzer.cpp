// Fuzz target: arbitrary bytes as a table file, through DBFOPEN, the whole report with the
// record count, the structure, the table check and the listing, and DBFCLOSE; then once
// more with the row listing in place of the listing, deleted records included, from the
// second record on, values converted to UTF-8 (-e), from the code page found in the text
// where the table states none; then as SQL, with INSERTs and with COPY's text. The report
// and the console go to memory; the debug trace is on, so
// every open, fill and close is traced too.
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
  CountFlag = true;
  StructFlag = true;
  ListFlag = true;
  InfoFlag = true;
  EolText = "\r\n";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = fuzz::ScratchPath(".DBF");
  fuzz::WriteScratch(path, data, size);
  fuzz::ReportTable(path);
  RowFlag = true;
  DeletedFlag = true;
  TextFlag = true;
  FirstRecord = 2;
  fuzz::ReportTable(path);
  RowFlag = false;
  DeletedFlag = false;
  TextFlag = false;
  FirstRecord = 1;
  SqlFlag = true;
  fuzz::ReportTable(path);
  SqlFlag = false;
  CopyFlag = true;
  fuzz::ReportTable(path);
  CopyFlag = false;
  return 0;
}
