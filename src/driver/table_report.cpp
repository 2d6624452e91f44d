// The table report; see table_report.h. It reads CurTable through the table file reader
// and writes only to ReportOut, without a flush per line: listing every record is the
// program's main work, so that path copies bytes and formats nothing per record but the
// entry number.
#include "driver/table_report.h"

#include "common/path_split.h"
#include "common/report_state.h"
#include "messages/messages.h"
#include "platform/heap.h"

namespace karvel {

TableFile CurTable;

namespace {

// A field's name, its blanks up to column 12 and one more: every value starts in column 14.
inline constexpr std::size_t ValueColumn = 13;
inline constexpr std::size_t StructColumn = 12;

// The size of the pieces in which an entry is put together.
inline constexpr std::size_t Chunk = 16;

// The start of each field's listing line, its name and blanks to column 13 (and on to the
// piece size), made once per table.
char LinePrefix[MaxFields][Chunk];

void LINEEND(std::string_view eol) {
  CHWRITE(ReportOut, eol);
}

void SHOWHEAD(std::string_view eol) {
  ShortString<24> title =
      JOINSTR<24>(NAMEPART(CurName), EXTPART(CurName), " =======================");
  CHWRITE(ReportOut, title);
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
    CHWRITE(ReportOut, field.FieldName);
    CHBLANKS(ReportOut, StructColumn - field.FieldName.size());
    CHNUM(ReportOut, field.FieldLength, 6);
    CHCHAR(ReportOut, field.FieldType, 6);
    LINEEND(eol);
  }
  CHWRITE(ReportOut, "Total:      ");
  CHNUM(ReportOut, CurTable.RecordLength, 6);
  CHWRITE(ReportOut, " Bytes");
  LINEEND(eol);
  LINEEND(eol);
}

// The length of a value without its trailing blanks, eight bytes at a time while it can.
std::size_t TRIMLEN(const std::uint8_t* value, std::size_t length) {
  constexpr std::uint64_t Blanks = 0x2020202020202020u;
  while (length >= 8) {
    std::uint64_t word;
    std::memcpy(&word, value + length - 8, 8);
    if (word != Blanks) break;
    length -= 8;
  }
  while (length > 0 && value[length - 1] == ' ') --length;
  return length;
}

// The entry number as decimal text, counted up in place: formatting it anew for every
// record would cost as much as the rest of the entry.
struct EntryNumber {
  char digits[10] = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0'};
  std::size_t first = 9;
};

void NEXTNUM(EntryNumber& number) {
  // A count has at most 10 digits, so the carry never runs off the front.
  std::size_t at = 9;
  while (number.digits[at] == '9') number.digits[at--] = '0';
  ++number.digits[at];
  if (at < number.first) number.first = at;
}

// One entry is built whole in text and handed to ReportOut in one write. Prefixes, values
// and line ends are copied in fixed-size pieces, which may run past what they copy: the
// image and the text have room for that, and the next piece overwrites the excess.
char* PUTENTRY(char* text, const EntryNumber& number, const std::uint8_t* image,
               const char (&eol)[2], std::size_t eolSize) {
  char* out = text;
  std::memcpy(out, "--------- ", 10);
  out += 10;
  std::memcpy(out, number.digits + number.first, 10 - number.first);
  out += 10 - number.first;
  std::memcpy(out, eol, 2);
  out += eolSize;
  const std::uint8_t* at = image;
  for (std::int32_t k = 0; k < CurTable.FieldCount; ++k) {
    std::size_t length = *at;
    const std::uint8_t* value = at + 1;
    std::memcpy(out, LinePrefix[k], Chunk);
    out += ValueColumn;
    std::size_t kept = TRIMLEN(value, length);
    for (std::size_t i = 0; i < kept; i += Chunk) std::memcpy(out + i, value + i, Chunk);
    out += kept;
    std::memcpy(out, eol, 2);
    out += eolSize;
    at += 1 + length;
  }
  return out;
}

void SHOWLIST(std::string_view eol) {
  const std::uint32_t count = DBFRECS(CurTable);
  if (count == 0) return;
  const std::int32_t fieldCount = CurTable.FieldCount;
  for (std::int32_t k = 0; k < fieldCount; ++k) {
    const ShortString<11>& name = CurTable.Fields[k].FieldName;
    std::memset(LinePrefix[k], ' ', Chunk);
    std::memcpy(LinePrefix[k], name.data(), name.size());
  }
  const char lineEnd[2] = {eol[0], eol.size() > 1 ? eol[1] : '\n'};

  // One block serves every record: the image, then the text of one entry.
  const std::size_t imageRoom = CurTable.ImageSize + Chunk;
  const std::size_t textRoom = 22 + static_cast<std::size_t>(fieldCount) * (ValueColumn + 2) +
                               (CurTable.ImageSize - fieldCount) + 2 * Chunk;
  auto* image = static_cast<std::uint8_t*>(HEAPGET(imageRoom + textRoom));
  std::memset(image, ' ', imageRoom);
  char* text = reinterpret_cast<char*>(image + imageRoom);

  EntryNumber number;
  for (std::uint32_t left = count; left > 0; --left) {
    NEXTNUM(number);
    RecordRead result;
    DBFREAD(CurTable, image, result);
    if (result == RecordRead::Deleted) continue;
    if (result == RecordRead::Missing) {
      HEAPFREE(image);
      ERRORMSG("Cannot read record");
    }
    char* end = PUTENTRY(text, number, image, lineEnd, eol.size());
    CHWRITE(ReportOut, text, static_cast<std::size_t>(end - text));
  }
  HEAPFREE(image);
}

}  // namespace

void SHOWDBF() {
  const ShortString<2> eol = EolText;
  SHOWHEAD(eol);
  if (CountFlag) SHOWCNT(eol);
  if (StructFlag) SHOWSTRU(eol);
  if (ListFlag) SHOWLIST(eol);
}

}  // namespace karvel
