// The process runtime: the command tail, the halt with its exit handlers, run-time errors
// and their codes.
#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/channel.h"

namespace karvel {
namespace {

// The words and their pointers are static because PLATINIT gets pointers into them, which must
// outlive this call. The next call replaces both, so pointers from an earlier one are then stale.
void platformWith(std::vector<std::string> words) {
  static std::vector<std::string> kept;
  static std::vector<char*> argv;
  kept = std::move(words);
  argv.clear();
  // By reference: a copy's data() would dangle after each turn.
  for (std::string& word : kept) argv.push_back(word.data());
  argv.push_back(nullptr);
  PLATINIT(static_cast<int>(kept.size()), argv.data());
}

TEST(ProcessTest, CommandTailJoinsArgumentsWithBlanksAndCutsAt127) {
  platformWith({"/usr/bin/karvel", "-rs", "'A B.DBF'", "x"});
  EXPECT_EQ(CMDTAIL(), "-rs 'A B.DBF' x");
  // 3 + 1 + 9 + 1 + 1; the quotes are part of the word.
  EXPECT_EQ(CMDLENGTH(), 15u);
  EXPECT_EQ(PROGPATH(), "/usr/bin/karvel");
  platformWith({"karvel", std::string(100, 'a'), std::string(100, 'b')});
  // 100 + 1 + 26 = 127, while the length below still counts the uncut 100 + 1 + 100.
  EXPECT_EQ(CMDTAIL(), std::string(100, 'a') + " " + std::string(26, 'b'));
  EXPECT_EQ(CMDLENGTH(), 201u);
  platformWith({});
  EXPECT_EQ(CMDTAIL(), "");
  EXPECT_EQ(CMDLENGTH(), 0u);
  EXPECT_EQ(PROGPATH(), "");
}

TEST(ProcessTest, OperatingSystemErrorsMapToTheirCodes) {
  struct Case {
    int osError;
    int code;
  };
  const Case cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4},  {ENFILE, 4},
                        {EACCES, 5}, {EPERM, 5},   {EBADF, 6},   {ENOSPC, 101},
                        {EIO, 101},  {EFBIG, 101}, {EISDIR, 101}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.osError);
    EXPECT_EQ(OSERRCODE(c.osError, 101), c.code);
  }
  // The second argument is the code for errors without one of their own: EIO gave 101 above and
  // gives 100 here.
  EXPECT_EQ(OSERRCODE(EIO, 100), 100);
}

int HandlerCalls = 0;
ExitHandler Previous = nullptr;
// Puts the saved handler back in ExitProc, so that the halt goes on to finalHandler.
void countingHandler() {
  ++HandlerCalls;
  ExitProc = Previous;
}
// Writes only after exactly one call of countingHandler, so the output proves the order too.
void finalHandler() {
  // A write that fails changes the status, which the test checks as well.
  if (HandlerCalls == 1 && ::write(2, "chain\n", 6) != 6) ::_exit(98);
}

TEST(ProcessTest, HaltRunsTheHandlerChainAndEndsWithTheStatus) {
  // The statement runs in a child process, so its handlers and counter don't reach other tests;
  // the pattern is matched against standard error.
  EXPECT_EXIT(
      {
        platformWith({"karvel"});
        ExitProc = finalHandler;
        Previous = ExitProc;
        ExitProc = countingHandler;
        HALT(7);
      },
      ::testing::ExitedWithCode(7), "^chain\n$");
}

TEST(ProcessTest, UnhandledRunTimeErrorGetsThePlatformsOwnReport) {
  EXPECT_EXIT(
      {
        platformWith({"karvel"});
        RUNERROR(211, reinterpret_cast<const void*>(&platformWith));
      },
      ::testing::ExitedWithCode(211), "^Runtime error 211 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n$");
}

TEST(ProcessTest, ClosedStandardOutputIsReservedSoWritesFail) {
  // Descriptor 1 must be closed before PLATINIT runs. open takes the lowest free number, so
  // getting 1 means it was not reserved. Status 0 would mean the write raised no error; 6 is the
  // code of EBADF.
  EXPECT_EXIT(
      {
        ::close(1);
        platformWith({"karvel"});
        int handle = ::open("/dev/null", O_RDONLY);
        if (handle == 1) ::_exit(1);
        char buffer[64];
        OutChannel channel = OUTCHAN(buffer);
        OPENOUT(channel, "");
        CHWRITE(channel, "text");
        CHFLUSH(channel);
        ::_exit(0);
      },
      ::testing::ExitedWithCode(6), "^Runtime error 6 at ");
}

TEST(ProcessTest, ClosedStandardInputIsReservedSoReadsFail) {
  // Status 1 tells a failed open from the expected error, which has to come from INEOF.
  EXPECT_EXIT(
      {
        ::close(0);
        platformWith({"karvel"});
        InChannel channel;
        if (!INOPEN(channel, "")) ::_exit(1);
        INEOF(channel);
        ::_exit(0);
      },
      ::testing::ExitedWithCode(6), "^Runtime error 6 at ");
}

}  // namespace
}  // namespace karvel
