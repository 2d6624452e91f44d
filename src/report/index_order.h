// Records in index order (options o and k): which index files a table has, and the part of
// the record source that walks a tag and reaches each record by DBFSEEK.
//
// A table's structural index (FoxPro's CDX) has the table's base name and is found as its
// memo file is; an NDX, NTX or IDX file is named by option o (a name holding a ".") and
// found as a table name is. The walk, the open index and the key looked up belong to the
// record source of the table's plan, made by RECSTART and released by RECDONE.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/path_split.h"
#include "table/index_file.h"
#include "table/index_key.h"
#include "table/table_file.h"

namespace karvel {

struct ReportPlan;
struct RecordSource;
struct Record;

// An index file a table has, found or not.
struct IndexPlace {
  PathName Name;  // as messages show it
  PathName Path;  // as it is opened
  IndexFormat Format = IndexFormat::None;
  bool Found = false;       // the file is there
  bool Structural = false;  // the table's own CDX
};

// The index files of table: its structural CDX (or, for want of one, its production MDX)
// when the file is there, and the file that option o names
// (order, when it holds a "."), found or not. The number of places filled (at most 2).
std::uint32_t INDLOOK(const TableFile& table, std::string_view order, IndexPlace* places);

// Keys taken from a walk a batch at a time, and their records read in the order of the
// file, so that records in index order cost a pass over the table's blocks a batch, not a
// read of the file each. Each slot holds a key, the key's record number, and the record's
// image (with Chunk blanks after it).
struct KeyBatch {
  std::uint32_t Capacity = 0;
  std::uint32_t Limit = 0;  // the most slots it grows to
  std::uint32_t Count = 0;  // slots filled
  std::uint32_t Next = 0;   // the next slot to hand out
  std::uint16_t KeyLength = 0;
  std::uint32_t ImageRoom = 0;  // the bytes of one slot's image
  std::uint32_t* Records = nullptr;
  std::uint8_t* Keys = nullptr;
  RecordRead* Results = nullptr;
  std::uint8_t* Images = nullptr;
  std::uint64_t* Sorted = nullptr;  // record number and slot, for the reads in file order
};

// Makes batch for keys of keyLength bytes and records of table, with a few slots; BATCHGROW
// makes them eight times more, up to as many as fit in the room the program gives a batch (and no
// more than the table has records). Growing empties the batch.
void BATCHMAKE(const TableFile& table, std::uint16_t keyLength, KeyBatch& batch);
void BATCHGROW(KeyBatch& batch);
// Adds a key and its record number; BATCHFULL tells when the batch has no slot left.
void BATCHPUT(KeyBatch& batch, const IndexKey& key);
inline bool BATCHFULL(const KeyBatch& batch) {
  return batch.Count == batch.Capacity;
}
// Reads the record of every slot, in the order of the record numbers, into its image.
void BATCHREAD(TableFile& table, KeyBatch& batch);
void BATCHFREE(KeyBatch& batch);

// The walk of one tag as the record source uses it.
struct IndexOrder {
  IndexFile File;
  IndexWalk Walk;
  const IndexTag* Tag = nullptr;
  KeyExpr Expr;
  bool Seeking = false;  // option k: only the keys that begin with Probe
  std::uint8_t Probe[MaxKeyLength] = {};
  std::uint16_t ProbeLength = 0;
  std::uint32_t Position = 0;  // keys taken so far: what option n counts
  bool Ended = false;          // the walk has handed out its last key
  bool Warned = false;         // a damaged tree has been reported
  KeyBatch Batch;
};

// Opens the index and tag that plan's option o names and starts the walk, at option k's
// key when it is given. False, after a warning, when there is no such tag or index; the
// source then hands out no record.
bool ORDOPEN(ReportPlan& plan, IndexOrder& order);
// The next record in index order; false after the last, or at a fault of the index (a
// warning).
bool ORDNEXT(RecordSource& source, Record& record);
void ORDDONE(IndexOrder& order);

}  // namespace karvel
