// What the fuzz targets share: a return point for the program's halt, and a scratch file
// that holds the input of each run.
//
// The program ends only through HALT, which runs the exit handlers before it ends the
// process. A target sets its return point with setjmp in its own frame, installs
// HaltReturn as ExitProc and runs the routines; a fatal error or a run-time error then
// comes back to the return point instead of ending the fuzzer, which is the expected end
// of such an input. The frames skipped by the jump hold no resources (the report releases
// its record image before it halts); what the halted run left open, the target closes.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/report_state.h"
#include "driver/driver.h"
#include "messages/messages.h"
#include "platform/channel.h"
#include "platform/process.h"
#include "report/memo_text.h"
#include "report/table_report.h"
#include "table/table_file.h"

namespace karvel::fuzz {

inline std::jmp_buf HaltPoint;

inline void HaltReturn() {
  std::longjmp(HaltPoint, 1);
}

// Clears what a run-time error of the previous run recorded, and catches the next halt.
inline void ArmHalt() {
  ExitCode = 0;
  ErrorAddr = ErrorAddress{};
  ExitProc = HaltReturn;
}

// The program's own start-up as far as a target needs it: the run name KARVEL and the
// two channels.
inline void StartProgram() {
  static char programName[] = "karvel";
  static char* arguments[] = {programName, nullptr};
  PLATINIT(1, arguments);
  MSGINIT();
}

// After the run, whether it halted or not.
inline void DisarmHalt() {
  ExitProc = nullptr;
}

// A file of this process, made once and rewritten for each input; removed at exit.
inline const std::string& ScratchPath(const char* extension) {
  static const std::string path = [extension] {
    std::string name = "/tmp/karvel-fuzz-" + std::to_string(::getpid()) + extension;
    static std::string removed;
    removed = name;
    std::atexit([] { ::unlink(removed.c_str()); });
    return name;
  }();
  return path;
}

inline void WriteScratch(const std::string& path, const std::uint8_t* data, std::size_t size) {
  int handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (handle < 0) std::abort();
  while (size > 0) {
    ssize_t written = ::write(handle, data, size);
    if (written <= 0) std::abort();
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  ::close(handle);
}

// Reports the table at path as the driver does, as the switches ask, with the report and
// the console held in memory.
inline void ReportTable(const std::string& path) {
  static std::string report;
  static std::string console;
  report.clear();
  console.clear();
  OPENMEM(ReportOut, &report);
  OPENMEM(ConsoleOut, &console);
  PendingLine.clear();
  CurName = std::string_view(path);

  if (setjmp(HaltPoint) == 0) {
    ArmHalt();
    bool ok = false;
    DBFOPEN(path, CurTable, ok);
    if (ok) {
      SHOWDBF(CurTable);
      DBFCLOSE(CurTable);
    }
    CHFLUSH(ReportOut);
    CHFLUSH(ConsoleOut);
  } else if (CurTable.Reader.BufData != nullptr) {
    // "Cannot read record" halts with the table, and any memo file, open: close them as the
    // driver never will.
    MEMOEND();
    DBFCLOSE(CurTable);
  }
  DisarmHalt();
}

}  // namespace karvel::fuzz
