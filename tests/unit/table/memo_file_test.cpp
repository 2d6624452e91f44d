// Memo files: which one a table has and whether it is there.
#include "table/memo_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "table/memo_builder.h"
#include "table/table_builder.h"

namespace karvel {
namespace {

using test::MemoBuilder;
using test::TableBuilder;
using Format = MemoBuilder::Format;

// The open flag records whether the table needs closing. TearDown relies on it, so a test that
// closes the table itself must reset the flag.
class MemoFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (open) DBFCLOSE(*table);
  }
  void Open(std::uint8_t version, char type, std::string_view name = "T.DBF") {
    std::string path = TableBuilder().Version(version).Field("F", type, 10).Write(dir, name);
    bool ok = false;
    DBFOPEN(path, *table, ok);
    // On failure this returns before open is set, so TearDown does not close a table that never
    // opened.
    ASSERT_TRUE(ok);
    open = true;
  }

  test::TempDir dir;
  std::unique_ptr<TableFile> table = std::make_unique<TableFile>();
  bool open = false;
};

// Type B depends on the version: it refers to a memo in 0x83 and 0x8B, but not in the Visual
// FoxPro versions 0x30 to 0x32, where it holds a double. Type letters count only in upper case.
TEST_F(MemoFileTest, MemoFieldsAreThoseWhoseValueIsABlockNumber) {
  struct Case {
    std::uint8_t version;
    char type;
    bool memo;
  };
  const std::vector<Case> cases = {
      {0x83, 'M', true},  {0x83, 'G', true},  {0x83, 'P', true},  {0x83, 'B', true},
      {0x8B, 'B', true},  {0xF5, 'M', true},  {0x30, 'M', true},  {0x30, 'G', true},
      {0x30, 'B', false}, {0x31, 'B', false}, {0x32, 'B', false}, {0x83, 'C', false},
      {0x83, 'N', false}, {0x83, 'm', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " " + c.type);
    Open(c.version, c.type);
    EXPECT_EQ(ISMEMO(*table, 0), c.memo);
    DBFCLOSE(*table);
    open = false;
  }
}

