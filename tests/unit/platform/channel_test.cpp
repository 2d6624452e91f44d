// Output channels: numbers and characters with field widths, memory channels, spills, the
// room handed out; input channels: the Listfile line rule.
#include "platform/channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace karvel {
namespace {

TEST(ChannelTest, NumbersAreRightAlignedAndNeverCut) {
  struct Case {
    std::int64_t value;
    std::size_t width;
    const char* expected;
  };
  const Case cases[] = {
      {0, 0, "0"},
      {24, 6, "    24"},
      {-7, 3, " -7"},
      {123456, 3, "123456"},
      {4294967295, 0, "4294967295"},
      {INT64_MIN, 0, "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    std::string sink;
    char buffer[64];
    OutChannel channel = OUTCHAN(buffer);
    OPENMEM(channel, &sink);
    CHNUM(channel, c.value, c.width);
    CHFLUSH(channel);
    EXPECT_EQ(sink, c.expected);
  }
}

TEST(ChannelTest, NumberTextInDecimalOrHexWithLeadingZerosUpToTheWidth) {
  struct Case {
    std::int64_t value;
    int base;
    std::size_t width;
    const char* expected;
  };
  const Case cases[] = {
      {0, 10, 0, "0"},
      {-7, 10, 3, "-007"},
      {123456, 10, 3, "123456"},
      {INT64_MIN, 10, 0, "-9223372036854775808"},
      {INT64_MAX, 10, 0, "9223372036854775807"},
      {0x00AF, 16, 4, "00AF"},
      {0, 16, 4, "0000"},
      {0xBEEF, 16, 2, "BEEF"},
      {-255, 16, 0, "-FF"},
      {INT64_MAX, 16, 0, "7FFFFFFFFFFFFFFF"},
      {INT64_MIN, 16, 0, "-8000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(NUMSTR(c.value, c.base, c.width), c.expected);
  }
}

TEST(ChannelTest, CharacterWidthPadsOnTheLeft) {
  std::string sink;
  char buffer[64];
  OutChannel channel = OUTCHAN(buffer);
  OPENMEM(channel, &sink);
  CHCHAR(channel, 'C', 6);
  CHCHAR(channel, 'N', 0);
  CHBLANKS(channel, 70);
  CHFLUSH(channel);
  EXPECT_EQ(sink, "     CN" + std::string(70, ' '));
}

TEST(ChannelTest, RunsLargerThanTheBufferArriveWholeAndInOrder) {
  std::string sink;
  char buffer[64];
  OutChannel channel = OUTCHAN(buffer);
  OPENMEM(channel, &sink);
  std::string expected;
  for (int i = 0; i < 5; ++i) {
    std::string piece(sizeof buffer / 2 + 17 * i, static_cast<char>('a' + i));
    CHWRITE(channel, piece);
    expected += piece;
  }
  std::string huge(sizeof buffer * 2 + 3, 'z');
  CHWRITE(channel, huge);
  expected += huge;
  CHWRITE(channel, "\r\n");
  expected += "\r\n";
  CHCLOSE(channel);
  EXPECT_EQ(sink, expected);
}

TEST(ChannelTest, StandardOutputOnAPipeGrowsItAndWritesInLargerBlocks) {
  // What the system lets this process ask for, tried on a pipe of its own.
  int probe[2];
  ASSERT_EQ(::pipe(probe), 0);
  const int before = ::fcntl(probe[1], F_GETPIPE_SZ);
  long most = 1L << 20;
  if (std::FILE* limit = std::fopen("/proc/sys/fs/pipe-max-size", "r")) {
    long value = 0;
    if (std::fscanf(limit, "%ld", &value) == 1 && value > 0 && value < most) most = value;
    std::fclose(limit);
  }
  const bool grows = ::fcntl(probe[1], F_SETPIPE_SZ, static_cast<int>(most)) >= 0;
  const int expected = grows ? ::fcntl(probe[1], F_GETPIPE_SZ) : before;
  ::close(probe[0]);
  ::close(probe[1]);

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const int saved = ::dup(1);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(::dup2(ends[1], 1), 1);
  char buffer[64];
  OutChannel channel = OUTCHAN(buffer);
  OPENOUT(channel, "");
  const int size = ::fcntl(ends[0], F_GETPIPE_SZ);
  const std::size_t capacity = channel.capacity;
  // Less than the pipe holds, so that nothing waits for a reader.
  std::string sent;
  for (int i = 0; sent.size() + 4096 < static_cast<std::size_t>(expected) * 3 / 4; ++i) {
    std::string piece(1 + (i * 977) % 4000, static_cast<char>('a' + i % 26));
    CHWRITE(channel, piece);
    sent += piece;
  }
  CHCLOSE(channel);
  ::dup2(saved, 1);
  ::close(saved);
  ::close(ends[1]);
  std::string got;
  char block[65536];
  ssize_t count;
  while ((count = ::read(ends[0], block, sizeof block)) > 0)
    got.append(block, static_cast<std::size_t>(count));
  ::close(ends[0]);

  EXPECT_EQ(size, expected);
  EXPECT_EQ(capacity, static_cast<std::size_t>(expected) / 2 < (std::size_t{1} << 19)
                          ? static_cast<std::size_t>(expected) / 2
                          : std::size_t{1} << 19);
  EXPECT_TRUE(got == sent) << got.size() << " bytes of " << sent.size();
  // Closed, the channel has its own buffer again.
  EXPECT_EQ(channel.buffer, buffer);
  EXPECT_EQ(channel.capacity, sizeof buffer);
}

TEST(ChannelTest, RoomIsWrittenOutOnlyWhenShortAndKeepsWhatIsTaken) {
  std::string sink;
  char buffer[64];
  OutChannel channel = OUTCHAN(buffer);
  OPENMEM(channel, &sink);
  const std::string filler(sizeof buffer - 8, 'a');
  CHWRITE(channel, filler);
  // Exactly the room that is left: nothing is written out yet.
  char* room = CHROOM(channel, 8);
  EXPECT_EQ(sink, "");
  std::memcpy(room, "12345678", 8);
  CHTAKE(channel, 2);
  // Less room than asked for: what the buffer held goes out first, taken bytes included.
  room = CHROOM(channel, 7);
  EXPECT_EQ(sink, filler + "12");
  std::memcpy(room, "XYZ----", 7);
  CHTAKE(channel, 3);
  CHWRITE(channel, "end");
  CHCLOSE(channel);
  EXPECT_EQ(sink, filler + "12XYZend");
}

TEST(ChannelTest, TakingMoreThanTheRoomGrantedFailsAnAssertion) {
  if (!AssertionsOn) GTEST_SKIP() << "assertions are off in this build";
  std::string sink;
  char buffer[64];
  OutChannel channel = OUTCHAN(buffer);
  OPENMEM(channel, &sink);
  EXPECT_DEATH(
      {
        CHROOM(channel, 8);
        CHTAKE(channel, 9);
      },
      "^KARVEL: assertion failed: used <= channel.granted \\(.*channel.h:[0-9]+\\)\n$");
  // Room is granted once: a second take needs room asked for anew.
  EXPECT_DEATH(
      {
        CHROOM(channel, 8);
        CHTAKE(channel, 4);
        CHTAKE(channel, 4);
      },
      "assertion failed: used <= channel.granted");
}

std::vector<std::string> readLines(std::string_view bytes) {
  test::TempDir dir;
  dir.write("list", bytes);
  InChannel channel;
  EXPECT_TRUE(INOPEN(channel, dir.at("LIST")));
  std::vector<std::string> lines;
  while (!INEOF(channel)) {
    PathName line;
    INLINE(channel, line);
    lines.emplace_back(line.view());
  }
  INCLOSE(channel);
  return lines;
}

TEST(InChannelTest, LinesEndAtCarriageReturnOrLineFeedAndTheFileAtCtrlZ) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string bytes;
    Lines expected;
  };
  std::string longLine(100, 'x');
  const Case cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      // LF alone ends a line as on Linux; CR LF is one line end, not two.
      {"a\nb\nc", {"a", "b", "c"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\n\nb", {"a", "", "b"}},
      {"a\n\r\nb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\nb\n" + longLine + "\nnext", {"a", "b", longLine, "next"}},
      {"a\r\n\x1A"
       "b\r\n",
       {"a"}},
      {"ab\x1A"
       "cd",
       {"ab"}},
      // A line is kept whole up to the room of a path, one byte beyond what the system
      // takes; the rest of a longer one is skipped.
      {std::string(PathCapacity + 10, 'y') + "\r\nnext", {std::string(PathCapacity, 'y'), "next"}},
      {std::string("\0\r\n", 3), {std::string("\0", 1)}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(readLines(c.bytes), c.expected);
  }
}

TEST(InChannelTest, DirectoriesAndMissingFilesDoNotOpen) {
  test::TempDir dir;
  dir.mkdir("sub");
  InChannel channel;
  EXPECT_FALSE(INOPEN(channel, dir.at("sub")));
  EXPECT_FALSE(INOPEN(channel, dir.at("missing")));
}

}  // namespace
}  // namespace karvel
