// Records in index order; see index_order.h.
#include "report/index_order.h"

#include "messages/messages.h"
#include "platform/byte_file.h"
#include "report/report_plan.h"

namespace karvel {

namespace {

bool PRESENT(std::string_view path) {
  ByteFile file;
  if (!BFOPEN(file, path)) return false;
  BFCLOSE(file);
  return true;
}

// The tag that option o names: the only tag of an NDX, NTX or IDX file, or a tag of the
// structural index by name.
const IndexTag* PICKTAG(const IndexFile& index, const IndexPlace& place, std::string_view name) {
  if (!place.Structural) return index.TagCount == 1 ? &index.Tags[0] : nullptr;
  const std::int32_t t = INDTAG(index, name);
  return t < 0 ? nullptr : &index.Tags[t];
}

}  // namespace

std::uint32_t INDLOOK(const TableFile& table, std::string_view order, IndexPlace* places) {
  std::uint32_t count = 0;
  IndexPlace& own = places[count];
  own = IndexPlace{};
  own.Name = SIDENAME(table.TableName, ".CDX");
  own.Path = SIDENAME(table.TablePath, ".CDX");
  own.Format = IndexFormat::Cdx;
  own.Structural = true;
  own.Found = PRESENT(own.Path);
  // A header that claims an index which is not there (tables are often copied without
  // theirs) adds nothing: the report of such a table is that of one without.
  if (own.Found) ++count;
  if (order.find('.') != std::string_view::npos) {
    IndexPlace& named = places[count++];
    named = IndexPlace{};
    named.Name = order;
    named.Path = order;
    named.Format = INDKIND(order);
    named.Found = PRESENT(order);
  }
  return count;
}

bool ORDOPEN(ReportPlan& plan, IndexOrder& order) {
  TableFile& table = *plan.table;
  const ReportOptions& options = plan.options;
  IndexPlace places[2];
  const std::uint32_t count = INDLOOK(table, options.order, places);
  const bool named = options.order.view().find('.') != std::string_view::npos;
  const IndexPlace* place = nullptr;
  for (std::uint32_t p = 0; p < count; ++p)
    if (places[p].Structural != named) place = &places[p];
  if (place != nullptr && named && !place->Found) {
    WARNNAME("Index \"", place->Name, "\" not found");
    return false;
  }
  if (place != nullptr && named && place->Format == IndexFormat::None) {
    WARNNAME("Index \"", place->Name, "\" is of no format the program reads");
    return false;
  }
  bool ok = place != nullptr && place->Found;
  if (ok) INDOPEN(place->Name, place->Path, place->Format, order.File, ok);
  if (!ok && place != nullptr && place->Found) {
    WARNNAME("Index \"", place->Name,
             JOINSTR<127>("\" cannot be read: ", FAULTTXT(order.File.Fault)));
    return false;
  }
  order.Tag = ok ? PICKTAG(order.File, *place, options.order) : nullptr;
  if (order.Tag == nullptr) {
    if (ok) INDCLOSE(order.File);
    WARNNAME(JOINSTR<127>("Tag \"", options.order, "\" not in \""), options.name, "\"");
    return false;
  }
  IndexTag& tag = order.File.Tags[order.Tag - order.File.Tags];
  KEYBIND(table, tag, order.File.Format, order.Expr);
  order.Position = 0;
  order.Ended = false;
  order.Seeking = options.seek;
  if (order.Seeking) {
    if (!KEYFIND(tag, order.Expr, options.seekKey, order.Probe, order.ProbeLength)) {
      WARNNAME(JOINSTR<127>("Key \"", options.seekKey, "\" is no value of tag \"", tag.TagName,
                            "\" in \""),
               options.name, "\"");
      INDCLOSE(order.File);
      return false;
    }
    WALKSEEK(order.File, tag, order.Probe, order.ProbeLength, order.Walk);
  } else {
    WALKOPEN(order.File, tag, order.Walk);
  }
  return true;
}

bool ORDNEXT(RecordSource& source, Record& record) {
  IndexOrder& order = *source.order;
  TableFile& table = *source.table;
  IndexKey key;
  while (!order.Ended && WALKNEXT(order.Walk, key)) {
    if (order.Seeking && KEYCMP(*order.Tag, key.Bytes, order.Probe, order.ProbeLength) != 0) break;
    ++order.Position;
    if (order.Position < source.first) continue;
    if (order.Position > source.last) break;
    // A record number outside the table is the check's to report; the listing passes it.
    if (key.Record == 0 || key.Record > DBFRECS(table)) continue;
    DBFSEEK(table, key.Record);
    RecordRead result;
    DBFREAD(table, source.image, result);
    if (result == RecordRead::Missing) RECMISS(source);
    const bool deleted = result == RecordRead::Deleted || result == RecordRead::CutDeleted;
    if (deleted && !source.deleted) continue;
    record.number = key.Record;
    record.deleted = deleted;
    record.cut = result == RecordRead::Cut || result == RecordRead::CutDeleted;
    record.stored = false;
    record.bytes = source.image;
    record.size = table.ImageSize;
    return true;
  }
  if (!order.Ended && order.Walk.Fault != IndexFault::None) {
    WARNNAME("Index \"", order.File.IndexName,
             JOINSTR<127>("\" is damaged: ", FAULTTXT(order.Walk.Fault)));
  }
  order.Ended = true;
  return false;
}

void ORDDONE(IndexOrder& order) {
  WALKDONE(order.Walk);
  INDCLOSE(order.File);
}

}  // namespace karvel
