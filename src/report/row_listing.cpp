// The row listing; see row_listing.h. As the listing's entries are, each line is formatted
// straight into room that ReportOut hands out (report_room.h), its values copied in pieces
// and the record number counted up in place. The blanks that pad a column and separate it
// from the next are held back as a count and written only when a value with text follows,
// so that no line ends in blanks and no blank is written twice.
#include "report/row_listing.h"

#include <cstring>

#include "report/entry_number.h"
#include "report/field_text.h"
#include "report/memo_text.h"
#include "report/report_room.h"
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

// The text of a value made aside, written through the channel from here.
char AsideText[MaxValueText + Chunk];
// The width of each row's column, settled once a table.
std::size_t Widths[MaxFields];
// A memo's first line as gathered.
ValueText MemoHead;

// The columns of text: a well-formed UTF-8 character takes one, and so does any other byte.
std::size_t COLUMNS(const char* text, std::size_t size) {
  constexpr std::uint64_t TopBits = 0x8080808080808080u;
  std::size_t columns = 0;
  std::size_t at = 0;
  while (at < size) {
    if (size - at >= WordSize &&
        (LOADWORD(reinterpret_cast<const std::uint8_t*>(text + at)) & TopBits) == 0) {
      columns += WordSize;
      at += WordSize;
      continue;
    }
    const std::size_t length =
        static_cast<unsigned char>(text[at]) < 0x80 ? 1 : UTF8LEN(text + at, size - at);
    at += length > 0 ? length : 1;
    ++columns;
  }
  return columns;
}

// The bytes of the first columns columns of text.
std::size_t COLBYTES(const char* text, std::size_t size, std::size_t columns) {
  std::size_t at = 0;
  for (; at < size && columns > 0; --columns) {
    const std::size_t length =
        static_cast<unsigned char>(text[at]) < 0x80 ? 1 : UTF8LEN(text + at, size - at);
    at += length > 0 ? length : 1;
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

// Writes the columns of a line at out, after held blanks: text(r, at) writes the text of
// row r at at, where TextRoom bytes may be written (MaxValueText and a piece's excess for a
// value longer than 255 bytes), and returns where it ends. Where the line ends, its held
// blanks left out.
template <typename Text>
char* PUTCOLS(const ReportPlan& plan, OutRoom& room, char* out, std::size_t held, Text text) {
  for (std::int32_t r = 0; r < plan.rowCount; ++r) {
    char* at;
    char* end;
    if (held <= HeldRoom && plan.rows[r].length <= 255) {
      out = ROOMNEED(room, out, HeldRoom + TextRoom, LineRoom);
      at = out + held;
      end = text(r, at);
      if (end != at) {
        std::memset(out, ' ', held);
        out = end;
      }
    } else {
      at = AsideText;
      end = text(r, at);
      if (end != at) {
        out = PUTBLANKS(room, out, held);
        out = ROOMPASS(room, out, LineRoom, [&] {
          CHWRITE(ReportOut, std::string_view(at, static_cast<std::size_t>(end - at)));
        });
      }
    }
    const std::size_t width = Widths[r];
    if (end == at) {
      held += width + 1;
    } else {
      const std::size_t columns = COLUMNS(at, static_cast<std::size_t>(end - at));
      held = (columns < width ? width - columns : 0) + 1;
    }
  }
  return out;
}

// Ends the line at out and keeps it.
void ENDLINE(const ReportPlan& plan, OutRoom& room, char* out) {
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

void PUTHEAD(const ReportPlan& plan, std::size_t numberWidth) {
  OutRoom room;
  char* out = ROOMOPEN(room, LineRoom);
  const std::size_t marks = plan.options.deleted ? 1 : 0;
  out = PUTCOLS(plan, room, out, numberWidth + marks + 1, [&](std::int32_t r, char* at) {
    const std::string_view name = ROWNAME(plan, plan.rows[r]);
    std::memcpy(at, name.data(), name.size());
    return at + name.size();
  });
  ENDLINE(plan, room, out);
}

// The start of a memo's first line at at, cut to MemoColumns with the mark; false when the
// value is no block number.
bool PUTHEADLN(const ReportPlan& plan, const FieldRow& row, const std::uint8_t* value, char*& at) {
  if (!MEMOHEAD(plan, row, value, row.length, MemoBytes, MemoHead)) return false;
  std::size_t size = MemoHead.size();
  const bool cut = COLUMNS(MemoHead.data(), size) > MemoColumns;
  if (cut) size = COLBYTES(MemoHead.data(), size, MemoColumns - CutMark.size());
  std::memcpy(at, MemoHead.data(), size);
  at += size;
  if (cut) {
    std::memcpy(at, CutMark.data(), CutMark.size());
    at += CutMark.size();
  }
  return true;
}

void PUTLINE(const ReportPlan& plan, std::size_t numberWidth, const EntryNumber& number,
             const Record& record, ValueWay way, bool memos) {
  OutRoom room;
  char* out = ROOMOPEN(room, LineRoom);
  // The number's digits with its leading zeros, which then become blanks.
  const std::size_t digits = sizeof number.digits - number.first;
  std::memcpy(out, number.digits + sizeof number.digits - numberWidth, numberWidth);
  std::memset(out, ' ', numberWidth - digits);
  out += numberWidth;
  std::size_t held = 1;
  if (plan.options.deleted) {
    if (record.deleted) {
      *out++ = '*';
    } else {
      ++held;
    }
  }
  const std::uint8_t* const recordEnd = record.bytes + record.size + Chunk;
  out = PUTCOLS(plan, room, out, held, [&](std::int32_t r, char* at) {
    const FieldRow& row = plan.rows[r];
    const std::uint8_t* const value = VALUEAT(record, row);
    if (memos && row.memo && PUTHEADLN(plan, row, value, at)) return at;
    if (row.length > 255) return at + FLDPUT(row, value, row.length, Controls::Escaped, at);
    return VALTEXT(way, row, value, row.length, recordEnd, at);
  });
  ENDLINE(plan, room, out);
}

// Settles the width of each row's column.
void SETWIDTH(const ReportPlan& plan, bool decoded, bool memos) {
  for (std::int32_t r = 0; r < plan.rowCount; ++r) {
    const FieldRow& row = plan.rows[r];
    const std::string_view name = ROWNAME(plan, row);
    std::size_t width = decoded ? FLDWIDTH(row) : row.length;
    if (memos && row.memo) width = MemoColumns;
    const std::size_t nameWidth = COLUMNS(name.data(), name.size());
    Widths[r] = nameWidth > width ? nameWidth : width;
  }
}

}  // namespace

void SHOWROWS(ReportPlan& plan, bool decoded) {
  if (DBFRECS(*plan.table) == 0) return;
  const ValueWay way = VALUEWAY(decoded);
  const bool memos = decoded && MEMOSOPEN();
  SETWIDTH(plan, decoded, memos);
  const std::size_t numberWidth = NUMCOLS(plan);
  // As in the listing, a live record held whole by the read buffer is taken where it lies,
  // unless null flags are shown.
  RECSTART(plan, !decoded || !TEXTNULLS());
  EntryNumber number;
  std::uint32_t counted = 0;
  bool headed = false;
  Record record;
  while (RECNEXT(plan.source, record)) {
    if (!headed) PUTHEAD(plan, numberWidth);
    headed = true;
    NUMSTEP(number, counted, record.number);
    PUTLINE(plan, numberWidth, number, record, way, memos);
  }
  RECDONE(plan);
}

}  // namespace karvel
