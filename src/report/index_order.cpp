// Records in index order; see index_order.h.
#include "report/index_order.h"

#include <algorithm>
#include <cstring>

#include "messages/messages.h"
#include "platform/byte_file.h"
#include "platform/heap.h"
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

// The room of a batch's images: enough for a pass over the table's blocks to serve many
// records, little enough to stay a small part of memory. A walk starts with a small batch
// and makes it eight times larger at each refill, so that a lookup of a few keys reads no
// more than those.
inline constexpr std::uint64_t BatchRoom = 64u << 20;
inline constexpr std::uint32_t MaxBatch = 1u << 20;
inline constexpr std::uint32_t FirstBatch = 64;

// Fills the batch from the walk with the keys the source hands out: within the key looked
// up and the range of positions, their record numbers within the table.
void REFILL(RecordSource& source, IndexOrder& order) {
  TableFile& table = *source.table;
  KeyBatch& batch = order.Batch;
  if (BATCHFULL(batch)) BATCHGROW(batch);
  batch.Count = 0;
  batch.Next = 0;
  IndexKey key;
  while (!order.Ended && !BATCHFULL(batch)) {
    if (!WALKNEXT(order.Walk, key) ||
        (order.Seeking && KEYCMP(*order.Tag, key.Bytes, order.Probe, order.ProbeLength) != 0) ||
        order.Position >= source.last) {
      order.Ended = true;
      break;
    }
    ++order.Position;
    if (order.Position < source.first) continue;
    // A record number outside the table is the check's to report; the listing passes it.
    if (key.Record == 0 || key.Record > DBFRECS(table)) continue;
    BATCHPUT(batch, key);
  }
  BATCHREAD(table, batch);
}

}  // namespace

void BATCHMAKE(const TableFile& table, std::uint16_t keyLength, KeyBatch& batch) {
  batch = KeyBatch{};
  batch.KeyLength = keyLength;
  batch.ImageRoom = table.ImageSize + Chunk;
  const std::uint64_t fit = BatchRoom / (batch.ImageRoom + keyLength + 32u);
  const std::uint64_t records = DBFRECS(table) > 0 ? DBFRECS(table) : 1;
  const std::uint64_t limit = std::min({fit, records, std::uint64_t{MaxBatch}});
  batch.Limit = static_cast<std::uint32_t>(limit < 1 ? 1 : limit);
  BATCHGROW(batch);
}

void BATCHGROW(KeyBatch& batch) {
  if (batch.Capacity == batch.Limit) return;
  const std::uint32_t capacity = batch.Capacity == 0 ? std::min(FirstBatch, batch.Limit)
                                 : batch.Capacity > batch.Limit / 8 ? batch.Limit
                                                                    : 8 * batch.Capacity;
  if (batch.Capacity > 0) BATCHFREE(batch);
  batch.Capacity = capacity;
  batch.Records = static_cast<std::uint32_t*>(HEAPGET(sizeof(std::uint32_t) * capacity));
  batch.Sorted = static_cast<std::uint64_t*>(HEAPGET(sizeof(std::uint64_t) * capacity));
  batch.Results = static_cast<RecordRead*>(HEAPGET(sizeof(RecordRead) * capacity));
  batch.Keys = static_cast<std::uint8_t*>(HEAPGET(std::size_t{batch.KeyLength} * capacity + 1));
  batch.Images = static_cast<std::uint8_t*>(HEAPGET(std::size_t{batch.ImageRoom} * capacity));
}

void BATCHPUT(KeyBatch& batch, const IndexKey& key) {
  const std::uint32_t slot = batch.Count++;
  batch.Records[slot] = key.Record;
  std::memcpy(batch.Keys + std::size_t{slot} * batch.KeyLength, key.Bytes, batch.KeyLength);
}