TEST_F(MemoFileTest, TheVersionByteNamesTheMemoFile) {
  struct Case {
    std::uint8_t version;
    std::vector<std::string> files;  // memo files beside the table
    MemoState state;
    MemoKind kind;
    std::string name;
  };
  const std::vector<Case> cases = {
      {0x83, {"T.DBT"}, MemoState::Found, MemoKind::DbaseIII, "T.DBT"},
      {0x83, {"T.FPT"}, MemoState::Missing, MemoKind::DbaseIII, "T.DBT"},
      {0x8B, {"T.DBT"}, MemoState::Found, MemoKind::DbaseIV, "T.DBT"},
      {0xCB, {}, MemoState::Missing, MemoKind::DbaseIV, "T.DBT"},
      {0xFB, {"T.DBT"}, MemoState::Found, MemoKind::DbaseIV, "T.DBT"},
      {0xF5, {"T.FPT"}, MemoState::Found, MemoKind::FoxPro, "T.FPT"},
      {0x8C, {"T.FPT", "T.DBT"}, MemoState::Found, MemoKind::DbaseIV, "T.DBT"},
      {0x30, {"T.DBT"}, MemoState::Missing, MemoKind::FoxPro, "T.FPT"},
      {0x31, {"T.FPT", "T.DBT"}, MemoState::Found, MemoKind::FoxPro, "T.FPT"},
      {0x32, {"T.FPT"}, MemoState::Found, MemoKind::FoxPro, "T.FPT"},
      // Versions that name no format take whichever file exists, the .DBT first.
      {0x03, {"T.DBT"}, MemoState::Found, MemoKind::Unknown, "T.DBT"},
      {0x03, {"T.FPT"}, MemoState::Found, MemoKind::FoxPro, "T.FPT"},
      {0x04, {"T.FPT", "T.DBT"}, MemoState::Found, MemoKind::Unknown, "T.DBT"},
      {0x43, {}, MemoState::Missing, MemoKind::Unknown, "T.DBT"},
      // Another case than the table's serves too.
      {0x83, {"t.dbt"}, MemoState::Found, MemoKind::DbaseIII, "T.DBT"},
      {0xF5, {"T.fpt"}, MemoState::Found, MemoKind::FoxPro, "T.FPT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " " + c.name);
    // Each case gets its own directory, since a memo file left over from an earlier case would
    // change what is found.
    test::TempDir here;
    // The four bytes are no valid memo header, yet these files count as Found: the lookup goes by
    // name and version and does not judge the contents.
    for (const std::string& file : c.files) here.write(file, "memo");
    std::string path = TableBuilder().Version(c.version).Field("F", 'M', 10).Write(here, "T.DBF");
    bool ok = false;
    DBFOPEN(path, *table, ok);
    ASSERT_TRUE(ok);
    MemoLookup lookup;
    MEMOFIND(*table, lookup);
    DBFCLOSE(*table);
    EXPECT_EQ(lookup.State, c.state);
    EXPECT_EQ(lookup.Kind, c.kind);
    // The name follows the table's own spelling, so t.dbt on disk is still reported as T.DBT. A
    // missing file has a name too, the one that was looked for.
    EXPECT_EQ(lookup.MemoName, here.at(c.name));
  }
}

// A .DBT lies beside the table and the version byte calls for one, yet without a memo field the
// state is None and the name empty.
TEST_F(MemoFileTest, ATableWithoutMemoFieldsHasNoMemoFile) {
  dir.write("T.DBT", "memo");
  Open(0x83, 'C');
  MemoLookup lookup;
  MEMOFIND(*table, lookup);
  EXPECT_EQ(lookup.State, MemoState::None);
  EXPECT_EQ(lookup.MemoName, "");
}

// A directory of the memo file's name is there, but is no file that can be read.
TEST_F(MemoFileTest, ADirectoryIsNoMemoFileThatCanBeRead) {
  dir.mkdir("T.DBT");
  Open(0x83, 'M');
  MemoLookup lookup;
  MEMOFIND(*table, lookup);
  EXPECT_EQ(lookup.State, MemoState::Unreadable);
  EXPECT_EQ(lookup.MemoName, dir.at("T.DBT"));
}

// Digits may have blanks or zeros around them, but a blank between digits or a minus sign makes
// the reference invalid. Blank, empty and zero values all mean no memo. In versions 0x30 to 0x32 a
// 4-byte value is binary, lowest byte first: 04 03 02 01 is block 0x01020304.
TEST_F(MemoFileTest, BlockNumbersAreDigitsOrLittleEndianInVisualFoxPro) {
  struct Case {
    std::uint8_t version;
    std::string stored;
    MemoRef ref;
    std::uint64_t block;
  };
  // A number too large to hold is capped at 2^40 and does not wrap round, because a wrapped number
  // could point at some other memo's block.
  const std::vector<Case> cases = {
      {0x83, "        17", MemoRef::Block, 17},
      {0x83, "0000000017", MemoRef::Block, 17},
      {0x83, "17        ", MemoRef::Block, 17},
      {0x83, "          ", MemoRef::None, 0},
      {0x83, "         0", MemoRef::None, 0},
      {0x83, "", MemoRef::None, 0},
      {0x83, "     1 7  ", MemoRef::Invalid, 0},
      {0x83, "      -17 ", MemoRef::Invalid, 0},
      {0x83, std::string("\0\0\0\0", 4), MemoRef::Invalid, 0},
      // Too large for any file: it still names a block past the end of every one.
      {0x83, "99999999999999999999", MemoRef::Block, std::uint64_t{1} << 40},
      {0xF5, "         4", MemoRef::Block, 4},
      {0x30, MemoBuilder::Binary(0x01020304), MemoRef::Block, 0x01020304},
      {0x31, MemoBuilder::Binary(0xFFFFFFFF), MemoRef::Block, 0xFFFFFFFF},
      {0x32, MemoBuilder::Binary(0), MemoRef::None, 0},
      // Only a 4-byte field holds a binary number.
      {0x30, "         5", MemoRef::Block, 5},
      {0x83, "   5", MemoRef::Block, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " [" + c.stored + "]");
    // The table supplies only its version and field here; the stored bytes go straight to MEMOREF
    // and need not have the field's length of 10.
    Open(c.version, 'M');
    std::uint64_t block = 99;
    EXPECT_EQ(MEMOREF(*table, reinterpret_cast<const std::uint8_t*>(c.stored.data()),
                      c.stored.size(), block),
              c.ref);
    // For an invalid reference only the result is checked, so callers should not rely on the block
    // number then.
    if (c.ref != MemoRef::Invalid) {
      EXPECT_EQ(block, c.block);
    }
    DBFCLOSE(*table);
    open = false;
  }
}

// What reading a memo delivers: its bytes and whether it was cut short.
struct Read {
  std::string bytes;
  bool cutShort = false;
  bool binary = false;
};

// Builds a memo file, opens it and reads memos by block number, with no table involved. As in the
// fixture above, the open flag tells TearDown whether there is something to close.
class MemoReadTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (open) MEMOCLOSE(memo);
  }
  void Open(const MemoBuilder& builder, MemoKind kind) {
    MemoLookup lookup;
    // The lookup is filled in by hand instead of by MEMOFIND, so a test can pair any file with any
    // kind. The kind alone decides how blocks are read, which is why FoxPro files can be named
    // T.DBT here too.
    lookup.State = MemoState::Found;
    lookup.Kind = kind;
    lookup.MemoName = std::string_view(builder.Write(dir, "T.DBT"));
    lookup.MemoPath = lookup.MemoName;
    bool ok = false;
    MEMOOPEN(lookup, memo, ok);
    ASSERT_TRUE(ok);
    open = true;
  }
  // MEMOSEEK sets the run to the block, then MEMOPART hands out one piece after another until it
  // returns false. Each piece is appended before the next call, so none has to outlive it.
  Read ReadMemo(std::uint64_t block) {
    MemoRun run;
    MEMOSEEK(memo, block, run);
    Read read;
    const std::uint8_t* bytes;
    std::size_t count;
    while (MEMOPART(memo, run, bytes, count)) {
      // An empty piece would be a fault: an empty memo has to end the loop at once instead.
      EXPECT_GT(count, 0u);
      read.bytes.append(reinterpret_cast<const char*>(bytes), count);
    }
    // The flags are taken after the loop, since reading may be what shows that a memo is cut
    // short.
    read.cutShort = run.CutShort;
    read.binary = run.Binary;
    return read;
  }
  // Goes through the same seek but asks only for the size, so a test can compare it with the bytes
  // that ReadMemo delivers.
  std::uint64_t SkipMemo(std::uint64_t block, bool& cutShort) {
    MemoRun run;
    MEMOSEEK(memo, block, run);
    std::uint64_t size;
    MEMOSKIP(memo, run, size);
    cutShort = run.CutShort;
    return size;
  }

  test::TempDir dir;
  MemoFile memo;
  bool open = false;
};

