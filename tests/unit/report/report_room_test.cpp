// Room in ReportOut that the writers format into: what is written arrives whole and in
// order across new room and the channel's own writers, and a write past the room that was
// asked for fails the checked build's assertion.
#include "report/report_room.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "messages/messages.h"

namespace karvel {
namespace {

// Writes into ReportOut through room, as the writers do, and returns what arrived.
template <typename Write>
std::string Written(Write write) {
  std::string report;
  OPENMEM(ReportOut, &report);
  write();
  CHFLUSH(ReportOut);
  OPENOUT(ReportOut, "");
  return report;
}

TEST(ReportRoomTest, BytesArriveInOrderAcrossNewRoomAndTheChannelsOwnWriters) {
  const std::string report = Written([] {
    OutRoom room{&ReportOut};
    char* out = ROOMOPEN(room, 16);
    std::memcpy(out, "0123456789", 10);
    out += 10;
    // Six bytes are left: enough for six, not for seven.
    char* const same = ROOMNEED(room, out, 6, 16);
    EXPECT_EQ(same, out);
    out = ROOMNEED(room, out, 7, 16);
    EXPECT_EQ(static_cast<std::size_t>(room.limit - out), 16u);
    std::memcpy(out, "abc", 3);
    // A long value that needs more than the size asked for gets room of its own size.
    out = ROOMNEED(room, out + 3, 40, 16);
    EXPECT_EQ(static_cast<std::size_t>(room.limit - out), 40u);
    out = ROOMPASS(room, out, 16, [] { CHWRITE(ReportOut, "<through the channel>"); });
    std::memcpy(out, "xyz", 3);
    ROOMKEEP(room, out + 3);
  });
  EXPECT_EQ(report, "0123456789abc<through the channel>xyz");
}

TEST(ReportRoomTest, AskingForMoreThanTheRoomHoldsFailsAnAssertion) {
  if (!AssertionsOn) GTEST_SKIP() << "assertions are off in this build";
  EXPECT_DEATH(Written([] {
                 OutRoom room{&ReportOut};
                 char* out = ROOMOPEN(room, 16);
                 ROOMNEED(room, out + 16, ReportBufferSize + 1, 16);
               }),
               "assertion failed: atMost <= channel.capacity");
  EXPECT_DEATH(Written([] {
                 OutRoom room{&ReportOut};
                 char* out = ROOMOPEN(room, 16);
                 ROOMKEEP(room, out + 17);
               }),
               "assertion failed: room.start <= out && out <= room.limit");
}

}  // namespace
}  // namespace karvel
