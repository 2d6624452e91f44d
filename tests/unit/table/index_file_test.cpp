// Index files: the real ones of other projects walk in the order their peer reader gives,
// a seek finds what a full walk finds, and a damaged tree ends its walk with a fault.
#include "table/index_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "table/index_key.h"

namespace karvel {
namespace {

const std::string IndexTables = KARVEL_INDEX_TABLES;

struct Entry {
  std::uint32_t record;
  std::string key;
  bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& entry) {
  return out << entry.record << ":" << entry.key;
}

// The order.tsv beside a real index: the record and the key as the peer reads them.
std::vector<Entry> PeerOrder(const std::string& path) {
  std::vector<Entry> entries;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t tab = line.find('\t');
    entries.push_back(
        {static_cast<std::uint32_t>(std::stoul(line.substr(0, tab))), line.substr(tab + 1)});
  }
  return entries;
}

class IndexFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (open) INDCLOSE(*index);
  }
  bool Open(const std::string& path) {
    bool ok = false;
    INDOPEN(path, path, INDKIND(path), *index, ok);
    open = ok;
    return ok;
  }
  // Every key of the tag in walk order, as KEYTEXT shows it, and the fault that ended it.
  std::vector<Entry> Walk(const IndexTag& tag, IndexFault& fault) {
    std::vector<Entry> entries;
    IndexWalk walk;
    WALKOPEN(*index, tag, walk);
    IndexKey key;
    while (WALKNEXT(walk, key))
      entries.push_back({key.Record, std::string(KEYTEXT(tag, key.Bytes).view())});
    fault = walk.Fault;
    WALKDONE(walk);
    return entries;
  }
  std::vector<Entry> Seek(const IndexTag& tag, const std::uint8_t* probe, std::uint16_t length) {
    std::vector<Entry> entries;
    IndexWalk walk;
    WALKSEEK(*index, tag, probe, length, walk);
    IndexKey key;
    while (WALKNEXT(walk, key) && KEYCMP(tag, key.Bytes, probe, length) == 0)
      entries.push_back({key.Record, std::string(KEYTEXT(tag, key.Bytes).view())});
    WALKDONE(walk);
    return entries;
  }

  test::TempDir dir;
  std::unique_ptr<IndexFile> index = std::make_unique<IndexFile>();
  bool open = false;
};

std::string Text(const ShortString<255>& text) {
  return std::string(text.view());
}

TEST_F(IndexFileTest, RealIndexesWalkInTheOrderThePeerReaderGives) {
  const struct {
    const char* index;
    const char* tag;
    const char* order;
    IndexFormat format;
    const char* expression;
  } cases[] = {
      {"dbd-xbase/ndx-char.ndx", "NDX-CHAR", "dbd-xbase/ndx-char.ndx.order.tsv", IndexFormat::Ndx,
       "v1"},
      {"dbd-xbase/ndx-num.ndx", "NDX-NUM", "dbd-xbase/ndx-num.ndx.order.tsv", IndexFormat::Ndx,
       "field1"},
      {"dbd-xbase/ndx-date.ndx", "NDX-DATE", "dbd-xbase/ndx-date.ndx.order.tsv", IndexFormat::Ndx,
       "field1"},
      {"dbd-xbase/ntx-char.ntx", "NTX-CHAR", "dbd-xbase/ntx-char.ntx.order.tsv", IndexFormat::Ntx,
       "ntx_char->v1"},
      {"dbd-xbase/rooms.cdx", "ROOMNAME", "dbd-xbase/rooms.cdx.ROOMNAME.order.tsv",
       IndexFormat::Cdx, "roomname"},
      {"dbd-xbase/rooms.cdx", "FACILITY", "dbd-xbase/rooms.cdx.FACILITY.order.tsv",
       IndexFormat::Cdx, "facility"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index + std::string(" ") + c.tag);
    ASSERT_TRUE(Open(IndexTables + "/" + c.index));
    EXPECT_EQ(index->Format, c.format);
    const std::int32_t t = INDTAG(*index, c.tag);
    ASSERT_GE(t, 0);
    const IndexTag& tag = index->Tags[t];
    EXPECT_EQ(Text(tag.KeyExpression), c.expression);
    IndexFault fault;
    EXPECT_EQ(Walk(tag, fault), PeerOrder(IndexTables + "/" + c.order));
    EXPECT_EQ(fault, IndexFault::None);
    INDCLOSE(*index);
    open = false;
  }
}

