// Scanning and copying the stored bytes of field values, shared by the fast plain listing,
// the CSV rows and the decoded values: trailing and leading blanks, the bytes CSV must
// quote, the bytes that are not plain printable ASCII, and copies in fixed-size pieces; and
// the gather of a piece's marks into one bit a byte, which the search of memo text uses too.
//
// The routines that read or write in pieces may pass the end of what they look at by up to
// Chunk bytes; their callers keep that much room after a record image and in the output.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace karvel {

// The bytes of a text, as the scans take them.
inline const std::uint8_t* BYTES(std::string_view text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

// The size of the pieces in which values are scanned and copied.
inline constexpr std::size_t Chunk = 16;

// A piece as one value in the compiler's portable vectors, and the same as two words.
using Piece = std::uint8_t __attribute__((vector_size(Chunk)));
using PieceWords = std::uint64_t __attribute__((vector_size(Chunk)));

// Blanks are looked for 8 bytes at a time, as one 64-bit word, in plain integer arithmetic
// that every machine runs alike: a word of blanks costs one comparison.
inline constexpr std::size_t WordSize = 8;
inline constexpr std::uint64_t BlankWord = 0x2020202020202020u;

// The top bits of the 8 bytes of marks (as BYTEMARK leaves them) as the low 8 bits of the
// result, bit i for byte i: the multiplication moves the top bit of byte i to bit 56 + i,
// and no two products meet.
inline unsigned PACKMARK(std::uint64_t marks) {
  return static_cast<unsigned>((marks >> 7) * 0x0102040810204080u >> 56);
}

// One bit a byte of a piece whose bytes are all bits set or all clear, bit i for byte i,
// in plain integer arithmetic that every machine runs alike.
inline std::uint32_t PIECEBITS(Piece marks) {
  constexpr std::uint64_t Tops = 0x8080808080808080u;
  const PieceWords words = (PieceWords)marks;
  return PACKMARK(words[0] & Tops) | PACKMARK(words[1] & Tops) << WordSize;
}

// PIECEBITS by one instruction where the machine has it.
inline std::uint32_t PIECEMASK(Piece marks) {
#if defined(__SSE2__)
  return static_cast<std::uint32_t>(
      __builtin_ia32_pmovmskb128((__attribute__((vector_size(Chunk))) char)marks));
#else
  return PIECEBITS(marks);
#endif
}

// The 8 bytes at bytes as a word, the first in its low byte, whatever the machine's byte
// order; compilers make that one load (on a big-endian machine, and a byte swap).
inline std::uint64_t LOADWORD(const std::uint8_t* bytes) {
  return std::uint64_t{bytes[0]} | std::uint64_t{bytes[1]} << 8 | std::uint64_t{bytes[2]} << 16 |
         std::uint64_t{bytes[3]} << 24 | std::uint64_t{bytes[4]} << 32 |
         std::uint64_t{bytes[5]} << 40 | std::uint64_t{bytes[6]} << 48 |
         std::uint64_t{bytes[7]} << 56;
}

// The bytes of a word that lie within the first n bytes of a value, for n from 0 to 8.
inline constexpr auto FirstBytes = [] {
  std::array<std::uint64_t, WordSize + 1> masks{};
  for (std::size_t n = 1; n <= WordSize; ++n) masks[n] = ~std::uint64_t{0} >> (64 - 8 * n);
  return masks;
}();

// The number of bytes of a word up to and including its last one that is not zero: with a
// word xor-ed with blanks, its last byte that is not a blank.
inline std::size_t BYTEEND(std::uint64_t word) {
  return (static_cast<std::size_t>(std::bit_width(word)) + 7) / 8;
}

// The length of a value without its trailing blanks, a word at a time from its end. The
// first word is looked at whole even when the value is shorter: the image has room.
inline std::size_t TRIMLEN(const std::uint8_t* value, std::size_t length) {
  while (length > WordSize) {
    if (const std::uint64_t diff = LOADWORD(value + length - WordSize) ^ BlankWord)
      return length - WordSize + BYTEEND(diff);
    length -= WordSize;
  }
  return BYTEEND((LOADWORD(value) ^ BlankWord) & FirstBytes[length]);
}

// The length of a text value without the blanks and zero bytes after it, which both pad a
// value that a writer left shorter than its field.
inline std::size_t PADLEN(const std::uint8_t* value, std::size_t length) {
  length = TRIMLEN(value, length);
  while (length > 0 && value[length - 1] == 0) length = TRIMLEN(value, length - 1);
  return length;
}

// The top bit of every byte of word that equals byte, all other bits clear: exact, as no
// carry passes from one byte to the next.
inline std::uint64_t BYTEMARK(std::uint64_t word, std::uint8_t byte) {
  constexpr std::uint64_t Ones = 0x0101010101010101u;
  constexpr std::uint64_t Low = 0x7F7F7F7F7F7F7F7Fu;
  const std::uint64_t x = word ^ (Ones * byte);
  return ~(((x & Low) + Low) | x | Low);
}

// The number of blanks at the start of a value, a word at a time; the last word is looked
// at whole, as in TRIMLEN.
inline std::size_t LEADLEN(const std::uint8_t* value, std::size_t length) {
  for (std::size_t blanks = 0; blanks < length; blanks += WordSize) {
    if (const std::uint64_t diff = LOADWORD(value + blanks) ^ BlankWord) {
      const std::size_t lead = blanks + static_cast<std::size_t>(std::countr_zero(diff)) / 8;
      return lead < length ? lead : length;
    }
  }
  return length;
}

// Copies length bytes in pieces of Chunk, writing up to Chunk - 1 bytes beyond them.
inline void PUTPIECE(char* out, const std::uint8_t* value, std::size_t length) {
  for (std::size_t i = 0; i < length; i += Chunk) std::memcpy(out + i, value + i, Chunk);
}

// True when a CSV value must be quoted: it holds a comma, a double quote, CR or LF. Looks
// at eight bytes at a time and never past the value's end: the last word of a value of
// eight bytes or more overlaps the one before it, and a shorter value is gathered into one
// word (its bytes, some of them twice, and zeros, which need no quotes).
inline bool NEEDQUOT(const std::uint8_t* value, std::size_t length) {
  auto marks = [](std::uint64_t word) {
    return BYTEMARK(word, ',') | BYTEMARK(word, '"') | BYTEMARK(word, '\r') | BYTEMARK(word, '\n');
  };
  auto load8 = [](const std::uint8_t* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
  };
  auto load4 = [](const std::uint8_t* bytes) {
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return std::uint64_t{word};
  };
  if (length >= 8) {
    for (std::size_t i = 0; i + 8 < length; i += 8)
      if (marks(load8(value + i))) return true;
    return marks(load8(value + length - 8)) != 0;
  }
  if (length >= 4) return marks(load4(value) | load4(value + length - 4) << 32) != 0;
  if (length == 0) return false;
  return marks(value[0] | std::uint64_t{value[length / 2]} << 8 |
               std::uint64_t{value[length - 1]} << 16) != 0;
}

// True when any of the bytes from bytes[0] to bytes[length - 1], or of those after them up
// to the next multiple of Chunk, is one that a CSV value must quote. Whole pieces at a time,
// in the compiler's portable vectors: a byte after the value can only make a false alarm,
// which a caller settles with NEEDQUOT.
inline bool ANYQUOT(const std::uint8_t* bytes, std::size_t length) {
  Piece found = {};
  for (std::size_t i = 0; i < length; i += Chunk) {
    Piece piece;
    std::memcpy(&piece, bytes + i, Chunk);
    found |= (piece == ',') | (piece == '"') | (piece == '\r') | (piece == '\n');
  }
  return PIECEMASK(found) != 0;
}

// All bits set in each byte of piece that is not plain printable ASCII (0x20 to 0x7E): a
// byte is plain when it less 0x20, as an unsigned byte, is at most 0x5E.
inline Piece NONASCII(Piece piece) {
  return (Piece)((Piece)(piece - 0x20) > 0x5E);
}

// Copies length bytes as PUTPIECE does, in pieces that may run up to Chunk - 1 bytes past
// them, and tells whether each of them is plain printable ASCII: the pieces are judged as
// they are copied, the last one's bytes beyond the value not judged. A caller that finds
// another byte writes over the copy.
inline bool COPYASCII(char* out, const std::uint8_t* bytes, std::size_t length) {
  // 16 bytes from Edge + 16 - n on: the bytes of a piece within the first n of a value.
  static constexpr std::uint8_t Edge[2 * Chunk] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  Piece found = {};
  std::size_t i = 0;
  auto take = [&](Piece within) {
    Piece piece;
    std::memcpy(&piece, bytes + i, Chunk);
    std::memcpy(out + i, &piece, Chunk);
    found |= NONASCII(piece) & within;
  };
  for (; i + Chunk <= length; i += Chunk) take(Piece{} + 0xFF);
  if (i < length) {
    Piece within;
    std::memcpy(&within, Edge + Chunk - (length - i), Chunk);
    take(within);
  }
  return PIECEMASK(found) == 0;
}

// A mark for each of the 16 bytes at bytes that is not plain printable ASCII (0x20 to
// 0x7E): bit i for byte i.
inline unsigned NONASCIIBITS(const std::uint8_t* bytes) {
  Piece piece;
  std::memcpy(&piece, bytes, Chunk);
  return PIECEMASK(NONASCII(piece));
}

}  // namespace karvel
