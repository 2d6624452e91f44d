// Index files; see index_file.h. Every node is read through the index's ReadBuffer into the
// walk's level for it and decoded there: entries into arrays of records, children and
// keys, so that the walk itself is the same for every format.
#include "table/index_file.h"

#include <cmath>
#include <cstring>

#include "common/byte_order.h"
#include "common/upcase.h"
#include "platform/file_lookup.h"
#include "platform/heap.h"

namespace karvel {

namespace {

inline constexpr std::uint16_t IndexBufferSize = 16384;
inline constexpr std::uint32_t NdxBlock = 512;
inline constexpr std::uint32_t NtxPage = 1024;
inline constexpr std::uint32_t CdxNode = 512;
// An MDX counts in pages of 512 bytes; its nodes are blocks of 1 to 32 pages, its tag table
// follows the file's header.
inline constexpr std::uint32_t MdxPage = 512;
inline constexpr std::uint32_t MdxMaxPages = 32;
inline constexpr std::uint32_t MdxTagTable = 544;
// The largest node of any format read.
inline constexpr std::uint32_t MaxNode = MdxPage * MdxMaxPages;

// The stored text from offset, up to its first zero byte or width bytes.
void READTEXT(ReadBuffer& rb, std::int64_t offset, std::uint32_t width, ShortString<255>& text) {
  std::uint8_t bytes[256] = {};
  if (width > 255) width = 255;
  RBREADAT(rb, offset, bytes, width);
  text.assign(std::string_view(reinterpret_cast<const char*>(bytes),
                               strnlen(reinterpret_cast<const char*>(bytes), width)));
  // Writers pad expressions with blanks as well as zero bytes.
  while (!text.empty() && text.view().back() == ' ') text.truncate(text.size() - 1);
}

// The bytes at offset; false when the file does not hold them all.
bool READFULL(ReadBuffer& rb, std::int64_t offset, std::uint8_t* bytes, std::uint32_t count) {
  if (offset < 0 || offset + count > rb.FileLength) return false;
  return RBREADAT(rb, offset, bytes, count) == count;
}

void BASETAG(std::string_view name, IndexTag& tag) {
  const std::string_view bare = BARENAME(name);
  const std::size_t dot = bare.find('.');
  tag.TagName.assign(bare.substr(0, dot));
  UPSTR(tag.TagName);
}

bool NDXHEAD(IndexFile& index) {
  ReadBuffer& rb = index.Reader;
  std::uint8_t head[24];
  if (!READFULL(rb, 0, head, sizeof head)) return false;
  IndexTag& tag = index.Tags[0];
  tag.Root = static_cast<std::int64_t>(LITTLEND(head, 4)) * NdxBlock;
  tag.KeyLength = static_cast<std::uint16_t>(LITTLEND(head + 12, 2));
  const auto type = LITTLEND(head + 16, 2);
  tag.EntrySize = static_cast<std::uint32_t>(LITTLEND(head + 18, 2));
  tag.Unique = head[23] != 0;
  tag.KeyType = type == 0 ? 'C' : 'N';
  tag.Coding = type == 0 ? KeyCoding::Text : KeyCoding::Double;
  if (type != 0 && tag.KeyLength != 8) return false;
  READTEXT(rb, 24, 488, tag.KeyExpression);
  index.NodeSize = NdxBlock;
  return tag.KeyLength > 0 && tag.KeyLength <= MaxKeyLength &&
         tag.EntrySize >= tag.KeyLength + 8u && tag.EntrySize <= NdxBlock - 8;
}

bool NTXHEAD(IndexFile& index) {
  ReadBuffer& rb = index.Reader;
  std::uint8_t head[22];
  if (!READFULL(rb, 0, head, sizeof head)) return false;
  IndexTag& tag = index.Tags[0];
  tag.Root = static_cast<std::int64_t>(LITTLEND(head + 4, 4));
  const auto itemSize = LITTLEND(head + 12, 2);
  tag.KeyLength = static_cast<std::uint16_t>(LITTLEND(head + 14, 2));
  tag.Decimals = static_cast<std::uint8_t>(LITTLEND(head + 16, 2));
  tag.MaxItems = static_cast<std::uint16_t>(LITTLEND(head + 18, 2));
  READTEXT(rb, 22, 256, tag.KeyExpression);
  std::uint8_t flags[4] = {};
  RBREADAT(rb, 278, flags, sizeof flags);
  tag.Unique = flags[0] != 0;
  tag.Descending = flags[2] != 0;
  READTEXT(rb, 282, 256, tag.ForExpression);
  tag.KeyType = 'C';
  tag.Coding = KeyCoding::Text;
  index.NodeSize = NtxPage;
  return tag.KeyLength > 0 && tag.KeyLength <= MaxKeyLength && itemSize == tag.KeyLength + 8u &&
         tag.MaxItems > 0 && 2u + 2u * (tag.MaxItems + 1u) <= NtxPage;
}

// A FoxPro tag header at offset.
bool CDXHEAD(ReadBuffer& rb, std::int64_t offset, IndexTag& tag, std::uint8_t& options) {
  std::uint8_t head[16];
  std::uint8_t tail[12];
  if (!READFULL(rb, offset, head, sizeof head) || !READFULL(rb, offset + 500, tail, sizeof tail))
    return false;
  tag.Root = static_cast<std::int64_t>(LITTLEND(head, 4));
  tag.KeyLength = static_cast<std::uint16_t>(LITTLEND(head + 12, 2));
  options = head[14];
  tag.Unique = (options & 0x01) != 0;
  tag.Descending = LITTLEND(tail + 2, 2) != 0;
  const auto forLength = static_cast<std::uint32_t>(LITTLEND(tail + 6, 2));
  const auto keyLength = static_cast<std::uint32_t>(LITTLEND(tail + 10, 2));
  READTEXT(rb, offset + 512, keyLength, tag.KeyExpression);
  if (forLength > 1) READTEXT(rb, offset + 512 + keyLength, forLength, tag.ForExpression);
  tag.KeyType = 'C';
  tag.Coding = KeyCoding::Text;
  return tag.KeyLength > 0 && tag.KeyLength <= MaxKeyLength && (options & 0x20) != 0;
}

// The non-compact IDX header: root @0, key length @12, options @14, then the key and FOR
// expressions in 220 bytes each. It has no descending order.
bool IDXHEAD(IndexFile& index) {
  ReadBuffer& rb = index.Reader;
  std::uint8_t head[16];
  if (!READFULL(rb, 0, head, sizeof head)) return false;
  IndexTag& tag = index.Tags[0];
  tag.Root = static_cast<std::int64_t>(LITTLEND(head, 4));
  tag.KeyLength = static_cast<std::uint16_t>(LITTLEND(head + 12, 2));
  tag.Unique = (head[14] & 0x01) != 0;
  READTEXT(rb, 16, 220, tag.KeyExpression);
  if ((head[14] & 0x08) != 0) READTEXT(rb, 236, 220, tag.ForExpression);
  BASETAG(index.IndexName, tag);
  index.Format = IndexFormat::IdxPlain;
  index.TagCount = 1;
  return tag.KeyLength > 0 && tag.KeyLength <= MaxKeyLength && 12u + tag.KeyLength + 4u <= CdxNode;
}

bool CDXTAGS(IndexFile& index) {
  ReadBuffer& rb = index.Reader;
  IndexTag directory;
  std::uint8_t options = 0;
  index.NodeSize = CdxNode;
  if (!CDXHEAD(rb, 0, directory, options))
    return index.Format == IndexFormat::Idx && (options & 0x20) == 0 && IDXHEAD(index);
  if ((options & 0x40) == 0) {
    index.Format = IndexFormat::Idx;
    index.Tags[0] = directory;
    BASETAG(index.IndexName, index.Tags[0]);
    index.TagCount = 1;
    return true;
  }
  // The directory is a tag of its own: its keys are the tag names, its records the offsets
  // of the tag headers.
  IndexWalk walk;
  WALKOPEN(index, directory, walk);
  IndexKey key;
  index.TagCount = 0;
  bool ok = true;
  while (ok && WALKNEXT(walk, key) && index.TagCount < MaxIndexTags) {
    IndexTag& tag = index.Tags[index.TagCount];
    std::uint8_t tagOptions = 0;
    ok = CDXHEAD(rb, key.Record, tag, tagOptions);
    std::size_t length = key.Length;
    while (length > 0 && (key.Bytes[length - 1] == ' ' || key.Bytes[length - 1] == 0)) --length;
    tag.TagName.assign(std::string_view(reinterpret_cast<const char*>(key.Bytes), length));
    ++index.TagCount;
  }
  ok = ok && walk.Fault == IndexFault::None;
  WALKDONE(walk);
  return ok;
}

// A dBase IV or 7 tag header at page: root page @0, key format @8 (0x08 descending), key
// length @12, item length @18, unique flag @23, the key expression from @24 (220 bytes);
// where byte 245 is set, the FOR expression from @246.
bool MDXHEAD(IndexFile& index, std::int64_t page, char type, IndexTag& tag) {
  ReadBuffer& rb = index.Reader;
  std::uint8_t head[24];
  const std::int64_t at = page * MdxPage;
  std::uint8_t hasFor = 0;
  if (!READFULL(rb, at, head, sizeof head) || !READFULL(rb, at + 245, &hasFor, 1)) return false;
  tag.Root = static_cast<std::int64_t>(LITTLEND(head, 4)) * MdxPage;
  tag.Descending = (head[8] & 0x08) != 0;
  tag.KeyLength = static_cast<std::uint16_t>(LITTLEND(head + 12, 2));
  tag.EntrySize = static_cast<std::uint32_t>(LITTLEND(head + 18, 2));
  tag.Unique = head[23] != 0;
  READTEXT(rb, at + 24, 220, tag.KeyExpression);
  if (hasFor != 0) READTEXT(rb, at + 246, 220, tag.ForExpression);
  switch (type) {
    case 'C':
      tag.KeyType = 'C';
      tag.Coding = KeyCoding::Text;
      break;
    case 'N':
    case 'F':
      tag.KeyType = 'N';
      tag.Coding = KeyCoding::Bcd;
      if (tag.KeyLength != 12) return false;
      break;
    case 'D':
      tag.KeyType = 'D';
      tag.Coding = KeyCoding::Double;
      if (tag.KeyLength != 8) return false;
      break;
    default:
      return false;
  }
  return tag.KeyLength > 0 && tag.KeyLength <= MaxKeyLength &&
         tag.EntrySize >= tag.KeyLength + 4u && 8 + tag.EntrySize + 4 <= index.NodeSize;
}

// The file header: block size in pages u16 @20, tag table entry length @26, tags in use
// u16 @28; each tag table entry: tag header page u32 @0, name @4 (11 bytes), key type @20.
bool MDXTAGS(IndexFile& index) {
  ReadBuffer& rb = index.Reader;
  std::uint8_t head[30];
  if (!READFULL(rb, 0, head, sizeof head)) return false;
  const auto pages = static_cast<std::uint32_t>(LITTLEND(head + 20, 2));
  const std::uint32_t entryLength = head[26];
  const auto tags = static_cast<std::uint32_t>(LITTLEND(head + 28, 2));
  if (pages == 0 || pages > MdxMaxPages || entryLength < 21 || tags > MaxIndexTags) return false;
  index.NodeSize = pages * MdxPage;
  index.TagCount = 0;
  for (std::uint32_t t = 0; t < tags; ++t) {
    std::uint8_t entry[21];
    if (!READFULL(rb, MdxTagTable + t * entryLength, entry, sizeof entry)) return false;
    IndexTag& tag = index.Tags[t];
    const char* name = reinterpret_cast<const char*>(entry + 4);
    std::size_t length = strnlen(name, 11);
    while (length > 0 && name[length - 1] == ' ') --length;
    tag.TagName.assign(std::string_view(name, length));
    if (!MDXHEAD(index, static_cast<std::int64_t>(LITTLEND(entry, 4)), static_cast<char>(entry[20]),
                 tag))
      return false;
    ++index.TagCount;
  }
  return true;
}

// Where the keys of a node start and how they are laid out is each format's own; these
// decode one node into level. False with walk.Fault set when the node cannot be right.
bool FAULT(IndexWalk& walk, IndexFault fault, std::int64_t at) {
  walk.Fault = fault;
  walk.FaultAt = at;
  return false;
}

bool NDXNODE(IndexWalk& walk, const std::uint8_t* node, IndexLevel& level) {
  const IndexTag& tag = *walk.Tag;
  const std::uint32_t count = static_cast<std::uint32_t>(LITTLEND(node, 4));
  // The entries and, in a branch, the child pointer after the last.
  if (count > (NdxBlock - 8) / tag.EntrySize || count > walk.Capacity)
    return FAULT(walk, IndexFault::BadCount, level.At);
  const bool leaf = count == 0 || LITTLEND(node + 4, 4) == 0;
  level.Count = leaf ? count : 0;
  level.Children = leaf ? 0 : count + 1;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = node + 4 + i * tag.EntrySize;
    if (leaf) {
      level.Records[i] = static_cast<std::uint32_t>(LITTLEND(entry + 4, 4));
      std::memcpy(level.Keys + i * tag.KeyLength, entry + 8, tag.KeyLength);
    } else {
      level.Child[i] = static_cast<std::int64_t>(LITTLEND(entry, 4)) * NdxBlock;
    }
  }
  // The last child of a branch, after its last entry: the keys above all its keys.
  if (!leaf)
    level.Child[count] =
        static_cast<std::int64_t>(LITTLEND(node + 4 + count * tag.EntrySize, 4)) * NdxBlock;
  return true;
}

bool NTXNODE(IndexWalk& walk, const std::uint8_t* node, IndexLevel& level) {
  const IndexTag& tag = *walk.Tag;
  const std::uint32_t count = static_cast<std::uint32_t>(LITTLEND(node, 2));
  if (count > tag.MaxItems || count > walk.Capacity)
    return FAULT(walk, IndexFault::BadCount, level.At);
  const std::uint32_t itemSize = tag.KeyLength + 8u;
  bool leaf = true;
  for (std::uint32_t i = 0; i <= count; ++i) {
    const auto offset = static_cast<std::uint32_t>(LITTLEND(node + 2 + 2 * i, 2));
    if (offset + itemSize > NtxPage && !(i == count && offset + 4 <= NtxPage))
      return FAULT(walk, IndexFault::BadCount, level.At);
    const std::uint8_t* item = node + offset;
    level.Child[i] = static_cast<std::int64_t>(LITTLEND(item, 4));
    if (level.Child[i] != 0) leaf = false;
    if (i < count) {
      level.Records[i] = static_cast<std::uint32_t>(LITTLEND(item + 4, 4));
      std::memcpy(level.Keys + i * tag.KeyLength, item + 8, tag.KeyLength);
    }
  }
  level.Count = count;
  level.Children = leaf ? 0 : count + 1;
  level.KeysInBranch = true;
  return true;
}

// A non-compact IDX node: the CDX node's first 12 bytes, then {key, u32 BE} entries, whose
// numbers are records in a leaf and child offsets in a branch.
bool IDXNODE(IndexWalk& walk, const std::uint8_t* node, IndexLevel& level) {
  const std::uint32_t keyLength = walk.Tag->KeyLength;
  const bool leaf = (LITTLEND(node, 2) & 2) != 0;
  const std::uint32_t count = static_cast<std::uint32_t>(LITTLEND(node + 2, 2));
  if (count > walk.Capacity || 12 + count * (keyLength + 4) > CdxNode)
    return FAULT(walk, IndexFault::BadCount, level.At);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = node + 12 + i * (keyLength + 4);
    const auto number = BIGEND(entry + keyLength, 4);
    if (leaf) {
      level.Records[i] = static_cast<std::uint32_t>(number);
      std::memcpy(level.Keys + i * keyLength, entry, keyLength);
    } else {
      level.Child[i] = static_cast<std::int64_t>(number);
    }
  }
  level.Count = leaf ? count : 0;
  level.Children = leaf ? 0 : count;
  return true;
}

