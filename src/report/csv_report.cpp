// CSV rows; see csv_report.h. Rows of stored bytes are put together straight in the channel's
// buffer (report_room.h), as the listing's entries are, from records where they lie in the
// table's read buffer, their values copied in pieces; only a value that needs quotes goes
// through the channel's writers. Rows of decoded values take each value's text from FLDPUT
// and write it through the same quoting rule.
#include "report/csv_report.h"

#include <algorithm>
#include <memory>

#include "platform/heap.h"
#include "report/csv_text.h"
#include "report/field_names.h"
#include "report/field_text.h"
#include "report/memo_text.h"
#include "report/report_room.h"
#include "report/value_scan.h"

namespace karvel {

namespace {

// The room a row is written into at a time: a whole row of a usual table, and more than
// the longest value with its separator and its pieces' excess.
inline constexpr std::size_t RowRoom = 4096;

// True when a value is written quoted: single says it is its row's only value, plain that
// it is known to hold no byte that needs quotes.
bool QUOTED(const std::uint8_t* value, std::size_t length, bool single, bool plain) {
  return (single && length == 0) || (!plain && NEEDQUOT(value, length));
}

void PUTVALUE(OutChannel& out, std::string_view text, bool single) {
  if (QUOTED(BYTES(text), text.size(), single, false)) {
    CSVQUOTE(out, text);
  } else {
    CHWRITE(out, text);
  }
}

// A row's only value: one field shown, and no column of deletion marks.
bool SINGLE(const ReportPlan& plan) {
  return plan.rowCount == 1 && !plan.options.deleted;
}

// The header: the names as shown, made unique as JSON's keys are, apart from the column of
// deletion marks too.
void PUTHEAD(const ReportPlan& plan, OutChannel& out) {
  const bool single = SINGLE(plan);
  const bool marks = plan.options.deleted;
  if (marks) CHWRITE(out, "_DELETED");
  const auto count = static_cast<std::size_t>(plan.rowCount > 0 ? plan.rowCount : 1);
  auto* names = static_cast<KeyName*>(HEAPGET(count * sizeof(KeyName)));
  std::uninitialized_value_construct_n(names, count);
  for (std::int32_t r = 0; r < plan.rowCount; ++r) names[r] = plan.rows[r].name;
  KEYNAMES(names, plan.rowCount, {SystemColumns + SystemCount, marks ? 1u : 0u});
  for (std::int32_t r = 0; r < plan.rowCount; ++r) {
    if (r > 0 || marks) CHWRITE(out, ",");
    PUTVALUE(out, names[r], single);
  }
  HEAPFREE(names);
  CHWRITE(out, plan.options.eol);
}

// Writes the value of row, whose stored bytes are value[0] to value[length - 1], as the
// decoding options show it; a memo's lines are joined by the line end.
void CSVVALUE(TableReport& report, const FieldRow& row, const std::uint8_t* value,
              std::size_t length, bool single, bool memos) {
  const ReportPlan& plan = report.plan;
  if (memos && row.memo && CSVMEMO(report.memo, plan, row, value, length, single)) return;
  // On a terminal the control bytes are escaped; elsewhere quoting carries them.
  std::string_view shown = FLDTEXT(report.text, row, value, length,
                                   plan.options.escape ? Controls::Escaped : Controls::Kept);
  if (row.numeric) shown.remove_prefix(std::min(shown.find_first_not_of(' '), shown.size()));
  PUTVALUE(*report.out, shown, single);
}

// A row of decoded values.
void PUTDECODED(TableReport& report, const Record& record, bool memos) {
  const ReportPlan& plan = report.plan;
  const bool single = SINGLE(plan);
  const bool marks = plan.options.deleted;
  if (record.deleted) CHWRITE(*report.out, "*");
  for (std::int32_t r = 0; r < plan.rowCount; ++r) {
    if (r > 0 || marks) CHWRITE(*report.out, ",");
    const FieldRow& row = plan.rows[r];
    CSVVALUE(report, row, VALUEAT(record, row), row.length, single, memos);
  }
  CHWRITE(*report.out, plan.options.eol);
}

// A row of stored bytes, formatted straight into room that the channel hands out. Values and
// the line end are copied in pieces that may run past what they copy: the record and the
// room have space for that, and the next piece overwrites the excess.
//
// Most rows hold no byte that needs quotes, and one look at the whole record tells so;
// only the values of the other rows are looked at one by one. That look may take in the
// bytes after the record and the length bytes of an image, which can only send a row the
// slower way.
void PUTROW(const ReportPlan& plan, OutChannel& channel, const Record& record) {
  const bool plain = !ANYQUOT(record.bytes, record.size);
  const bool single = SINGLE(plan);
  OutRoom room{&channel};
  char* out = ROOMOPEN(room, RowRoom);
  if (plan.options.deleted) {
    if (record.deleted) *out++ = '*';
    *out++ = ',';
  }
  // In locals: the bytes written through out might otherwise be read as changing them.
  const FieldRow* const rows = plan.rows;
  const std::int32_t rowCount = plan.rowCount;
  for (std::int32_t r = 0; r < rowCount; ++r) {
    const FieldRow& row = rows[r];
    const std::size_t length = row.length;
    const std::uint8_t* value = VALUEAT(record, row);
    // Room for the value's pieces and its separator; after them, at least Chunk bytes stay
    // for the line end.
    out = ROOMNEED(room, out, length + 2 * Chunk + 1, RowRoom);
    const std::size_t kept = TRIMLEN(value, length);
    const std::size_t from = row.numeric ? LEADLEN(value, kept) : 0;
    const std::uint8_t* shown = value + from;
    const std::size_t shownSize = kept - from;
    if (QUOTED(shown, shownSize, single, plain)) {
      out = ROOMPASS(room, out, RowRoom, [&] {
        CSVQUOTE(channel, std::string_view(reinterpret_cast<const char*>(shown), shownSize));
      });
    } else {
      // The whole field from the value's start: as many pieces in every row, which the
      // processor predicts better than a count that follows each value's length.
      PUTPIECE(out, shown, length - from);
      out += shownSize;
    }
    // A separator after every value; the line end takes the place of the last one.
    *out++ = ',';
  }
  if (rowCount > 0 || plan.options.deleted) --out;
  std::memcpy(out, plan.options.lineEnd, 2);
  ROOMKEEP(room, out + plan.options.eol.size());
}

void CSVBEGIN(TableReport& report) {
  PUTHEAD(report.plan, *report.out);
  // Rows of stored bytes take a live record that the read buffer holds with room for the
  // pieces after it where it lies.
  report.inPlace = !report.decoded;
}

[[gnu::always_inline]] inline void CSVREC(TableReport& report, const Record& record) {
  if (report.decoded) {
    PUTDECODED(report, record, MEMOSOPEN(report.memo));
  } else {
    PUTROW(report.plan, *report.out, record);
  }
}

}  // namespace

const ReportWriter CsvWriter = {Decoding::Asked, nullptr, CSVBEGIN, CSVREC,
                                RECWALK<CSVREC>, nullptr, nullptr};

}  // namespace karvel