TEST_F(IndexFileTest, ACompoundIndexListsItsTagsWithTheirExpressions) {
  ASSERT_TRUE(Open(IndexTables + "/dbd-xbase/rooms.cdx"));
  std::string tags;
  for (std::uint32_t t = 0; t < index->TagCount; ++t) {
    const IndexTag& tag = index->Tags[t];
    tags += Text(tag.TagName) + "=" + Text(tag.KeyExpression) + "/" + Text(tag.ForExpression) +
            "/" + std::to_string(tag.KeyLength) + " ";
  }
  EXPECT_EQ(tags,
            "AUDIO=roomname/TRIM(UPPER(facility))==\"AUDIO\"/10 FACILITY=facility//10 "
            "FILM=roomname/TRIM(UPPER(facility))==\"FILM\"/10 "
            "MAIN=roomname/TRIM(UPPER(facility))==\"MAIN\"/10 ROOMNAME=roomname//10 ");
  EXPECT_EQ(INDTAG(*index, "roomName"), 4);
  EXPECT_EQ(INDTAG(*index, "NONE"), -1);
}

// Every key of a walk, looked up by seeking, and a prefix of each character key: the
// records found are those a full walk holds with that key, in the same order.
TEST_F(IndexFileTest, ASeekFindsWhatTheFullWalkHolds) {
  for (const char* path :
       {"dbd-xbase/ndx-char.ndx", "dbd-xbase/ndx-num.ndx", "dbd-xbase/ndx-date.ndx",
        "dbd-xbase/ntx-char.ntx", "dbd-xbase/rooms.cdx"}) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(Open(IndexTables + "/" + path));
    const IndexTag& tag = index->Tags[index->TagCount - 1];
    std::vector<std::string> keys;
    std::vector<std::uint32_t> records;
    {
      IndexWalk walk;
      WALKOPEN(*index, tag, walk);
      IndexKey key;
      while (WALKNEXT(walk, key)) {
        keys.emplace_back(reinterpret_cast<const char*>(key.Bytes), key.Length);
        records.push_back(key.Record);
      }
      WALKDONE(walk);
    }
    ASSERT_FALSE(keys.empty());
    for (const std::string& probe : keys) {
      for (std::size_t length : {probe.size(), std::size_t{1}}) {
        if (length < probe.size() && tag.Coding != KeyCoding::Text) continue;
        std::vector<std::uint32_t> expected;
        for (std::size_t i = 0; i < keys.size(); ++i)
          if (KEYCMP(tag, reinterpret_cast<const std::uint8_t*>(keys[i].data()),
                     reinterpret_cast<const std::uint8_t*>(probe.data()),
                     static_cast<std::uint16_t>(length)) == 0)
            expected.push_back(records[i]);
        std::vector<std::uint32_t> found;
        for (const Entry& entry : Seek(tag, reinterpret_cast<const std::uint8_t*>(probe.data()),
                                       static_cast<std::uint16_t>(length)))
          found.push_back(entry.record);
        ASSERT_EQ(found, expected) << "key " << probe.substr(0, length);
      }
    }
    INDCLOSE(*index);
    open = false;
  }
}

