// The table file reader; see table_file.h. All of its file access goes through the table's
// ReadBuffer, so the header and descriptors come from the first fill of a small table.
#include "table/table_file.h"

#include <cstring>

#include "common/byte_order.h"

namespace karvel {

namespace {

inline constexpr std::uint8_t Terminator = 0x0D;
inline constexpr std::uint8_t EndMarker = 0x1A;
// The largest piece in which COPYFLD moves bytes.
inline constexpr std::uint32_t Chunk = 16;

// Reads width bytes at offset; bytes beyond the end of the file read as 0.
void READAT(ReadBuffer& rb, std::int64_t offset, std::uint8_t* destination, std::uint32_t width) {
  std::memset(destination, 0, width);
  RBREADAT(rb, offset, destination, width);
}

// Where a layout keeps its descriptors and what lies where in each one.
struct Geometry {
  std::int64_t first;  // the offset of the first descriptor
  std::int64_t size;   // the bytes of one descriptor
  std::uint32_t nameBytes;
  std::int64_t typeAt;
  std::int64_t lengthAt;
  std::int64_t decimalsAt;  // the flags, where the layout has them, follow the decimals
  bool flags;
  std::int32_t maxFields;
};

inline constexpr Geometry DbaseIIGeometry = {8, 16, 11, 11, 12, 15, false, 32};
inline constexpr Geometry CommonGeometry = {32, 32, 11, 11, 16, 17, true, MaxFields};
inline constexpr Geometry Dbase7Geometry = {68, 48, 32, 32, 33, 34, false, (65535 - 69) / 48};
// dBase II's records begin after room for its 32 descriptors and the terminator.
inline constexpr std::uint16_t DbaseIIRecords = 8 + 32 * 16 + 1;

const Geometry& GEOMETRY(TableLayout layout) {
  switch (layout) {
    case TableLayout::DbaseII:
      return DbaseIIGeometry;
    case TableLayout::Dbase7:
      return Dbase7Geometry;
    case TableLayout::Common:
      break;
  }
  return CommonGeometry;
}

// Bytes of a descriptor after the ones the scan has read, taken where the buffer holds
// them, so that the read position, which the fills' trace shows, stays where the reads of
// the name, the type and the length leave it.
void LOOKAT(ReadBuffer& rb, std::int64_t offset, std::uint8_t* destination, std::uint32_t width) {
  const std::int64_t ahead = offset - rb.ReadPos;
  if (ahead >= 0 && ahead < rb.BufSize) {
    if (const std::uint8_t* held = RBPEEK(rb, static_cast<std::uint32_t>(ahead) + width)) {
      std::memcpy(destination, held + ahead, width);
      return;
    }
  }
  READAT(rb, offset, destination, width);
}

// Reads the descriptor at p, whose name bytes are read, into field.
void READDESC(ReadBuffer& rb, const Geometry& geometry, std::int64_t p,
              const std::uint8_t* nameBytes, FieldDescriptor& field) {
  std::size_t storedLength = 0;
  while (storedLength < geometry.nameBytes && storedLength < MaxNameLength &&
         nameBytes[storedLength] != 0)
    ++storedLength;
  field.StoredName.assign(std::string_view(reinterpret_cast<const char*>(nameBytes), storedLength));
  std::uint8_t type;
  std::uint8_t length;
  RBSEEK(rb, p + geometry.typeAt);
  RBGETC(rb, type);
  field.FieldType = static_cast<char>(type);
  RBSEEK(rb, p + geometry.lengthAt);
  RBGETC(rb, length);
  field.FieldLength = length;
  std::uint8_t more[2] = {};
  LOOKAT(rb, p + geometry.decimalsAt, more, geometry.flags ? 2 : 1);
  field.FieldDecimals = more[0];
  field.FieldFlags = more[1];
  field.LengthBit = -1;
  field.NullBit = -1;
}

// Reads the descriptors up to the terminator into table; the Reader then stands anywhere.
// Fails when the file ends before the terminator or holds more descriptors than the layout
// allows. FieldCount is the number of descriptors read, end the offset just past the
// terminator, stop the first byte of the slot the scan ended at (0 past the end of the file).
OpenFault SCANDESC(TableFile& table, const Geometry& geometry, std::int64_t& end,
                   std::uint8_t& stop) {
  ReadBuffer& rb = table.Reader;
  for (std::int32_t k = 0;; ++k) {
    table.FieldCount = k;
    stop = 0;
    std::int64_t p = geometry.first + geometry.size * k;
    if (p >= rb.FileLength) return k == 0 ? OpenFault::TooShort : OpenFault::NoTerminator;
    std::uint8_t nameBytes[MaxNameLength + 1];
    READAT(rb, p, nameBytes, geometry.nameBytes);
    stop = nameBytes[0];
    if (nameBytes[0] == Terminator) {
      end = p + 1;
      return OpenFault::None;
    }
    if (k == geometry.maxFields) return OpenFault::TooManyFields;
    if (p + geometry.size > rb.FileLength) return OpenFault::NoTerminator;
    READDESC(rb, geometry, p, nameBytes, table.Fields[k]);
  }
}

// How many of the descriptors read lie in the common layout's header when its length says
// where the records start: the whole slots below it, up to the first that begins with 0x00
// or 0x0D below it, or the slot whose first byte is the header's last. -1 when the header
// length does not fit them: past the end of the file, inside a descriptor, or not exactly
// their end when no slot ends them. Every slot below such
// a header length has been read, whatever ended the scan; stop is the first byte of the slot
// at which it ended.
std::int32_t BOUNDED(const TableFile& table, std::uint8_t stop) {
  const std::int64_t headerLength = table.HeaderLength;
  if (headerLength > table.Reader.FileLength) return -1;
  for (std::int32_t k = 0; k <= table.FieldCount; ++k) {
    const std::int64_t p = 32 + 32 * static_cast<std::int64_t>(k);
    if (p >= headerLength) return p == headerLength ? k : -1;
    // A header that ends one byte into this slot leaves room for its terminator alone,
    // whatever byte a writer put there.
    if (p + 1 == headerLength) return k;
    const std::uint8_t first = k == table.FieldCount                ? stop
                               : table.Fields[k].StoredName.empty() ? 0
                                                                    : 1;
    if (first == 0 || first == Terminator) return k;
    if (p + 32 > headerLength) return -1;
  }
  return -1;
}

// The sum of the lengths of the first count fields: their one-byte lengths, or with
// twoByte the lengths of C fields taken from the length and the decimal byte.
std::uint32_t LENSUM(const TableFile& table, std::int32_t count, bool twoByte) {
  std::uint32_t sum = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    const FieldDescriptor& field = table.Fields[k];
    sum += field.FieldLength;
    if (twoByte && field.FieldType == 'C') sum += 256u * field.FieldDecimals;
  }
  return sum;
}

// FoxPro and Clipper keep the high byte of a long C field's length in its decimal byte.
// Other writers leave a decimal byte on a C field that is no length, so the two-byte
// lengths are taken only when they, and not the one-byte ones, fill the record.
bool TWOBYTE(const TableFile& table, std::int32_t count) {
  const std::uint32_t plain = LENSUM(table, count, false);
  const std::uint32_t longer = LENSUM(table, count, true);
  return longer != plain && 1 + longer == table.RecordLength;
}

bool FILLS(const TableFile& table, std::int32_t count) {
  return 1 + LENSUM(table, count, TWOBYTE(table, count)) == table.RecordLength;
}

void LONGCHAR(TableFile& table) {
  if (!TWOBYTE(table, table.FieldCount)) return;
  for (std::int32_t k = 0; k < table.FieldCount; ++k) {
    FieldDescriptor& field = table.Fields[k];
    if (field.FieldType != 'C') continue;
    field.FieldLength = static_cast<std::uint16_t>(field.FieldLength + 256u * field.FieldDecimals);
    field.FieldDecimals = 0;
  }
}

// Hands out the bits of _NullFlags in field order: first a V or Q field's length bit, then
// a nullable field's null bit.
void NULLBITS(TableFile& table) {
  table.NullField = -1;
  if (!ISVISUAL(table)) return;
  for (std::int32_t k = 0; k < table.FieldCount && table.NullField < 0; ++k)
    if (table.Fields[k].FieldType == '0') table.NullField = k;
  if (table.NullField < 0) return;
  const std::int32_t bits = 8 * table.Fields[table.NullField].FieldLength;
  std::int32_t next = 0;
  auto take = [&]() { return static_cast<std::int16_t>(next < bits ? next++ : -1); };
  for (std::int32_t k = 0; k < table.FieldCount; ++k) {
    FieldDescriptor& field = table.Fields[k];
    if (field.FieldType == '0') continue;
    if (field.FieldType == 'V' || field.FieldType == 'Q') field.LengthBit = take();
    if ((field.FieldFlags & 0x02) != 0) field.NullBit = take();
  }
}

// True when a dBase II or dBase 7 scan found descriptors that its header agrees with: the
// fields fill dBase II's records, dBase 7's header length holds the descriptors.
bool LAIDOUT(const TableFile& table, std::int64_t end) {
  if (table.Fault != OpenFault::None) return false;
  if (table.Layout == TableLayout::DbaseII)
    return 1 + LENSUM(table, table.FieldCount, false) == table.RecordLength;
  return end <= table.HeaderLength && table.HeaderLength <= table.Reader.FileLength;
}

// Reads the header values of the layout.
void READHEAD(TableFile& table) {
  ReadBuffer& rb = table.Reader;
  std::uint8_t count[4];
  std::uint8_t recordLength[2];
  std::uint8_t headerLength[2];
  if (table.Layout == TableLayout::DbaseII) {
    READAT(rb, 1, count, 2);
    READAT(rb, 6, recordLength, sizeof recordLength);
    table.RecordCount = static_cast<std::uint32_t>(LITTLEND(count, 2));
    table.HeaderLength = DbaseIIRecords;
    table.LanguageDriver = 0;
  } else {
    READAT(rb, 4, count, sizeof count);
    READAT(rb, 10, recordLength, sizeof recordLength);
    READAT(rb, 8, headerLength, sizeof headerLength);
    READAT(rb, 29, &table.LanguageDriver, 1);
    table.RecordCount = static_cast<std::uint32_t>(LITTLEND(count, 4));
    table.HeaderLength = static_cast<std::uint16_t>(LITTLEND(headerLength, 2));
  }
  table.RecordLength = static_cast<std::uint16_t>(LITTLEND(recordLength, 2));
  table.DriverName.clear();
  if (table.Layout == TableLayout::Dbase7) {
    std::uint8_t driver[32];
    READAT(rb, 32, driver, sizeof driver);
    table.DriverName.assign(
        std::string_view(reinterpret_cast<const char*>(driver),
                         strnlen(reinterpret_cast<const char*>(driver), sizeof driver)));
  }
}

// Copies length bytes in a few fixed-size moves, none of them past either end: two
// overlapping moves of one size cover any length up to twice that size.
void COPYFLD(std::uint8_t* to, const std::uint8_t* from, std::size_t length) {
  if (length >= Chunk) {
    for (std::size_t i = 0; i + Chunk < length; i += Chunk) std::memcpy(to + i, from + i, Chunk);
    std::memcpy(to + length - Chunk, from + length - Chunk, Chunk);
  } else if (length >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + length - 8, from + length - 8, 8);
  } else if (length >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + length - 4, from + length - 4, 4);
  } else if (length > 0) {
    to[0] = from[0];
    to[length / 2] = from[length / 2];
    to[length - 1] = from[length - 1];
  }
}

