// The buffered file reader: block fills and where they happen, seeks and their limits,
// reads across blocks and to the end, and the debug trace of open, fill and close.
#include "table/read_buffer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "messages/debug.h"
#include "messages/messages.h"
#include "support/temp_dir.h"

namespace karvel {
namespace {

// Opens files through a ReadBuffer with debugging on and the console read back from memory,
// so a test can count the fills.
class ReadBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgName = "KARVEL";
    OPENMEM(ConsoleOut, &console);
    DEBUGON();
  }
  void TearDown() override {
    if (open) RBCLOSE(rb);
    DebugFlag = false;
    OPENOUT(ConsoleOut, "CON");
  }

  void Open(std::string_view bytes, std::uint16_t size) {
    path = dir.write("DATA.BIN", bytes);
    bool ok = false;
    RBOPEN(rb, path, size, ok);
    ASSERT_TRUE(ok);
    open = true;
    console.clear();
  }
  int Fills() const {
    int count = 0;
    for (std::size_t at = console.find("Read buffer end ("); at != std::string::npos;
         at = console.find("Read buffer end (", at + 1))
      ++count;
    return count;
  }
  std::string Read(std::uint32_t count) {
    std::string bytes(count, '?');
    std::uint32_t got = 0;
    RBREAD(rb, bytes.data(), count, got);
    bytes.resize(got);
    return bytes;
  }
  char Next() {
    std::uint8_t ch = 0xFF;
    RBGETC(rb, ch);
    return static_cast<char>(ch);
  }

  test::TempDir dir;
  std::string path;
  std::string console;
  ReadBuffer rb;
  bool open = false;
};

TEST_F(ReadBufferTest, EmptyFileIsAtItsEndAtOnce) {
  Open("", 16);
  EXPECT_EQ(rb.BufFilled, 0u);
  EXPECT_TRUE(RBEOF(rb));
  EXPECT_EQ(Next(), '\0');
  EXPECT_EQ(Read(5), "");
  EXPECT_EQ(rb.ReadPos, 0);
  EXPECT_EQ(Fills(), 0);
}

