// Memo files; see memo_file.h. The file is found through the platform's byte files, whose
// open applies the program's name rules, and read through a ReadBuffer.
#include "table/memo_file.h"

#include <cstring>

#include "common/byte_order.h"
#include "common/path_split.h"
#include "platform/byte_file.h"

namespace karvel {

namespace {

inline constexpr std::uint8_t EndMarker = 0x1A;
inline constexpr std::uint8_t DbaseIVStart[4] = {0xFF, 0xFF, 0x08, 0x00};
// The dBase IV and FoxPro block starts are both 8 bytes with the length in the last four, so one
// read of this size serves either format.
inline constexpr std::uint32_t BlockHead = 8;
// Block numbers above this reach past the end of any file at any block size, and the
// offsets they give stay far inside 64 bits.
inline constexpr std::uint64_t MaxBlock = std::uint64_t{1} << 40;

// Ends the run at once, so the next MEMOPART returns false. Damaged belongs to the file, not the
// run: MEMOSEEK clears the run but leaves Damaged set until the next MEMOOPEN.
void CUTSHORT(MemoFile& memo, MemoRun& run) {
  run.CutShort = true;
  run.Done = true;
  memo.Damaged = true;
}

// The memo file that a version byte names.
MemoKind MEMOKIND(std::uint8_t version) {
  switch (version) {
    case 0x03:
      return MemoKind::None;
    case 0x83:
      return MemoKind::DbaseIII;
    case 0x8B:
    case 0xCB:
    case 0x8C:
    case 0xFB:
      return MemoKind::DbaseIV;
    case 0xF5:
    case 0x30:
    case 0x31:
    case 0x32:
      return MemoKind::FoxPro;
    default:
      return MemoKind::Unknown;
  }
}

// Whether the memo file is there, and if so whether it opens.
MemoState PRESENCE(std::string_view name) {
  // The file is opened only to learn whether it can be and is closed again; MEMOOPEN later opens
  // it anew by its path.
  ByteFile file;
  bool found;
  if (!BFOPEN(file, name, &found)) return found ? MemoState::Unreadable : MemoState::Missing;
  BFCLOSE(file);
  return MemoState::Found;
}

// Looks for the table's side file with the extension: beside the file the table was
// opened as, named as the table is named.
void LOOKFOR(const TableFile& table, std::string_view extension, MemoLookup& lookup) {
  lookup.MemoName = SIDENAME(table.TableName, extension);
  lookup.MemoPath = SIDENAME(table.TablePath, extension);
  lookup.State = PRESENCE(lookup.MemoPath);
}

}  // namespace

bool ISMEMO(const TableFile& table, std::int32_t k) {
  switch (table.Fields[k].FieldType) {
    case 'M':
    case 'G':
    case 'P':
      return true;
    case 'B':
      return !ISVISUAL(table);
    case 'W':
      return ISVISUAL(table);
    default:
      return false;
  }
}

void MEMOFIND(const TableFile& table, MemoLookup& lookup) {
  lookup = MemoLookup();
  bool memoFields = false;
  for (std::int32_t k = 0; k < table.FieldCount && !memoFields; ++k) memoFields = ISMEMO(table, k);
  // Without a memo field no file is looked for, and lookup keeps its State and Kind of None.
  if (!memoFields) return;

  lookup.Kind = MEMOKIND(table.HeaderStart[0]);
  switch (lookup.Kind) {
    case MemoKind::DbaseIII:
    case MemoKind::DbaseIV:
      LOOKFOR(table, ".DBT", lookup);
      break;
    case MemoKind::FoxPro:
      LOOKFOR(table, ".FPT", lookup);
      break;
    case MemoKind::None:
    case MemoKind::Unknown:
      // A version without memos can still come with a memo field, for example 0x03 with an M
      // field. It is then handled like a version that names no format.
      lookup.Kind = MemoKind::Unknown;
      LOOKFOR(table, ".DBT", lookup);
      // Only a missing .DBT leads on to the .FPT; one that is there but does not open stays the
      // answer. The .FPT is tried in a copy, so that lookup still names the .DBT when neither
      // exists.
      if (lookup.State == MemoState::Missing) {
        MemoLookup fpt = lookup;
        LOOKFOR(table, ".FPT", fpt);
        if (fpt.State != MemoState::Missing) {
          lookup = fpt;
          lookup.Kind = MemoKind::FoxPro;
        }
      }
      break;
  }
}

MemoRef MEMOREF(const TableFile& table, const std::uint8_t* value, std::size_t length,
                std::uint64_t& block) {
  block = 0;
  if (ISVISUAL(table) && length == 4) {
    block = LITTLEND(value, 4);
    return block == 0 ? MemoRef::None : MemoRef::Block;
  }
  std::size_t at = 0;
  while (at < length && value[at] == ' ') ++at;
  bool digits = false;
  for (; at < length && value[at] >= '0' && value[at] <= '9'; ++at) {
    digits = true;
    block = block * 10 + (value[at] - '0');
    // Capping after each digit keeps the next multiplication from overflowing, however long the
    // field is. It also keeps block times a 16-bit block size below 2^56, so the signed offsets in
    // MEMOSEEK and MEMOTEST stay positive.
    if (block > MaxBlock) block = MaxBlock;
  }
  while (at < length && value[at] == ' ') ++at;
  // "  12  " gives block 12, while "12 3" stops at the 3 and is invalid. In that case block still
  // holds 12, so callers must go by the result and not by block.
  if (at < length) return MemoRef::Invalid;
  return digits && block != 0 ? MemoRef::Block : MemoRef::None;
}

void MEMOOPEN(const MemoLookup& lookup, MemoFile& memo, bool& ok, std::uint16_t bufferSize) {
  RBOPEN(memo.Reader, lookup.MemoPath, bufferSize, ok);
  if (!ok) return;
  memo.Kind = lookup.Kind;
  memo.Damaged = false;
  // This size stands for dBase III and for the unknown kind, whose headers are not consulted.
  memo.BlockSize = 512;
  std::uint8_t size[2] = {};
  if (memo.Kind == MemoKind::DbaseIV) {
    RBREADAT(memo.Reader, 20, size, 2);
    memo.BlockSize = static_cast<std::uint32_t>(LITTLEND(size, 2));
    if (memo.BlockSize == 0) memo.BlockSize = 512;
  } else if (memo.Kind == MemoKind::FoxPro) {
    RBREADAT(memo.Reader, 6, size, 2);
    memo.BlockSize = static_cast<std::uint32_t>(BIGEND(size, 2));
    // With blocks of one byte, a block number is simply a byte offset in the file.
    if (memo.BlockSize == 0) memo.BlockSize = 1;
  }
}

void MEMOCLOSE(MemoFile& memo) {
  RBCLOSE(memo.Reader);
}

void MEMOSEEK(MemoFile& memo, std::uint64_t block, MemoRun& run) {
  run = MemoRun();
  ReadBuffer& rb = memo.Reader;
  const std::int64_t start = static_cast<std::int64_t>(block * memo.BlockSize);
  if (start >= rb.FileLength) {
    CUTSHORT(memo, run);
    return;
  }
  if (memo.Kind == MemoKind::DbaseIII) {
    RBSEEK(rb, start);
    run.ToMarker = true;
    return;
  }
  std::uint8_t head[BlockHead] = {};
  // This read leaves the reader just behind the block's start, where MEMOPART goes on with the
  // content.
  const std::uint32_t got = RBREADAT(rb, start, head, BlockHead);
  if (memo.Kind == MemoKind::FoxPro) {
    if (got < BlockHead) {
      CUTSHORT(memo, run);
      return;
    }
    const std::uint64_t type = BIGEND(head, 4);
    run.Binary = type == 0 || type == 2;
    run.Left = BIGEND(head + 4, 4);
    return;
  }
  // The unknown kind comes through here too, so each of its blocks is judged by its own start.
  // When the start does not match, the eight bytes are memo text, and the reader goes back so that
  // they are delivered.
  if (got < BlockHead || std::memcmp(head, DbaseIVStart, sizeof DbaseIVStart) != 0) {
    RBSEEK(rb, start);
    run.ToMarker = true;
    return;
  }
  const std::uint64_t stated = LITTLEND(head + 4, 4);
  // A length that does not even cover the block's own start holds nothing.
  run.Left = stated > BlockHead ? stated - BlockHead : 0;
}

// Reports without a run and without setting Damaged. It does move the shared reader, so a memo
// being read must be started again with MEMOSEEK afterwards.
MemoBlock MEMOTEST(MemoFile& memo, std::uint64_t block) {
  ReadBuffer& rb = memo.Reader;
  const std::int64_t start = static_cast<std::int64_t>(block * memo.BlockSize);
  if (start >= rb.FileLength) return MemoBlock::PastEnd;
  if (memo.Kind == MemoKind::DbaseIII || memo.Kind == MemoKind::Unknown) return MemoBlock::Fine;
  std::uint8_t head[BlockHead] = {};
  if (RBREADAT(rb, start, head, BlockHead) < BlockHead) return MemoBlock::CutShort;
  std::uint64_t end = 0;
  if (memo.Kind == MemoKind::FoxPro) {
    // FoxPro writes pictures (0), text (1) and objects (2).
    if (BIGEND(head, 4) > 2) return MemoBlock::NotAMemo;
    end = static_cast<std::uint64_t>(start) + BlockHead + BIGEND(head + 4, 4);
  } else {
    if (std::memcmp(head, DbaseIVStart, sizeof DbaseIVStart) != 0) return MemoBlock::NotAMemo;
    // The stated length counts the block's own start.
    const std::uint64_t stated = LITTLEND(head + 4, 4);
    // A stated length below 8 counts as 8, an empty memo, as in MEMOSEEK. A block at 512 that
    // states 100 ends at 612.
    end = static_cast<std::uint64_t>(start) + (stated > BlockHead ? stated : BlockHead);
  }
  return end > static_cast<std::uint64_t>(rb.FileLength) ? MemoBlock::CutShort : MemoBlock::Fine;
}

bool MEMOPART(MemoFile& memo, MemoRun& run, const std::uint8_t*& bytes, std::size_t& count) {
  if (run.Done) return false;
  ReadBuffer& rb = memo.Reader;
  std::uint32_t held = RBHELD(rb, bytes);
  if (run.ToMarker) {
    // For a memo without a length, the end of the file is a regular end, so nothing is marked cut
    // short.
    if (held == 0) {
      run.Done = true;
      return false;
    }
    if (const void* marker = std::memchr(bytes, EndMarker, held)) {
      held = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(marker) - bytes);
      run.Done = true;
      // The marker can be the first byte held, in an empty memo or right after a piece that ended
      // with the buffer. No empty piece is handed out for it.
      if (held == 0) return false;
    }
    RBSKIP(rb, held);
    count = held;
    return true;
  }
  if (run.Left == 0) {
    run.Done = true;
    return false;
  }
  if (held == 0) {
    CUTSHORT(memo, run);
    return false;
  }
  // The buffer may reach into later blocks; the piece stops where this memo does.
  if (held > run.Left) held = static_cast<std::uint32_t>(run.Left);
  RBSKIP(rb, held);
  run.Left -= held;
  count = held;
  return true;
}

void MEMOSKIP(MemoFile& memo, MemoRun& run, std::uint64_t& size) {
  size = 0;
  if (run.ToMarker) {
    const std::uint8_t* bytes;
    std::size_t count;
    while (MEMOPART(memo, run, bytes, count)) size += count;
    return;
  }
  if (run.Done) return;
  ReadBuffer& rb = memo.Reader;
  // Counts from the reader's position, so nothing else may have moved the reader since the memo's
  // last piece. With 1000 bytes left and 300 in the file, size is 300 and the memo is cut short.
  // The position itself stays put, so the next memo needs its own MEMOSEEK.
  const std::uint64_t there = static_cast<std::uint64_t>(rb.FileLength - rb.ReadPos);
  size = run.Left < there ? run.Left : there;
  run.Left -= size;
  if (run.Left > 0) {
    CUTSHORT(memo, run);
  } else {
    run.Done = true;
  }
}

}  // namespace karvel
