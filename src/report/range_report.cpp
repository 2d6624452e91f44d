// A table's records written on several threads; see range_report.h.
//
// Each thread has a report of its own: the plan's rows and the decoder's tables are the
// whole's, read and never written; its table (with its own read buffer, positioned with
// DBFSEEK), record image, channel on memory, room for long values and writer's scratch are
// its own. The threads take the ranges in order, each into one of a ring of slots; the
// writer, on the calling thread, puts the slots out in order and frees each for the range a
// ring later, so that at most a ring of ranges is held whatever the table's size, and each
// slot's buffer is used again.
#include "report/range_report.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "messages/debug.h"
#include "platform/heap.h"
#include "platform/threads.h"

namespace karvel {

namespace {

// The stored bytes of a range's records, about: a few thousand records of a usual length,
// so that a thread's turn costs far more than handing it out; at least MinRange and at most
// MaxRange records. The ranges after one are made as long as its output says they may be
// for RangeOutput bytes, up to that length, so that the ring of them holds a few MiB
// whatever the table; where memos are read, whose text may be far longer than the records,
// the first ranges are short.
inline constexpr std::uint32_t RangeBytes = 256 * 1024;
inline constexpr std::uint32_t MinRange = 16;
inline constexpr std::uint32_t MaxRange = 4096;
inline constexpr std::size_t RangeOutput = 512 * 1024;

// The channel that each thread formats into, appended to its slot's buffer when full: room
// for the longest piece any writer asks for at a time.
inline constexpr std::size_t RangeChannelSize = 1 << 17;

enum class SlotState : std::uint8_t { Free, Working, Done };

struct RangeSlot {
  SlotState state = SlotState::Free;
  std::uint64_t range = 0;
  std::uint64_t first = 0;  // its records
  std::uint64_t last = 0;
  std::string bytes;                  // the range's output
  std::vector<std::uint32_t> starts;  // where each record's bytes begin, for a writer's put
  std::uint32_t cutAt = 0;            // the record the file ended inside, 0 for none
};

struct RangeThread {
  TableReport report;
  TableFile* table = nullptr;
  OutChannel channel;
};

struct RangeRun {
  TableReport* whole = nullptr;
  ThreadLock lock;
  ThreadSignal done;   // a slot is done, for the writer
  ThreadSignal freed;  // a slot is free, or the ranges end, for the threads
  RangeSlot* slots = nullptr;
  unsigned slotCount = 0;
  RangeThread* threads = nullptr;
  std::uint64_t next = 0;   // the first record of the next range
  std::uint64_t last = 0;   // the last record of the last
  std::uint32_t size = 0;   // records in the next range
  std::uint32_t most = 0;   // records in a range at most
  std::uint64_t taken = 0;  // ranges handed out
  bool all = false;         // every record is in a range handed out
  bool stop = false;        // the ranges end: a record was cut
  std::size_t largest = 0;  // the most bytes a range has taken so far
};

std::uint32_t RANGESIZE(const TableFile& table) {
  const std::uint32_t length = table.RecordLength > 0 ? table.RecordLength : 1;
  const std::uint32_t records = RangeBytes / length;
  return records < MinRange ? MinRange : records > MaxRange ? MaxRange : records;
}

// Makes thread's report from whole's: false when the table cannot be opened again.
bool RANGEOPEN(RangeThread& thread, TableReport& whole) {
  const TableFile& table = *whole.plan.table;
  thread.table = new (HEAPGET(sizeof(TableFile))) TableFile(table);
  thread.table->Reader = ReadBuffer{};
  bool ok = false;
  RBOPEN(thread.table->Reader, table.TablePath, table.Reader.BufSize, ok);
  TableReport& report = thread.report;
  if (ok && !MEMOFORK(report.memo, whole.memo, table, report.text, thread.channel)) {
    RBCLOSE(thread.table->Reader);
    ok = false;
  }
  if (!ok) {
    HEAPFREE(thread.table);
    thread.table = nullptr;
    return false;
  }
  report.plan = whole.plan;
  report.plan.table = thread.table;
  RecordSource& source = report.plan.source;
  source = RecordSource{};
  source.table = thread.table;
  source.image = static_cast<std::uint8_t*>(HEAPGET(table.ImageSize + Chunk));
  std::memset(source.image, ' ', table.ImageSize + Chunk);
  source.inPlace = whole.plan.source.inPlace;
  source.deleted = whole.plan.source.deleted;
  // A cut record ends the range; the writer does with it what the whole's source would.
  source.cut = CutRecord::EndsTable;
  thread.channel.buffer = static_cast<char*>(HEAPGET(RangeChannelSize));
  thread.channel.capacity = RangeChannelSize;
  report.out = &thread.channel;
  report.text = whole.text;
  report.text.longRoom = nullptr;
  report.text.longSize = 0;
  report.writer = whole.writer;
  report.walk = true;
  report.inPlace = whole.inPlace;
  report.cut = CutRecord::EndsTable;
  report.decoded = whole.decoded;
  report.scratch = nullptr;
  whole.writer->fork(report, whole);
  return true;
}

void RANGECLOSE(RangeThread& thread, TableReport& whole) {
  TableReport& report = thread.report;
  if (whole.writer->join != nullptr) whole.writer->join(whole, report);
  MEMOJOIN(whole.memo, report.memo);
  HEAPFREE(report.scratch);
  HEAPFREE(report.text.longRoom);
  HEAPFREE(report.plan.source.image);
  HEAPFREE(thread.channel.buffer);
  RBCLOSE(thread.table->Reader);
  HEAPFREE(thread.table);
}

// Hands out the next range into its slot, with the lock held where threads share run.
RangeSlot& RANGETAKE(RangeRun& run) {
  const std::uint64_t range = run.taken++;
  RangeSlot& slot = run.slots[range % run.slotCount];
  slot.state = SlotState::Working;
  slot.range = range;
  slot.first = run.next;
  const std::uint64_t last = run.next + run.size - 1;
  slot.last = last < run.last ? last : run.last;
  run.next = slot.last + 1;
  run.all = run.next > run.last;
  return slot;
}

// Fits the ranges after one of size records whose output came to bytes to RangeOutput.
void RANGEFIT(RangeRun& run, std::uint64_t size, std::size_t bytes) {
  const std::uint64_t fitted = size * RangeOutput / (bytes > 0 ? bytes : 1);
  run.size = fitted < MinRange   ? MinRange
             : fitted > run.most ? run.most
                                 : static_cast<std::uint32_t>(fitted);
}

// Formats the records of slot's range into it.
void RANGEPUT(RangeThread& thread, RangeSlot& slot) {
  TableReport& report = thread.report;
  RecordSource& source = report.plan.source;
  source.next = slot.first;
  source.last = static_cast<std::uint32_t>(slot.last);
  source.cutAt = 0;
  DBFSEEK(*thread.table, static_cast<std::uint32_t>(source.next));
  slot.bytes.clear();
  slot.starts.clear();
  OPENMEM(thread.channel, &slot.bytes);
  const ReportWriter& writer = *report.writer;
  if (writer.put == nullptr) {
    writer.walk(report);
  } else {
    Record record;
    while (RECNEXT(source, record)) {
      slot.starts.push_back(static_cast<std::uint32_t>(slot.bytes.size() + thread.channel.used));
      writer.record(report, record);
    }
  }
  CHFLUSH(thread.channel);
  slot.cutAt = source.cutAt;
}

void RANGEWORK(void* data, unsigned index) {
  RangeRun& run = *static_cast<RangeRun*>(data);
  RangeThread& thread = run.threads[index];
  for (;;) {
    LOCKTAKE(run.lock);
    while (!run.stop && !run.all && run.slots[run.taken % run.slotCount].state != SlotState::Free)
      LOCKWAIT(run.lock, run.freed);
    if (run.stop || run.all) {
      LOCKGIVE(run.lock);
      return;
    }
    RangeSlot& slot = RANGETAKE(run);
    // The writer may wait for a range that will never come, the other threads for a slot.
    if (run.all) {
      LOCKWAKE(run.done);
      LOCKWAKE(run.freed);
    }
    // Room for as much as the largest range so far and a channel's buffer more, so that a
    // slot's buffer seldom grows, and never to twice what it holds, as it would by doubling.
    const std::size_t room = run.largest + RangeChannelSize;
    LOCKGIVE(run.lock);
    if (slot.bytes.capacity() < room) {
      std::string larger;
      larger.reserve(room);
      slot.bytes.swap(larger);
    }
    RANGEPUT(thread, slot);
    LOCKTAKE(run.lock);
    slot.state = SlotState::Done;
    if (slot.bytes.size() > run.largest) run.largest = slot.bytes.size();
    RANGEFIT(run, slot.last - slot.first + 1, slot.bytes.size());
    LOCKWAKE(run.done);
    LOCKGIVE(run.lock);
  }
}

void SLOTOUT(TableReport& whole, const RangeSlot& slot) {
  if (whole.writer->put != nullptr) {
    whole.writer->put(whole, slot.bytes, slot.starts.data(), slot.starts.size());
  } else {
    CHWRITE(*whole.out, slot.bytes);
  }
}

// Puts the slots out in order, up to the range of a cut record; that record's number, 0
// for none.
std::uint32_t RANGEWRITE(RangeRun& run) {
  TableReport& whole = *run.whole;
  for (std::uint64_t range = 0;; ++range) {
    RangeSlot& slot = run.slots[range % run.slotCount];
    LOCKTAKE(run.lock);
    while ((slot.state != SlotState::Done || slot.range != range) &&
           !(run.all && range >= run.taken))
      LOCKWAIT(run.lock, run.done);
    const bool ended = run.all && range >= run.taken;
    LOCKGIVE(run.lock);
    if (ended) return 0;
    SLOTOUT(whole, slot);
    const std::uint32_t cutAt = slot.cutAt;
    LOCKTAKE(run.lock);
    slot.state = SlotState::Free;
    run.stop = cutAt != 0;
    LOCKWAKE(run.freed);
    LOCKGIVE(run.lock);
    if (cutAt != 0) return cutAt;
  }
}

}  // namespace

bool REPORTRANGES(TableReport& report) {
  const ReportWriter& writer = *report.writer;
  const RecordSource& source = report.plan.source;
  if (writer.fork == nullptr || report.out->terminal || DebugFlag) return false;
  if (source.order != nullptr) return false;
  if (report.decoded && !TEXTBOUNDED(report.text)) return false;
  if (source.next > source.last) return false;
  unsigned threads = THREADMAX();
  const std::uint32_t size = RANGESIZE(*report.plan.table);
  const std::uint64_t ranges = (source.last - source.next) / size + 1;
  if (threads < 2 || ranges < 2) return false;
  if (ranges < threads) threads = static_cast<unsigned>(ranges);

  RangeRun run;
  run.whole = &report;
  run.next = source.next;
  run.last = source.last;
  run.most = size;
  run.size = MEMOSOPEN(report.memo) ? MinRange : size;
  // Two ranges done ahead of the one the writer waits for, so that a thread seldom waits
  // on the writer while it puts one out, and the memory held stays a few MiB.
  run.slotCount = threads + 2;
  run.threads = static_cast<RangeThread*>(HEAPGET(threads * sizeof(RangeThread)));
  unsigned opened = 0;
  while (opened < threads && RANGEOPEN(*new (&run.threads[opened]) RangeThread{}, report)) ++opened;
  if (opened < 2) {
    for (unsigned i = 0; i < opened; ++i) RANGECLOSE(run.threads[i], report);
    HEAPFREE(run.threads);
    return false;
  }
  std::uint32_t cutAt = 0;
  {
    // The slots are released before a cut record may end the program.
    std::vector<RangeSlot> slots(run.slotCount);
    run.slots = slots.data();
    ThreadGroup group;
    const unsigned started = THREADSTART(group, opened, RANGEWORK, &run);
    if (started == 0) {
      // No thread: the calling one takes every range in turn.
      while (!run.all && cutAt == 0) {
        RangeSlot& slot = RANGETAKE(run);
        RANGEPUT(run.threads[0], slot);
        SLOTOUT(report, slot);
        RANGEFIT(run, slot.last - slot.first + 1, slot.bytes.size());
        cutAt = slot.cutAt;
      }
    } else {
      cutAt = RANGEWRITE(run);
    }
    THREADJOIN(group);
  }
  for (unsigned i = 0; i < opened; ++i) RANGECLOSE(run.threads[i], report);
  HEAPFREE(run.threads);
  if (cutAt != 0) {
    RecordSource& whole = report.plan.source;
    if (whole.cut == CutRecord::Fatal) RECMISS(whole);
    whole.cutAt = cutAt;
    whole.last = 0;
  }
  return true;
}

}  // namespace karvel
