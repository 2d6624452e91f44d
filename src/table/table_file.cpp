// The table file reader; see table_file.h. All of its file access goes through the table's
// ReadBuffer, so the header and descriptors come from the first fill of a small table.
#include "table/table_file.h"

#include "common/byte_order.h"

namespace karvel {

namespace {

inline constexpr std::uint8_t Terminator = 0x0D;
inline constexpr std::uint8_t EndMarker = 0x1A;
// The largest piece in which COPYFLD moves bytes.
inline constexpr std::uint32_t Chunk = 16;

// The bytes that may stand in a field name: digits, letters of either case, underscore.
bool ISNAMECH(std::uint8_t byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= 'a' && byte <= 'z') || byte == '_';
}

// Reads width bytes at offset; bytes beyond the end of the file read as 0.
void READAT(ReadBuffer& rb, std::int64_t offset, std::uint8_t* destination, std::uint32_t width) {
  std::memset(destination, 0, width);
  RBREADAT(rb, offset, destination, width);
}

// Reads the descriptors up to the terminator into table; the Reader then stands anywhere.
// Fails when the file ends before the terminator or holds more than MaxFields descriptors.
OpenFault SCANDESC(TableFile& table, std::uint32_t& fieldBytes) {
  ReadBuffer& rb = table.Reader;
  fieldBytes = 0;
  for (std::int32_t k = 0;; ++k) {
    std::int64_t p = 32 + 32 * static_cast<std::int64_t>(k);
    if (p >= rb.FileLength) return k == 0 ? OpenFault::TooShort : OpenFault::NoTerminator;
    std::uint8_t nameBytes[11];
    READAT(rb, p, nameBytes, sizeof nameBytes);
    if (nameBytes[0] == Terminator) {
      table.FieldCount = k;
      return OpenFault::None;
    }
    if (k == MaxFields) return OpenFault::TooManyFields;
    if (p + 32 > rb.FileLength) return OpenFault::NoTerminator;
    FieldDescriptor& field = table.Fields[k];
    std::size_t nameLength = 0;
    while (nameLength < sizeof nameBytes && ISNAMECH(nameBytes[nameLength])) ++nameLength;
    field.FieldName.assign(std::string_view(reinterpret_cast<const char*>(nameBytes), nameLength));
    std::size_t storedLength = 0;
    while (storedLength < sizeof nameBytes && nameBytes[storedLength] != 0) ++storedLength;
    field.StoredName.assign(
        std::string_view(reinterpret_cast<const char*>(nameBytes), storedLength));
    std::uint8_t type;
    RBSEEK(rb, p + 11);
    RBGETC(rb, type);
    field.FieldType = static_cast<char>(type);
    RBSEEK(rb, p + 16);
    RBGETC(rb, field.FieldLength);
    RBGETC(rb, field.FieldDecimals);
    RBGETC(rb, field.FieldFlags);
    fieldBytes += field.FieldLength;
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

// Puts the fields of a record that the buffer holds whole into the image.
void SPREAD(const TableFile& table, const std::uint8_t* from, std::uint8_t* image) {
  const std::int32_t fieldCount = table.FieldCount;
  for (std::int32_t k = 0; k < fieldCount; ++k) {
    const std::uint8_t length = table.Fields[k].FieldLength;
    *image = length;
    COPYFLD(image + 1, from, length);
    image += 1 + length;
    from += length;
  }
}

// The bytes of a record after its deletion flag: the fields and the padding.
std::uint32_t RECBYTES(const TableFile& table) {
  return table.ImageSize - static_cast<std::uint32_t>(table.FieldCount) + table.RecordPadding;
}

}  // namespace

void DBFOPEN(std::string_view name, TableFile& table, bool& ok) {
  table.TableName = name;
  RBOPEN(table.Reader, name, TableBufferSize, ok);
  if (!ok) {
    table.Fault = OpenFault::NotOpened;
    return;
  }
  ReadBuffer& rb = table.Reader;

  std::uint8_t count[4];
  std::uint8_t recordLength[2];
  std::uint8_t headerLength[2];
  READAT(rb, 0, table.HeaderStart, sizeof table.HeaderStart);
  READAT(rb, 4, count, sizeof count);
  READAT(rb, 10, recordLength, sizeof recordLength);
  READAT(rb, 8, headerLength, sizeof headerLength);
  READAT(rb, 29, &table.LanguageDriver, 1);
  table.RecordCount = static_cast<std::uint32_t>(LITTLEND(count, 4));
  table.RecordLength = static_cast<std::uint16_t>(LITTLEND(recordLength, 2));
  table.HeaderLength = static_cast<std::uint16_t>(LITTLEND(headerLength, 2));

  std::uint32_t fieldBytes;
  table.Fault = SCANDESC(table, fieldBytes);
  if (table.Fault != OpenFault::None) {
    RBCLOSE(rb);
    ok = false;
    return;
  }
  table.ImageSize = static_cast<std::uint32_t>(table.FieldCount) + fieldBytes;

  // A header longer than its descriptors (padding, a FoxPro-family block) says where the
  // records begin; one shorter than them, or past the end of the file, cannot be right.
  std::int64_t headerEnd = 33 + 32 * static_cast<std::int64_t>(table.FieldCount);
  bool headerAgrees = headerEnd <= table.HeaderLength && table.HeaderLength <= rb.FileLength;
  table.RecordStart = headerAgrees ? table.HeaderLength : headerEnd;
  RBSEEK(rb, table.RecordStart);
  table.RecordPadding =
      table.RecordLength >= 1 + fieldBytes ? table.RecordLength - 1 - fieldBytes : 0;
}

bool ISVISUAL(const TableFile& table) {
  const std::uint8_t version = table.HeaderStart[0];
  return version == 0x30 || version == 0x31 || version == 0x32;
}

std::uint32_t DBFRECS(const TableFile& table) {
  return table.RecordCount;
}

void DBFREAD(TableFile& table, std::uint8_t* image, RecordRead& result) {
  ReadBuffer& rb = table.Reader;
  const std::uint32_t recordBytes = RECBYTES(table);
  // Nearly every record is held by the buffer whole; with bytes after it, its flag cannot
  // be the end-of-file marker, and taking it needs no fill.
  const std::uint8_t* from = RBPEEK(rb, 1 + recordBytes);
  if (from) {
    SPREAD(table, from + 1, image);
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
  std::uint8_t* at = image;
  for (std::int32_t k = 0; k < table.FieldCount; ++k) {
    std::uint8_t length = table.Fields[k].FieldLength;
    *at = length;
    std::uint32_t got;
    RBREAD(rb, at + 1, length, got);
    if (got < length) std::memset(at + 1 + got, ' ', length - got);
    at += 1 + length;
  }
  if (table.RecordPadding > 0) RBSEEK(rb, rb.ReadPos + table.RecordPadding);
  result = flag == '*' ? RecordRead::Deleted : RecordRead::Live;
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