// Puts the fields first to end - 1 of a record, whose bytes lie at from, into the image at
// image, each after its length byte.
void SPREADN(const TableFile& table, std::int32_t first, std::int32_t end, const std::uint8_t* from,
             std::uint8_t* image) {
  for (std::int32_t k = first; k < end; ++k) {
    const std::uint16_t length = table.Fields[k].FieldLength;
    *image = static_cast<std::uint8_t>(length);
    COPYFLD(image + 1, from, length);
    image += 1 + length;
    from += length;
  }
}

// Puts the fields of a record that the buffer holds whole into the image.
void SPREAD(const TableFile& table, const std::uint8_t* from, std::uint8_t* image) {
  SPREADN(table, 0, table.FieldCount, from, image);
}

// The bytes of a record after its deletion flag: the fields and the padding.
std::uint32_t RECBYTES(const TableFile& table) {
  return table.ImageSize - static_cast<std::uint32_t>(table.FieldCount) + table.RecordPadding;
}

}  // namespace

void DBFOPEN(std::string_view name, TableFile& table, bool& ok) {
  table.TableName.assign(name);
  table.TablePath.assign(name);
  RBOPEN(table.Reader, name, TableBufferSize, ok);
  if (!ok) {
    table.Fault = OpenFault::NotOpened;
    return;
  }
  ReadBuffer& rb = table.Reader;

  READAT(rb, 0, table.HeaderStart, sizeof table.HeaderStart);
  const std::uint8_t version = table.HeaderStart[0];
  table.Layout = version == 0x02                      ? TableLayout::DbaseII
                 : version == 0x04 || version == 0x8C ? TableLayout::Dbase7
                                                      : TableLayout::Common;
  READHEAD(table);
  std::int64_t end = 0;
  std::uint8_t stop = 0;
  table.Fault = SCANDESC(table, GEOMETRY(table.Layout), end, stop);
  // A table marked dBase II or dBase 7 whose descriptors are not laid out so (other writers
  // have used 02 and 04 for tables of the common layout) is read as the others.
  if (table.Layout != TableLayout::Common && !LAIDOUT(table, end)) {
    table.Layout = TableLayout::Common;
    READHEAD(table);
    table.Fault = SCANDESC(table, CommonGeometry, end, stop);
  }
  if (table.Layout == TableLayout::Common && !DBFKIND(version).empty() &&
      (table.Fault != OpenFault::None || !FILLS(table, table.FieldCount))) {
    // A scan that ran past a header which 0x00, or nothing, ends: the descriptors within
    // the header length are taken when the scan failed, or when only they fill the record.
    const std::int32_t count = BOUNDED(table, stop);
    if (count > 0 && (table.Fault != OpenFault::None || FILLS(table, count))) {
      end = table.HeaderLength;
      table.FieldCount = count;
      table.Fault = OpenFault::None;
    }
  }
  if (table.Fault != OpenFault::None) {
    if (table.Fault != OpenFault::TooShort && DBFKIND(version).empty())
      table.Fault = OpenFault::NotATable;
    RBCLOSE(rb);
    ok = false;
    return;
  }
  if (table.Layout == TableLayout::Common) LONGCHAR(table);
  const std::uint32_t fieldBytes = LENSUM(table, table.FieldCount, false);
  table.ImageSize = static_cast<std::uint32_t>(table.FieldCount) + fieldBytes;
  NULLBITS(table);

  // A header longer than its descriptors (padding, a FoxPro-family block, dBase 7's field
  // properties) says where the records begin; one shorter than them, or past the end of
  // the file, cannot be right. dBase II's records have a place of their own.
  const bool headerAgrees = end <= table.HeaderLength && table.HeaderLength <= rb.FileLength;
  table.RecordStart = table.Layout == TableLayout::DbaseII ? DbaseIIRecords
                      : headerAgrees                       ? table.HeaderLength
                                                           : end;
  table.DescriptorEnd = end;
  RBSEEK(rb, table.RecordStart);
  table.RecordPadding =
      table.RecordLength >= 1 + fieldBytes ? table.RecordLength - 1 - fieldBytes : 0;
}

