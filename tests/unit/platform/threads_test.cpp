// Threads: how many a run takes from KARVEL_THREADS and the cores it may use, and a group
// whose threads each run their own part of one task under one lock.
#include "platform/threads.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>

#include <string>

namespace karvel {
namespace {

// The threads taken without KARVEL_THREADS: the cores the process may use, at most 8.
unsigned Cores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  EXPECT_EQ(sched_getaffinity(0, sizeof cores, &cores), 0);
  const auto count = static_cast<unsigned>(CPU_COUNT(&cores));
  return count < 8 ? count : 8;
}

TEST(ThreadsTest, KarvelThreadsSetsTheCountWithinOneToSixtyFour) {
  struct Case {
    const char* value;  // null: unset
    unsigned threads;   // 0: as many as the cores, at most 8
  };
  const Case cases[] = {
      {nullptr, 0}, {"1", 1},  {"3", 3},  {"8", 8}, {"12", 12}, {"64", 64}, {"0", 0},
      {"65", 0},    {"-2", 0}, {"4x", 0}, {"", 0},  {" 4", 0},  {"x", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    if (c.value == nullptr) {
      unsetenv("KARVEL_THREADS");
    } else {
      setenv("KARVEL_THREADS", c.value, 1);
    }
    EXPECT_EQ(THREADMAX(), c.threads == 0 ? Cores() : c.threads);
  }
  unsetenv("KARVEL_THREADS");
}

// Each thread adds its index to a total under the lock, then waits until all have.
struct Shared {
  ThreadLock lock;
  ThreadSignal added;
  unsigned total = 0;
  unsigned arrived = 0;
  unsigned count = 0;
};

void ADDONE(void* data, unsigned index) {
  Shared& shared = *static_cast<Shared*>(data);
  LOCKTAKE(shared.lock);
  shared.total += index + 1;
  ++shared.arrived;
  LOCKWAKE(shared.added);
  while (shared.arrived < shared.count) LOCKWAIT(shared.lock, shared.added);
  LOCKGIVE(shared.lock);
}

TEST(ThreadsTest, EveryThreadOfAGroupRunsItsPartAndJoinWaitsForAll) {
  Shared shared;
  shared.count = 6;
  ThreadGroup group;
  ASSERT_EQ(THREADSTART(group, shared.count, ADDONE, &shared), shared.count);
  THREADJOIN(group);
  EXPECT_EQ(shared.total, 1u + 2 + 3 + 4 + 5 + 6);
  EXPECT_EQ(shared.arrived, shared.count);
  EXPECT_EQ(group.count, 0u);
}

}  // namespace
}  // namespace karvel
