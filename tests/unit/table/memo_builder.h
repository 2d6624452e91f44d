// A memo file builder for tests: dBase III and dBase IV .DBT files and FoxPro .FPT files,
// block by block, with knobs for the lengths and types a block may claim.
//
// Header-only and free of the program's own code, like the table builder. Each memo added
// starts on a fresh block and returns its block number, ready to be stored in a table's
// memo field (MemoBuilder::Digits for dBase and FoxPro 2, MemoBuilder::Binary for Visual
// FoxPro).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/temp_dir.h"

namespace karvel::test {

class MemoBuilder {
 public:
  enum class Format { DbaseIII, DbaseIV, FoxPro };

  // blockSize is what the header states (dBase IV and FoxPro); a dBase III file always has
  // blocks of 512 bytes, and so does a dBase IV file that states 0.
  explicit MemoBuilder(Format format, std::uint16_t blockSize = 512)
      : format_(format), stated_(blockSize) {
    if (format == Format::DbaseIII || (format == Format::DbaseIV && blockSize == 0))
      blockSize_ = 512;
    else
      blockSize_ = blockSize == 0 ? 1 : blockSize;
    // The header fills the first blocks: 512 bytes, at least one block.
    std::size_t header = blockSize_ < 512 ? 512 : blockSize_;
    bytes_.assign(header, '\0');
    if (format == Format::DbaseIV) PutLittle(20, stated_, 2);
    if (format == Format::FoxPro) {
      bytes_[6] = static_cast<char>(stated_ >> 8);
      bytes_[7] = static_cast<char>(stated_ & 0xFF);
    }
  }

  // A text memo as its format writes it: dBase III ends it with two 0x1A, dBase IV puts
  // the start FF FF 08 00 and the length with those 8 bytes before it, FoxPro its type 1
  // and length.
  std::uint32_t Text(std::string_view text) {
    switch (format_) {
      case Format::DbaseIII:
        return Block(std::string(text) + "\x1A\x1A");
      case Format::DbaseIV:
        return DbaseIVBlock(static_cast<std::uint32_t>(text.size() + 8), text);
      case Format::FoxPro:
        return FoxBlock(1, static_cast<std::uint32_t>(text.size()), text);
    }
    return 0;
  }
  // A dBase IV block that claims length (the 8 bytes of its start included) and holds
  // data after its start.
  std::uint32_t DbaseIVBlock(std::uint32_t length, std::string_view data) {
    std::string block("\xFF\xFF\x08\x00", 4);
    block += Little(length);
    return Block(block + std::string(data));
  }
  // A FoxPro block of the given type that claims length and holds data after its start.
  std::uint32_t FoxBlock(std::uint32_t type, std::uint32_t length, std::string_view data) {
    return Block(Big(type) + Big(length) + std::string(data));
  }
  // Raw bytes from the start of a fresh block.
  std::uint32_t Block(std::string_view raw) {
    std::uint32_t number = static_cast<std::uint32_t>(bytes_.size() / blockSize_);
    bytes_ += raw;
    std::size_t padded = (bytes_.size() + blockSize_ - 1) / blockSize_ * blockSize_;
    bytes_.resize(padded, '\0');
    // The header's next free block, as writers keep it.
    std::uint32_t next = static_cast<std::uint32_t>(bytes_.size() / blockSize_);
    if (format_ == Format::FoxPro) {
      bytes_.replace(0, 4, Big(next));
    } else {
      bytes_.replace(0, 4, Little(next));
    }
    return number;
  }

  // Keeps only the first size bytes of the file.
  MemoBuilder& TruncateTo(std::size_t size) {
    if (size < bytes_.size()) bytes_.resize(size);
    return *this;
  }

  const std::string& Bytes() const { return bytes_; }
  std::string Write(const TempDir& dir, std::string_view name) const {
    return dir.write(name, bytes_);
  }

  // A block number as a 10-byte field of dBase and FoxPro 2 tables stores it.
  static std::string Digits(std::uint64_t block) {
    std::string digits = std::to_string(block);
    return std::string(digits.size() < 10 ? 10 - digits.size() : 0, ' ') + digits;
  }
  // A block number as a 4-byte field of Visual FoxPro tables stores it.
  static std::string Binary(std::uint32_t block) { return Little(block); }

 private:
  static std::string Little(std::uint32_t value) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
  }
  static std::string Big(std::uint32_t value) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (8 * (3 - i))) & 0xFF);
    return out;
  }
  void PutLittle(std::size_t at, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes_[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }

  Format format_;
  std::uint16_t stated_;
  std::uint32_t blockSize_ = 512;
  std::string bytes_;
};

}  // namespace karvel::test
