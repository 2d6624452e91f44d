// A little dBase III+ table builder for tests: header, field descriptors, terminator and
// records, with knobs for every header value a reader must cope with, and a temporary
// directory to write the result into.
//
// Header-only and free of the program's own code (it needs only the test TempDir), so unit
// tests, end-to-end cases and fuzz seed generators can all use it. By default the header agrees
// with its descriptors (header length 33 + 32 * n plus any bytes put after the terminator, record
// length 1 + the sum of the field lengths, record count the number of records added).
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace karvel::test {

class TableBuilder {
 public:
  // A field; the name's bytes are stored as given, cut or zero-padded to 11 (31 in dBase
  // 7's layout). A C field longer than 255 bytes keeps its high byte in the decimal byte.
  TableBuilder& Field(std::string_view name, char type, std::uint16_t length,
                      std::uint8_t decimals = 0, std::uint8_t flags = 0) {
    if (length > 255) decimals = static_cast<std::uint8_t>(length >> 8);
    fields_.push_back({std::string(name.substr(0, 31)), type, length, decimals, flags});
    return *this;
  }
  // The header layouts of other kinds: dBase II (16-byte descriptors from offset 8, the
  // records at 521) and dBase 7 (a 68-byte header, 48-byte descriptors), each with its
  // version byte unless Version says otherwise.
  enum class Kind { Common, DbaseII, Dbase7 };
  TableBuilder& Layout(Kind kind) {
    kind_ = kind;
    if (kind == Kind::DbaseII) version_ = 0x02;
    if (kind == Kind::Dbase7) version_ = 0x04;
    return *this;
  }
  // dBase 7's language driver name, header bytes 32-63.
  TableBuilder& DriverName(std::string name) {
    driverName_ = std::move(name);
    return *this;
  }
  // A live record: each value left in its field, padded with blanks or cut.
  TableBuilder& Record(std::initializer_list<std::string_view> values) {
    return RawRecord(' ' + Values(values));
  }
  // A record marked deleted.
  TableBuilder& DeletedRecord(std::initializer_list<std::string_view> values) {
    return RawRecord('*' + Values(values));
  }
  // A record of exactly these bytes, the deletion flag first; the record length does not
  // apply.
  TableBuilder& RawRecord(std::string bytes) {
    records_.push_back(std::move(bytes));
    return *this;
  }

  // Header values in place of the ones that agree with the table.
  TableBuilder& Version(std::uint8_t version) {
    version_ = version;
    return *this;
  }
  TableBuilder& Count(std::uint32_t count) {
    count_ = count;
    return *this;
  }
  TableBuilder& HeaderLength(std::uint16_t length) {
    headerLength_ = length;
    return *this;
  }
  // A record length above 1 + the sum of the field lengths pads every record built by
  // Record and DeletedRecord with the padding byte.
  TableBuilder& RecordLength(std::uint16_t length) {
    recordLength_ = length;
    return *this;
  }
  // The language-driver byte 29 (0 by default: no code page stated).
  TableBuilder& LanguageDriver(std::uint8_t driver) {
    languageDriver_ = driver;
    return *this;
  }
  TableBuilder& PaddingByte(char byte) {
    paddingByte_ = byte;
    return *this;
  }
  // Bytes between the terminator and the first record (a padded header).
  TableBuilder& AfterTerminator(std::string bytes) {
    afterTerminator_ = std::move(bytes);
    return *this;
  }
  // The writer's end-of-file byte 0x1A after the last record.
  TableBuilder& EndMarker(bool on = true) {
    endMarker_ = on;
    return *this;
  }
  // Keeps only the first size bytes of the file.
  TableBuilder& TruncateTo(std::size_t size) {
    truncateTo_ = size;
    return *this;
  }

  std::uint32_t FieldBytes() const {
    std::uint32_t sum = 0;
    for (const FieldDefinition& field : fields_) sum += field.length;
    return sum;
  }

  std::string Bytes() const {
    if (kind_ == Kind::DbaseII) return DbaseIIBytes();
    const bool seven = kind_ == Kind::Dbase7;
    const std::size_t start = seven ? 68 : 32;
    const std::size_t size = seven ? 48 : 32;
    std::size_t headerEnd = start + 1 + size * fields_.size();
    std::uint16_t recordLength =
        recordLength_.value_or(static_cast<std::uint16_t>(1 + FieldBytes()));
    std::string out(start, '\0');
    out[0] = static_cast<char>(version_);
    out[1] = 124;  // last update 2024-01-31
    out[2] = 1;
    out[3] = 31;
    PutLittle(out, 4, count_.value_or(static_cast<std::uint32_t>(records_.size())), 4);
    PutLittle(
        out, 8,
        headerLength_.value_or(static_cast<std::uint32_t>(headerEnd + afterTerminator_.size())), 2);
    PutLittle(out, 10, recordLength, 2);
    out[29] = static_cast<char>(languageDriver_);
    if (seven) out.replace(32, std::min<std::size_t>(driverName_.size(), 32), driverName_);
    for (const FieldDefinition& field : fields_) {
      std::string descriptor(size, '\0');
      if (seven) {
        descriptor.replace(0, field.name.size(), field.name);
        descriptor[32] = field.type;
        descriptor[33] = static_cast<char>(field.length);
        descriptor[34] = static_cast<char>(field.decimals);
      } else {
        const std::size_t nameSize = std::min<std::size_t>(field.name.size(), 11);
        descriptor.replace(0, nameSize, field.name.substr(0, nameSize));
        descriptor[11] = field.type;
        descriptor[16] = static_cast<char>(field.length & 0xFF);
        descriptor[17] = static_cast<char>(field.decimals);
        descriptor[18] = static_cast<char>(field.flags);
      }
      out += descriptor;
    }
    out += '\x0D';
    out += afterTerminator_;
    return Finish(out);
  }

  // Writes the table into dir under name and returns its path.
  std::string Write(const TempDir& dir, std::string_view name) const {
    return dir.write(name, Bytes());
  }

 private:
  std::string DbaseIIBytes() const {
    std::string out(8, '\0');
    out[0] = static_cast<char>(version_);
    PutLittle(out, 1, count_.value_or(static_cast<std::uint32_t>(records_.size())), 2);
    PutLittle(out, 6, recordLength_.value_or(static_cast<std::uint16_t>(1 + FieldBytes())), 2);
    for (const FieldDefinition& field : fields_) {
      std::string descriptor(16, '\0');
      const std::size_t nameSize = std::min<std::size_t>(field.name.size(), 11);
      descriptor.replace(0, nameSize, field.name.substr(0, nameSize));
      descriptor[11] = field.type;
      descriptor[12] = static_cast<char>(field.length);
      descriptor[15] = static_cast<char>(field.decimals);
      out += descriptor;
    }
    out += '\x0D';
    out.resize(521, '\0');
    return Finish(out);
  }

  // The records after the header, and the end marker.
  std::string Finish(std::string out) const {
    for (const std::string& record : records_) out += record;
    if (endMarker_) out += '\x1A';
    if (truncateTo_ && *truncateTo_ < out.size()) out.resize(*truncateTo_);
    return out;
  }

  struct FieldDefinition {
    std::string name;
    char type;
    std::uint16_t length;
    std::uint8_t decimals;
    std::uint8_t flags;
  };

  std::string Values(std::initializer_list<std::string_view> values) const {
    std::string bytes;
    std::size_t k = 0;
    for (std::string_view value : values) {
      if (k == fields_.size()) break;
      std::string piece(value.substr(0, fields_[k].length));
      piece.resize(fields_[k].length, ' ');
      bytes += piece;
      ++k;
    }
    for (; k < fields_.size(); ++k) bytes.append(fields_[k].length, ' ');
    if (recordLength_ && *recordLength_ > 1 + bytes.size())
      bytes.append(*recordLength_ - 1 - bytes.size(), paddingByte_);
    return bytes;
  }

  static void PutLittle(std::string& out, std::size_t at, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }

  std::vector<FieldDefinition> fields_;
  std::vector<std::string> records_;
  std::uint8_t version_ = 0x03;  // dBase III without memo
  Kind kind_ = Kind::Common;
  std::string driverName_;
  std::optional<std::uint32_t> count_;
  std::optional<std::uint16_t> headerLength_;
  std::optional<std::uint16_t> recordLength_;
  std::uint8_t languageDriver_ = 0;
  char paddingByte_ = ' ';
  std::string afterTerminator_;
  bool endMarker_ = false;
  std::optional<std::size_t> truncateTo_;
};

}  // namespace karvel::test
