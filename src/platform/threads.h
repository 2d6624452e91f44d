// Threads, for writing one table's records on several cores: a group of threads that each
// run one routine, a lock with one condition to wait on, and how many threads a run may use.
#pragma once

#include <pthread.h>

#include <cstddef>

namespace karvel {

// A mutual exclusion, and a condition that the holder of one waits on for a change of what
// the lock guards.
struct ThreadLock {
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
};
struct ThreadSignal {
  pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
};
void LOCKTAKE(ThreadLock& lock);
void LOCKGIVE(ThreadLock& lock);
// Waits, lock held, until LOCKWAKE is called on signal; the lock is held again on return. A
// wait may also end without a call, so the caller tests what it waits for again.
void LOCKWAIT(ThreadLock& lock, ThreadSignal& signal);
// Wakes every thread waiting on signal.
void LOCKWAKE(ThreadSignal& signal);

inline constexpr unsigned MaxThreads = 64;

// What a thread of a group runs.
struct ThreadStart {
  void (*body)(void* data, unsigned index) = nullptr;
  void* data = nullptr;
  unsigned index = 0;
};
struct ThreadGroup {
  pthread_t threads[MaxThreads];
  ThreadStart starts[MaxThreads];
  unsigned count = 0;  // threads started
};

// Starts up to count threads (at most MaxThreads), the i-th running body(data, i); how many
// started, which is fewer where the system refuses one.
unsigned THREADSTART(ThreadGroup& group, unsigned count, void (*body)(void* data, unsigned index),
                     void* data);
// Waits until every thread of the group has ended.
void THREADJOIN(ThreadGroup& group);

// The threads a run writes a table with: the number in the environment variable
// KARVEL_THREADS (1 to MaxThreads), else the cores the process may use, at most 8.
unsigned THREADMAX();

}  // namespace karvel