TEST_F(ReadBufferTest, MissingFileIsNotOpenedAndTracesNothing) {
  bool ok = true;
  RBOPEN(rb, dir.at("NONE.DBF"), 16, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(console, "");
}

TEST_F(ReadBufferTest, BytesComeInFileOrderAcrossBlocksThenZero) {
  Open("0123456789", 4);
  std::string seen;
  for (int i = 0; i < 10; ++i) seen += Next();
  EXPECT_EQ(seen, "0123456789");
  EXPECT_TRUE(RBEOF(rb));
  EXPECT_EQ(Next(), '\0');
  EXPECT_EQ(rb.ReadPos, 10);
  EXPECT_EQ(Fills(), 2);  // blocks 1 and 2, each when its first byte is wanted
}

TEST_F(ReadBufferTest, SeekIsHeldBetweenStartAndEnd) {
  struct Case {
    std::int64_t offset;
    std::int64_t position;
    char next;
  };
  const Case cases[] = {
      {-5, 0, '0'}, {0, 0, '0'}, {5, 5, '5'}, {9, 9, '9'}, {10, 10, '\0'}, {1000, 10, '\0'},
  };
  Open("0123456789", 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    RBSEEK(rb, c.offset);
    EXPECT_EQ(rb.ReadPos, c.position);
    EXPECT_EQ(RBEOF(rb), c.next == '\0');
    EXPECT_EQ(Next(), c.next);
  }
}

TEST_F(ReadBufferTest, SeekInsideBlockMakesNoFill) {
  Open("0123456789", 4);
  RBSEEK(rb, 3);
  RBSEEK(rb, 1);
  EXPECT_EQ(Next(), '1');
  EXPECT_EQ(console, "");
}

TEST_F(ReadBufferTest, SeekIntoAnotherBlockMakesExactlyOneFill) {
  Open("0123456789", 4);
  RBSEEK(rb, 9);
  EXPECT_EQ(Fills(), 1);
  EXPECT_EQ(Read(1), "9");
  RBSEEK(rb, 8);
  EXPECT_EQ(Fills(), 1);
}

TEST_F(ReadBufferTest, SeeksFromBlockToBlockReadTheBytesOfTheBlockSought) {
  // The block after a whole one is read on from where the file stands; any other block,
  // and every block after a short one at the end, needs the file positioned first.
  Open("0123456789", 4);
  const std::pair<std::int64_t, char> seeks[] = {{4, '4'}, {8, '8'}, {5, '5'}, {0, '0'},
                                                 {4, '4'}, {9, '9'}, {1, '1'}, {6, '6'}};
  for (const auto& [offset, byte] : seeks) {
    SCOPED_TRACE(offset);
    RBSEEK(rb, offset);
    EXPECT_EQ(Next(), byte);
  }
}

TEST_F(ReadBufferTest, SeekAfterTakingTheLastByteOfABlockFillsTheBlockOfTheTarget) {
  // Once the last byte of block 0 is taken, the position is in block 1 while the buffer
  // still holds block 0: a seek into block 1 must fill it.
  Open("0123456789", 4);
  RBSEEK(rb, 3);
  EXPECT_EQ(Next(), '3');
  RBSEEK(rb, 5);
  EXPECT_EQ(Fills(), 1);
  EXPECT_EQ(Next(), '5');
}

TEST_F(ReadBufferTest, ReadAcrossBlockBoundaryDeliversAllWithOneFill) {
  Open("0123456789", 4);
  RBSEEK(rb, 2);
  EXPECT_EQ(Read(5), "23456");
  EXPECT_EQ(Fills(), 1);
  EXPECT_EQ(rb.ReadPos, 7);
  // The fill on the way traces the position the read started from.
  EXPECT_NE(console.find("Read file position (" + path + ") : 2\r\n"), std::string::npos);
}

TEST_F(ReadBufferTest, SeekBackIntoBlockZeroRefillsIt) {
  Open("0123456789", 4);
  RBSEEK(rb, 4);
  RBSEEK(rb, 1);
  EXPECT_EQ(Fills(), 2);
  EXPECT_EQ(Read(2), "12");

  // A read that ends at the end of block 0 has loaded block 1 before it returns.
  RBSEEK(rb, 0);
  console.clear();
  EXPECT_EQ(Read(4), "0123");
  EXPECT_EQ(Fills(), 1);
  RBSEEK(rb, 3);
  EXPECT_EQ(Fills(), 2);
  EXPECT_EQ(Next(), '3');
}

TEST_F(ReadBufferTest, ReadToTheEndStopsThereAndCloseTracesTheLength) {
  Open("0123456789", 4);
  RBSEEK(rb, 6);
  EXPECT_EQ(Read(100), "6789");
  EXPECT_EQ(rb.ReadPos, 10);
  EXPECT_TRUE(RBEOF(rb));
  RBCLOSE(rb);
  open = false;
  EXPECT_NE(console.find("Close read buffer (" + path + ") at file position 10\r\n"),
            std::string::npos);
}

TEST_F(ReadBufferTest, FileOfWholeBlocksEndsInAnEmptyBlock) {
  Open("01234567", 4);
  RBSEEK(rb, 50);
  EXPECT_EQ(rb.BufFilled, 0u);
  EXPECT_EQ(Fills(), 1);
  EXPECT_TRUE(RBEOF(rb));
  EXPECT_EQ(Next(), '\0');
  RBSEEK(rb, 7);
  EXPECT_EQ(Next(), '7');
  EXPECT_TRUE(RBEOF(rb));
}

TEST_F(ReadBufferTest, OpenFillAndCloseAreTracedWithTheirNumbers) {
  std::string bytes(20000, 'x');
  path = dir.write("TRACE.DBF", bytes);
  bool ok = false;
  RBOPEN(rb, path, 16384, ok);
  ASSERT_TRUE(ok);
  RBSEEK(rb, 100);
  EXPECT_EQ(Read(16384).size(), 16384u);
  RBCLOSE(rb);
  const std::string prefix = "KARVEL: Debug: ";
  EXPECT_EQ(console, prefix + "Read buffer size (" + path + ") : 16384\r\n" +      //
                         prefix + "Read buffer end (" + path + ") : 16384\r\n" +   //
                         prefix + "Read file position (" + path + ") : 0\r\n" +    //
                         prefix + "Read buffer end (" + path + ") : 3616\r\n" +    //
                         prefix + "Read file position (" + path + ") : 100\r\n" +  //
                         prefix + "Close read buffer (" + path + ") at file position 16484\r\n");
}

TEST_F(ReadBufferTest, WithoutDebuggingNothingIsTraced) {
  DebugFlag = false;
  Open("0123456789", 4);
  RBSEEK(rb, 9);
  RBCLOSE(rb);
  open = false;
  EXPECT_EQ(console, "");
}

TEST_F(ReadBufferTest, OffsetsBeyondFourGiBReadAsAnyOther) {
  const std::int64_t size = (std::int64_t{5} << 30) + 3;
  path = dir.write("HUGE.DBF", "");
  ASSERT_EQ(::truncate(path.c_str(), size), 0);
  bool ok = false;
  RBOPEN(rb, path, 16384, ok);
  ASSERT_TRUE(ok);
  open = true;
  EXPECT_EQ(rb.FileLength, size);
  RBSEEK(rb, size - 2);
  EXPECT_EQ(Read(10), std::string(2, '\0'));
  EXPECT_EQ(rb.ReadPos, size);
  EXPECT_TRUE(RBEOF(rb));
}

TEST(ReadBufferDeathTest, BufferSizeZeroIsFatal) {
  EXPECT_EXIT(
      {
        ProgName = "KARVEL";
        OPENOUT(ConsoleOut, "CON");
        ReadBuffer rb;
        bool ok = false;
        RBOPEN(rb, "/dev/null", 0, ok);
      },
      ::testing::ExitedWithCode(255), "KARVEL: Error: Illegal buffer size!");
}

}  // namespace
}  // namespace karvel
