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

// The start of each field's listing line, name and blanks, made once per table.
char LinePrefix[MaxFields][ValueColumn];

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

void SHOWLIST(std::string_view eol) {
  const std::uint32_t count = DBFRECS(CurTable);
  if (count == 0) return;
  for (std::int32_t k = 0; k < CurTable.FieldCount; ++k) {
    const ShortString<11>& name = CurTable.Fields[k].FieldName;
    std::memset(LinePrefix[k], ' ', ValueColumn);
    std::memcpy(LinePrefix[k], name.data(), name.size());
  }
  // One image serves every record of the table.
  auto* image = static_cast<std::uint8_t*>(HEAPGET(CurTable.ImageSize));
  for (std::uint64_t entry = 1; entry <= count; ++entry) {
    RecordRead result;
    DBFREAD(CurTable, image, result);
    if (result == RecordRead::Deleted) continue;
    if (result == RecordRead::Missing) {
      HEAPFREE(image);
      ERRORMSG("Cannot read record");
    }
    CHWRITE(ReportOut, "--------- ");
    CHNUM(ReportOut, static_cast<std::int64_t>(entry), 0);
    LINEEND(eol);
    const std::uint8_t* at = image;
    for (std::int32_t k = 0; k < CurTable.FieldCount; ++k) {
      std::size_t length = *at;
      CHWRITE(ReportOut, LinePrefix[k], ValueColumn);
      CHWRITE(ReportOut, reinterpret_cast<const char*>(at + 1), TRIMLEN(at + 1, length));
      LINEEND(eol);
      at += 1 + length;
    }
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