// An MDX node: u32 count, u32 previous block, then {u32 pointer, key} items; a branch has
// one more pointer after its last key, a leaf a zero there, and its pointers are records.
bool MDXNODE(IndexWalk& walk, const std::uint8_t* node, IndexLevel& level) {
  const IndexTag& tag = *walk.Tag;
  const std::uint32_t count = static_cast<std::uint32_t>(LITTLEND(node, 4));
  if (count > walk.Capacity || 8 + count * tag.EntrySize + 4 > walk.Index->NodeSize)
    return FAULT(walk, IndexFault::BadCount, level.At);
  const bool leaf = LITTLEND(node + 8 + count * tag.EntrySize, 4) == 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* item = node + 8 + i * tag.EntrySize;
    if (leaf) {
      level.Records[i] = static_cast<std::uint32_t>(LITTLEND(item, 4));
      std::memcpy(level.Keys + i * tag.KeyLength, item + 4, tag.KeyLength);
    } else {
      level.Child[i] = static_cast<std::int64_t>(LITTLEND(item, 4)) * MdxPage;
    }
  }
  if (!leaf)
    level.Child[count] =
        static_cast<std::int64_t>(LITTLEND(node + 8 + count * tag.EntrySize, 4)) * MdxPage;
  level.Count = leaf ? count : 0;
  level.Children = leaf ? 0 : count + 1;
  return true;
}

