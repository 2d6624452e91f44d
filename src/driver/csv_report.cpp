// CSV rows; see csv_report.h. Rows of stored bytes are put together straight in ReportOut's
// buffer, as the plain listing's entries are, from records where they lie in the table's
// read buffer, their values copied in pieces; only a value that needs quotes goes through
// the channel's writers. Rows of decoded values take each value's text from FLDPUT and
// write it through the same quoting rule.
#include "driver/csv_report.h"

#include <algorithm>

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

// The room a row is written into at a time: a whole row of a usual table, and more than
// a value of 255 bytes with its separator and its pieces' excess; a longer value is given
// room of its own size.
inline constexpr std::size_t RowRoom = 4096;

// Whether each field's values lose their leading blanks (N and F fields), set per table.
bool Numeric[MaxFields];
// Each field's length, and where its characters start in a record as stored and in a
// record image, set per table.
std::uint16_t Lengths[MaxFields];
std::uint32_t StoredAt[MaxFields];
std::uint32_t ImageAt[MaxFields];

// Writes text between double quotes, each double quote in it doubled.
void PUTQUOTE(std::string_view text) {
  CHWRITE(ReportOut, "\"");
  CSVPIECE(text);
  CHWRITE(ReportOut, "\"");
}

// True when a value is written quoted: single says it is its row's only value, plain that
// it is known to hold no byte that needs quotes.
bool QUOTED(const std::uint8_t* value, std::size_t length, bool single, bool plain) {
  return (single && length == 0) || (!plain && NEEDQUOT(value, length));
}

void PUTVALUE(std::string_view text, bool single) {
  if (QUOTED(BYTES(text), text.size(), single, false)) {
    PUTQUOTE(text);
  } else {
    CHWRITE(ReportOut, text);
  }
}

void PUTHEAD(std::string_view eol) {
  const std::int32_t fieldCount = CurTable.FieldCount;
  for (std::int32_t k = 0; k < fieldCount; ++k) {
    if (k > 0) CHWRITE(ReportOut, ",");
    PUTVALUE(CurTable.Fields[k].StoredName, fieldCount == 1);
  }
  CHWRITE(ReportOut, eol);
}

// Writes the value of field k, whose stored bytes are value[0] to value[length - 1], as
// the decoding options show it; a memo's lines are joined by eol.
void CSVVALUE(std::int32_t k, const std::uint8_t* value, std::size_t length, bool single,
              std::string_view eol) {
  if (MEMOFLD(k) && CSVMEMO(k, value, length, eol, single)) return;
  char text[MaxValueText];
  std::string_view shown(text, FLDPUT(CurTable, k, value, length, Controls::Kept, text));
  if (Numeric[k]) shown.remove_prefix(std::min(shown.find_first_not_of(' '), shown.size()));
  PUTVALUE(shown, single);
}

void PUTTEXT(const std::uint8_t* image, std::string_view eol) {
  const std::int32_t fieldCount = CurTable.FieldCount;
  const std::uint8_t* at = image;
  for (std::int32_t k = 0; k < fieldCount; ++k) {
    if (k > 0) CHWRITE(ReportOut, ",");
    const std::size_t length = CurTable.Fields[k].FieldLength;
    CSVVALUE(k, at + 1, length, fieldCount == 1, eol);
    at += 1 + length;
  }
  CHWRITE(ReportOut, eol);
}