// A small NDX of 4-byte character keys: block 1 a branch over the leaves in blocks 2 and 3.
struct Ndx {
  std::string bytes = std::string(4 * 512, '\0');
  void Put32(std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
  }
  Ndx() {
    Put32(0, 1);     // root block
    Put32(4, 4);     // blocks
    bytes[12] = 4;   // key length
    bytes[14] = 40;  // keys per block
    bytes[18] = 12;  // entry size
    std::memcpy(&bytes[24], "K", 1);
    Branch(1, 2, "BBBB", 3);
    Leaf(2, {{1, "AAAA"}, {2, "BBBB"}});
    Leaf(3, {{3, "CCCC"}, {4, "DDDD"}});
  }
  void Branch(std::uint32_t block, std::uint32_t left, const char* key, std::uint32_t right) {
    const std::size_t at = block * 512;
    Put32(at, 1);
    Put32(at + 4, left);
    std::memcpy(&bytes[at + 12], key, 4);
    Put32(at + 16, right);
  }
  void Leaf(std::uint32_t block, std::vector<std::pair<std::uint32_t, const char*>> keys) {
    const std::size_t at = block * 512;
    Put32(at, static_cast<std::uint32_t>(keys.size()));
    for (std::size_t i = 0; i < keys.size(); ++i) {
      Put32(at + 4 + 12 * i + 4, keys[i].first);
      std::memcpy(&bytes[at + 4 + 12 * i + 8], keys[i].second, 4);
    }
  }
};

TEST_F(IndexFileTest, ADamagedTreeEndsTheWalkWithAFaultAndNeverLoops) {
  Ndx whole;
  Ndx pastEnd;
  pastEnd.Put32(512 + 16, 99);
  Ndx offBoundary;
  offBoundary.Put32(0, 0);  // the root in the header block
  Ndx badCount;
  badCount.Put32(3 * 512, 1000);
  Ndx selfLoop;
  selfLoop.Put32(512 + 16, 1);  // the last child is the root again
  Ndx cycle;                    // block 3 a branch back to block 1
  cycle.Branch(3, 2, "BBBB", 1);
  Ndx diamond;  // both children of every branch the same node: more nodes than the file holds
  diamond.Branch(1, 2, "BBBB", 2);
  diamond.Branch(2, 3, "BBBB", 3);
  diamond.Leaf(3, {{1, "AAAA"}});
  const struct {
    const char* what;
    std::string bytes;
    std::size_t keys;
    IndexFault fault;
  } cases[] = {
      {"whole", whole.bytes, 4, IndexFault::None},
      {"child past the end", pastEnd.bytes, 2, IndexFault::PastEnd},
      {"root on the header", offBoundary.bytes, 0, IndexFault::PastEnd},
      {"count that does not fit", badCount.bytes, 2, IndexFault::BadCount},
      {"child that is its parent", selfLoop.bytes, 2, IndexFault::Loop},
      {"cycle through two branches", cycle.bytes, 4, IndexFault::Loop},
      {"a node reached over and over", diamond.bytes, 2, IndexFault::Loop},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Open(dir.write("T.NDX", c.bytes)));
    IndexFault fault;
    const std::vector<Entry> entries = Walk(index->Tags[0], fault);
    EXPECT_EQ(entries.size(), c.keys);
    EXPECT_EQ(fault, c.fault);
    INDCLOSE(*index);
    open = false;
  }
}

// A production MDX of one tag, in blocks of two pages: the header and tag table, the tag's
// header at page 4, a leaf of one key at page 6.
struct Mdx {
  std::string bytes = std::string(4096, '\0');
  Mdx() {
    Put(20, 2, 2);   // pages a block
    bytes[26] = 32;  // tag table entry length
    Put(28, 1, 2);   // tags
    Put(544, 4, 4);  // the tag header's page
    bytes.replace(548, 4, "NAME");
    bytes[564] = 'C';
    Put(2048, 6, 4);       // root page
    Put(2048 + 12, 4, 2);  // key length
    Put(2048 + 18, 8, 2);  // item length
    bytes.replace(2048 + 24, 4, "NAME");
    Put(3072, 1, 4);  // one key
    Put(3072 + 8, 7, 4);
    bytes.replace(3072 + 12, 4, "ABCD");
  }
  void Put(std::size_t at, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
  }
};

