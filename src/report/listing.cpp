// The listing; see listing.h. Listing every record is the program's main work, so each
// entry is formatted straight into room that the report's channel hands out
// (report_room.h), its name columns, values and line ends copied in fixed-size pieces, and
// nothing formatted but the entry number, which is counted up in place. Values that show as
// stored take that path whatever the options; only the others go through FLDPUT.
#include "report/listing.h"

#include <cstring>

#include "messages/messages.h"
#include "report/entry_number.h"
#include "report/field_text.h"
#include "report/memo_text.h"
#include "report/report_room.h"
#include "report/value_scan.h"
#include "report/value_way.h"

namespace karvel {

namespace {

// The longest line of a value of at most 255 bytes whose text is bounded (TEXTBOUNDED):
// name and blanks, its longest text and its pieces' excess, the line end. A longer value's
// text, and any that a code page may grow further, is made by FLDTEXT and written from there.
inline constexpr std::size_t LineRoom = PrefixRoom + ShortValueText + Chunk + 2;
// The room asked for at a time: several lines of the longest kind, many of a usual table.
inline constexpr std::size_t EntryRoom = 4 * LineRoom;
// The number line writes up to 22 bytes (PUTNUMLN), and the mark of a deleted record.
static_assert(EntryRoom >= 22 + 10 + LineRoom && EntryRoom <= ReportBufferSize);

// The number line of a deleted record ends in this mark.
inline constexpr std::string_view DeletedMark = " (deleted)";

[[gnu::always_inline]] inline void PUTENTRY(TableReport& report, const EntryNumber& number,
                                            const Record& record, ValueWay way, bool memos,
                                            std::size_t longFrom) {
  const ReportPlan& plan = report.plan;
  const ReportOptions& options = plan.options;
  const std::size_t eolSize = options.eol.size();
  OutRoom room{report.out};
  char* out = PUTNUMLN(number, ROOMOPEN(room, EntryRoom), options.lineEnd, eolSize);
  if (record.deleted) {
    out -= eolSize;
    std::memcpy(out, DeletedMark.data(), DeletedMark.size());
    out += DeletedMark.size();
    std::memcpy(out, options.lineEnd, 2);
    out += eolSize;
  }
  const std::uint8_t* const recordEnd = record.bytes + record.size + Chunk;
  // In locals: the bytes written through out might otherwise be read as changing them.
  const FieldRow* const rows = plan.rows;
  const std::int32_t rowCount = plan.rowCount;
  for (std::int32_t r = 0; r < rowCount; ++r) {
    const FieldRow& row = rows[r];
    const std::size_t length = row.length;
    const std::uint8_t* const value = VALUEAT(record, row);
    out = ROOMNEED(room, out, LineRoom, EntryRoom);
    // Nearly every name and its blanks fill one piece.
    if (row.prefixLength <= Chunk) {
      std::memcpy(out, row.linePrefix, Chunk);
    } else {
      std::memcpy(out, row.linePrefix, PrefixRoom);
    }
    out += row.prefixLength;
    // Memo fields show text, not their stored bytes; it is written to the channel itself.
    bool shown = false;
    if (memos && row.memo)
      out = ROOMPASS(room, out, EntryRoom,
                     [&] { shown = PUTMEMO(report.memo, plan, row, value, length); });
    // A value longer than longFrom takes room of its own, unless it is printable ASCII of at
    // most 255 bytes that shows as stored.
    if (!shown && length > longFrom) {
      const std::size_t kept = TRIMLEN(value, length);
      if (length <= 255 && way == ValueWay::AsciiStored && COPYASCII(out, value, kept)) {
        out += kept;
      } else {
        out = ROOMPASS(room, out, EntryRoom, [&] {
          CHWRITE(*report.out, FLDTEXT(report.text, row, value, length, Controls::Escaped));
        });
      }
      shown = true;
    }
    if (!shown) out = VALTEXT(report.text, way, row, value, length, recordEnd, out);
    std::memcpy(out, options.lineEnd, 2);
    out += eolSize;
  }
  ROOMKEEP(room, out);
}

// What the listing keeps from one record to the next.
struct ListState {
  ValueWay way = ValueWay::AsStored;
  bool memos = false;  // memo fields show their memo's text
  // Values longer than this go by FLDTEXT.
  std::size_t longFrom = 255;
  EntryNumber number;
  std::uint32_t counted = 0;
};

// The head of the table report; the records follow under option l alone.
void LISTHEAD(TableReport& report) {
  REPORTHEAD(report);
  report.walk = report.plan.options.list;
}

void LISTBEGIN(TableReport& report) {
  if (!report.walk) return;
  const bool decoded = report.decoded;
  ListState& state = SCRATCHNEW<ListState>(report);
  state.way = VALUEWAY(report.text, decoded);
  state.memos = decoded && MEMOSOPEN(report.memo);
  // Values longer than 255 bytes, and every value of a code page that may grow a byte
  // beyond four bytes of text, go by FLDTEXT.
  state.longFrom = !decoded || TEXTBOUNDED(report.text) ? 255 : 0;
  // A live record held whole by the read buffer is taken where it lies, unless null flags
  // are shown, which are found through an image.
  report.inPlace = !decoded || !TEXTNULLS(report.text);
  report.cut = CutRecord::Fatal;
}

[[gnu::always_inline]] inline void LISTREC(TableReport& report, const Record& record) {
  ListState& state = SCRATCH<ListState>(report);
  NUMSTEP(state.number, state.counted, record.number);
  PUTENTRY(report, state.number, record, state.way, state.memos, state.longFrom);
}

// A range starts numbering at its first record, as after a gap.
void LISTFORK(TableReport& range, TableReport& whole) {
  SCRATCHCOPY<ListState>(range, whole);
}

}  // namespace

const ReportWriter ListWriter = {Decoding::Asked, LISTHEAD, LISTBEGIN, LISTREC, RECWALK<LISTREC>,
                                 nullptr,         nullptr,  nullptr,   LISTFORK};

}  // namespace karvel