// A row of stored bytes, formatted straight into room that ReportOut hands out. Values and
// the line end are copied in pieces that may run past what they copy: the record and the
// room have space for that, and the next piece overwrites the excess.
//
// The row's record is size bytes with its fields at the offsets at, as stored in the read
// buffer or in an image. Most rows hold no byte that needs quotes, and one look at the
// whole record tells so; only the values of the other rows are looked at one by one. That
// look may take in the bytes after the record and the length bytes of an image, which can
// only send a row the slower way.
void PUTROW(const std::uint8_t* record, std::uint32_t size, const std::uint32_t* at,
            std::int32_t fieldCount, const char (&eol)[2], std::size_t eolSize) {
  const bool plain = !ANYQUOT(record, size);
  char* start = CHROOM(ReportOut, RowRoom);
  char* limit = start + RowRoom;
  char* out = start;
  for (std::int32_t k = 0; k < fieldCount; ++k) {
    const std::size_t length = Lengths[k];
    const std::uint8_t* value = record + at[k];
    // Room for the value's pieces and its separator; after them, at least Chunk bytes stay
    // for the line end.
    const std::size_t need = length + 2 * Chunk + 1;
    if (static_cast<std::size_t>(limit - out) < need) {
      CHTAKE(ReportOut, static_cast<std::size_t>(out - start));
      const std::size_t room = need > RowRoom ? need + Chunk : RowRoom;
      start = out = CHROOM(ReportOut, room);
      limit = start + room;
    }
    const std::size_t kept = TRIMLEN(value, length);
    const std::size_t from = Numeric[k] ? LEADLEN(value, kept) : 0;
    const std::uint8_t* shown = value + from;
    const std::size_t shownSize = kept - from;
    if (QUOTED(shown, shownSize, fieldCount == 1, plain)) {
      CHTAKE(ReportOut, static_cast<std::size_t>(out - start));
      PUTQUOTE(std::string_view(reinterpret_cast<const char*>(shown), shownSize));
      start = out = CHROOM(ReportOut, RowRoom);
      limit = start + RowRoom;
    } else {
      // The whole field from the value's start: as many pieces in every row, which the
      // processor predicts better than a count that follows each value's length.
      PUTPIECE(out, shown, length - from);
      out += shownSize;
    }
    // A separator after every value; the line end takes the place of the last one.
    *out++ = ',';
  }
  if (fieldCount > 0) --out;
  std::memcpy(out, eol, 2);
  CHTAKE(ReportOut, static_cast<std::size_t>(out + eolSize - start));
}

}  // namespace

void CSVPIECE(std::string_view text) {
  for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos;) {
    // The quote is written with the bytes before it, and once more on its own.
    CHWRITE(ReportOut, text.substr(0, quote + 1));
    CHWRITE(ReportOut, "\"");
    text.remove_prefix(quote + 1);
  }
  CHWRITE(ReportOut, text);
}

void SHOWCSV(std::string_view eol, bool decoded) {
  const std::int32_t fieldCount = CurTable.FieldCount;
  std::uint32_t storedAt = 0;
  for (std::int32_t k = 0; k < fieldCount; ++k) {
    const FieldDescriptor& field = CurTable.Fields[k];
    Numeric[k] = field.FieldType == 'N' || field.FieldType == 'F';
    Lengths[k] = field.FieldLength;
    StoredAt[k] = storedAt;
    ImageAt[k] = storedAt + static_cast<std::uint32_t>(k) + 1;
    storedAt += field.FieldLength;
  }
  PUTHEAD(eol);
  const std::uint32_t count = DBFRECS(CurTable);
  if (count == 0) return;
  char lineEnd[2];
  EOLPAIR(eol, lineEnd);
  std::uint8_t* image = IMAGEGET();
  for (std::uint32_t left = count; left > 0; --left) {
    // A live record that the read buffer holds with room for the pieces after it is taken
    // where it lies; any other goes through the image.
    if (!decoded) {
      if (const std::uint8_t* record = DBFPEEK(CurTable, Chunk)) {
        PUTROW(record, storedAt, StoredAt, fieldCount, lineEnd, eol.size());
        continue;
      }
    }
    if (!LIVEREAD(image)) continue;
    if (decoded) {
      PUTTEXT(image, eol);
    } else {
      PUTROW(image, CurTable.ImageSize, ImageAt, fieldCount, lineEnd, eol.size());
    }
  }
  HEAPFREE(image);
}

}  // namespace karvel
