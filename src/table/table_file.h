// The table file reader: the header, the field descriptors and the records of a dBase
// table, read through the table's ReadBuffer of TableBufferSize bytes.
//
// Three header layouts are read, told apart by the version byte: dBase II (02: 16-byte
// descriptors from offset 8, the records at 521), dBase 7 (04, 8C: a 68-byte header and
// 48-byte descriptors with names of up to 31 bytes) and, for every other byte, the 32-byte
// descriptors from offset 32 of dBase III+ and all the kinds that followed it.
//
// The records start at the header length when the header agrees with the descriptors
// (its end and terminator <= HeaderLength <= file size), right after the terminator
// otherwise; they follow one another at RecordLength bytes when that covers the flag and
// the fields, at 1 + the sum of the field lengths otherwise. The reader never writes.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/path_split.h"
#include "common/short_string.h"
#include "table/read_buffer.h"

namespace karvel {

inline constexpr std::uint16_t TableBufferSize = 16384;
// The most descriptors a header can hold: its length is a 16-bit number.
inline constexpr std::int32_t MaxFields = (65535 - 33) / 32;
// The longest field: a length of two bytes.
inline constexpr std::size_t MaxFieldLength = 65535;

// The longest stored name: dBase 7's; the others hold 11 bytes.
inline constexpr std::size_t MaxNameLength = 31;

struct FieldDescriptor {
  ShortString<MaxNameLength> StoredName;  // the stored bytes up to the first zero
  // Up to 255, or up to 65535 for a FoxPro or Clipper C field whose decimal byte is the
  // high byte of its length (taken when only that makes the fields fill the record).
  std::uint16_t FieldLength = 0;
  std::uint8_t FieldDecimals = 0;  // 0 where the decimal byte is part of the length
  std::uint8_t FieldFlags = 0;     // descriptor byte 18: Visual FoxPro's field flags
  char FieldType = 0;              // the type letter as stored
  // The bits of a Visual FoxPro table's _NullFlags that belong to the field, counted from
  // the low bit of its first byte: a V or Q field's length bit (set: the value is shorter
  // than the field, its length in the field's last byte) and a nullable field's null bit
  // (set: the value is null). -1 for none, and for a bit past the end of _NullFlags.
  std::int16_t LengthBit = -1;
  std::int16_t NullBit = -1;
};

// How the header and descriptors of a table are laid out, from its version byte.
enum class TableLayout : std::uint8_t {
  DbaseII,  // 02
  Common,   // dBase III+, IV, 5, FoxPro, Clipper, Visual FoxPro
  Dbase7,   // 04, 8C
};

// Why DBFOPEN gave false.
enum class OpenFault : std::uint8_t {
  None,           // the table is open
  NotOpened,      // the file cannot be opened as a regular file
  TooShort,       // shorter than a header and its terminator
  NoTerminator,   // the file ends before the descriptors' terminator
  TooManyFields,  // more descriptors than a header can hold
  NotATable,      // it cannot be read, and its version byte names no kind of table
};

// What DBFREAD found.
enum class RecordRead : std::uint8_t {
  Live,        // a live record, delivered into the image
  Deleted,     // a deleted record, delivered into the image as a live one
  Missing,     // the table ends before the record
  Cut,         // a live record the file ends inside: the bytes it lacks are blanks in the image
  CutDeleted,  // a deleted one the file ends inside, delivered as Cut is
};

struct TableFile {
  PathName TableName;  // the name it is known by in messages
  PathName TablePath;  // the name it was opened by, beside which its side files are found
  std::uint8_t HeaderStart[4] = {};  // the version byte and the date of the last update
  std::uint8_t LanguageDriver = 0;   // header byte 29
  ShortString<32> DriverName;        // dBase 7's language driver name, bytes 32-63
  TableLayout Layout = TableLayout::Common;
  std::uint32_t RecordCount = 0;  // the header's full 32-bit count
  std::int32_t FieldCount = 0;
  std::uint16_t RecordLength = 0;   // as stored, including the deletion flag
  std::uint16_t HeaderLength = 0;   // as stored; dBase II, which stores none, has 521
  std::int32_t NullField = -1;      // the _NullFlags field of a Visual FoxPro table, or -1
  std::uint32_t ImageSize = 0;      // FieldCount plus the sum of all field lengths
  std::uint32_t RecordPadding = 0;  // bytes after the fields that each record skips
  std::int64_t RecordStart = 0;     // the offset at which DBFREAD takes the first record
  // Just past the descriptors and their terminator (the header length where it bounds
  // descriptors that no terminator ends): the least header length the layout allows.
  std::int64_t DescriptorEnd = 0;
  OpenFault Fault = OpenFault::None;  // why the last DBFOPEN failed
  FieldDescriptor Fields[MaxFields];  // entries 0 to FieldCount - 1 are valid
  ReadBuffer Reader;
};

// Opens the table and reads its header and descriptors. ok is false when the file cannot be
// opened, or ends before the descriptors' terminator, or has more descriptors than a header
// can hold; then nothing is open, and Fault says which.
//
// A table of the common layout whose descriptors are followed by 0x00, or directly by the
// records, is read within its header length when that is consistent with them: the
// descriptors are then the whole 32-byte slots below it, up to the first that begins with
// 0x0D or 0x00, or up to the slot whose first byte is the header's last, whatever it holds.
void DBFOPEN(std::string_view name, TableFile& table, bool& ok);
std::uint32_t DBFRECS(const TableFile& table);
// True for a Visual FoxPro table (version byte 0x30, 0x31 or 0x32), whose binary fields
// and block numbers differ from those of the other formats.
bool ISVISUAL(const TableFile& table);
// The kind of table a version byte names ("dBase III", "dBase 7 with memo", "Visual
// FoxPro", ...); empty for a byte that names none.
std::string_view DBFKIND(std::uint8_t version);
// The most descriptors a header of the layout holds.
std::int32_t DESCMAX(TableLayout layout);
// Reads the next record into image (ImageSize bytes: for each field its length byte and
// then its characters as stored; the length byte is the low byte of a length above 255, so
// a reader takes each length from the descriptors). Characters beyond the end of the file read as
// blanks, and a record that lacks some is reported as Cut, or CutDeleted. A deleted record is read
// the same way and reported as Deleted.
void DBFREAD(TableFile& table, std::uint8_t* image, RecordRead& result);
// DBFREAD with the record's fields as stored, one after the other, in fields (ImageSize -
// FieldCount bytes), without their length bytes: for a reader that takes records where the
// read buffer holds them and those that it does not hold whole alike. The reads, fills and
// traces are those of DBFREAD.
void DBFTAKE(TableFile& table, std::uint8_t* fields, RecordRead& result);
// The next record's characters where they lie in the read buffer, field after field as
// stored, when the buffer holds the record whole with spare bytes more after it and the
// record is live; the record is then taken. Null otherwise, with nothing taken: DBFREAD then
// reads the record. For a reader that needs no image of its own.
const std::uint8_t* DBFPEEK(TableFile& table, std::uint32_t spare);
// Puts the Reader on record recordNumber (1-based), laid out as DBFREAD reads them, so that
// the next DBFREAD or DBFPEEK takes it; the records before it are not read. A record that
// would begin past the end of the file leaves the Reader at the end: DBFREAD finds it
// Missing. The record count is not consulted.
void DBFSEEK(TableFile& table, std::uint32_t recordNumber);
void DBFCLOSE(TableFile& table);

// What one pass over the deletion flags finds, the records laid out as DBFREAD reads them.
struct RecordScan {
  std::uint32_t Whole = 0;    // records of the count that the file holds to their last byte
  std::uint32_t Deleted = 0;  // records of the count whose flag is in the file and is "*"
  std::int64_t End = 0;       // the offset just past the last record of the count
  bool EndMarker = false;     // the byte at End is 0x1A
};
// Reads the flags forward from the first record, block by block through the table's
// buffer, and then puts the Reader back on the first record.
void DBFSCAN(TableFile& table, RecordScan& scan);

}  // namespace karvel
