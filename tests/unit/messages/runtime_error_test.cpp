// The run-time error report: the line for every class and for codes in no class, the
// codes left to the platform, the hex digits, and a real process whose report channel
// fails.
#include "messages/runtime_error.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "messages/messages.h"
#include "platform/channel.h"
#include "platform/process.h"

namespace karvel {
namespace {

int ChainedCalls = 0;
void chainedHandler() {
  ++ChainedCalls;
}

// Runs RTEXIT as the halt would, after a run-time error with the given code, and gives
// what it wrote on standard error.
std::string reportOf(int code, ErrorAddress address) {
  ExitProc = chainedHandler;
  RTINIT();
  EXPECT_EQ(ExitProc, RTEXIT);
  ExitCode = code;
  ErrorAddr = address;
  ExitProc = nullptr;

  int pipeEnds[2];
  EXPECT_EQ(::pipe(pipeEnds), 0);
  int savedError = ::dup(2);
  ::dup2(pipeEnds[1], 2);
  RTEXIT();
  ::dup2(savedError, 2);
  ::close(savedError);
  ::close(pipeEnds[1]);
  std::string written;
  char bytes[256];
  for (ssize_t got; (got = ::read(pipeEnds[0], bytes, sizeof bytes)) > 0;)
    written.append(bytes, static_cast<std::size_t>(got));
  ::close(pipeEnds[0]);

  // The chain goes on and the exit code stays, whatever was written.
  EXPECT_EQ(ExitProc, chainedHandler);
  EXPECT_EQ(ExitCode, code);
  ExitProc = nullptr;
  ExitCode = 0;
  return written;
}

TEST(RuntimeErrorTest, ReportLineNamesClassTextAndAddress) {
  struct Case {
    int code;
    std::string line;
  };
  const Case cases[] = {
      {1, "DOS error: Invalid DOS function code"},
      {2, "DOS error: File not found"},
      {6, "DOS error: Invalid file handle"},
      {7, "DOS error: Runtime error"},
      {11, "DOS error: Runtime error"},
      {13, "DOS error: Runtime error"},
      {14, "DOS error: Runtime error"},
      {17, "DOS error: Cannot rename across drives"},
      {18, " error: Runtime error"},
      {99, " error: Runtime error"},
      {100, "I/O error: Disk read error"},
      {101, "I/O error: Disk write error"},
      {106, "I/O error: Invalid numeric format"},
      {107, " error: Runtime error"},
      {150, "Critical error: Disk is write-protected"},
      {155, "Critical error: Bad drive request structure length"},
      {162, "Critical error: Hardware failure"},
      {163, " error: Runtime error"},
      {200, "Fatal error: Division by zero"},
      {203, "Fatal error: Heap overflow error"},
      {210, "Fatal error: Object not initialized"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(reportOf(c.code, {0x0012, 0xAB0F}), c.line + " at 0012:AB0F.\r\n");
    EXPECT_EQ(ErrorAddr.Segment, 0);
    EXPECT_EQ(ErrorAddr.Offset, 0);
  }
}

TEST(RuntimeErrorTest, CodesOutsideTheTableAndEndsWithoutErrorAreLeftAlone) {
  struct Case {
    int code;
    ErrorAddress address;
  };
  const Case cases[] = {
      {0, {0, 1}},    {211, {0, 1}}, {255, {1, 0}}, {-1, {0, 1}},
      {-200, {0, 1}}, {2, {0, 0}},   {255, {0, 0}}, {1, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(reportOf(c.code, c.address), "");
    // The address stays, so the platform writes its own report.
    EXPECT_EQ(ErrorAddr.Segment, c.address.Segment);
    EXPECT_EQ(ErrorAddr.Offset, c.address.Offset);
  }
  ErrorAddr = ErrorAddress{};
}

TEST(RuntimeErrorTest, HexWordKeepsLeadingZerosAndUsesUpperCase) {
  struct Case {
    std::uint16_t value;
    std::string text;
  };
  const Case cases[] = {
      {0x0000, "0000"}, {0x00AF, "00AF"}, {0x1234, "1234"},
      {0xABCD, "ABCD"}, {0xF00E, "F00E"}, {0xFFFF, "FFFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HEXWORD(c.value), c.text);
  }
  EXPECT_EQ(HEXADDR({0x0001, 0xBEEF}), "0001:BEEF");
}

// In a child: standard output on a full device, so the first flush of the report fails.
void writeReportOnFullDevice() {
  int full = ::open("/dev/full", O_WRONLY);
  ::dup2(full, 1);
  ::close(full);
  ExitProc = nullptr;
  ErrorAddr = ErrorAddress{};
  OPENOUT(ReportOut, "");
  RTINIT();
  OUTPARA(0, "KARVEL.DBF");
  HALT(0);
}

TEST(RuntimeErrorDeathTest, FailingReportChannelEndsWithOneLineAndItsCode) {
  EXPECT_EXIT(writeReportOnFullDevice(), ::testing::ExitedWithCode(101),
              "^I/O error: Disk write error at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n$");
}

// In a child: the report on standard error too, so its order against the error line shows,
// and a read that fails while report text waits in the buffer.
void failWithReportPending() {
  ::dup2(2, 1);
  ExitProc = nullptr;
  ErrorAddr = ErrorAddress{};
  OPENOUT(ReportOut, "");
  RTINIT();
  CHWRITE(ReportOut, "report so far\r\n");
  RUNERROR(100, reinterpret_cast<const void*>(&failWithReportPending));
}

TEST(RuntimeErrorDeathTest, ReportTextInTheBufferIsWrittenBeforeTheErrorLine) {
  EXPECT_EXIT(failWithReportPending(), ::testing::ExitedWithCode(100),
              "^report so far\r\nI/O error: Disk read error at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n$");
}

}  // namespace
}  // namespace karvel
