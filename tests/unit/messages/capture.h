// Helpers for the message tests: both channels on memory, and the run name set from a
// program path through the platform, as the start-up sets it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "messages/messages.h"
#include "platform/process.h"

namespace karvel::test {

// Starts the platform with the given program path and sets the run name from it.
inline void runAs(std::string_view programPath) {
  static std::string path;
  static char* argv[2];
  path = programPath;
  argv[0] = path.data();
  argv[1] = nullptr;
  PLATINIT(1, argv);
  SETPNAME();
}

// Catches everything written on ReportOut and ConsoleOut for the life of the object, then
// puts the channels back on standard output and the console.
class CapturedOutput {
 public:
  CapturedOutput() {
    PendingLine.clear();
    OPENMEM(ReportOut, &report);
    OPENMEM(ConsoleOut, &console);
  }
  ~CapturedOutput() {
    PendingLine.clear();
    OPENOUT(ReportOut, "");
    OPENOUT(ConsoleOut, "CON");
  }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  std::string report;
  std::string console;
};

// The lines joined, each ended with CR LF.
inline std::string crlfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace karvel::test
