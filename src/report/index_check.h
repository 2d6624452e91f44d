// The table check's part for index files: each index the table has, each of its tags with
// what it stores, and what a walk of every tag finds wrong against the table (keys out of
// order, record numbers past the records, records indexed twice or not at all, keys that
// do not match their records, a damaged tree).
//
// A table without an index gets no line from here.
#pragma once

#include <cstdint>

#include "report/index_order.h"
#include "report/report_plan.h"

namespace karvel {

// What the check found of one kind on one tag: how often, and where first.
struct TagFinding {
  std::uint64_t Count = 0;
  std::uint32_t Record = 0;  // the record of the first
  ShortString<255> Key;      // the key the index holds there, as shown
  ShortString<255> Held;     // what the record holds, or the key before it
};

enum class FindingKind : std::uint8_t {
  Order,     // a key less than the one before it
  Range,     // a record number of no record
  Twice,     // a record indexed more than once
  Missing,   // a live record not indexed
  Mismatch,  // a key that is not its record's
};
inline constexpr std::size_t FindingKinds = 5;

struct TagCheck {
  std::uint64_t Keys = 0;
  bool Computed = false;  // the key expression is one the check computes
  TagFinding Findings[FindingKinds];
  IndexFault Fault = IndexFault::None;
  std::int64_t FaultAt = 0;
};

// The indexes of one table as the check found them, from INDFACTS to INDPROBS.
struct IndexReport {
  std::uint32_t PlaceCount = 0;
  IndexPlace Places[2];
  bool Opened[2] = {};
  IndexFile* Files[2] = {};   // from the heap while open
  TagCheck* Checks[2] = {};   // one for each tag
  OutChannel* out = nullptr;  // where the facts and problems go
};

// Finds plan's indexes, walks and checks every tag, and writes the facts on out: a line for each
// index file and one beginning "Tag NAME:" for each tag. The table's Reader is left on its
// first record.
void INDFACTS(ReportPlan& plan, OutChannel& out, IndexReport& report);
// Writes a line for each kind of finding on each tag (and for an index that cannot be
// read), counts them as damage, releases what INDFACTS took and returns the number of lines.
std::uint32_t INDPROBS(ReportPlan& plan, IndexReport& report);

}  // namespace karvel