bool CDXNODE(IndexWalk& walk, const std::uint8_t* node, IndexLevel& level) {
  const IndexTag& tag = *walk.Tag;
  const std::uint32_t keyLength = tag.KeyLength;
  const auto attribute = LITTLEND(node, 2);
  const std::uint32_t count = static_cast<std::uint32_t>(LITTLEND(node + 2, 2));
  if (count > walk.Capacity) return FAULT(walk, IndexFault::BadCount, level.At);
  if ((attribute & 2) == 0) {
    // A branch: {key, record, child} from byte 12, big-endian numbers.
    if (12 + count * (keyLength + 8) > CdxNode) return FAULT(walk, IndexFault::BadCount, level.At);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* entry = node + 12 + i * (keyLength + 8);
      level.Child[i] = static_cast<std::int64_t>(BIGEND(entry + keyLength + 4, 4));
    }
    level.Count = 0;
    level.Children = count;
    return true;
  }
  const std::uint32_t recordMask = static_cast<std::uint32_t>(LITTLEND(node + 14, 4));
  const std::uint8_t duplicateMask = node[18];
  const std::uint8_t trailMask = node[19];
  const std::uint8_t recordBits = node[20];
  const std::uint8_t duplicateBits = node[21];
  const std::uint8_t entryBytes = node[23];
  if (entryBytes == 0 || entryBytes > 8 || recordBits + duplicateBits + node[22] > 8 * entryBytes ||
      24 + count * entryBytes > CdxNode)
    return FAULT(walk, IndexFault::BadCount, level.At);
  const std::uint8_t fill = tag.Coding == KeyCoding::Text ? ' ' : 0;
  std::uint32_t keyEnd = CdxNode;
  const std::uint32_t entriesEnd = 24 + count * entryBytes;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t packed = LITTLEND(node + 24 + i * entryBytes, entryBytes);
    const auto duplicates = static_cast<std::uint32_t>((packed >> recordBits) & duplicateMask);
    const auto trailing =
        static_cast<std::uint32_t>((packed >> (recordBits + duplicateBits)) & trailMask);
    std::uint8_t* key = level.Keys + i * keyLength;
    if (duplicates + trailing > keyLength || (i == 0 && duplicates > 0))
      return FAULT(walk, IndexFault::BadCount, level.At);
    const std::uint32_t stored = keyLength - duplicates - trailing;
    if (keyEnd < entriesEnd + stored) return FAULT(walk, IndexFault::BadCount, level.At);
    keyEnd -= stored;
    if (duplicates > 0) std::memcpy(key, key - keyLength, duplicates);
    std::memcpy(key + duplicates, node + keyEnd, stored);
    std::memset(key + duplicates + stored, fill, trailing);
    level.Records[i] = static_cast<std::uint32_t>(packed & recordMask);
  }
  level.Count = count;
  level.Children = 0;
  return true;
}

