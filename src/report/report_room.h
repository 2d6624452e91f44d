// Room in an output channel that a writer formats its bytes into directly, and the contract that
// keeps those writes inside it. Writers copy in fixed-size pieces (value_scan.h), which may
// run up to Chunk - 1 bytes past what they copy; so each asks, before a line or a value,
// for as many bytes as its longest form with a piece's excess (ROOMNEED), and the
// assertions of the checked build hold every write to the room the channel granted.
//
// The write position stays in a local variable of the writer rather than in the channel,
// which every byte stored might alias: that keeps it in a register.
#pragma once

#include <cstddef>

#include "platform/channel.h"
#include "platform/check.h"

namespace karvel {

struct OutRoom {
  OutChannel* channel = nullptr;  // the channel the room is in
  char* start = nullptr;          // the first byte not yet kept
  char* limit = nullptr;          // the end of the room granted
};

// Asks the room's channel for size bytes of room; where writing starts.
inline char* ROOMOPEN(OutRoom& room, std::size_t size) {
  room.start = CHROOM(*room.channel, size);
  room.limit = room.start + size;
  return room.start;
}

// Keeps the bytes written up to out; nothing is written into the room after this.
inline void ROOMKEEP(OutRoom& room, char* out) {
  KARVEL_ASSERT(room.start <= out && out <= room.limit);
  CHTAKE(*room.channel, static_cast<std::size_t>(out - room.start));
}

// Where the next need bytes go: at out when the room has that many left, else at the start
// of size bytes of new room (need bytes, when a long value needs more), the bytes up to out
// kept first.
inline char* ROOMNEED(OutRoom& room, char* out, std::size_t need, std::size_t size) {
  if (static_cast<std::size_t>(room.limit - out) < need) {
    ROOMKEEP(room, out);
    out = ROOMOPEN(room, need > size ? need : size);
  }
  KARVEL_ASSERT(out + need <= room.limit);
  return out;
}

// Keeps the bytes up to out, lets write, which writes through the channel's own writers,
// run, and opens size bytes of new room after what it wrote.
template <typename Write>
inline char* ROOMPASS(OutRoom& room, char* out, std::size_t size, Write write) {
  ROOMKEEP(room, out);
  write();
  return ROOMOPEN(room, size);
}

}  // namespace karvel
