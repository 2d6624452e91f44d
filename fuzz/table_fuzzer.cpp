// Fuzz target: arbitrary bytes as a table file, through DBFOPEN, the whole report with the
// record count, the structure, the table check and the listing, and DBFCLOSE. The report
// and the console go to memory; the debug trace is on, so every open, fill and close is
// traced too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/report_state.h"
#include "driver/table_report.h"
#include "fuzz_support.h"
#include "messages/debug.h"
#include "messages/messages.h"
#include "table/table_file.h"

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
  static std::string report;
  static std::string console;
  report.clear();
  console.clear();
  OPENMEM(ReportOut, &report);
  OPENMEM(ConsoleOut, &console);
  PendingLine.clear();
  CurName = std::string_view(path);

  if (setjmp(fuzz::HaltPoint) == 0) {
    fuzz::ArmHalt();
    bool ok = false;
    DBFOPEN(path, CurTable, ok);
    if (ok) {
      SHOWDBF();
      DBFCLOSE(CurTable);
    }
    CHFLUSH(ReportOut);
    CHFLUSH(ConsoleOut);
  } else if (CurTable.Reader.BufData != nullptr) {
    // "Cannot read record" halts with the table open: close it as the driver never will.
    DBFCLOSE(CurTable);
  }
  fuzz::DisarmHalt();
  return 0;
}