std::string_view DBFKIND(std::uint8_t version) {
  switch (version) {
    case 0x02:
      return "dBase II";
    case 0x03:
      return "dBase III";
    case 0x83:
      return "dBase III with memo";
    case 0x7B:
    case 0x8B:
      return "dBase IV with memo";
    case 0x43:
      return "dBase IV SQL table";
    case 0x63:
      return "dBase IV SQL system file";
    case 0xCB:
      return "dBase IV SQL table with memo";
    case 0x04:
      return "dBase 7";
    case 0x8C:
      return "dBase 7 with memo";
    case 0xF5:
      return "FoxPro with memo";
    case 0xFB:
      return "FoxBASE with memo";
    case 0x30:
      return "Visual FoxPro";
    case 0x31:
      return "Visual FoxPro with autoincrement";
    case 0x32:
      return "Visual FoxPro with varchar or varbinary";
    default:
      return {};
  }
}

std::int32_t DESCMAX(TableLayout layout) {
  return GEOMETRY(layout).maxFields;
}

bool ISVISUAL(const TableFile& table) {
  const std::uint8_t version = table.HeaderStart[0];
  return version == 0x30 || version == 0x31 || version == 0x32;
}

std::uint32_t DBFRECS(const TableFile& table) {
  return table.RecordCount;
}