TEST_F(MemoReadTest, DbaseIIIMemosRunToTheirFirstEndMarkerOrTheEndOfTheFile) {
  MemoBuilder builder(Format::DbaseIII);
  std::uint32_t plain = builder.Text("two\r\nlines");
  std::uint32_t empty = builder.Text("");
  std::uint32_t one = builder.Block("one marker\x1A and more");
  std::string big(40000, 'x');  // across several fills of the read buffer
  std::uint32_t large = builder.Text(big);
  std::uint32_t last = builder.Block("no marker");
  // The last block was padded to 512 bytes. Taking those off and adding 9 back ends the file right
  // after "no marker", with neither padding nor a marker.
  builder.TruncateTo(builder.Bytes().size() - 512 + 9);
  Open(builder, MemoKind::DbaseIII);
  EXPECT_EQ(ReadMemo(plain).bytes, "two\r\nlines");
  EXPECT_EQ(ReadMemo(empty).bytes, "");
  EXPECT_EQ(ReadMemo(one).bytes, "one marker");
  EXPECT_EQ(ReadMemo(large).bytes, big);
  Read tail = ReadMemo(last);
  EXPECT_EQ(tail.bytes, "no marker");
  // The end of the file is a regular end for a dBase III memo, so the missing marker counts
  // neither as cut short nor as damage.
  EXPECT_FALSE(tail.cutShort);
  EXPECT_FALSE(memo.Damaged);
  // Back to an earlier block after the reader has moved on.
  EXPECT_EQ(ReadMemo(plain).bytes, "two\r\nlines");
}