void BATCHREAD(TableFile& table, KeyBatch& batch) {
  for (std::uint32_t slot = 0; slot < batch.Count; ++slot)
    batch.Sorted[slot] = std::uint64_t{batch.Records[slot]} << 32 | slot;
  std::sort(batch.Sorted, batch.Sorted + batch.Count);
  for (std::uint32_t i = 0; i < batch.Count; ++i) {
    const auto slot = static_cast<std::uint32_t>(batch.Sorted[i]);
    std::uint8_t* image = batch.Images + std::size_t{slot} * batch.ImageRoom;
    DBFSEEK(table, batch.Records[slot]);
    DBFREAD(table, image, batch.Results[slot]);
    // The spare bytes after the image are blank, so a reader past its end finds no stale byte.
    std::memset(image + table.ImageSize, ' ', Chunk);
  }
}

void BATCHFREE(KeyBatch& batch) {
  HEAPFREE(batch.Records);
  HEAPFREE(batch.Sorted);
  HEAPFREE(batch.Results);
  HEAPFREE(batch.Keys);
  HEAPFREE(batch.Images);
  batch.Records = nullptr;
  batch.Sorted = nullptr;
  batch.Results = nullptr;
  batch.Keys = nullptr;
  batch.Images = nullptr;
  batch.Capacity = 0;
  batch.Count = 0;
  batch.Next = 0;
}

std::uint32_t INDLOOK(const TableFile& table, std::string_view order, IndexPlace* places) {
  std::uint32_t count = 0;
  IndexPlace& own = places[count];
  own = IndexPlace{};
  own.Name = SIDENAME(table.TableName, ".CDX");
  own.Path = SIDENAME(table.TablePath, ".CDX");
  own.Format = IndexFormat::Cdx;
  own.Structural = true;
  own.Found = PRESENT(own.Path);
  if (!own.Found) {
    // dBase IV and 7 call theirs the production index.
    own.Name = SIDENAME(table.TableName, ".MDX");
    own.Path = SIDENAME(table.TablePath, ".MDX");
    own.Format = IndexFormat::Mdx;
    own.Found = PRESENT(own.Path);
  }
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
  if (place != nullptr && place->Found && !INDREADS(place->Format)) {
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
  order.Warned = false;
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
  BATCHMAKE(table, tag.KeyLength, order.Batch);
  return true;
}

bool ORDNEXT(RecordSource& source, Record& record) {
  IndexOrder& order = *source.order;
  KeyBatch& batch = order.Batch;
  for (;;) {
    if (batch.Next == batch.Count) {
      if (!order.Ended) {
        REFILL(source, order);
        continue;
      }
      // After the records that the tree led to, so that the warning follows them.
      if (order.Walk.Fault != IndexFault::None && !order.Warned)
        WARNNAME("Index \"", order.File.IndexName,
                 JOINSTR<127>("\" is damaged: ", FAULTTXT(order.Walk.Fault)));
      order.Warned = true;
      return false;
    }
    const std::uint32_t slot = batch.Next++;
    const RecordRead result = batch.Results[slot];
    // A record the file ends inside ends the records as it does in the table's order.
    if (result == RecordRead::Missing || result == RecordRead::Cut ||
        result == RecordRead::CutDeleted) {
      if (source.cut == CutRecord::Fatal) RECMISS(source);
      source.cutAt = batch.Records[slot];
      order.Ended = true;
      batch.Next = batch.Count;
      return false;
    }
    const bool deleted = result == RecordRead::Deleted;
    if (deleted && !source.deleted) continue;
    record.number = batch.Records[slot];
    record.deleted = deleted;
    record.stored = false;
    record.bytes = batch.Images + std::size_t{slot} * batch.ImageRoom;
    record.size = source.table->ImageSize;
    return true;
  }
}

void ORDDONE(IndexOrder& order) {
  BATCHFREE(order.Batch);
  WALKDONE(order.Walk);
  INDCLOSE(order.File);
}

}  // namespace karvel
