// The report plan; see report_plan.h.
#include "report/report_plan.h"

#include <cstring>

#include "common/report_state.h"
#include "messages/messages.h"
#include "platform/heap.h"
#include "table/memo_file.h"

namespace karvel {

namespace {

constexpr std::uint8_t NullableFlag = 0x02;  // field flags: the field has a null bit

static_assert(decltype(FieldDescriptor::FieldName)::capacity < ValueColumn && ValueColumn <= Chunk);

}  // namespace

void PLANMAKE(TableFile& table, ReportPlan& plan) {
  plan.table = &table;
  ReportOptions& options = plan.options;
  options.count = CountFlag;
  options.structure = StructFlag;
  options.list = ListFlag;
  options.info = InfoFlag;
  options.csv = CsvFlag;
  options.json = JsonFlag;
  options.sql = SqlFlag;
  options.memo = MemoFlag;
  options.binary = BinaryFlag;
  options.text = TextFlag;
  options.codePage = CodePageName;
  options.eol = EolText;
  EOLPAIR(options.eol, options.lineEnd);
  options.name = CurName;

  // Null bits are numbered over the fields that have one, _NullFlags itself left out.
  const bool visual = ISVISUAL(table);
  std::int32_t nextBit = 0;
  std::uint32_t storedAt = 0;
  plan.rowCount = table.FieldCount;
  plan.nullFlags = false;
  plan.nullFlagsAt = 0;
  plan.nullFlagsLength = 0;
  for (std::int32_t k = 0; k < table.FieldCount; ++k) {
    const FieldDescriptor& field = table.Fields[k];
    FieldRow& row = plan.rows[k];
    row.index = k;
    row.storedAt = storedAt;
    row.imageAt = storedAt + static_cast<std::uint32_t>(k) + 1;
    row.length = field.FieldLength;
    row.kind = field.FieldType;
    row.nullBit = -1;
    if (visual && (field.FieldFlags & NullableFlag) != 0 && field.FieldType != '0')
      row.nullBit = nextBit++;
    if (visual && field.FieldType == '0' && !plan.nullFlags) {
      plan.nullFlags = true;
      plan.nullFlagsAt = row.imageAt;
      plan.nullFlagsLength = field.FieldLength;
    }
    row.numeric = field.FieldType == 'N' || field.FieldType == 'F';
    row.memo = ISMEMO(table, k);
    std::memset(row.linePrefix, ' ', sizeof row.linePrefix);
    std::memcpy(row.linePrefix, field.FieldName.data(), field.FieldName.size());
    storedAt += field.FieldLength;
  }
  plan.source = RecordSource{};
  plan.source.table = &table;
}

void RECSTART(ReportPlan& plan, bool inPlace) {
  RecordSource& source = plan.source;
  const TableFile& table = *plan.table;
  // The image with the spare room for the pieces that run past its end; the room is blank,
  // so a piece never reads memory that was not written.
  source.image = static_cast<std::uint8_t*>(HEAPGET(table.ImageSize + Chunk));
  std::memset(source.image, ' ', table.ImageSize + Chunk);
  source.next = 1;
  source.last = DBFRECS(table);
  source.inPlace = inPlace;
}

void RECDONE(ReportPlan& plan) {
  HEAPFREE(plan.source.image);
  plan.source.image = nullptr;
}

void RECMISS(RecordSource& source) {
  HEAPFREE(source.image);
  source.image = nullptr;
  ERRORMSG("Cannot read record");
}

}  // namespace karvel
