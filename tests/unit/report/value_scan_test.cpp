// The piece scans that the listings rely on: the marks of a piece gathered into bits, and
// the judgement of plain printable bytes, against byte-by-byte rules.
#include "report/value_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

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

}  // namespace
}  // namespace karvel