// The stated length includes the 8 bytes of the block's start, so the 12 bytes of the first text
// are stored as 20 and the markers inside it are plain data. A length below 8 gives an empty memo.
// A block without FF FF 08 00 is read the dBase III way, up to its marker.
TEST_F(MemoReadTest, DbaseIVMemosTakeTheirLengthWithoutTheBlockStart) {
  MemoBuilder builder(Format::DbaseIV, 1024);
  std::uint32_t text = builder.Text("hello\x1A\x1Aworld");
  std::uint32_t empty = builder.Text("");
  std::uint32_t tooShort = builder.DbaseIVBlock(3, "abc");
  std::uint32_t noStart = builder.Block("as dBase III\x1A\x1A");
  Open(builder, MemoKind::DbaseIV);
  EXPECT_EQ(memo.BlockSize, 1024u);
  // The header fills a whole block of 1024 bytes, so the first memo is block 1.
  EXPECT_EQ(text, 1u);
  EXPECT_EQ(ReadMemo(text).bytes, "hello\x1A\x1Aworld");
  EXPECT_EQ(ReadMemo(empty).bytes, "");
  EXPECT_EQ(ReadMemo(tooShort).bytes, "");
  EXPECT_EQ(ReadMemo(noStart).bytes, "as dBase III");
  EXPECT_FALSE(memo.Damaged);
}

TEST_F(MemoReadTest, ADbaseIVBlockSizeOfZeroMeans512) {
  MemoBuilder builder(Format::DbaseIV, 0);
  builder.Text("first");
  // Block 2 is found only if the reader also counts in 512 bytes, at offset 2 * 512 = 1024.
  std::uint32_t second = builder.Text("second");
  Open(builder, MemoKind::DbaseIV);
  EXPECT_EQ(memo.BlockSize, 512u);
  EXPECT_EQ(ReadMemo(second).bytes, "second");
}

// The length decides where a memo ends, so the 0x1A in the first text is kept. Types 0 and 2 are
// reported as binary; type 1 and the unknown type 7 are read as text.
TEST_F(MemoReadTest, FoxProBlocksStateTheirTypeAndLength) {
  MemoBuilder builder(Format::FoxPro, 64);
  std::uint32_t text = builder.Text("fox\x1Atext");
  std::uint32_t picture = builder.FoxBlock(0, 3, "PIC");
  std::uint32_t object = builder.FoxBlock(2, 2, "OB");
  std::uint32_t other = builder.FoxBlock(7, 5, "other");
  std::uint32_t empty = builder.Text("");
  Open(builder, MemoKind::FoxPro);
  EXPECT_EQ(memo.BlockSize, 64u);
  EXPECT_EQ(text, 8u);  // after the 512-byte header
  Read read = ReadMemo(text);
  EXPECT_EQ(read.bytes, "fox\x1Atext");
  EXPECT_FALSE(read.binary);
  read = ReadMemo(picture);
  EXPECT_EQ(read.bytes, "PIC");
  EXPECT_TRUE(read.binary);
  EXPECT_TRUE(ReadMemo(object).binary);
  EXPECT_FALSE(ReadMemo(other).binary);
  EXPECT_EQ(ReadMemo(empty).bytes, "");
}

// With blocks of one byte the block number is the file offset, so the first memo after the header
// is block 512.
TEST_F(MemoReadTest, AFoxProBlockSizeOfZeroMeansBlocksOfOneByte) {
  MemoBuilder builder(Format::FoxPro, 0);
  std::uint32_t text = builder.Text("bytewise");
  Open(builder, MemoKind::FoxPro);
  EXPECT_EQ(text, 512u);
  EXPECT_EQ(ReadMemo(text).bytes, "bytewise");
}

// With the kind unknown, each block is judged by its own first bytes: FF FF 08 00 means a length
// follows, anything else is read up to the marker. Both sorts can therefore lie in one file.
TEST_F(MemoReadTest, AnUnnamedDbtFormatIsToldByEachBlock) {
  MemoBuilder builder(Format::DbaseIV, 512);
  std::uint32_t four = builder.Text("dBase IV");
  std::uint32_t three = builder.Block("dBase III\x1A");
  Open(builder, MemoKind::Unknown);
  EXPECT_EQ(ReadMemo(four).bytes, "dBase IV");
  EXPECT_EQ(ReadMemo(three).bytes, "dBase III");
}