namespace {

// DBFREAD into out: each field after its length byte with lengths, the fields as stored,
// one after the other, without. Fields that the buffer holds with a byte to spare are taken
// as they lie, many at a time; the one that reaches the end of the buffer is read alone, so
// that the fills, and the positions their traces show, are those of a read field by field.
[[gnu::always_inline]] inline void READREC(TableFile& table, std::uint8_t* out, bool lengths,
                                           RecordRead& result) {
  ReadBuffer& rb = table.Reader;
  const std::uint32_t recordBytes = RECBYTES(table);
  // Nearly every record is held by the buffer whole; with bytes after it, its flag cannot
  // be the end-of-file marker, and taking it needs no fill.
  const std::uint8_t* from = RBPEEK(rb, 1 + recordBytes);
  if (from) {
    if (lengths) {
      SPREAD(table, from + 1, out);
    } else {
      std::memcpy(out, from + 1, recordBytes - table.RecordPadding);
    }
    RBSKIP(rb, 1 + recordBytes);
    result = *from == '*' ? RecordRead::Deleted : RecordRead::Live;
    return;
  }
  result = RecordRead::Missing;
  if (RBEOF(rb)) return;
  std::uint8_t flag;
  RBGETC(rb, flag);
  // The writer's end-of-file marker where the header claims one more record.
  if (flag == EndMarker && RBEOF(rb)) return;
  // A deleted record is read as a live one, field by field, so that the reads, and the
  // fills and traces among them, are the same whatever the flag.
  std::uint8_t* at = out;
  bool cut = false;
  const std::int32_t fieldCount = table.FieldCount;
  for (std::int32_t k = 0; k < fieldCount;) {
    const std::uint32_t held = rb.BufFilled - rb.BufIndex;
    std::uint32_t run = 0;
    std::int32_t end = k;
    while (end < fieldCount && run + table.Fields[end].FieldLength < held)
      run += table.Fields[end++].FieldLength;
    if (end > k) {
      if (lengths) {
        SPREADN(table, k, end, rb.BufData + rb.BufIndex, at);
        at += run + static_cast<std::uint32_t>(end - k);
      } else {
        std::memcpy(at, rb.BufData + rb.BufIndex, run);
        at += run;
      }
      RBSKIP(rb, run);
      k = end;
      continue;
    }
    const std::uint16_t length = table.Fields[k++].FieldLength;
    if (lengths) *at++ = static_cast<std::uint8_t>(length);
    std::uint32_t got;
    RBREAD(rb, at, length, got);
    if (got < length) {
      std::memset(at + got, ' ', length - got);
      cut = true;
    }
    at += length;
  }
  if (table.RecordPadding > 0) RBSEEK(rb, rb.ReadPos + table.RecordPadding);
  if (flag == '*') {
    result = cut ? RecordRead::CutDeleted : RecordRead::Deleted;
  } else {
    result = cut ? RecordRead::Cut : RecordRead::Live;
  }
}

}  // namespace