// Reads the node at offset into a new level below the others.
bool PUSHNODE(IndexWalk& walk, std::int64_t at) {
  IndexFile& index = *walk.Index;
  if (walk.Depth == MaxIndexDepth || ++walk.NodesRead > walk.NodeLimit)
    return FAULT(walk, IndexFault::Loop, at);
  if (at <= 0 || at % index.NodeAlign != 0 || at + index.NodeSize > index.Reader.FileLength)
    return FAULT(walk, IndexFault::PastEnd, at);
  for (std::uint32_t d = 0; d < walk.Depth; ++d)
    if (walk.Levels[d].At == at) return FAULT(walk, IndexFault::Loop, at);
  std::uint8_t node[MaxNode];
  RBREADAT(index.Reader, at, node, index.NodeSize);
  IndexLevel& level = walk.Levels[walk.Depth];
  level.At = at;
  level.Position = 0;
  level.Descended = false;
  level.KeysInBranch = false;
  bool ok = false;
  switch (index.Format) {
    case IndexFormat::Ndx:
      ok = NDXNODE(walk, node, level);
      break;
    case IndexFormat::Ntx:
      ok = NTXNODE(walk, node, level);
      break;
    case IndexFormat::Cdx:
    case IndexFormat::Idx:
      ok = CDXNODE(walk, node, level);
      break;
    case IndexFormat::IdxPlain:
      ok = IDXNODE(walk, node, level);
      break;
    case IndexFormat::Mdx:
      ok = MDXNODE(walk, node, level);
      break;
    case IndexFormat::None:
      break;
  }
  if (!ok) return false;
  ++walk.Depth;
  return true;
}

