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
#include <string_view>

#include "cmdline/field_list.h"
#include "cmdline/record_range.h"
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

// The report and the console of the last ReportTable, held in memory.
inline std::string& ReportText() {
  static std::string report;
  return report;
}
inline std::string& ConsoleText() {
  static std::string console;
  return console;
}

// Reports the table at path as the driver does, as the switches ask, with the report and
// the console held in memory, under the name shown (path when empty); terminal: the report
// is written as to a terminal. True when the run came to its end; false when it halted (a
// fatal or run-time error), and the report may then end anywhere.
inline bool ReportTable(const std::string& path, bool terminal = false,
                        std::string_view shown = {}) {
  // The report outlives a halt, which leaves the frame that would hold it.
  static TableReport report;
  ReportText().clear();
  ConsoleText().clear();
  OPENMEM(ReportOut, &ReportText());
  OPENMEM(ConsoleOut, &ConsoleText());
  ReportOut.terminal = terminal;
  PendingLine.clear();
  CurName = shown.empty() ? std::string_view(path) : shown;

  if (setjmp(HaltPoint) == 0) {
    ArmHalt();
    bool ok = false;
    DBFOPEN(path, CurTable, ok);
    if (ok) {
      // As SHOWDBF writes it, with the report where a halt finds it.
      report = TableReport{};
      REPORTOPEN(report, CurTable, REPORTOPTS(ReportOut), ReportOut);
      REPORTWRITE(report);
      REPORTCLOSE(report);
      DBFCLOSE(CurTable);
    }
    CHFLUSH(ReportOut);
    CHFLUSH(ConsoleOut);
    DisarmHalt();
    return true;
  }
  if (CurTable.Reader.BufData != nullptr) {
    // "Cannot read record" halts with the table, and the report's memo file and heap, open:
    // release them as the driver never will.
    REPORTHALT(report);
    DBFCLOSE(CurTable);
  }
  DisarmHalt();
  return false;
}

// The table at path with the memo file beside it, as NAME.DBT and NAME.FPT so that every
// version byte finds it: the first tableSize bytes of data are the table, the rest the memo
// file. Both side files are removed at exit.
inline void WriteTableAndMemo(const std::string& path, const std::uint8_t* data,
                              std::size_t tableSize, std::size_t size) {
  static const std::string dbt = path.substr(0, path.size() - 4) + ".DBT";
  static const std::string fpt = path.substr(0, path.size() - 4) + ".FPT";
  // Made before their removal is set up, so that they still stand when it runs at exit.
  static const bool removed = [] {
    return std::atexit([] {
             ::unlink(dbt.c_str());
             ::unlink(fpt.c_str());
           }) == 0;
  }();
  (void)removed;
  WriteScratch(path, data, tableSize);
  WriteScratch(dbt, data + tableSize, size - tableSize);
  WriteScratch(fpt, data + tableSize, size - tableSize);
}

// The input of the report targets (JSON Lines, SQL, the row listing): a byte of switches;
// the text of option f and then that of option n, each ended by a zero byte (an empty one:
// the option is not given); the table's length in two bytes, little-endian; the table; and
// the rest, its memo file. The switches:
inline constexpr std::uint8_t DeletedSwitch = 0x01;   // d
inline constexpr std::uint8_t MemoSwitch = 0x02;      // m
inline constexpr std::uint8_t BinarySwitch = 0x04;    // b
inline constexpr std::uint8_t TextSwitch = 0x08;      // e, with the code page below
inline constexpr std::uint8_t PageSwitches = 0x30;    // the table's own, 1252, UTF-8 or 866
inline constexpr std::uint8_t TerminalSwitch = 0x40;  // the report goes to a terminal
inline constexpr std::uint8_t LfSwitch = 0x80;        // u

struct ReportInput {
  std::uint8_t switches = 0;
  bool named = false;  // under e, a code page is named: every value is converted
};

// Takes the input apart as above, writes the table and its memo file to the scratch files
// and sets the switches, the field list and the record range as the driver does; path is the
// table's. False for an input too short, or whose field list or range the driver refuses
// with a fatal error before any table is read.
inline bool TAKEINPUT(const std::uint8_t* data, std::size_t size, const std::string& path,
                      ReportInput& input) {
  if (size < 1) return false;
  input.switches = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t fieldsEnd = rest.find('\0');
  if (fieldsEnd == std::string_view::npos) return false;
  const std::size_t rangeEnd = rest.find('\0', fieldsEnd + 1);
  if (rangeEnd == std::string_view::npos || rest.size() < rangeEnd + 3) return false;
  const std::string_view fields = rest.substr(0, fieldsEnd);
  const std::string_view range = rest.substr(fieldsEnd + 1, rangeEnd - fieldsEnd - 1);

  FieldText = fields;
  FieldList list;
  if (!fields.empty() && !FLDLIST(FieldText, list)) return false;
  RecordRange records;
  if (!range.empty() && !RECRANGE(ShortString<127>(range), records)) return false;
  FirstRecord = records.First;
  LastRecord = records.Last;

  static const char* const Pages[] = {"", "1252", "UTF-8", "866"};
  DeletedFlag = (input.switches & DeletedSwitch) != 0;
  MemoFlag = (input.switches & MemoSwitch) != 0;
  BinaryFlag = (input.switches & BinarySwitch) != 0;
  TextFlag = (input.switches & TextSwitch) != 0;
  CodePageName = TextFlag ? Pages[(input.switches & PageSwitches) >> 4] : "";
  input.named = !CodePageName.empty();
  EolText = (input.switches & LfSwitch) != 0 ? "\n" : "\r\n";

  const auto* table = reinterpret_cast<const std::uint8_t*>(rest.data()) + rangeEnd + 3;
  const std::size_t length = rest.size() - rangeEnd - 3;
  std::size_t tableSize = static_cast<std::uint8_t>(rest[rangeEnd + 1]) |
                          static_cast<std::size_t>(static_cast<std::uint8_t>(rest[rangeEnd + 2]))
                              << 8;
  if (tableSize > length) tableSize = length;
  WriteTableAndMemo(path, table, tableSize, length);
  return true;
}

}  // namespace karvel::fuzz
