// Memo files: the .DBT or .FPT file beside a table that holds the values of its memo fields,
// which the table itself stores only as block numbers.
//
// Which file a table has follows from its version byte (MEMOKIND): NAME.DBT for dBase,
// NAME.FPT for FoxPro and Visual FoxPro, and for any other version whichever of the two
// exists. The name is the table's own with the other extension, found as every name is
// (case-insensitively where nothing matches exactly).
//
// A memo is read as a stream of pieces that lie in the memo file's ReadBuffer, so no memo
// is ever held whole, whatever length its block claims, and no read goes outside the file:
// a memo that reaches past the end of the file ends there, marked cut short. The file's
// read buffer is traced by debug lines as the table's is (its open, every fill, its close).
//
// The formats:
// - dBase III .DBT: 512-byte blocks; a memo runs from its block to the first 0x1A or to the
//   end of the file.
// - dBase IV .DBT: the block size in header bytes 20-21 (little-endian, 0 for 512); a
//   memo's block starts with FF FF 08 00 and a 4-byte little-endian length that counts
//   those 8 bytes. A block without that start is read as in dBase III.
// - FoxPro .FPT: the block size in header bytes 6-7 (big-endian, 0 for blocks of one
//   byte); a memo's block starts with its type (1 text, 0 picture, 2 object) and its
//   length, 4 bytes each, big-endian.
// - A .DBT that no version byte names: each block read as dBase IV when it starts so, as
//   dBase III otherwise, in blocks of 512 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/short_string.h"
#include "table/read_buffer.h"
#include "table/table_file.h"

namespace karvel {

// The memo file that a table's version byte names.
enum class MemoKind : std::uint8_t {
  None,      // a version without memos
  Unknown,   // a version that names no format: whichever memo file exists
  DbaseIII,  // NAME.DBT of 512-byte blocks
  DbaseIV,   // NAME.DBT with its block size in the header
  FoxPro,    // NAME.FPT
};

enum class MemoState : std::uint8_t {
  None,        // no field of the table keeps its value in a memo file
  Missing,     // the memo file is not there
  Unreadable,  // the memo file is there but cannot be opened (no read permission, say)
  Found,       // the memo file is there and opens
};

struct MemoLookup {
  MemoState State = MemoState::None;
  // The format the file is read in: DbaseIII, DbaseIV or FoxPro from the version byte, or
  // Unknown for a .DBT that no version names (each memo then shows which kind it is).
  MemoKind Kind = MemoKind::None;
  PathName MemoName;  // the file looked for, as messages show it; empty when State is None
  PathName MemoPath;  // the same file as it is opened
};

// True when field k of table keeps its value in the memo file: M, G and P fields, B fields
// of every table but Visual FoxPro ones, where B is a binary number, and Visual FoxPro's W
// (blob) fields.
bool ISMEMO(const TableFile& table, std::int32_t k);

// Which memo file table has and whether it is there. For a version that names no format,
// NAME.DBT is looked for first, then NAME.FPT; when neither is there, NAME.DBT is missing.
void MEMOFIND(const TableFile& table, MemoLookup& lookup);

// 127 blocks of 512 bytes, the most of them that a read buffer holds: memo text is read a
// few large pieces at a time, and every fill starts at a block of a dBase memo file.
inline constexpr std::uint16_t MemoBufferSize = 65024;

struct MemoFile {
  MemoKind Kind = MemoKind::None;  // as MemoLookup's
  std::uint32_t BlockSize = 512;
  bool Damaged = false;  // a memo was cut short since the file was opened
  ReadBuffer Reader;
};

// One memo being read.
struct MemoRun {
  std::uint64_t Left = 0;  // bytes still to deliver, for a memo of stated length
  bool ToMarker = false;   // the memo ends at the first 0x1A (dBase III), not by its length
  bool Binary = false;     // a FoxPro block of a picture or an object
  bool CutShort = false;   // the file ended before the memo did
  bool Done = false;       // every byte of the memo has been delivered
};

// What a memo field's stored value refers to.
enum class MemoRef : std::uint8_t {
  None,     // no memo: blank, or block 0
  Block,    // a block number
  Invalid,  // bytes that are no block number
};

// The block number that a memo field of table stores in value[0] to value[length - 1]:
// ASCII digits, blanks around them allowed, or a 4-byte little-endian number in a 4-byte
// field of a Visual FoxPro table. A number too large for any file stands as 2^40.
MemoRef MEMOREF(const TableFile& table, const std::uint8_t* value, std::size_t length,
                std::uint64_t& block);

// Opens the memo file that lookup found, read in its format through a buffer of bufferSize
// bytes (a multiple of 512). ok is false when it cannot be opened; then nothing is open.
void MEMOOPEN(const MemoLookup& lookup, MemoFile& memo, bool& ok,
              std::uint16_t bufferSize = MemoBufferSize);
void MEMOCLOSE(MemoFile& memo);
// Starts reading the memo at block.
void MEMOSEEK(MemoFile& memo, std::uint64_t block, MemoRun& run);
// The next piece of the memo, count bytes at bytes, valid up to the next call; false once
// the memo has been delivered. A memo cut short sets run.CutShort and memo.Damaged.
bool MEMOPART(MemoFile& memo, MemoRun& run, const std::uint8_t*& bytes, std::size_t& count);
// What a block number finds in the memo file, as the table check reports it.
enum class MemoBlock : std::uint8_t {
  Fine,      // the start of a memo of the file's kind, whole in the file
  PastEnd,   // the block starts at or past the end of the file
  NotAMemo,  // no memo of the file's kind starts there: a dBase IV block without its start,
             // a FoxPro block of a type FoxPro does not write
  CutShort,  // the length the block states runs past the end of the file
};
// Looks at the start of block alone: a dBase III memo, which runs to its 0x1A, is not read.
MemoBlock MEMOTEST(MemoFile& memo, std::uint64_t block);

// Takes the rest of the memo without delivering it; size is the number of bytes taken. A
// memo of stated length is not read for this.
void MEMOSKIP(MemoFile& memo, MemoRun& run, std::uint64_t& size);

}  // namespace karvel