TEST_F(IndexFileTest, AnMdxTagIsReadAndItsDamageFound) {
  Mdx whole;
  ASSERT_TRUE(Open(dir.write("T.MDX", whole.bytes)));
  EXPECT_EQ(index->Format, IndexFormat::Mdx);
  ASSERT_EQ(index->TagCount, 1u);
  EXPECT_EQ(Text(index->Tags[0].TagName), "NAME");
  EXPECT_EQ(Text(index->Tags[0].KeyExpression), "NAME");
  IndexFault fault;
  EXPECT_EQ(Walk(index->Tags[0], fault), (std::vector<Entry>{{7, "ABCD"}}));
  EXPECT_EQ(fault, IndexFault::None);
  INDCLOSE(*index);
  open = false;
  Mdx badCount;
  badCount.Put(3072, 200, 4);  // 200 items of 8 bytes in a block of 1024
  Mdx pastEnd;
  pastEnd.Put(3072, 0, 4);  // a branch of one child, past the end
  pastEnd.Put(3072 + 8, 99, 4);
  const struct {
    const char* what;
    std::string bytes;
    IndexFault fault;
  } cases[] = {
      {"count that does not fit", badCount.bytes, IndexFault::BadCount},
      {"child past the end", pastEnd.bytes, IndexFault::PastEnd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Open(dir.write("T.MDX", c.bytes)));
    EXPECT_TRUE(Walk(index->Tags[0], fault).empty());
    EXPECT_EQ(fault, c.fault);
    INDCLOSE(*index);
    open = false;
  }
}

TEST_F(IndexFileTest, AHeaderThatDescribesNoTreeIsRefused) {
  Mdx noBlock;
  noBlock.Put(20, 0, 2);
  Mdx hugeBlock;
  hugeBlock.Put(20, 33, 2);
  Mdx shortItem;
  shortItem.Put(2048 + 18, 6, 2);  // items shorter than pointer and key
  Mdx numberOfEight;
  numberOfEight.bytes[564] = 'N';  // a BCD key is 12 bytes
  Mdx unknownType;
  unknownType.bytes[564] = 'X';
  Mdx headerPastEnd;
  headerPastEnd.Put(544, 40, 4);
  Mdx manyTags;
  manyTags.Put(28, 65, 2);
  std::string plainIdx(1024, '\0');  // non-compact, key length 0
  std::string wideIdx(1024, '\0');
  wideIdx[12] = static_cast<char>(250);
  wideIdx[13] = 1;  // a key of 506 bytes fits no node
  Ndx wideEntry;
  wideEntry.bytes[18] = 2;  // entries shorter than their keys
  Ndx noKey;
  noKey.bytes[12] = 0;
  const struct {
    const char* what;
    const char* name;
    std::string bytes;
  } cases[] = {
      {"entry shorter than the key", "T.NDX", wideEntry.bytes},
      {"no key", "T.NDX", noKey.bytes},
      {"empty NTX", "T.NTX", ""},
      {"CDX without the compact bit", "T.CDX", std::string(1024, '\0')},
      {"non-compact IDX without a key", "T.IDX", plainIdx},
      {"non-compact IDX of a key wider than a node", "T.IDX", wideIdx},
      {"MDX of no block size", "T.MDX", noBlock.bytes},
      {"MDX of blocks of 33 pages", "T.MDX", hugeBlock.bytes},
      {"MDX items shorter than their keys", "T.MDX", shortItem.bytes},
      {"MDX number key of 4 bytes", "T.MDX", numberOfEight.bytes},
      {"MDX key of no type", "T.MDX", unknownType.bytes},
      {"MDX tag header past the end", "T.MDX", headerPastEnd.bytes},
      {"MDX of more tags than the reader holds", "T.MDX", manyTags.bytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(Open(dir.write(c.name, c.bytes)));
    EXPECT_EQ(index->Fault, IndexFault::NotAnIndex);
  }
  EXPECT_FALSE(Open(dir.at("NONE.NDX")));
  EXPECT_EQ(index->Fault, IndexFault::NotOpened);
}

}  // namespace
}  // namespace karvel
