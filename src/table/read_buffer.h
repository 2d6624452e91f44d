// The buffered file reader: one file read through one heap buffer, block by block.
//
// Block b covers the offsets b * BufSize to (b + 1) * BufSize - 1; every fill reads one
// whole block from its start (less only at the end of the file), and a seek inside the
// block held costs no file access. Every open, fill and close is traced by a debug line.
// Offsets are 64-bit, so files over 2 GiB read as any other.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/short_string.h"
#include "platform/byte_file.h"
#include "platform/check.h"

namespace karvel {

struct ReadBuffer {
  ByteFile DataFile;
  ShortString<79> FileName;
  std::uint8_t* BufData = nullptr;  // BufSize bytes from the heap while open
  std::uint32_t BufIndex = 0;       // 0-based index in BufData of the next byte to deliver
  std::uint32_t BufFilled = 0;      // bytes that the last fill placed in BufData
  std::int64_t FileLength = 0;
  std::uint16_t BufSize = 0;
  std::int64_t ReadPos = 0;  // file offset of the next byte to deliver
  std::int64_t FillEnd = 0;  // the system's position in the file: where the last fill stopped
};

// Opens the named file read-only, by its whole name, and loads block 0; the debug trace
// names it by its first 79 bytes (FileName). ok is false when the file cannot be opened (no
// message). size 0 is the fatal error "Illegal buffer size"; a heap that cannot supply size
// bytes, "Not enough memory".
void RBOPEN(ReadBuffer& rb, std::string_view name, std::uint16_t size, bool& ok);
void RBCLOSE(ReadBuffer& rb);
// True when every byte of the file up to its end has been delivered.
bool RBEOF(const ReadBuffer& rb);
// The next byte, or byte 0 at the end of the file.
void RBGETC(ReadBuffer& rb, std::uint8_t& ch);
// RBREAD for a request that reaches the end of the buffer held: it fills as it goes, and
// once more when the request uses the buffer up exactly while the file has more bytes.
void RBSPAN(ReadBuffer& rb, void* destination, std::uint32_t count, std::uint32_t& got);
// The next count bytes, where the buffer holds them and at least one byte more, so that
// taking them needs no fill; null otherwise. RBSKIP then takes them.
inline const std::uint8_t* RBPEEK(const ReadBuffer& rb, std::uint32_t count) {
  // Past the bytes filled, the difference below would wrap and hand out stale bytes.
  KARVEL_ASSERT(rb.BufIndex <= rb.BufFilled);
  return count < rb.BufFilled - rb.BufIndex ? rb.BufData + rb.BufIndex : nullptr;
}
inline void RBSKIP(ReadBuffer& rb, std::uint32_t count) {
  rb.BufIndex += count;
  rb.ReadPos += count;
  KARVEL_ASSERT(rb.BufIndex <= rb.BufFilled);
}
// The bytes that the buffer holds from the next one on, the buffer filled first when it is
// used up: none only when the file has been delivered up to its end. RBSKIP then takes
// those used, so a caller can work on the file's bytes where they lie.
std::uint32_t RBHELD(ReadBuffer& rb, const std::uint8_t*& bytes);
// Up to count bytes into destination; got is the number delivered. A request that the
// buffer holds with a byte to spare is a plain copy: that is nearly every read of a
// record, so it stays inline.
inline void RBREAD(ReadBuffer& rb, void* destination, std::uint32_t count, std::uint32_t& got) {
  if (const std::uint8_t* bytes = RBPEEK(rb, count)) {
    std::memcpy(destination, bytes, count);
    RBSKIP(rb, count);
    got = count;
    return;
  }
  RBSPAN(rb, destination, count, got);
}
// Makes the byte at offset the next one: a negative offset counts as 0, one past the last
// byte as the end of the file.
void RBSEEK(ReadBuffer& rb, std::int64_t offset);
// Up to count bytes from offset on into destination; the number delivered.
inline std::uint32_t RBREADAT(ReadBuffer& rb, std::int64_t offset, void* destination,
                              std::uint32_t count) {
  std::uint32_t got;
  RBSEEK(rb, offset);
  RBREAD(rb, destination, count, got);
  return got;
}

}  // namespace karvel