void DBFREAD(TableFile& table, std::uint8_t* image, RecordRead& result) {
  READREC(table, image, true, result);
}

void DBFTAKE(TableFile& table, std::uint8_t* fields, RecordRead& result) {
  READREC(table, fields, false, result);
}

const std::uint8_t* DBFPEEK(TableFile& table, std::uint32_t spare) {
  const std::uint32_t recordBytes = RECBYTES(table);
  const std::uint8_t* from = RBPEEK(table.Reader, 1 + recordBytes + spare);
  if (!from || *from == '*') return nullptr;
  RBSKIP(table.Reader, 1 + recordBytes);
  return from + 1;
}

void DBFSEEK(TableFile& table, std::uint32_t recordNumber) {
  KARVEL_ASSERT(recordNumber >= 1);
  const std::int64_t step = 1 + static_cast<std::int64_t>(RECBYTES(table));
  RBSEEK(table.Reader, table.RecordStart + step * (std::int64_t{recordNumber} - 1));
}

void DBFCLOSE(TableFile& table) {
  RBCLOSE(table.Reader);
}

void DBFSCAN(TableFile& table, RecordScan& scan) {
  ReadBuffer& rb = table.Reader;
  const std::int64_t step = 1 + static_cast<std::int64_t>(RECBYTES(table));
  const std::int64_t start = table.RecordStart;
  scan = RecordScan{};
  scan.End = start + step * table.RecordCount;
  // Only the flags are looked at, straight in each block as it comes in; records longer
  // than a block make the seek pass over the blocks between their flags.
  std::int64_t at = start;
  std::uint32_t left = table.RecordCount;
  while (left > 0 && at < rb.FileLength) {
    RBSEEK(rb, at);
    const std::int64_t blockStart = rb.ReadPos - rb.BufIndex;
    const std::uint8_t* block = rb.BufData;
    std::int64_t index = rb.BufIndex;
    std::uint32_t deleted = 0;
    for (; left > 0 && index < rb.BufFilled; --left, index += step) deleted += block[index] == '*';
    scan.Deleted += deleted;
    at = blockStart + index;
  }
  const std::int64_t held = rb.FileLength > start ? (rb.FileLength - start) / step : 0;
  scan.Whole = held < table.RecordCount ? static_cast<std::uint32_t>(held) : table.RecordCount;
  if (scan.End < rb.FileLength) {
    std::uint8_t byte;
    RBSEEK(rb, scan.End);
    RBGETC(rb, byte);
    scan.EndMarker = byte == EndMarker;
  }
  RBSEEK(rb, start);
}

}  // namespace karvel
