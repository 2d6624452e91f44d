// The listing of decoded values; see text_listing.h. Entries look exactly like those of the
// plain listing: a line of hyphens and the record number, then one line a field, its name
// and blanks up to column 13, then its text.
#include "driver/text_listing.h"

#include "driver/field_text.h"
#include "driver/memo_text.h"
#include "driver/table_report.h"
#include "messages/messages.h"
#include "platform/channel.h"
#include "platform/heap.h"

namespace karvel {

namespace {

inline constexpr std::size_t ValueColumn = 13;

void PUTFIELD(std::int32_t k, const std::uint8_t* value, std::size_t length, std::string_view eol) {
  const ShortString<11>& name = CurTable.Fields[k].FieldName;
  CHWRITE(ReportOut, name);
  CHBLANKS(ReportOut, ValueColumn - name.size());
  if (MEMOFLD(k) && PUTMEMO(k, value, length, eol)) {
    CHWRITE(ReportOut, eol);
    return;
  }
  ValueText text;
  FLDTEXT(CurTable, k, value, length, Controls::Escaped, text);
  CHWRITE(ReportOut, text);
  CHWRITE(ReportOut, eol);
}

}  // namespace

void SHOWTEXT(std::string_view eol) {
  const std::uint32_t count = DBFRECS(CurTable);
  if (count == 0) return;
  auto* image = static_cast<std::uint8_t*>(HEAPGET(CurTable.ImageSize + 1));
  for (std::uint32_t number = 1; number <= count; ++number) {
    RecordRead result;
    DBFREAD(CurTable, image, result);
    if (result == RecordRead::Deleted) continue;
    if (result == RecordRead::Missing) {
      HEAPFREE(image);
      ERRORMSG("Cannot read record");
    }
    CHWRITE(ReportOut, "--------- ");
    CHNUM(ReportOut, number, 0);
    CHWRITE(ReportOut, eol);
    const std::uint8_t* at = image;
    for (std::int32_t k = 0; k < CurTable.FieldCount; ++k) {
      const std::size_t length = *at;
      PUTFIELD(k, at + 1, length, eol);
      at += 1 + length;
    }
  }
  HEAPFREE(image);
}

}  // namespace karvel