// The first key of level not less than probe, by halves: the keys of a node are in order.
std::uint32_t FIRSTNOT(const IndexWalk& walk, const IndexLevel& level, const std::uint8_t* probe,
                       std::uint16_t length) {
  std::uint32_t low = 0;
  std::uint32_t high = level.Count;
  while (low < high) {
    const std::uint32_t middle = (low + high) / 2;
    if (KEYCMP(*walk.Tag, level.Keys + middle * walk.Tag->KeyLength, probe, length) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

void WALKMAKE(IndexFile& index, const IndexTag& tag, IndexWalk& walk) {
  walk.Index = &index;
  walk.Tag = &tag;
  walk.Depth = 0;
  walk.NodesRead = 0;
  walk.Fault = IndexFault::None;
  walk.FaultAt = 0;
  walk.NodeLimit = static_cast<std::uint64_t>(index.Reader.FileLength / index.NodeSize) + 1;
  // A CDX leaf packs at least two bytes an entry; every other node holds fewer keys, but an
  // MDX node of many pages, whose items give the bound.
  walk.Capacity =
      index.Format == IndexFormat::Mdx ? (index.NodeSize - 8) / tag.EntrySize : index.NodeSize / 2;
  const std::size_t perLevel = walk.Capacity * (sizeof(std::uint32_t) + sizeof(std::int64_t) +
                                                static_cast<std::size_t>(tag.KeyLength)) +
                               sizeof(std::int64_t);
  walk.Memory = static_cast<std::uint8_t*>(HEAPGET(perLevel * MaxIndexDepth));
  for (std::uint32_t d = 0; d < MaxIndexDepth; ++d) {
    IndexLevel& level = walk.Levels[d];
    std::uint8_t* at = walk.Memory + perLevel * d;
    level.Child = reinterpret_cast<std::int64_t*>(at);
    at += sizeof(std::int64_t) * (walk.Capacity + 1);
    level.Records = reinterpret_cast<std::uint32_t*>(at);
    at += sizeof(std::uint32_t) * walk.Capacity;
    level.Keys = at;
  }
}

}  // namespace

IndexFormat INDKIND(std::string_view name) {
  const std::string_view bare = BARENAME(name);
  const std::size_t dot = bare.rfind('.');
  if (dot == std::string_view::npos) return IndexFormat::None;
  const std::string_view extension = bare.substr(dot);
  if (SAMENAME(extension, ".NDX")) return IndexFormat::Ndx;
  if (SAMENAME(extension, ".NTX")) return IndexFormat::Ntx;
  if (SAMENAME(extension, ".CDX")) return IndexFormat::Cdx;
  if (SAMENAME(extension, ".IDX")) return IndexFormat::Idx;
  if (SAMENAME(extension, ".MDX")) return IndexFormat::Mdx;
  return IndexFormat::None;
}

bool INDREADS(IndexFormat format) {
  return format != IndexFormat::None;
}

std::string_view INDNAME(IndexFormat format) {
  switch (format) {
    case IndexFormat::Ndx:
      return "NDX (dBase III)";
    case IndexFormat::Ntx:
      return "NTX (Clipper)";
    case IndexFormat::Cdx:
      return "CDX (FoxPro compound)";
    case IndexFormat::Idx:
      return "IDX (FoxPro compact)";
    case IndexFormat::IdxPlain:
      return "IDX (FoxPro)";
    case IndexFormat::Mdx:
      return "MDX (dBase IV)";
    case IndexFormat::None:
      break;
  }
  return "unknown";
}

void INDOPEN(std::string_view name, std::string_view path, IndexFormat format, IndexFile& index,
             bool& ok) {
  index.Format = format;
  index.IndexName.assign(name);
  index.TagCount = 0;
  index.Fault = IndexFault::None;
  for (IndexTag& tag : index.Tags) tag = IndexTag{};
  RBOPEN(index.Reader, path, IndexBufferSize, ok);
  if (!ok) {
    index.Fault = IndexFault::NotOpened;
    return;
  }
  switch (format) {
    case IndexFormat::Ndx:
      ok = NDXHEAD(index);
      index.TagCount = 1;
      BASETAG(name, index.Tags[0]);
      break;
    case IndexFormat::Ntx:
      ok = NTXHEAD(index);
      index.TagCount = 1;
      BASETAG(name, index.Tags[0]);
      break;
    case IndexFormat::Cdx:
    case IndexFormat::Idx:
      ok = CDXTAGS(index);
      break;
    case IndexFormat::Mdx:
      ok = MDXTAGS(index);
      break;
    case IndexFormat::IdxPlain:
    case IndexFormat::None:
      ok = false;
      break;
  }
  index.NodeAlign = format == IndexFormat::Mdx ? MdxPage : index.NodeSize;
  if (!ok) {
    index.Fault = IndexFault::NotAnIndex;
    RBCLOSE(index.Reader);
  }
}

void INDCLOSE(IndexFile& index) {
  RBCLOSE(index.Reader);
}

std::int32_t INDTAG(const IndexFile& index, std::string_view name) {
  for (std::uint32_t t = 0; t < index.TagCount; ++t)
    if (SAMENAME(index.Tags[t].TagName, name)) return static_cast<std::int32_t>(t);
  return -1;
}

int KEYCMP(const IndexTag& tag, const std::uint8_t* key, const std::uint8_t* probe,
           std::uint16_t length) {
  int order;
  if (tag.Coding == KeyCoding::Double || tag.Coding == KeyCoding::Bcd) {
    double left;
    double right;
    if (tag.Coding == KeyCoding::Bcd) {
      left = BCDOF(key);
      right = BCDOF(probe);
    } else {
      std::memcpy(&left, key, sizeof left);
      std::memcpy(&right, probe, sizeof right);
    }
    order = left < right ? -1 : left > right ? 1 : 0;
  } else {
    order = std::memcmp(key, probe, length);
  }
  return tag.Descending ? -order : order;
}

void WALKOPEN(IndexFile& index, const IndexTag& tag, IndexWalk& walk) {
  WALKMAKE(index, tag, walk);
  PUSHNODE(walk, tag.Root);
}

void WALKSEEK(IndexFile& index, const IndexTag& tag, const std::uint8_t* key, std::uint16_t length,
              IndexWalk& walk) {
  WALKMAKE(index, tag, walk);
  if (!PUSHNODE(walk, tag.Root)) return;
  for (;;) {
    IndexLevel& level = walk.Levels[walk.Depth - 1];
    if (level.Children == 0) {
      level.Position = FIRSTNOT(walk, level, key, length);
      return;
    }
    std::uint32_t position;
    if (level.KeysInBranch) {
      // The keys below item i are those before it; the item itself comes after them.
      position = FIRSTNOT(walk, level, key, length);
    } else {
      // The keys of an NDX or CDX branch are guides, each the greatest key below its
      // child, which the decoded level does not keep: they are read from the node again,
      // and the first child whose guide is not less than the probe holds it.
      position = 0;
      IndexFile& file = *walk.Index;
      std::uint8_t node[MaxNode];
      RBREADAT(file.Reader, level.At, node, file.NodeSize);
      // An NDX or MDX branch has a guide for all its children but the last; a FoxPro
      // branch entry is the key, then the record (CDX) and the child.
      std::uint32_t first = 12;
      std::uint32_t stride = tag.KeyLength + (file.Format == IndexFormat::IdxPlain ? 4u : 8u);
      std::uint32_t guides = level.Children;
      if (file.Format == IndexFormat::Ndx || file.Format == IndexFormat::Mdx) {
        first = file.Format == IndexFormat::Ndx ? 4 + 8 : 8 + 4;
        stride = tag.EntrySize;
        guides = level.Children - 1;
      }
      while (position < guides) {
        const std::uint8_t* guide = node + first + position * stride;
        if (KEYCMP(tag, guide, key, length) >= 0) break;
        ++position;
      }
      if (position == level.Children) position = level.Children - 1;
    }
    level.Position = position;
    level.Descended = true;
    if (!PUSHNODE(walk, level.Child[position])) return;
  }
}

bool WALKNEXT(IndexWalk& walk, IndexKey& key) {
  while (walk.Depth > 0 && walk.Fault == IndexFault::None) {
    IndexLevel& level = walk.Levels[walk.Depth - 1];
    const std::uint16_t keyLength = walk.Tag->KeyLength;
    if (level.Children == 0) {
      if (level.Position < level.Count) {
        key.Bytes = level.Keys + level.Position * keyLength;
        key.Length = keyLength;
        key.Record = level.Records[level.Position++];
        return true;
      }
      --walk.Depth;
      continue;
    }
    if (!level.Descended) {
      if (level.Position >= level.Children) {
        --walk.Depth;
        continue;
      }
      level.Descended = true;
      if (!PUSHNODE(walk, level.Child[level.Position])) return false;
      continue;
    }
    level.Descended = false;
    const std::uint32_t position = level.Position++;
    if (level.KeysInBranch && position < level.Count) {
      key.Bytes = level.Keys + position * keyLength;
      key.Length = keyLength;
      key.Record = level.Records[position];
      return true;
    }
  }
  return false;
}

void WALKDONE(IndexWalk& walk) {
  HEAPFREE(walk.Memory);
  walk.Memory = nullptr;
  walk.Depth = 0;
}

double BCDOF(const std::uint8_t* key) {
  std::uint32_t digits = (key[1] >> 2) & 0x1F;
  if (digits > 20) digits = 20;
  double value = 0;
  for (std::uint32_t i = 0; i < digits; ++i)
    value = value * 10 + ((key[2 + i / 2] >> (i % 2 == 0 ? 4 : 0)) & 0x0F);
  // Dividing by an exact power of ten rounds once, where multiplying by 0.1 would not.
  const int exponent = static_cast<int>(key[0]) - 0x34 - static_cast<int>(digits);
  if (exponent < 0) {
    value /= std::pow(10.0, -exponent);
  } else {
    value *= std::pow(10.0, exponent);
  }
  return (key[1] & 0x80) != 0 ? -value : value;
}

std::string_view FAULTTXT(IndexFault fault) {
  switch (fault) {
    case IndexFault::NotOpened:
      return "it cannot be opened";
    case IndexFault::NotAnIndex:
      return "its header describes no index the program reads";
    case IndexFault::PastEnd:
      return "a pointer leads past the end of the file";
    case IndexFault::BadCount:
      return "a node holds a count of keys that does not fit it";
    case IndexFault::Loop:
      return "its pointers lead round in a loop";
    case IndexFault::None:
      break;
  }
  return "";
}

}  // namespace karvel
