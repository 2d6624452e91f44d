// The buffered file reader; see read_buffer.h. It relies on the platform's byte files and
// heap, and traces through the debug writer.
#include "table/read_buffer.h"

#include "messages/debug.h"
#include "messages/messages.h"
#include "platform/heap.h"

namespace karvel {

namespace {

// One debug line: before, the file's name, after, and the number. The line is only built
// when debugging is on, since fills come every block.
void TRACE(const ReadBuffer& rb, std::string_view before, std::string_view after,
           std::int64_t number) {
  if (!DebugFlag) return;
  DEBUGNUM(JOINSTR<255>(before, rb.FileName, after), number);
}

// Loads the block that starts at the system's position in the file.
void RBFILL(ReadBuffer& rb) {
  rb.BufFilled = static_cast<std::uint32_t>(BFREAD(rb.DataFile, rb.BufData, rb.BufSize));
  rb.FillEnd += rb.BufFilled;
  rb.BufIndex = 0;
  // A short block before the length taken at the open means the file has been cut while
  // open; it ends here, so that no read waits for bytes that will never come.
  if (rb.BufFilled < rb.BufSize && rb.FillEnd < rb.FileLength) rb.FileLength = rb.FillEnd;
  TRACE(rb, "Read buffer end (", ") : ", rb.BufFilled);
  TRACE(rb, "Read file position (", ") : ", rb.ReadPos);
}

}  // namespace

void RBOPEN(ReadBuffer& rb, std::string_view name, std::uint16_t size, bool& ok) {
  if (size == 0) ERRORMSG("Illegal buffer size");
  // The whole name is opened; the trace shows its first 79 bytes.
  ShortString<79> fileName(name);
  ok = BFOPEN(rb.DataFile, name);
  if (!ok) return;
  void* block = HEAPTRY(size);
  if (block == nullptr) ERRORMSG("Not enough memory");
  rb.BufData = static_cast<std::uint8_t*>(block);
  rb.BufSize = size;
  rb.ReadPos = 0;
  rb.FillEnd = 0;
  rb.FileLength = BFSIZE(rb.DataFile);
  rb.FileName = fileName;
  TRACE(rb, "Read buffer size (", ") : ", rb.BufSize);
  RBFILL(rb);
}

void RBCLOSE(ReadBuffer& rb) {
  BFCLOSE(rb.DataFile);
  TRACE(rb, "Close read buffer (", ") at file position ", rb.ReadPos);
  HEAPFREE(rb.BufData);
  rb.BufData = nullptr;
  rb.BufIndex = 0;
  rb.BufFilled = 0;
}

bool RBEOF(const ReadBuffer& rb) {
  return rb.FillEnd >= rb.FileLength && rb.BufIndex >= rb.BufFilled;
}

void RBGETC(ReadBuffer& rb, std::uint8_t& ch) {
  if (rb.BufIndex >= rb.BufFilled && !RBEOF(rb)) RBFILL(rb);
  if (rb.BufIndex >= rb.BufFilled) {
    ch = 0;
    return;
  }
  ch = rb.BufData[rb.BufIndex];
  ++rb.BufIndex;
  ++rb.ReadPos;
}

std::uint32_t RBHELD(ReadBuffer& rb, const std::uint8_t*& bytes) {
  if (rb.BufIndex >= rb.BufFilled && !RBEOF(rb)) RBFILL(rb);
  bytes = rb.BufData + rb.BufIndex;
  return rb.BufFilled - rb.BufIndex;
}

void RBSPAN(ReadBuffer& rb, void* destination, std::uint32_t count, std::uint32_t& got) {
  auto* bytes = static_cast<std::uint8_t*>(destination);
  got = 0;
  do {
    KARVEL_ASSERT(rb.BufIndex <= rb.BufFilled);
    std::uint32_t left = rb.BufFilled - rb.BufIndex;
    std::uint32_t piece = left < count ? left : count;
    if (piece > 0) std::memcpy(bytes + got, rb.BufData + rb.BufIndex, piece);
    count -= piece;
    got += piece;
    rb.BufIndex += piece;
    if (RBEOF(rb)) break;
    // Filled even when the request is met, so the next read finds bytes waiting.
    if (rb.BufIndex >= rb.BufFilled) RBFILL(rb);
  } while (count > 0);
  // Only now, so that a fill on the way traces the position the read started from.
  rb.ReadPos += got;
}

void RBSEEK(ReadBuffer& rb, std::int64_t offset) {
  if (offset > rb.FileLength - 1) offset = rb.FileLength;
  if (offset < 0) offset = 0;
  // The block held starts where the buffer's first byte lies in the file: a seek inside it,
  // the common case, needs no division and no file access.
  std::int64_t blockStart = rb.ReadPos - rb.BufIndex;
  if (offset < blockStart || offset - blockStart >= rb.BufSize) {
    // The system's position is where the last fill stopped: the block after a whole one
    // is read from there without a seek.
    blockStart = offset / rb.BufSize * rb.BufSize;
    if (rb.FillEnd != blockStart) BFSEEK(rb.DataFile, blockStart);
    rb.FillEnd = blockStart;
    RBFILL(rb);
    // The fill may have found the file cut short.
    if (offset > rb.FileLength) offset = rb.FileLength;
  }
  rb.BufIndex = static_cast<std::uint32_t>(offset - blockStart);
  rb.ReadPos = offset;
  KARVEL_ASSERT(rb.BufIndex <= rb.BufFilled);
}

}  // namespace karvel
