// Index files: the tags of a table's index, and the walk over a tag's keys in index order.
//
// Five formats are read: dBase III's NDX (one key, 512-byte blocks), Clipper's NTX (one
// key, 1024-byte pages, keys in the branch pages too), FoxPro's compound CDX and compact
// IDX (one or many tags, 512-byte nodes at byte offsets, leaves packed) and the older
// non-compact IDX (one key, 512-byte nodes of whole keys), and dBase IV and 7's production
// MDX (many tags, nodes of a block size the file gives, at 512-byte pages). The file
// is read through its own ReadBuffer, a node at a time, never whole. The keys are handed
// out as stored: character keys as their bytes, NDX numeric and date keys as 8-byte
// doubles, CDX numeric keys as FoxPro's order-preserving big-endian bytes, MDX numeric keys
// as dBase's 12-byte BCD and MDX dates as doubles.
//
// A walk holds one node per level of the tree. It never trusts the file: a pointer past
// the end, a node whose count does not fit it, more levels than MaxIndexDepth or more
// nodes read than the file holds (a loop of pointers) end the walk with a fault, which the
// caller reports.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/path_split.h"
#include "common/short_string.h"
#include "table/read_buffer.h"

namespace karvel {

enum class IndexFormat : std::uint8_t {
  None,
  Ndx,       // dBase III
  Ntx,       // Clipper
  Cdx,       // FoxPro compound, one file many tags
  Idx,       // FoxPro compact, one tag
  IdxPlain,  // FoxBASE and FoxPro's older non-compact IDX, one tag
  Mdx,       // dBase IV and 7's production index, many tags
};

// How a tag's keys are stored, which decides how two of them compare.
enum class KeyCoding : std::uint8_t {
  Text,     // bytes, compared as unsigned bytes
  Double,   // an 8-byte little-endian double (NDX numbers and dates)
  Ordered,  // bytes made to compare as unsigned bytes (CDX numbers, dates, integers)
  Bcd,      // dBase's 12-byte binary-coded decimal (MDX numbers)
};

// Why a walk or an open stopped.
enum class IndexFault : std::uint8_t {
  None,
  NotOpened,   // the file cannot be opened
  NotAnIndex,  // its header is none of the formats, or names nothing the reader can walk
  PastEnd,     // a pointer leads past the end of the file or off a node's boundary
  BadCount,    // a node's count of keys does not fit in the node
  Loop,        // the pointers lead round in a loop, or deeper than any real tree
};

inline constexpr std::size_t MaxIndexTags = 64;
inline constexpr std::size_t MaxKeyLength = 255;
inline constexpr std::uint32_t MaxIndexDepth = 16;

struct IndexTag {
  ShortString<31> TagName;  // as stored (CDX, MDX), or the file's base name upper-cased
  ShortString<255> KeyExpression;
  ShortString<255> ForExpression;  // empty for none
  char KeyType = 'C';              // C, N, D, or I (a CDX integer key)
  KeyCoding Coding = KeyCoding::Text;
  std::uint16_t KeyLength = 0;
  std::uint8_t Decimals = 0;  // NTX: the decimals of a numeric key
  bool Unique = false;
  bool Descending = false;
  bool Nullable = false;        // a CDX key of a nullable field: a leading 0x00 or 0x80
  std::int64_t Root = 0;        // the byte offset of the root node
  std::uint32_t EntrySize = 0;  // NDX, MDX: one entry's bytes
  std::uint16_t MaxItems = 0;   // NTX: the items a page holds
};

struct IndexFile {
  IndexFormat Format = IndexFormat::None;
  PathName IndexName;  // as messages show it
  std::uint32_t NodeSize = 512;
  std::uint32_t NodeAlign = 512;  // every node starts at a multiple of this
  std::uint32_t TagCount = 0;
  IndexTag Tags[MaxIndexTags];
  IndexFault Fault = IndexFault::None;  // why INDOPEN failed
  ReadBuffer Reader;
};

// The format an index file's extension names (.NDX, .NTX, .CDX, .IDX, .MDX, any case);
// None for another.
IndexFormat INDKIND(std::string_view name);
// True for the formats INDOPEN reads: all but None.
bool INDREADS(IndexFormat format);
// The format as the program shows it: "NDX (dBase III)", ...
std::string_view INDNAME(IndexFormat format);

// Opens the index file of the format and reads its tags. ok is false when the file cannot
// be opened, or its header does not describe a tree the reader can walk; Fault says which,
// and nothing is open. name is as messages show it, path as the file is opened.
void INDOPEN(std::string_view name, std::string_view path, IndexFormat format, IndexFile& index,
             bool& ok);
void INDCLOSE(IndexFile& index);
// The tag called name (compared case-insensitively), or -1.
std::int32_t INDTAG(const IndexFile& index, std::string_view name);

// One node of the walk, decoded.
struct IndexLevel {
  std::int64_t At = 0;
  std::uint32_t Count = 0;     // keys
  std::uint32_t Children = 0;  // child pointers: 0 in a leaf
  std::uint32_t Position = 0;  // the next key, or child, to take
  bool Descended = false;      // the child at Position has been walked
  bool KeysInBranch = false;   // the node's keys are keys of records (NTX), not guides
  std::uint32_t* Records = nullptr;
  std::int64_t* Child = nullptr;
  std::uint8_t* Keys = nullptr;  // Count keys of the tag's key length
};

struct IndexWalk {
  IndexFile* Index = nullptr;
  const IndexTag* Tag = nullptr;
  std::uint32_t Depth = 0;     // levels in use
  std::uint32_t Capacity = 0;  // keys one level holds
  IndexLevel Levels[MaxIndexDepth];
  std::uint8_t* Memory = nullptr;  // every level's arrays, from the heap
  std::uint64_t NodesRead = 0;
  std::uint64_t NodeLimit = 0;  // more nodes read than this: a loop
  IndexFault Fault = IndexFault::None;
  std::int64_t FaultAt = 0;  // the offset of the node at fault
};

// One key as the walk hands it out, valid until the next call.
struct IndexKey {
  const std::uint8_t* Bytes = nullptr;
  std::uint16_t Length = 0;
  std::uint32_t Record = 0;
};

// Starts a walk over tag of index from its first key.
void WALKOPEN(IndexFile& index, const IndexTag& tag, IndexWalk& walk);
// Starts a walk at the first key that is not less than key (compared over key's length:
// a prefix of a character key), descending the tree once.
void WALKSEEK(IndexFile& index, const IndexTag& tag, const std::uint8_t* key, std::uint16_t length,
              IndexWalk& walk);
// The next key in index order; false after the last one or at a fault (walk.Fault).
bool WALKNEXT(IndexWalk& walk, IndexKey& key);
void WALKDONE(IndexWalk& walk);

// How key compares with probe over probe's length: below 0, 0 or above 0, in the order the
// tag's coding gives (a descending tag's order reversed).
int KEYCMP(const IndexTag& tag, const std::uint8_t* key, const std::uint8_t* probe,
           std::uint16_t length);

// The value of a 12-byte BCD key: 0.d1d2...dn times ten to the power of byte 0 less 0x34,
// n digits (bits 2 to 6 of byte 1) packed two to a byte from byte 2, negative when bit 7 of
// byte 1 is set.
double BCDOF(const std::uint8_t* key);

// What a fault says in a message: "a pointer leads past the end of the file", ...
std::string_view FAULTTXT(IndexFault fault);

}  // namespace karvel
