// Threads; see threads.h.
#include "platform/threads.h"

#include <sched.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace karvel {

namespace {

// The most threads a run takes without KARVEL_THREADS: beyond it, writing the bytes out is
// the limit, not formatting them.
inline constexpr unsigned DefaultThreads = 8;

// Reads its ThreadStart in place in the group's starts, so the group must neither move nor go away
// before THREADJOIN.
void* RUNONE(void* start) {
  const ThreadStart& what = *static_cast<const ThreadStart*>(start);
  what.body(what.data, what.index);
  return nullptr;
}

}  // namespace

void LOCKTAKE(ThreadLock& lock) {
  pthread_mutex_lock(&lock.mutex);
}

void LOCKGIVE(ThreadLock& lock) {
  pthread_mutex_unlock(&lock.mutex);
}

// The mutex is released in one step with going to sleep, so a change made under the lock cannot
// slip in between the caller's test and the wait.
void LOCKWAIT(ThreadLock& lock, ThreadSignal& signal) {
  pthread_cond_wait(&signal.changed, &lock.mutex);
}

void LOCKWAKE(ThreadSignal& signal) {
  pthread_cond_broadcast(&signal.changed);
}

unsigned THREADSTART(ThreadGroup& group, unsigned count, void (*body)(void*, unsigned),
                     void* data) {
  group.count = 0;
  for (unsigned i = 0; i < count && i < MaxThreads; ++i) {
    ThreadStart& start = group.starts[i];
    // Filled before pthread_create, as the new thread may read it at once.
    start = ThreadStart{body, data, i};
    // Stopping at the first refusal keeps the indices gapless: if the third of four fails, 0 and 1
    // run and 2 is returned.
    if (pthread_create(&group.threads[i], nullptr, RUNONE, &start) != 0) break;
    group.count = i + 1;
  }
  return group.count;
}

void THREADJOIN(ThreadGroup& group) {
  for (unsigned i = 0; i < group.count; ++i) pthread_join(group.threads[i], nullptr);
  // Makes a repeated join harmless; joining a pthread twice is undefined.
  group.count = 0;
}

unsigned THREADMAX() {
  if (const char* text = std::getenv("KARVEL_THREADS"); text != nullptr) {
    const std::string_view value(text);
    unsigned count = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
    // The whole text must be the number: "4x", "0" and "65" fall through to the core count.
    if (error == std::errc() && end == value.data() + value.size() && count >= 1 &&
        count <= MaxThreads)
      return count;
  }
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  const auto count = static_cast<unsigned>(CPU_COUNT(&cores));
  // 3 cores give 3, 16 give 8.
  return count < DefaultThreads ? (count > 0 ? count : 1) : DefaultThreads;
}

}  // namespace karvel
