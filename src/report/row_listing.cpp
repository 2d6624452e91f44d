// The row listing; see row_listing.h. As the listing's entries are, each line is formatted
// straight into room that the channel hands out (report_room.h), its values copied in pieces
// and the record number counted up in place. The blanks that pad a column and separate it
// from the next are held back as a count and written only when a value with text follows,
// so that no line ends in blanks and no blank is written twice.
#include "report/row_listing.h"

#include <cstring>
#include <memory>

#include "messages/messages.h"
#include "platform/heap.h"
#include "report/entry_number.h"
#include "report/field_text.h"
#include "report/memo_text.h"
#include "report/report_room.h"
#include "report/text_columns.h"
#include "report/utf8_text.h"
#include "report/value_scan.h"
#include "report/value_way.h"

namespace karvel {

namespace {

// A memo shows at most this many columns of its first line; where the line is cut, the
// mark takes the last of them.
inline constexpr std::size_t MemoColumns = 40;
inline constexpr std::string_view CutMark = "...";
// A character takes at most 4 bytes of text: this many hold more columns than a memo shows.
inline constexpr std::size_t MemoBytes = 4 * (MemoColumns + 1);

// Up to this many blanks held back go into the room of the value that follows them; more
// are written before it, its text made aside first.
inline constexpr std::size_t HeldRoom = 1024;
// A value of at most 255 bytes: its text with its pieces' excess. A longer one is made
// aside too.
inline constexpr std::size_t TextRoom = ShortValueText + Chunk;
// The room asked for at a time: several values of the longest kind, many of a usual table.
inline constexpr std::size_t LineRoom = 4 * (HeldRoom + TextRoom);
static_assert(LineRoom <= ReportBufferSize);

// The blanks of a few columns, copied as one piece.
constexpr char Blanks[32] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                             ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                             ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
static_assert(sizeof Blanks <= HeldRoom);

// Each row's column, settled once a table.
struct Column {
  std::size_t width = 0;
  std::size_t start = 0;  // where it starts in a line of the fixed layout, after the number
  bool aside = false;     // its text may outgrow a short value's room: it is made aside
  bool memo = false;      // it shows the start of a memo
};
// What the row listing of one table keeps while it writes it.
struct RowListing {
  TableReport* report = nullptr;
  Column* columns = nullptr;  // one for each row, from the heap
  // The bytes of a line of the fixed layout after the number, where every column takes its
  // width; 0 where the table's values cannot take it.
  std::size_t fixedSize = 0;
  // The text of a value made aside, written through the channel from there: from the heap,
  // MaxValueText bytes and a piece's excess.
  char* aside = nullptr;
  // A memo's first line as gathered.
  ValueText memoHead;
  ValueWay way = ValueWay::AsStored;
  std::size_t numberWidth = 1;  // the columns of the record number
  EntryNumber number;
  std::uint32_t counted = 0;
  bool headed = false;  // the head line is written, with the first record
};

// True when no byte of text has its top bit set: it is then one column a byte. A word at a
// time, the last one overlapping the one before, so that no byte after the text is read;
// the order of a word's bytes does not matter here, so each is one load.
inline bool ALLPLAIN(const char* text, std::size_t size) {
  constexpr std::uint64_t TopBits = 0x8080808080808080u;
  if (size < WordSize) {
    unsigned any = 0;
    for (std::size_t at = 0; at < size; ++at) any |= static_cast<unsigned char>(text[at]);
    return any < 0x80;
  }
  std::uint64_t any;
  std::memcpy(&any, text + size - WordSize, WordSize);
  for (std::size_t at = 0; at + WordSize <= size; at += WordSize) {
    std::uint64_t word;
    std::memcpy(&word, text + at, WordSize);
    any |= word;
  }
  return (any & TopBits) == 0;
}

// The columns of text as a terminal shows it (text_columns.h); any byte that starts no
// well-formed UTF-8 character takes one. Kept apart from COLUMNS, so that the common case
// there stays small.
[[gnu::noinline]] std::size_t UTF8COLS(const char* text, std::size_t size) {
  return TEXTCOLS(text, size);
}

inline std::size_t COLUMNS(const char* text, std::size_t size) {
  return ALLPLAIN(text, size) ? size : UTF8COLS(text, size);
}

// The bytes of the characters that fill at most columns columns at the start of text.
std::size_t COLBYTES(const char* text, std::size_t size, std::size_t columns) {
  std::size_t at = 0;
  while (at < size) {
    std::size_t length;
    const unsigned taken = UTF8COLS1(text + at, size - at, length);
    if (taken > columns) break;
    columns -= taken;
    at += length;
  }
  return at;
}

// Writes count blanks at out, in new room where it runs out.
char* PUTBLANKS(OutRoom& room, char* out, std::size_t count) {
  while (count > 0) {
    const std::size_t part = count < HeldRoom ? count : HeldRoom;
    out = ROOMNEED(room, out, part, LineRoom);
    std::memset(out, ' ', part);
    out += part;
    count -= part;
  }
  return out;
}

// Writes the columns of a line at out, after held blanks: text(r, at, plain) writes the text
// of row r at at, where TextRoom bytes may be written (MaxValueText and a piece's excess for
// a value longer than 255 bytes), returns where it ends and sets plain when the text is
// known to be printable ASCII. Where the line ends, its held blanks left out.
template <typename Text>
[[gnu::always_inline]] inline char* PUTCOLS(RowListing& listing, OutRoom& room, char* out,
                                            std::size_t held, Text text) {
  const ReportPlan& plan = listing.report->plan;
  // In locals: the bytes written through out might otherwise be read as changing them.
  const Column* const columns = listing.columns;
  const std::int32_t rowCount = plan.rowCount;
  for (std::int32_t r = 0; r < rowCount; ++r) {
    char* at;
    char* end;
    bool plain = false;
    if (held <= HeldRoom && !columns[r].aside) {
      // The blanks go in first, as one piece where they are few; the text then writes over
      // what lies past them, and where it is empty nothing is kept.
      out = ROOMNEED(room, out, HeldRoom + TextRoom, LineRoom);
      if (held <= sizeof Blanks) {
        std::memcpy(out, Blanks, sizeof Blanks);
      } else {
        std::memset(out, ' ', held);
      }
      at = out + held;
      end = text(r, at, plain);
      if (end != at) out = end;
    } else {
      at = listing.aside;
      end = text(r, at, plain);
      if (end != at) {
        out = PUTBLANKS(room, out, held);
        out = ROOMPASS(room, out, LineRoom, [&] {
          CHWRITE(*listing.report->out, std::string_view(at, static_cast<std::size_t>(end - at)));
        });
      }
    }
    const std::size_t width = columns[r].width;
    if (end == at) {
      held += width + 1;
    } else {
      const auto size = static_cast<std::size_t>(end - at);
      const std::size_t taken = plain ? size : COLUMNS(at, size);
      held = (taken < width ? width - taken : 0) + 1;
    }
  }
  return out;
}

// Ends the line at out and keeps it.
void ENDLINE(RowListing& listing, OutRoom& room, char* out) {
  const ReportPlan& plan = listing.report->plan;
  out = ROOMNEED(room, out, 2, LineRoom);
  std::memcpy(out, plan.options.lineEnd, 2);
  ROOMKEEP(room, out + plan.options.eol.size());
}

// The columns of the record number: the digits of the record count.
std::size_t NUMCOLS(const ReportPlan& plan) {
  std::size_t digits = 1;
  for (std::uint32_t count = DBFRECS(*plan.table); count >= 10; count /= 10) ++digits;
  return digits;
}

void ROWSHEAD(RowListing& listing, std::size_t numberWidth) {
  const ReportPlan& plan = listing.report->plan;
  OutRoom room{listing.report->out};
  char* out = ROOMOPEN(room, LineRoom);
  const std::size_t marks = plan.options.deleted ? 1 : 0;
  out = PUTCOLS(listing, room, out, numberWidth + marks + 1, [&](std::int32_t r, char* at, bool&) {
    const std::string_view name = plan.rows[r].name;
    std::memcpy(at, name.data(), name.size());
    return at + name.size();
  });
  ENDLINE(listing, room, out);
}

// The start of a memo's first line at at, cut to MemoColumns with the mark; false when the
// value is no block number.
bool PUTHEADLN(RowListing& listing, const FieldRow& row, const std::uint8_t* value, char*& at) {
  const ReportPlan& plan = listing.report->plan;
  if (!MEMOHEAD(listing.report->memo, plan, row, value, row.length, MemoBytes, listing.memoHead))
    return false;
  std::size_t size = listing.memoHead.size();
  const bool cut = COLUMNS(listing.memoHead.data(), size) > MemoColumns;
  if (cut) size = COLBYTES(listing.memoHead.data(), size, MemoColumns - CutMark.size());
  std::memcpy(at, listing.memoHead.data(), size);
  at += size;
  if (cut) {
    std::memcpy(at, CutMark.data(), CutMark.size());
    at += CutMark.size();
  }
  return true;
}

// True when every byte of a record as stored is printable ASCII, and so are those after it
// up to the next multiple of Chunk, which the read buffer holds too: each value shown as
// stored is then one column a byte. A byte after the record can only send its values the
// slower way, where their columns are counted.
bool PLAINREC(const Record& record) {
  if (!record.stored) return false;
  for (std::uint32_t at = 0; at < record.size; at += Chunk)
    if (NONASCIIBITS(record.bytes + at) != 0) return false;
  return true;
}

// A line of a record whose values all show as stored, one column a byte (PLAINREC): each
// field goes whole, its trailing blanks and all, to where its column starts, blanks after it
// to the next; then the line loses its trailing blanks.
[[gnu::always_inline]] inline char* FIXEDLINE(RowListing& listing, const Record& record, char* line,
                                              char* out) {
  const ReportPlan& plan = listing.report->plan;
  std::memcpy(out, Blanks, sizeof Blanks);
  if (record.deleted) *out = '*';
  const FieldRow* const rows = plan.rows;
  const Column* const columns = listing.columns;
  const std::int32_t rowCount = plan.rowCount;
  for (std::int32_t r = 0; r < rowCount; ++r) {
    const FieldRow& row = rows[r];
    char* const at = out + columns[r].start;
    PUTPIECE(at, VALUEAT(record, row), row.length);
    std::memcpy(at + row.length, Blanks, sizeof Blanks);
  }
  const auto size = static_cast<std::size_t>(out + listing.fixedSize - line);
  return line + TRIMLEN(reinterpret_cast<const std::uint8_t*>(line), size);
}

[[gnu::always_inline]] inline void ROWSLINE(RowListing& listing, std::size_t numberWidth,
                                            const EntryNumber& number, const Record& record,
                                            ValueWay way) {
  const ReportPlan& plan = listing.report->plan;
  OutRoom room{listing.report->out};
  char* const line = ROOMOPEN(room, LineRoom);
  char* out = line;
  // The number's digits with its leading zeros, which then become blanks.
  const std::size_t digits = sizeof number.digits - number.first;
  std::memcpy(out, number.digits + sizeof number.digits - numberWidth, numberWidth);
  std::memset(out, ' ', numberWidth - digits);
  out += numberWidth;
  const bool plainRecord = way != ValueWay::Decoded && PLAINREC(record);
  if (plainRecord && listing.fixedSize > 0) {
    ENDLINE(listing, room, FIXEDLINE(listing, record, line, out));
    return;
  }
  std::size_t held = 1;
  if (plan.options.deleted) {
    if (record.deleted) {
      *out++ = '*';
    } else {
      ++held;
    }
  }
  const std::uint8_t* const recordEnd = record.bytes + record.size + Chunk;
  // In locals: the bytes written through out might otherwise be read as changing them.
  const FieldRow* const rows = plan.rows;
  const Column* const columns = listing.columns;
  TextDecoder& decoder = listing.report->text;
  out = PUTCOLS(
      listing, room, out,
      held, [&](std::int32_t r, char* at, bool& plain) __attribute__((always_inline)) {
        const FieldRow& row = rows[r];
        const std::uint8_t* const value = VALUEAT(record, row);
        const Column& column = columns[r];
        if (column.memo && PUTHEADLN(listing, row, value, at)) return at;
        if (column.aside)
          return at + FLDPUT(decoder, row, value, row.length, Controls::Escaped, at);
        plain = plainRecord;
        return VALTEXT(decoder, way, row, value, row.length, recordEnd, at);
      });
  ENDLINE(listing, room, out);
}

// Settles each row's column, and whether the table's lines may take the fixed layout: no
// column of a memo or of long values, the blanks after each field fit one piece, and a
// line fits its room.
void SETCOLS(RowListing& listing, bool decoded, bool memos, std::size_t numberWidth) {
  const ReportPlan& plan = listing.report->plan;
  bool fixed = true;
  std::size_t start = plan.options.deleted ? 2 : 1;
  for (std::int32_t r = 0; r < plan.rowCount; ++r) {
    const FieldRow& row = plan.rows[r];
    std::size_t width = decoded ? FLDWIDTH(listing.report->text, row) : row.length;
    if (memos && row.memo) width = MemoColumns;
    const std::size_t nameWidth = row.nameWidth;
    Column& column = listing.columns[r];
    column.width = nameWidth > width ? nameWidth : width;
    column.start = start;
    // A code page that may grow a byte beyond four bytes of text (TEXTBOUNDED) makes every
    // value's text aside, where MaxValueText bytes hold it.
    column.aside = row.length > 255 || (decoded && !TEXTBOUNDED(listing.report->text));
    column.memo = memos && row.memo;
    fixed = fixed && !column.aside && !column.memo && column.width - row.length < sizeof Blanks;
    start += column.width + 1;
  }
  listing.fixedSize = start - 1;
  // The line's last piece of blanks, and its end, fit the room.
  if (!fixed || numberWidth + listing.fixedSize + sizeof Blanks + 2 > LineRoom)
    listing.fixedSize = 0;
}

void ROWSBEGIN(TableReport& report) {
  const ReportPlan& plan = report.plan;
  const bool decoded = report.decoded;
  RowListing& listing = SCRATCHNEW<RowListing>(report);
  listing.report = &report;
  const auto rowCount = static_cast<std::size_t>(plan.rowCount > 0 ? plan.rowCount : 1);
  listing.columns = static_cast<Column*>(HEAPGET(rowCount * sizeof(Column)));
  std::uninitialized_value_construct_n(listing.columns, rowCount);
  listing.aside = static_cast<char*>(HEAPGET(MaxValueText + Chunk));
  listing.way = VALUEWAY(report.text, decoded);
  listing.numberWidth = NUMCOLS(plan);
  SETCOLS(listing, decoded, decoded && MEMOSOPEN(report.memo), listing.numberWidth);
  // As in the listing, a live record held whole by the read buffer is taken where it lies,
  // unless null flags are shown.
  report.inPlace = !decoded || !TEXTNULLS(report.text);
  report.cut = CutRecord::Fatal;
}

[[gnu::always_inline]] inline void ROWSREC(TableReport& report, const Record& record) {
  RowListing& listing = SCRATCH<RowListing>(report);
  if (!listing.headed) ROWSHEAD(listing, listing.numberWidth);
  listing.headed = true;
  NUMSTEP(listing.number, listing.counted, record.number);
  ROWSLINE(listing, listing.numberWidth, listing.number, record, listing.way);
}

void ROWSDROP(TableReport& report) {
  RowListing& listing = SCRATCH<RowListing>(report);
  HEAPFREE(listing.columns);
  HEAPFREE(listing.aside);
}

// A range shares the columns of the whole and has room of its own for values made aside;
// the head line is the whole's, before the first line of any range.
void ROWSFORK(TableReport& range, TableReport& whole) {
  RowListing& listing = SCRATCHCOPY<RowListing>(range, whole);
  listing.report = &range;
  listing.aside = static_cast<char*>(HEAPGET(MaxValueText + Chunk));
  listing.headed = true;
}

void ROWSJOIN(TableReport&, TableReport& range) {
  HEAPFREE(SCRATCH<RowListing>(range).aside);
}

void ROWSPUT(TableReport& whole, std::string_view bytes, const std::uint32_t*, std::size_t count) {
  RowListing& listing = SCRATCH<RowListing>(whole);
  if (count == 0) return;
  if (!listing.headed) ROWSHEAD(listing, listing.numberWidth);
  listing.headed = true;
  CHWRITE(*whole.out, bytes);
}

}  // namespace

const ReportWriter RowWriter = {Decoding::Asked,  REPORTHEAD, ROWSBEGIN, ROWSREC,
                                RECWALK<ROWSREC>, nullptr,    nullptr,   ROWSDROP,
                                ROWSFORK,         ROWSJOIN,   ROWSPUT};

}  // namespace karvel
