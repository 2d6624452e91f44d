// The piece scans that the listing and CSV rely on: the marks of a piece gathered into bits,
// the judgement of plain printable bytes, the word-at-a-time scans of blanks and of the
// bytes CSV quotes, against byte-by-byte rules.
#include "report/value_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace karvel {
namespace {

Piece PieceOf(const std::uint8_t (&bytes)[Chunk]) {
  Piece piece;
  std::memcpy(&piece, bytes, Chunk);
  return piece;
}

TEST(ValueScanTest, TheMarksOfAPieceBecomeOneBitAByteOnEveryMachine) {
  // Each single mark, none, all, and a spread of patterns; the instruction and the
  // arithmetic must agree.
  std::uint32_t state = 12345;
  for (unsigned round = 0; round < 64; ++round) {
    std::uint8_t bytes[Chunk] = {};
    std::uint32_t expected = 0;
    for (std::size_t i = 0; i < Chunk; ++i) {
      state = state * 1103515245u + 12345u;
      const bool set = round < Chunk ? i == round : round == Chunk ? true : (state >> 16) % 3 == 0;
      bytes[i] = set ? 0xFF : 0x00;
      expected |= static_cast<std::uint32_t>(set) << i;
    }
    const Piece marks = PieceOf(bytes);
    EXPECT_EQ(PIECEMASK(marks), expected) << round;
    EXPECT_EQ(PIECEBITS(marks), expected) << round;
  }
}

TEST(ValueScanTest, EveryByteOutsideBlankToTildeIsMarkedWhereverItStands) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    const bool plain = byte >= 0x20 && byte <= 0x7E;
    for (std::size_t at = 0; at < Chunk; ++at) {
      std::uint8_t bytes[Chunk];
      std::memset(bytes, 'a', sizeof bytes);
      bytes[at] = static_cast<std::uint8_t>(byte);
      ASSERT_EQ(NONASCIIBITS(bytes), plain ? 0u : 1u << at) << byte << " at " << at;
      // The copy judges the same byte, and only within the value's length.
      char out[2 * Chunk];
      std::uint8_t value[2 * Chunk];
      std::memset(value, 'a', sizeof value);
      value[at + 3] = static_cast<std::uint8_t>(byte);
      EXPECT_EQ(COPYASCII(out, value, at + 4), plain) << byte << " at " << at;
      EXPECT_TRUE(COPYASCII(out, value, at + 3)) << byte << " at " << at;
      EXPECT_EQ(std::memcmp(out, value, at + 4), 0);
    }
  }
}

// The byte-by-byte rules the word scans must agree with.
bool IsQuoted(std::uint8_t byte) {
  return byte == ',' || byte == '"' || byte == '\r' || byte == '\n';
}
std::size_t TrimmedByByte(const std::uint8_t* value, std::size_t length) {
  while (length > 0 && value[length - 1] == ' ') --length;
  return length;
}
std::size_t PaddedByByte(const std::uint8_t* value, std::size_t length) {
  while (length > 0 && (value[length - 1] == ' ' || value[length - 1] == 0)) --length;
  return length;
}
std::size_t LeadByByte(const std::uint8_t* value, std::size_t length) {
  std::size_t blanks = 0;
  while (blanks < length && value[blanks] == ' ') ++blanks;
  return blanks;
}
bool AnyQuotedByByte(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (IsQuoted(bytes[i])) return true;
  return false;
}

// A value of length bytes of background with probe at position at (none when at is
// length), followed by spare room of other bytes: what the scans read past the value must
// not change their answer, except where their contract lets them (ANYQUOT up to the next
// piece).
struct ScanValue {
  std::vector<std::uint8_t> bytes;
  ScanValue(std::size_t length, std::size_t at, std::uint8_t background, std::uint8_t probe,
            std::uint8_t spare)
      : bytes(length + 2 * Chunk, spare) {
    std::memset(bytes.data(), background, length);
    if (at < length) bytes[at] = probe;
  }
};

