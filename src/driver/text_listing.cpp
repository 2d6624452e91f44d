// The listing of decoded values; see text_listing.h. Entries look exactly like those of the
// plain listing: a line of hyphens and the record number, then one line a field, its name
// and blanks up to column 13, then its text. Like the plain listing, each entry is written
// straight into room that ReportOut hands out, and each value's text is made in place.
#include "driver/text_listing.h"

#include <cstring>

#include "driver/entry_number.h"
#include "driver/field_text.h"
#include "driver/memo_text.h"
#include "driver/table_report.h"
#include "driver/value_scan.h"
#include "messages/messages.h"
#include "platform/channel.h"
#include "platform/heap.h"

namespace karvel {

namespace {

// The longest line of a value of at most 255 bytes: name and blanks, its longest text, the
// line end. A longer value's text is made in LongText and written from there.
inline constexpr std::size_t LineRoom = ValueColumn + 4 * 255 + 2;
char LongText[MaxValueText];
// The room asked for at a time: several lines of the longest kind, many of a usual table.
inline constexpr std::size_t EntryRoom = 4 * LineRoom;
static_assert(EntryRoom <= ReportBufferSize);

// The start of each field's line (LINEHEAD).
char NameColumns[MaxFields][16];
// Which fields show memo text, settled once per table.
bool MemoShown[MaxFields];

// How the values of a table are written, settled once per table.
enum class ValueWay : std::uint8_t {
  AsStored,  // as stored (TEXTSTORED)
  Plain,     // copied as stored when that is their text (TEXTPLAIN), else as FLDPUT writes it
  Decoded,   // as FLDPUT writes them
};

// Line ends are copied as two bytes, of which the size of eol is kept. Stored: record holds
// the values as the table stores them, one after the other, not as an image.
template <bool Stored>
void PUTENTRY(const EntryNumber& number, const std::uint8_t* record, std::string_view eol,
              const char (&lineEnd)[2], ValueWay way) {
  char* start = CHROOM(ReportOut, EntryRoom);
  char* limit = start + EntryRoom;
  char* out = PUTNUMLN(number, start, lineEnd, eol.size());
  const std::uint8_t* at = record;
  const std::int32_t fieldCount = CurTable.FieldCount;
  for (std::int32_t k = 0; k < fieldCount; ++k) {
    if (static_cast<std::size_t>(limit - out) < LineRoom) {
      CHTAKE(ReportOut, static_cast<std::size_t>(out - start));
      start = out = CHROOM(ReportOut, EntryRoom);
      limit = start + EntryRoom;
    }
    const std::size_t length = CurTable.Fields[k].FieldLength;
    const std::uint8_t* const value = Stored ? at : at + 1;
    std::memcpy(out, NameColumns[k], 16);
    out += ValueColumn;
    // Memo fields show text, not their stored bytes.
    bool shown = false;
    if (MemoShown[k]) {
      // Memo text is written to the channel itself: what the room holds is kept first.
      CHTAKE(ReportOut, static_cast<std::size_t>(out - start));
      shown = PUTMEMO(k, value, length, eol);
      start = out = CHROOM(ReportOut, EntryRoom);
      limit = start + EntryRoom;
    }
    if (!shown && length > 255) {
      CHTAKE(ReportOut, static_cast<std::size_t>(out - start));
      CHWRITE(ReportOut, std::string_view(LongText, FLDPUT(CurTable, k, value, length,
                                                           Controls::Escaped, LongText)));
      start = out = CHROOM(ReportOut, EntryRoom);
      limit = start + EntryRoom;
      shown = true;
    }
    if (!shown) {
      if (way == ValueWay::Decoded) {
        out += FLDPUT(CurTable, k, value, length, Controls::Escaped, out);
      } else {
        const std::size_t kept = TRIMLEN(value, length);
        if (way == ValueWay::AsStored) {
          PUTPIECE(out, value, kept);
          out += kept;
        } else {
          // Copied as stored when that is its text, else written over with its text, from
          // the length already trimmed.
          out += PUTPLAINS(out, value, kept)
                     ? kept
                     : FLDPUT(CurTable, k, value, kept, Controls::Escaped, out);
        }
      }
    }
    std::memcpy(out, lineEnd, 2);
    out += eol.size();
    at = value + length;
  }
  CHTAKE(ReportOut, static_cast<std::size_t>(out - start));
}

}  // namespace

void SHOWTEXT(std::string_view eol) {
  const std::uint32_t count = DBFRECS(CurTable);
  if (count == 0) return;
  LINEHEAD(CurTable, NameColumns);
  for (std::int32_t k = 0; k < CurTable.FieldCount; ++k) MemoShown[k] = MEMOFLD(k);
  char lineEnd[2];
  EOLPAIR(eol, lineEnd);
  const ValueWay way = TEXTSTORED()  ? ValueWay::AsStored
                       : TEXTPLAIN() ? ValueWay::Plain
                                     : ValueWay::Decoded;
  // A live record held whole by the read buffer is taken where it lies, unless null flags
  // are shown, which are found through an image.
  const bool stored = !TEXTNULLS();
  std::uint8_t* image = IMAGEGET();
  EntryNumber number;
  for (std::uint32_t left = count; left > 0; --left) {
    NEXTNUM(number);
    if (stored) {
      if (const std::uint8_t* record = DBFPEEK(CurTable, Chunk)) {
        PUTENTRY<true>(number, record, eol, lineEnd, way);
        continue;
      }
    }
    if (LIVEREAD(image)) PUTENTRY<false>(number, image, eol, lineEnd, way);
  }
  HEAPFREE(image);
}

}  // namespace karvel