TEST_F(MemoReadTest, MemosPastTheEndOfTheFileAreCutShort) {
  struct Case {
    std::string label;
    Format format;
    std::string head;  // the block's start; then "data"
    MemoKind kind;
    std::string bytes;
  };
  // All bits are set, so the value is 4,294,967,295 in either byte order and serves both formats.
  // Added to an offset in 32 bits it would wrap round.
  const std::string big = std::string("\xFF\xFF\xFF\xFF", 4);
  const std::vector<Case> cases = {
      {"dBase IV length past the end", Format::DbaseIV,
       std::string("\xFF\xFF\x08\x00\x00\x04\x00\x00", 8), MemoKind::DbaseIV, "data"},
      {"dBase IV length of 4 GiB", Format::DbaseIV, std::string("\xFF\xFF\x08\x00", 4) + big,
       MemoKind::DbaseIV, "data"},
      {"FoxPro length past the end", Format::FoxPro, std::string("\0\0\0\x01\0\0\x04\0", 8),
       MemoKind::FoxPro, "data"},
      {"FoxPro length of 4 GiB", Format::FoxPro, std::string("\0\0\0\x01", 4) + big,
       MemoKind::FoxPro, "data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MemoBuilder builder(c.format, 512);
    std::uint32_t block = builder.Block(c.head + "data");
    // Leaves the 512-byte header, the 8 bytes of the block's start and "data", 524 bytes in all,
    // while the smaller claimed lengths are 1024.
    builder.TruncateTo(512 + c.head.size() + 4);
    Open(builder, c.kind);
    Read read = ReadMemo(block);
    EXPECT_EQ(read.bytes, c.bytes);
    EXPECT_TRUE(read.cutShort);
    EXPECT_TRUE(memo.Damaged);
    bool cutShort = false;
    // Skipping counts the bytes that are really there, not the length the block claims, and agrees
    // with what reading delivers.
    EXPECT_EQ(SkipMemo(block, cutShort), 4u);
    EXPECT_TRUE(cutShort);
    MEMOCLOSE(memo);
    // Open sets the flag again for the next case; left set after the last one, it would make
    // TearDown close the file twice.
    open = false;
  }
}

TEST_F(MemoReadTest, ABlockPastTheEndOrWithoutRoomForItsStartIsCutShortEmpty) {
  struct Case {
    Format format;
    MemoKind kind;
    std::uint64_t block;
    std::size_t size;  // of the file
  };
  // Block 2 of 512 bytes starts at 1024, exactly the end of the file, and already counts as past
  // it. Block 2^40 would start at 2^49, which needs 64-bit offsets. In the last case block 1
  // starts at 512 and only 4 bytes remain.
  const std::vector<Case> cases = {
      {Format::DbaseIII, MemoKind::DbaseIII, 2, 1024},
      {Format::DbaseIII, MemoKind::DbaseIII, std::uint64_t{1} << 40, 1024},
      {Format::DbaseIV, MemoKind::DbaseIV, 5, 1024},
      {Format::FoxPro, MemoKind::FoxPro, 2, 1024},
      // The block starts inside the file, but its 8-byte start does not fit.
      {Format::FoxPro, MemoKind::FoxPro, 1, 516},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    MemoBuilder builder(c.format, 512);
    builder.Block("abcdefgh");
    builder.TruncateTo(c.size);
    Open(builder, c.kind);
    Read read = ReadMemo(c.block);
    EXPECT_EQ(read.bytes, "");
    // This differs from a dBase III memo that merely lacks its marker: there the block lies inside
    // the file, here nothing of it can be read.
    EXPECT_TRUE(read.cutShort);
    EXPECT_TRUE(memo.Damaged);
    MEMOCLOSE(memo);
    open = false;
  }
}

TEST_F(MemoReadTest, SkippingAMemoMeasuresIt) {
  MemoBuilder builder(Format::DbaseIII);
  std::uint32_t marked = builder.Text(std::string(20000, 'p'));
  Open(builder, MemoKind::DbaseIII);
  // Starts as true so that the check below proves the flag was cleared.
  bool cutShort = true;
  // The two end markers are not counted: the file holds 20,002 bytes for this memo before padding.
  EXPECT_EQ(SkipMemo(marked, cutShort), 20000u);
  EXPECT_FALSE(cutShort);
}

}  // namespace
}  // namespace karvel
