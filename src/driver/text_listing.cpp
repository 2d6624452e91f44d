// The listing of decoded values; see text_listing.h. Entries look exactly like those of the
// plain listing: a line of hyphens and the record number, then one line a field, its name
// and blanks up to column 13, then its text. Like the plain listing, each entry is written
// straight into room that ReportOut hands out, and each value's text is made in place.
#include "driver/text_listing.h"

#include <charconv>
#include <cstring>

#include "common/report_state.h"
#include "driver/field_text.h"
#include "driver/memo_text.h"
#include "driver/table_report.h"
#include "messages/messages.h"
#include "platform/channel.h"
#include "platform/heap.h"

namespace karvel {

namespace {

inline constexpr std::size_t ValueColumn = 13;
// The longest line: name and blanks, the longest text, the line end.
inline constexpr std::size_t LineRoom = ValueColumn + MaxValueText + 2;
// The room asked for at a time: several lines of the longest kind, many of a usual table.
inline constexpr std::size_t EntryRoom = 4 * LineRoom;

// The start of each field's line, its name and blanks to column 13, made once per table.
char NameColumns[MaxFields][ValueColumn];

// Line ends are copied as two bytes, of which the size of eol is kept.
void PUTENTRY(std::uint32_t number, const std::uint8_t* image, std::string_view eol,
              const char (&lineEnd)[2]) {
  char* start = CHROOM(ReportOut, EntryRoom);
  char* limit = start + EntryRoom;
  std::memcpy(start, "--------- ", 10);
  char* out = std::to_chars(start + 10, limit, number).ptr;
  std::memcpy(out, lineEnd, 2);
  out += eol.size();
  const std::uint8_t* at = image;
  for (std::int32_t k = 0; k < CurTable.FieldCount; ++k) {
    if (static_cast<std::size_t>(limit - out) < LineRoom) {
      CHTAKE(ReportOut, static_cast<std::size_t>(out - start));
      start = out = CHROOM(ReportOut, EntryRoom);
      limit = start + EntryRoom;
    }
    const std::size_t length = *at;
    std::memcpy(out, NameColumns[k], ValueColumn);
    out += ValueColumn;
    if (MemoFlag && MEMOFLD(k)) {
      // Memo text is written to the channel itself: what the room holds is kept first.
      CHTAKE(ReportOut, static_cast<std::size_t>(out - start));
      const bool shown = PUTMEMO(k, at + 1, length, eol);
      start = out = CHROOM(ReportOut, EntryRoom);
      limit = start + EntryRoom;
      if (!shown) out += FLDPUT(CurTable, k, at + 1, length, Controls::Escaped, out);
    } else {
      out += FLDPUT(CurTable, k, at + 1, length, Controls::Escaped, out);
    }
    std::memcpy(out, lineEnd, 2);
    out += eol.size();
    at += 1 + length;
  }
  CHTAKE(ReportOut, static_cast<std::size_t>(out - start));
}

}  // namespace

void SHOWTEXT(std::string_view eol) {
  const std::uint32_t count = DBFRECS(CurTable);
  if (count == 0) return;
  for (std::int32_t k = 0; k < CurTable.FieldCount; ++k) {
    const ShortString<11>& name = CurTable.Fields[k].FieldName;
    std::memset(NameColumns[k], ' ', ValueColumn);
    std::memcpy(NameColumns[k], name.data(), name.size());
  }
  const char lineEnd[2] = {eol[0], eol.size() > 1 ? eol[1] : '\n'};
  auto* image = static_cast<std::uint8_t*>(HEAPGET(CurTable.ImageSize + 1));
  for (std::uint32_t number = 1; number <= count; ++number) {
    RecordRead result;
    DBFREAD(CurTable, image, result);
    if (result == RecordRead::Deleted) continue;
    if (result == RecordRead::Missing) {
      HEAPFREE(image);
      ERRORMSG("Cannot read record");
    }
    PUTENTRY(number, image, eol, lineEnd);
  }
  HEAPFREE(image);
}

}  // namespace karvel
