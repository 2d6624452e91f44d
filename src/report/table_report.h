// The table report: the title line, the record count, the field structure, the table check
// (option -i) and the listing of every record (or, under option t, the row listing), each
// line ended with the plan's line end; or instead CSV rows (option c), JSON Lines (option j)
// or SQL (option q).
//
// Everything one table's report needs while it is written lives in one TableReport, made
// when the table opens and handed to every writer: the plan, the channel the report goes
// to, the decoder of its values and the reader of its memos. Nothing of it is kept between
// tables, so two reports can be written side by side, each on its own channel.
#pragma once

#include <cstdint>
#include <new>
#include <string_view>
#include <type_traits>

#include "platform/channel.h"
#include "platform/heap.h"
#include "report/field_text.h"
#include "report/memo_text.h"
#include "report/report_plan.h"
#include "table/table_file.h"

namespace karvel {

struct ReportWriter;

struct TableReport {
  ReportPlan plan;
  OutChannel* out = nullptr;             // where the report goes
  TextDecoder text;                      // how values are shown, once TEXTOPEN prepared it
  MemoReader memo;                       // the memo file, once MEMOBEGIN opened it
  const ReportWriter* writer = nullptr;  // the writer that options chose
  // Set by the writer's first steps: whether it takes the records at all, and how the
  // record source hands them out.
  bool walk = true;
  bool inPlace = true;
  CutRecord cut = CutRecord::EndsTable;
  bool decoded = false;     // values are decoded: TEXTOPEN and MEMOBEGIN done
  void* scratch = nullptr;  // the writer's own state, from the heap, from begin to done
};

// How a writer's values are decoded: as the options e, b and m and a terminal ask, or always
// (JSON and SQL, whose text is UTF-8 and whose binary values are typed).
enum class Decoding : std::uint8_t { Asked, Always };

// A writer: the steps one record loop drives it through, each taking the table's report.
// Any step but record and walk may be null. head comes before the values are set up for
// decoding, and may say the records are not walked (walk); begin comes after, once a table;
// record once for each record handed out; end after the last, while the decoder is still
// there; done once it is gone; drop last, to release what the writer's state holds (also
// after a halt). walk is the record loop with record inlined: RECWALK<record>.
using RecordStep = void (*)(TableReport& report, const Record& record);
struct ReportWriter {
  Decoding decoding = Decoding::Asked;
  void (*head)(TableReport& report) = nullptr;
  void (*begin)(TableReport& report) = nullptr;
  RecordStep record = nullptr;
  void (*walk)(TableReport& report) = nullptr;
  void (*end)(TableReport& report) = nullptr;
  void (*done)(TableReport& report) = nullptr;
  void (*drop)(TableReport& report) = nullptr;
  // Writing the records in ranges, each on a thread of its own into a channel of its own
  // (range_report.h); a writer without fork is not. fork makes range's scratch, after
  // begin, from whole's; join adds what range counted to whole's and releases what fork
  // made; put writes the bytes of a range on whole's channel, the i-th record's from
  // starts[i] on, and where it is null they are written as they are.
  void (*fork)(TableReport& range, TableReport& whole) = nullptr;
  void (*join)(TableReport& whole, TableReport& range) = nullptr;
  void (*put)(TableReport& whole, std::string_view bytes, const std::uint32_t* starts,
              std::size_t count) = nullptr;
};

// The record loop: every record the record source hands out, to Step. REPORTWRITE runs it
// whole, so that the step is inlined into it rather than called a record, as the listing's
// speed needs; REPORTSTEP takes one turn of it at a time.
template <RecordStep Step>
void RECWALK(TableReport& report) {
  Record record;
  while (RECNEXT(report.plan.source, record)) Step(report, record);
}

// The writer's own state in report: State made on the heap (SCRATCHNEW, in its first step),
// released after its last step by the record loop; it holds nothing that needs releasing
// itself.
template <typename State>
State& SCRATCHNEW(TableReport& report) {
  static_assert(std::is_trivially_destructible_v<State>);
  report.scratch = new (HEAPGET(sizeof(State))) State{};
  return *static_cast<State*>(report.scratch);
}
template <typename State>
State& SCRATCH(TableReport& report) {
  return *static_cast<State*>(report.scratch);
}
// The scratch of range, a copy of whole's, for fork.
template <typename State>
State& SCRATCHCOPY(TableReport& range, TableReport& whole) {
  State& state = SCRATCHNEW<State>(range);
  state = SCRATCH<State>(whole);
  return state;
}

// Makes report for table, open by DBFOPEN, from options, to be written on out: its plan, and
// the writer the options choose from the table of writers. REPORTCLOSE releases what it
// holds.
void REPORTOPEN(TableReport& report, TableFile& table, const ReportOptions& options,
                OutChannel& out);
void REPORTCLOSE(TableReport& report);

// The record loop, in steps, so that reports can be written side by side: REPORTBEGIN runs
// the writer's first steps and starts the record source; REPORTSTEP hands the next record
// to the writer, false after the last; REPORTEND runs its last steps. REPORTWRITE is the
// three in turn. A record that cannot be read ends the program with "Cannot read record" in
// the listings, and the table in CSV, JSON and SQL.
void REPORTBEGIN(TableReport& report);
bool REPORTSTEP(TableReport& report);
void REPORTEND(TableReport& report);
void REPORTWRITE(TableReport& report);
// Releases whatever report holds, wherever its writing stopped: for a run that a fatal error
// halted inside the report, which goes on with another table (a fuzz target). The memo file
// is closed as MEMOEND closes it.
void REPORTHALT(TableReport& report);

// The head of the table report, as the listings begin: the title, and as the options ask
// the count, the structure and the table check.
void REPORTHEAD(TableReport& report);

// Writes the report for table, open by DBFOPEN, under the name CurName, on ReportOut, as
// the switches ask.
void SHOWDBF(TableFile& table);

}  // namespace karvel
