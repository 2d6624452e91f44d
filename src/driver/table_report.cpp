// The table report; see table_report.h. It reads CurTable through the table file reader
// and writes only to ReportOut, without a flush per line: listing every record is the
// program's main work, so each line of a listed entry is put straight into the channel's
// buffer, its bytes copied in pieces and nothing formatted but the entry number. CSV rows
// come from csv_report.cpp in place of the whole report.
#include "driver/table_report.h"

#include "common/path_split.h"
#include "common/report_state.h"
#include "driver/csv_report.h"
#include "driver/entry_number.h"
#include "driver/field_text.h"
#include "driver/memo_text.h"
#include "driver/table_check.h"
#include "driver/text_listing.h"
#include "driver/value_scan.h"
#include "messages/messages.h"
#include "platform/check.h"
#include "platform/heap.h"

namespace karvel {

TableFile CurTable;

namespace {

// A field's name and blanks in the structure take this many columns.
inline constexpr std::size_t StructColumn = 12;

// The spare room of the listing. An entry is put together in pieces of Chunk bytes, and
// a piece may run up to Chunk - 1 bytes past what it copies: the next piece overwrites the
// excess, or it lies past the bytes taken. That is safe because of four allowances, set up
// here and in IMAGEGET and checked by the assertions of PUTENTRY and of the channel:
// - the record image has Chunk blanks after its ImageSize bytes, so a piece of a value,
//   and the word that TRIMLEN looks at from the start of a short value, reads bytes that
//   were written;
// - a field's line (ValueColumn, its value in pieces, the line end) takes at most
//   ValueColumn + length + Chunk bytes, and PUTENTRY asks for new room before a line that
//   does not have that much left, so no write passes the room ReportOut granted;
// - EntryRoom holds the entry's number line and the longest field line, so new room
//   always suffices;
// - LinePrefix is Chunk bytes, one piece that covers a name and its blanks to the value.
inline constexpr std::size_t EntryRoom = 4096;
static_assert(EntryRoom >= ValueColumn + 255 + Chunk && EntryRoom >= 10 + 10 + 2);
// A line of a value longer than 255 bytes is given room of its own size.
static_assert(ValueColumn + MaxFieldLength + Chunk <= ReportBufferSize);
static_assert(EntryRoom <= ReportBufferSize);
static_assert(decltype(FieldDescriptor::FieldName)::capacity < ValueColumn && ValueColumn <= Chunk);

// The start of each field's listing line (LINEHEAD).
char LinePrefix[MaxFields][Chunk];

void LINEEND(std::string_view eol) {
  CHWRITE(ReportOut, eol);
}

inline constexpr std::string_view TitleRule = " =======================";

// The name and extension parts, cut to 24 in all; under -i the name as the name source
// delivered it, whole, without its directory part.
void SHOWHEAD(std::string_view eol) {
  if (InfoFlag) {
    std::string_view name = BARENAME(CurName);
    CHWRITE(ReportOut, name);
    CHWRITE(ReportOut, TitleRule.substr(0, name.size() < 20 ? 24 - name.size() : 4));
  } else {
    CHWRITE(ReportOut, JOINSTR<24>(NAMEPART(CurName), EXTPART(CurName), TitleRule));
  }
  LINEEND(eol);
  LINEEND(eol);
}

void SHOWCNT(std::string_view eol) {
  CHWRITE(ReportOut, "Total: ");
  CHNUM(ReportOut, DBFRECS(CurTable), 0);
  CHWRITE(ReportOut, " Records");
  LINEEND(eol);
}

void SHOWSTRU(std::string_view eol) {
  LINEEND(eol);
  CHWRITE(ReportOut, "File Structure ---------");
  LINEEND(eol);
  for (std::int32_t k = 0; k < CurTable.FieldCount; ++k) {
    const FieldDescriptor& field = CurTable.Fields[k];
    // Under -i the name is every stored byte, and the decimal count follows the type.
    const std::string_view name =
        InfoFlag ? std::string_view(field.StoredName) : std::string_view(field.FieldName);
    CHWRITE(ReportOut, name);
    CHBLANKS(ReportOut, name.size() < StructColumn ? StructColumn - name.size() : 1);
    CHNUM(ReportOut, field.FieldLength, 6);
    CHCHAR(ReportOut, field.FieldType, 6);
    if (InfoFlag) CHNUM(ReportOut, field.FieldDecimals, 4);
    LINEEND(eol);
  }
  CHWRITE(ReportOut, "Total:      ");
  CHNUM(ReportOut, CurTable.RecordLength, 6);
  CHWRITE(ReportOut, " Bytes");
  LINEEND(eol);
  LINEEND(eol);
}

// The lines of an entry are formatted straight into room that ReportOut hands out, asked
// for EntryRoom bytes at a time: that keeps the write position in a register rather than in
// the channel, which every byte stored might alias. Prefixes, values and line ends are
// copied in fixed-size pieces, which may run past what they copy, within the spare room
// described above.
void PUTENTRY(const EntryNumber& number, const std::uint8_t* image, std::int32_t fieldCount,
              const char (&eol)[2], std::size_t eolSize) {
  const std::uint8_t* const imageEnd = image + CurTable.ImageSize + Chunk;
  char* start = CHROOM(ReportOut, EntryRoom);
  char* limit = start + EntryRoom;
  char* out = PUTNUMLN(number, start, eol, eolSize);
  const std::uint8_t* at = image;
  for (std::int32_t k = 0; k < fieldCount; ++k) {
    const std::size_t length = CurTable.Fields[k].FieldLength;
    const std::uint8_t* value = at + 1;
    const std::size_t need = ValueColumn + length + Chunk;
    if (static_cast<std::size_t>(limit - out) < need) {
      CHTAKE(ReportOut, static_cast<std::size_t>(out - start));
      const std::size_t room = need > EntryRoom ? need : EntryRoom;
      start = out = CHROOM(ReportOut, room);
      limit = start + room;
    }
    KARVEL_ASSERT(out + ValueColumn + length + Chunk <= limit);
    KARVEL_ASSERT(value + (length > WordSize ? length : WordSize) <= imageEnd);
    std::memcpy(out, LinePrefix[k], Chunk);
    const std::size_t kept = TRIMLEN(value, length);
    // PUTPIECE writes whole pieces, up to the next multiple of Chunk.
    KARVEL_ASSERT(out + ValueColumn + (kept + Chunk - 1) / Chunk * Chunk <= limit &&
                  value + (kept + Chunk - 1) / Chunk * Chunk <= imageEnd);
    PUTPIECE(out + ValueColumn, value, kept);
    std::memcpy(out + ValueColumn + kept, eol, 2);
    out += ValueColumn + kept + eolSize;
    at = value + length;
  }
  KARVEL_ASSERT(out <= limit);
  CHTAKE(ReportOut, static_cast<std::size_t>(out - start));
}

void SHOWLIST(std::string_view eol) {
  const std::uint32_t count = DBFRECS(CurTable);
  if (count == 0) return;
  const std::int32_t fieldCount = CurTable.FieldCount;
  LINEHEAD(CurTable, LinePrefix);
  char lineEnd[2];
  EOLPAIR(eol, lineEnd);

  std::uint8_t* image = IMAGEGET();
  EntryNumber number;
  for (std::uint32_t left = count; left > 0; --left) {
    NEXTNUM(number);
    if (LIVEREAD(image)) PUTENTRY(number, image, fieldCount, lineEnd, eol.size());
  }
  HEAPFREE(image);
}

}  // namespace

std::uint8_t* IMAGEGET() {
  // The image with the spare room for the pieces that run past its end (see EntryRoom);
  // the room is blank, so a piece never reads memory that was not written.
  auto* image = static_cast<std::uint8_t*>(HEAPGET(CurTable.ImageSize + Chunk));
  std::memset(image, ' ', CurTable.ImageSize + Chunk);
  return image;
}

bool LIVEREAD(std::uint8_t* image) {
  RecordRead result;
  DBFREAD(CurTable, image, result);
  if (result == RecordRead::Missing) {
    HEAPFREE(image);
    ERRORMSG("Cannot read record");
  }
  return result == RecordRead::Live;
}

namespace {

// The CSV rows or the listing. Values are decoded only when an option asks for it, and
// only then are the decoding and the memo file set up, for the time of the records alone;
// the plain values keep a fast path.
void SHOWRECS(std::string_view eol) {
  const bool decoded = TextFlag || BinaryFlag || MemoFlag;
  if (!decoded) {
    if (CsvFlag) {
      SHOWCSV(eol, false);
    } else {
      SHOWLIST(eol);
    }
    return;
  }
  TEXTOPEN(CurTable);
  MEMOBEGIN();
  if (CsvFlag) {
    SHOWCSV(eol, true);
  } else {
    SHOWTEXT(eol);
  }
  MEMOEND();
  TEXTDONE();
}

}  // namespace

void SHOWDBF() {
  const ShortString<2> eol = EolText;
  if (CsvFlag) {
    SHOWRECS(eol);
    return;
  }
  SHOWHEAD(eol);
  if (CountFlag) SHOWCNT(eol);
  if (StructFlag) SHOWSTRU(eol);
  if (InfoFlag) {
    // The structure ends with an empty line; the count alone does not.
    if (CountFlag && !StructFlag) LINEEND(eol);
    SHOWCHK(eol);
  }
  if (ListFlag) SHOWRECS(eol);
}

}  // namespace karvel
