// Scanning and copying the stored bytes of field values, shared by the fast plain listing,
// the CSV rows and the decoded values: trailing and leading blanks, the bytes CSV must
// quote, the bytes that are not plain printable ASCII, and copies in fixed-size pieces.
//
// The routines that read or write in pieces may pass the end of what they look at by up to
// Chunk bytes; their callers keep that much room after a record image and in the output.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace karvel {

// The size of the pieces in which values are scanned and copied.
inline constexpr std::size_t Chunk = 16;

// A mark for each of the 16 bytes at bytes that is not a blank: bit i for byte i.
inline unsigned NONBLANK(const std::uint8_t* bytes) {
#if defined(__SSE2__)
  __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  int blanks = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(' ')));
  return static_cast<unsigned>(blanks) ^ 0xFFFFu;
#else
  unsigned marks = 0;
  for (unsigned i = 0; i < Chunk; ++i) marks |= static_cast<unsigned>(bytes[i] != ' ') << i;
  return marks;
#endif
}

// The length of a value without its trailing blanks, 16 bytes at a time from its end. The
// first 16 bytes are looked at whole even when the value is shorter: the image has room.
inline std::size_t TRIMLEN(const std::uint8_t* value, std::size_t length) {
  while (length > Chunk) {
    if (unsigned marks = NONBLANK(value + length - Chunk))
      return length - Chunk + static_cast<std::size_t>(std::bit_width(marks));
    length -= Chunk;
  }
  unsigned marks = NONBLANK(value) & ((1u << length) - 1);
  return static_cast<std::size_t>(std::bit_width(marks));
}

// The number of blanks at the start of a value, 16 bytes at a time; the last piece is
// looked at whole, as in TRIMLEN.
inline std::size_t LEADLEN(const std::uint8_t* value, std::size_t length) {
  for (std::size_t blanks = 0; blanks < length; blanks += Chunk) {
    if (unsigned marks = NONBLANK(value + blanks)) {
      const std::size_t lead = blanks + static_cast<std::size_t>(std::countr_zero(marks));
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
    constexpr std::uint64_t Ones = 0x0101010101010101u;
    constexpr std::uint64_t Low = 0x7F7F7F7F7F7F7F7Fu;
    // The top bit of every byte of word that equals byte, without carries between bytes.
    auto equal = [](std::uint64_t bytes, std::uint8_t byte) {
      std::uint64_t x = bytes ^ (Ones * byte);
      return ~(((x & Low) + Low) | x | Low);
    };
    return equal(word, ',') | equal(word, '"') | equal(word, '\r') | equal(word, '\n');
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

// True when any of the bytes from bytes[0] to bytes[length - 1], and those after them up to
// the next multiple of Chunk, is one that a CSV value must quote. Whole pieces at a time, in
// the compiler's portable vectors: the caller keeps the room after the bytes free of such
// bytes.
inline bool ANYQUOT(const std::uint8_t* bytes, std::size_t length) {
  using Piece = std::uint8_t __attribute__((vector_size(Chunk)));
  Piece found = {};
  for (std::size_t i = 0; i < length; i += Chunk) {
    Piece piece;
    std::memcpy(&piece, bytes + i, Chunk);
    found |= (piece == ',') | (piece == '"') | (piece == '\r') | (piece == '\n');
  }
  std::uint64_t halves[2];
  std::memcpy(halves, &found, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// A mark for each of the 16 bytes at bytes that is not plain printable ASCII (0x20 to
// 0x7E): bit i for byte i.
inline unsigned NOTPLAIN(const std::uint8_t* bytes) {
#if defined(__SSE2__)
  // As signed bytes, those above 127 are below 0x20 too.
  __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  __m128i plain = _mm_and_si128(_mm_cmpgt_epi8(chunk, _mm_set1_epi8(0x1F)),
                                _mm_cmplt_epi8(chunk, _mm_set1_epi8(0x7F)));
  return static_cast<unsigned>(_mm_movemask_epi8(plain)) ^ 0xFFFFu;
#else
  unsigned marks = 0;
  for (unsigned i = 0; i < Chunk; ++i)
    marks |= static_cast<unsigned>(bytes[i] < 0x20 || bytes[i] > 0x7E) << i;
  return marks;
#endif
}

}  // namespace karvel