TEST(ValueScanTest, TheWordScansAgreeWithTheByteRulesAtEveryLengthAndPosition) {
  struct Fill {
    std::uint8_t background, probe, spare;
  };
  // Blanks with one other byte, other bytes with one blank; the bytes whose xor with a
  // blank is 0 or a lone top bit; the room after the value of blanks and of other bytes.
  const Fill blankFills[] = {
      {' ', 'x', 'y'},
      {' ', 'x', ' '},
      {'x', ' ', ' '},
      {'x', ' ', 'y'},
      {' ', 0x00, 'y'},
      {' ', 0xA0, ' '},
      {0xA0, ' ', 0x00},
      {' ', 0x21, 0x1F},
      // Zero bytes, which pad a text as blanks do, with a blank or another byte among them.
      {0x00, ' ', 'y'},
      {0x00, 'x', 0x00},
  };
  for (std::size_t length = 0; length <= 40; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {
      for (const Fill& fill : blankFills) {
        const ScanValue v(length, at, fill.background, fill.probe, fill.spare);
        const std::uint8_t* value = v.bytes.data();
        const std::string where = "length " + std::to_string(length) + " at " + std::to_string(at) +
                                  " probe " + std::to_string(fill.probe) + " in " +
                                  std::to_string(fill.background);
        ASSERT_EQ(TRIMLEN(value, length), TrimmedByByte(value, length)) << where;
        ASSERT_EQ(LEADLEN(value, length), LeadByByte(value, length)) << where;
        ASSERT_EQ(PADLEN(value, length), PaddedByByte(value, length)) << where;
      }
    }
  }
  // Each byte CSV quotes, and the bytes one bit away from them, which it does not; the
  // room after the value full of commas.
  const std::uint8_t probes[] = {',',        '"',         '\r',        '\n', ',' ^ 0x80,
                                 '"' ^ 0x01, '\r' ^ 0x80, '\n' ^ 0x02, 0x00, 0xFF};
  for (std::size_t length = 0; length <= 40; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {
      for (const std::uint8_t probe : probes) {
        for (const std::uint8_t spare : {std::uint8_t{','}, std::uint8_t{'a'}}) {
          const ScanValue v(length, at, 'a', probe, spare);
          const std::uint8_t* value = v.bytes.data();
          const std::string where = "length " + std::to_string(length) + " at " +
                                    std::to_string(at) + " probe " + std::to_string(probe) +
                                    " spare " + std::to_string(spare);
          ASSERT_EQ(NEEDQUOT(value, length), AnyQuotedByByte(value, length)) << where;
          const std::size_t pieces = (length + Chunk - 1) / Chunk * Chunk;
          ASSERT_EQ(ANYQUOT(value, length), AnyQuotedByByte(value, pieces)) << where;
        }
      }
    }
  }
}

TEST(ValueScanTest, ByteMarkSetsTheTopBitOfExactlyTheBytesThatMatch) {
  // Every byte looked for, at every position of the word, among bytes that differ from it
  // in one bit, in every bit, or not at all; a carry from one byte to the next would mark
  // a neighbour.
  for (unsigned byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<std::uint8_t>(byte);
    const std::uint8_t backgrounds[] = {static_cast<std::uint8_t>(b ^ 0x01),
                                        static_cast<std::uint8_t>(b ^ 0x80),
                                        static_cast<std::uint8_t>(~b),
                                        static_cast<std::uint8_t>(b + 1),
                                        b,
                                        0x00,
                                        0xFF};
    for (const std::uint8_t background : backgrounds) {
      for (std::size_t at = 0; at < WordSize; ++at) {
        std::uint8_t bytes[WordSize];
        std::memset(bytes, background, sizeof bytes);
        bytes[at] = b;
        std::uint64_t expected = 0;
        for (std::size_t i = 0; i < WordSize; ++i)
          if (bytes[i] == b) expected |= std::uint64_t{0x80} << (8 * i);
        ASSERT_EQ(BYTEMARK(LOADWORD(bytes), b), expected)
            << byte << " at " << at << " among " << unsigned{background};
      }
    }
  }
}

}  // namespace
}  // namespace karvel
