// The table file reader: header values, field names, where records start and how they
// step, deleted records, the end-of-file marker, records cut short, and the files that
// are refused.
#include "table/table_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "messages/debug.h"
#include "messages/messages.h"
#include "table/table_builder.h"

namespace karvel {
namespace {

using test::TableBuilder;

class TableFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (open) DBFCLOSE(*table);
  }

  bool Open(const TableBuilder& builder) {
    bool ok = false;
    DBFOPEN(builder.Write(dir, "TABLE.DBF"), *table, ok);
    open = ok;
    return ok;
  }
  // The next record's field values joined by "|"; the length bytes must match the fields'
  // (their low byte, for a field longer than 255 bytes).
  std::string Next(RecordRead& result) {
    std::vector<std::uint8_t> image(table->ImageSize + 1, 0xEE);
    DBFREAD(*table, image.data(), result);
    EXPECT_EQ(image[table->ImageSize], 0xEE) << "wrote past the image";
    if (result != RecordRead::Live && result != RecordRead::Cut && result != RecordRead::CutDeleted)
      return "";
    std::string values;
    const std::uint8_t* at = image.data();
    for (std::int32_t k = 0; k < table->FieldCount; ++k) {
      const std::uint16_t length = table->Fields[k].FieldLength;
      EXPECT_EQ(*at, length & 0xFF);
      if (k > 0) values += '|';
      values.append(reinterpret_cast<const char*>(at + 1), length);
      at += 1 + length;
    }
    return values;
  }
  // What the next reads find: a value for a live record, with "~" after it for one the file
  // ends inside, "*" for a deleted one, "*" and the value and "~" for a deleted one the file
  // ends inside, "-" when the table has ended.
  std::vector<std::string> ReadAll(int reads) {
    std::vector<std::string> seen;
    for (int i = 0; i < reads; ++i) {
      RecordRead result;
      std::string values = Next(result);
      seen.push_back(result == RecordRead::Live         ? values
                     : result == RecordRead::Cut        ? values + "~"
                     : result == RecordRead::CutDeleted ? "*" + values + "~"
                     : result == RecordRead::Deleted    ? "*"
                                                        : "-");
    }
    return seen;
  }

  test::TempDir dir;
  std::unique_ptr<TableFile> table = std::make_unique<TableFile>();
  bool open = false;
};

using Seen = std::vector<std::string>;

TEST_F(TableFileTest, HeaderValuesAndDescriptorsAreRead) {
  TableBuilder builder;
  builder.Field("NAME", 'C', 20).Field("AGE", 'N', 3).Record({"Smith", " 42"});
  ASSERT_TRUE(Open(builder));
  EXPECT_EQ(DBFRECS(*table), 1u);
  EXPECT_EQ(table->RecordLength, 24);
  EXPECT_EQ(table->HeaderLength, 97);
  EXPECT_EQ(table->FieldCount, 2);
  EXPECT_EQ(table->ImageSize, 25u);
  EXPECT_EQ(table->Fields[0].StoredName, "NAME");
  EXPECT_EQ(table->Fields[0].FieldType, 'C');
  EXPECT_EQ(table->Fields[0].FieldLength, 20);
  EXPECT_EQ(table->Fields[1].StoredName, "AGE");
  EXPECT_EQ(table->Fields[1].FieldType, 'N');
  EXPECT_EQ(table->Fields[1].FieldLength, 3);
  EXPECT_EQ(table->HeaderStart[0], 0x03);
  EXPECT_EQ(ReadAll(2), (Seen{"Smith               | 42", "-"}));
}

TEST_F(TableFileTest, StoredNameEndsAtTheFirstZeroByte) {
  struct Case {
    std::string stored;
    const char* name;
  };
  const Case cases[] = {
      {"ABCDEFGHIJK", "ABCDEFGHIJK"},
      {"AB", "AB"},  // zero padding
      {"Name", "Name"},
      {"qty_2", "qty_2"},
      {"size", "size"},
      {"ZIP_90", "ZIP_90"},
      {"A B", "A B"},
      {" AB", " AB"},
      {"\x8E"
       "PFEL",
       "\x8E"
       "PFEL"},
      {std::string("NA\0ME", 5), "NA"},
      {"X-Y", "X-Y"},
      {std::string("\0AB", 3), ""},
  };
  TableBuilder builder;
  for (const Case& c : cases) builder.Field(c.stored, 'C', 1);
  ASSERT_TRUE(Open(builder));
  ASSERT_EQ(table->FieldCount, static_cast<std::int32_t>(std::size(cases)));
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].stored);
    EXPECT_EQ(table->Fields[k].StoredName, cases[k].name);
  }
}

TEST_F(TableFileTest, TableWithoutFieldsReadsOnlyTheFlags) {
  TableBuilder builder;
  builder.RawRecord(" ").RawRecord(" ");
  ASSERT_TRUE(Open(builder));
  EXPECT_EQ(table->FieldCount, 0);
  EXPECT_EQ(table->ImageSize, 0u);
  EXPECT_EQ(ReadAll(3), (Seen{"", "", "-"}));
}

TEST_F(TableFileTest, FieldOfLengthZeroGivesOnlyItsLengthByte) {
  TableBuilder builder;
  builder.Field("A", 'C', 3).Field("Z", 'C', 0).Field("B", 'C', 2).Record({"abc", "", "de"});
  ASSERT_TRUE(Open(builder));
  EXPECT_EQ(table->ImageSize, 8u);
  EXPECT_EQ(ReadAll(1), (Seen{"abc||de"}));
}

TEST_F(TableFileTest, FieldsOfEveryLengthAreReadWhole) {
  // Lengths on both sides of each piece size the copy works in; every byte differs from
  // its neighbours, so a piece put one place off shows.
  const std::uint8_t lengths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 255};
  TableBuilder builder;
  std::string expected[2];
  for (int r = 0; r < 2; ++r) {
    std::string raw = " ";
    for (std::size_t k = 0; k < std::size(lengths); ++k) {
      if (r == 0) builder.Field("F" + std::to_string(k), 'C', lengths[k]);
      std::string value;
      for (std::size_t i = 0; i < lengths[k]; ++i)
        value += static_cast<char>('A' + (r + k + i) % 26);
      raw += value;
      expected[r] += (k > 0 ? "|" : "") + value;
    }
    builder.RawRecord(raw);
  }
  ASSERT_TRUE(Open(builder));
  EXPECT_EQ(ReadAll(3), (Seen{expected[0], expected[1], "-"}));
}

TEST_F(TableFileTest, RecordsStartAtTheHeaderLengthWhenTheHeaderAgrees) {
  struct Case {
    const char* what;
    std::string afterTerminator;
    std::optional<std::uint16_t> headerLength;
    Seen seen;
  };
  const Case cases[] = {
      {"header as long as its descriptors", "", {}, {"ab", "cd"}},
      {"one padding byte", "x", {}, {"ab", "cd"}},
      {"FoxPro block", std::string(263, '\0'), {}, {"ab", "cd"}},
      {"header length below the descriptors", "", 40, {"ab", "cd"}},
      {"header length past the end of the file", "", 60000, {"ab", "cd"}},
      // The header does not say that the byte is there, so it is read as a flag.
      {"padding the header does not count", "x", 65, {" a", " c", "  ~"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableBuilder builder;
    builder.Field("F", 'C', 2).Record({"ab"}).Record({"cd"}).Count(3);
    builder.AfterTerminator(c.afterTerminator);
    if (c.headerLength) builder.HeaderLength(*c.headerLength);
    ASSERT_TRUE(Open(builder));
    Seen seen = ReadAll(static_cast<int>(c.seen.size()));
    // What follows the last full record is a cut one; only its start matters here.
    for (std::string& value : seen) value = value.substr(0, value.find_last_not_of(' ') + 1);
    EXPECT_EQ(seen, c.seen);
    DBFCLOSE(*table);
    open = false;
  }
}

TEST_F(TableFileTest, RecordsStepByTheRecordLengthWhenItCoversTheFields) {
  struct Case {
    std::uint16_t recordLength;
    Seen seen;
  };
  const Case cases[] = {
      {6, {"ab|c", "de|f", "-"}},  // three bytes of padding skipped
      {4, {"ab|c", "de|f", "-"}},  // exactly the flag and the fields
      {2, {"ab|c", "de|f", "-"}},  // too short: the fields decide
      {0, {"ab|c", "de|f", "-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recordLength);
    TableBuilder builder;
    builder.Field("F", 'C', 2).Field("G", 'C', 1).RecordLength(c.recordLength).PaddingByte('#');
    builder.Record({"ab", "c"}).Record({"de", "f"});
    ASSERT_TRUE(Open(builder));
    EXPECT_EQ(table->RecordLength, c.recordLength);
    EXPECT_EQ(ReadAll(3), c.seen);
    DBFCLOSE(*table);
    open = false;
  }
}

TEST_F(TableFileTest, RecordsAcrossBlockBoundariesReadWhole) {
  // 37-byte records with padding fall on every position against the 16384-byte blocks,
  // and a last field of one byte sits right at the end of the image.
  TableBuilder builder;
  builder.Field("A", 'C', 17).Field("B", 'C', 15).Field("C", 'C', 1).RecordLength(37);
  builder.PaddingByte('#');
  const int records = 2000;
  for (int r = 0; r < records; ++r)
    builder.Record({std::string(17, static_cast<char>('a' + r % 26)), std::to_string(r), "z"});
  ASSERT_TRUE(Open(builder));
  for (int r = 0; r < records; ++r) {
    RecordRead result;
    std::string b = std::to_string(r);
    b.resize(15, ' ');
    ASSERT_EQ(Next(result), std::string(17, static_cast<char>('a' + r % 26)) + "|" + b + "|z")
        << "record " << r;
  }
  EXPECT_EQ(ReadAll(1), (Seen{"-"}));
}

TEST_F(TableFileTest, PeekTakesLiveRecordsWhereTheyLieAndLeavesTheRestToTheReader) {
  TableBuilder builder;
  builder.Field("F", 'C', 3).RecordLength(6).PaddingByte('#');
  builder.Record({"one"}).DeletedRecord({"two"}).Record({"thr"}).Record({"for"}).EndMarker();
  ASSERT_TRUE(Open(builder));
  auto peek = [&](std::uint32_t spare) {
    const std::uint8_t* record = DBFPEEK(*table, spare);
    return record ? std::string(reinterpret_cast<const char*>(record), 5) : "null";
  };
  EXPECT_EQ(peek(4), "one##");
  // A deleted record is left to DBFREAD, and so is one without the spare bytes after it.
  EXPECT_EQ(peek(4), "null");
  EXPECT_EQ(ReadAll(1), (Seen{"*"}));
  EXPECT_EQ(peek(4), "thr##");
  EXPECT_EQ(peek(4), "null");
  EXPECT_EQ(ReadAll(2), (Seen{"for", "-"}));
}

TEST_F(TableFileTest, PeekAndReadTakeEveryRecordOnceAcrossBlockBoundaries) {
  TableBuilder builder;
  builder.Field("A", 'C', 17).Field("B", 'C', 15).RecordLength(37).PaddingByte('#');
  const int records = 2000;
  for (int r = 0; r < records; ++r) builder.Record({"a", std::to_string(r)});
  ASSERT_TRUE(Open(builder));
  int peeked = 0;
  for (int r = 0; r < records; ++r) {
    std::string b = std::to_string(r);
    b.resize(15, ' ');
    const std::string expected = "a" + std::string(16, ' ') + b;
    if (const std::uint8_t* record = DBFPEEK(*table, 16)) {
      ++peeked;
      ASSERT_EQ(std::string(reinterpret_cast<const char*>(record), 32), expected) << r;
    } else {
      RecordRead result;
      ASSERT_EQ(Next(result), "a" + std::string(16, ' ') + "|" + b) << r;
    }
  }
  EXPECT_EQ(ReadAll(1), (Seen{"-"}));
  // Records that straddle a block boundary go through the reader.
  EXPECT_GT(peeked, records / 2);
  EXPECT_LT(peeked, records);
}

TEST_F(TableFileTest, TakeDeliversTheFieldsAsStoredWithTheFillsAndTracesOfRead) {
  // Records of 538 bytes (20 of them padding) after a header of 225 span the 16384-byte
  // blocks at every field: record 30's first field ends right at the end of block 0, with
  // the field of length 0 after it. Every seventh record is deleted, and the file ends
  // inside the last one.
  TableBuilder builder;
  builder.Field("A", 'C', 18).Field("Z", 'C', 0).Field("B", 'C', 255).Field("C", 'C', 1);
  builder.Field("D", 'C', 240).Field("E", 'C', 3).RecordLength(538).PaddingByte('#');
  const int records = 120;
  for (int r = 0; r < records; ++r) {
    const std::string n = std::to_string(r);
    const std::string b(1 + r * 7 % 255, static_cast<char>('a' + r % 26));
    if (r % 7 == 3) {
      builder.DeletedRecord({"deleted " + n, "", b, "x", n + " in D", n});
    } else {
      builder.Record({"record " + n, "", b, "y", n + " in D", n});
    }
  }
  builder.TruncateTo(builder.Bytes().size() - 100);
  // Each read's result and its fields, and the debug lines of the whole pass: by DBFREAD,
  // by DBFTAKE, or by the reads of the buffer, the flag and then field by field, that
  // DBFREAD's own must match (where the buffer does not hold the record whole).
  enum class Way { Read, Take, ByField };
  auto pass = [&](Way way, std::string& console) {
    EXPECT_TRUE(Open(builder));
    ProgName = "KARVEL";
    OPENMEM(ConsoleOut, &console);
    DEBUGON();
    std::vector<std::string> seen;
    const std::uint32_t stored = table->ImageSize - static_cast<std::uint32_t>(table->FieldCount);
    for (int r = 0; r <= records; ++r) {
      RecordRead result;
      std::string fields;
      if (way == Way::ByField) {
        ReadBuffer& rb = table->Reader;
        fields.assign(stored, ' ');
        std::uint8_t flag = 0;
        if (!RBPEEK(rb, 538) && !RBEOF(rb)) RBGETC(rb, flag);
        if (flag == 0) {
          std::vector<std::uint8_t> image(table->ImageSize);
          DBFREAD(*table, image.data(), result);
          // Held whole, or the end: nothing to compare.
          result = RecordRead::Missing;
        } else {
          std::uint32_t at = 0;
          bool cut = false;
          for (std::int32_t k = 0; k < table->FieldCount; ++k) {
            std::uint32_t got;
            RBREAD(rb, fields.data() + at, table->Fields[k].FieldLength, got);
            cut = cut || got < table->Fields[k].FieldLength;
            at += table->Fields[k].FieldLength;
          }
          RBSEEK(rb, rb.ReadPos + 20);
          result = flag == '*' ? (cut ? RecordRead::CutDeleted : RecordRead::Deleted)
                               : (cut ? RecordRead::Cut : RecordRead::Live);
        }
      } else if (way == Way::Take) {
        std::vector<std::uint8_t> bytes(stored + 1, 0xEE);
        DBFTAKE(*table, bytes.data(), result);
        EXPECT_EQ(bytes[stored], 0xEE) << "wrote past the fields";
        fields.assign(reinterpret_cast<const char*>(bytes.data()), stored);
      } else {
        std::vector<std::uint8_t> image(table->ImageSize);
        DBFREAD(*table, image.data(), result);
        for (std::size_t at = 0; at < image.size(); at += 1 + image[at])
          fields.append(reinterpret_cast<const char*>(&image[at + 1]), image[at]);
      }
      seen.push_back(std::to_string(static_cast<int>(result)) +
                     (result == RecordRead::Missing ? "" : " " + fields));
    }
    DBFCLOSE(*table);
    open = false;
    DebugFlag = false;
    OPENOUT(ConsoleOut, "CON");
    return seen;
  };
  std::string readConsole;
  std::string takeConsole;
  std::string fieldConsole;
  const std::vector<std::string> read = pass(Way::Read, readConsole);
  const std::vector<std::string> taken = pass(Way::Take, takeConsole);
  const std::vector<std::string> byField = pass(Way::ByField, fieldConsole);
  EXPECT_EQ(taken, read);
  EXPECT_EQ(takeConsole, readConsole);
  EXPECT_EQ(fieldConsole, readConsole);
  for (std::size_t r = 0; r < byField.size(); ++r) {
    SCOPED_TRACE(r);
    if (byField[r] != "2") {
      EXPECT_EQ(byField[r], read[r]);
    }
  }
  ASSERT_EQ(taken.size(), static_cast<std::size_t>(records + 1));
  EXPECT_EQ(taken[30].substr(0, 20), "0 record 30         ");
  EXPECT_EQ(taken[3].substr(0, 11), "1 deleted 3");
  EXPECT_EQ(taken[records - 1].substr(0, 12), "3 record 119");
  EXPECT_EQ(taken[records], "2");
  EXPECT_NE(readConsole.find("Read file position"), std::string::npos);
}

TEST_F(TableFileTest, SeekPutsTheReaderOnTheRecordOfThatNumber) {
  struct Case {
    const char* what;
    std::uint16_t recordLength;  // 0: as the fields make it
    std::size_t afterTerminator;
    std::uint16_t headerLength;  // 0: as the descriptors make it
    bool endMarker;
    std::uint32_t record;
    Seen seen;
  };
  const Case cases[] = {
      {"the first", 0, 0, 0, false, 1, {"ab", "*", "ef", "-"}},
      {"a deleted one", 0, 0, 0, false, 2, {"*", "ef", "-"}},
      {"the last", 0, 0, 0, false, 3, {"ef", "-"}},
      {"records padded to the record length", 7, 0, 0, false, 3, {"ef", "-"}},
      {"a header padded after the terminator", 0, 263, 0, false, 2, {"*", "ef", "-"}},
      // The header length cannot be right, so the records follow the terminator.
      {"a header length below the descriptors", 0, 0, 40, false, 3, {"ef", "-"}},
      {"just past the last record", 0, 0, 0, false, 4, {"-"}},
      {"past the last record, onto the end marker", 0, 0, 0, true, 4, {"-"}},
      {"far past the end of the file", 0, 0, 0, false, 4294967295u, {"-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableBuilder builder;
    builder.Field("F", 'C', 2);
    // Before the records, which are padded as it says.
    if (c.recordLength > 0) builder.RecordLength(c.recordLength).PaddingByte('#');
    builder.Record({"ab"}).DeletedRecord({"cd"}).Record({"ef"});
    builder.AfterTerminator(std::string(c.afterTerminator, '\0')).EndMarker(c.endMarker);
    if (c.headerLength > 0) builder.HeaderLength(c.headerLength);
    ASSERT_TRUE(Open(builder));
    // Read on first, so that the seek has a position to leave.
    ReadAll(2);
    DBFSEEK(*table, c.record);
    EXPECT_EQ(ReadAll(static_cast<int>(c.seen.size())), c.seen);
    DBFCLOSE(*table);
    open = false;
  }
}

TEST_F(TableFileTest, SeekAcrossBlocksHandsTheRecordToReadAndPeekAlike) {
  TableBuilder builder;
  builder.Field("A", 'C', 17).Field("B", 'C', 15).RecordLength(37).PaddingByte('#');
  const std::uint32_t records = 2000;
  for (std::uint32_t r = 1; r <= records; ++r) builder.Record({"a", std::to_string(r)});
  ASSERT_TRUE(Open(builder));
  auto value = [](std::uint32_t r) {
    std::string b = std::to_string(r);
    b.resize(15, ' ');
    return "a" + std::string(16, ' ') + b;
  };
  // Forward and back, inside the block held and into others, onto records that straddle a
  // block boundary (record 443 runs from 16,384 - 4 on) and onto the last.
  const std::uint32_t order[] = {1000, 1001, 443, 444, 442, 2000, 1, 1999, 886, 1500, 2};
  for (std::uint32_t r : order) {
    SCOPED_TRACE(r);
    DBFSEEK(*table, r);
    RecordRead result;
    std::string read = Next(result);
    EXPECT_EQ(read, value(r).substr(0, 17) + "|" + value(r).substr(17));
    DBFSEEK(*table, r);
    if (const std::uint8_t* record = DBFPEEK(*table, 0)) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(record), 32), value(r));
    } else {
      EXPECT_EQ(Next(result), read);
    }
    // The record after it follows in order.
    if (r < records) {
      EXPECT_EQ(Next(result).substr(18), value(r + 1).substr(17));
    }
  }
}

TEST_F(TableFileTest, SeekNearTheEndFillsOnlyTheBlockThatHoldsTheRecord) {
  // 5,000 records of 10 bytes after a header of 65: blocks 0 to 3, record 4,990 in block 3.
  TableBuilder builder;
  builder.Field("V", 'C', 9);
  for (int i = 1; i <= 5000; ++i) builder.Record({std::to_string(i)});
  ASSERT_TRUE(Open(builder));
  std::string console;
  ProgName = "KARVEL";
  OPENMEM(ConsoleOut, &console);
  DEBUGON();
  DBFSEEK(*table, 4990);
  std::vector<std::string> seen = ReadAll(12);
  // Inside the block held: no fill, no line.
  DBFSEEK(*table, 4995);
  seen.push_back(ReadAll(1)[0]);
  const std::string name(table->TableName.view());
  DBFCLOSE(*table);
  open = false;
  DebugFlag = false;
  OPENOUT(ConsoleOut, "CON");
  // As any seek into another block: the fill, then the position the reader stood on.
  EXPECT_EQ(console, "KARVEL: Debug: Read buffer end (" + name + ") : " +
                         std::to_string(50065 - 3 * 16384) + "\r\nKARVEL: Debug: Read file " +
                         "position (" + name + ") : 65\r\nKARVEL: Debug: Close read buffer (" +
                         name + ") at file position 50015\r\n");
  Seen expected;
  for (int i = 4990; i <= 5000; ++i)
    expected.push_back(std::to_string(i) + std::string(9 - std::to_string(i).size(), ' '));
  expected.push_back("-");
  expected.push_back("4995     ");
  EXPECT_EQ(seen, expected);
}

// For every table of dir (and below) that opens: each record, sought from the last back to
// the first, reads as it did when the records were read in order.
void checkSeekAgainstReading(const std::filesystem::path& dir, int& tables) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    std::string extension = entry.path().extension().string();
    if (extension != ".DBF" && extension != ".dbf") continue;
    SCOPED_TRACE(entry.path().string());
    auto table = std::make_unique<TableFile>();
    bool ok = false;
    DBFOPEN(entry.path().string(), *table, ok);
    if (!ok) continue;
    ++tables;
    std::vector<std::vector<std::uint8_t>> images;
    std::vector<RecordRead> results;
    for (std::uint32_t r = 0; r < DBFRECS(*table); ++r) {
      images.emplace_back(table->ImageSize);
      results.emplace_back();
      DBFREAD(*table, images.back().data(), results.back());
      if (results.back() == RecordRead::Missing) break;
    }
    for (std::uint32_t r = static_cast<std::uint32_t>(images.size()); r >= 1; --r) {
      std::vector<std::uint8_t> image(table->ImageSize);
      RecordRead result;
      DBFSEEK(*table, r);
      DBFREAD(*table, image.data(), result);
      ASSERT_EQ(result, results[r - 1]) << "record " << r;
      if (result == RecordRead::Live) {
        ASSERT_EQ(image, images[r - 1]) << "record " << r;
      }
    }
    DBFCLOSE(*table);
  }
}

TEST(TableSeekTest, SeekReadsTheRecordsOfOtherWritersAsReadingInOrderDoes) {
  int tables = 0;
  checkSeekAgainstReading(std::filesystem::path(KARVEL_SOURCE_DIR) / "tests/e2e/foreign", tables);
  EXPECT_GT(tables, 10);
}

TEST(TableSeekTest, SeekReadsTheSharedRealTablesAsReadingInOrderDoes) {
  int tables = 0;
  checkSeekAgainstReading(KARVEL_SHARED_TABLES, tables);
  EXPECT_GT(tables, 20);
}

TEST_F(TableFileTest, DeletedRecordIsConsumedWhole) {
  TableBuilder builder;
  builder.Field("F", 'C', 3).RecordLength(6).PaddingByte('*');
  builder.Record({"one"}).DeletedRecord({"two"}).DeletedRecord({"***"}).Record({"for"});
  ASSERT_TRUE(Open(builder));
  EXPECT_EQ(ReadAll(5), (Seen{"one", "*", "*", "for", "-"}));
}

TEST_F(TableFileTest, DeletedRecordIsDeliveredIntoTheImage) {
  // The second record is held whole by the buffer; the last one is read field by field, as
  // the end of the file is near.
  TableBuilder builder;
  builder.Field("F", 'C', 3).Field("G", 'C', 2);
  builder.Record({"one", "1"}).DeletedRecord({"two", "2"}).DeletedRecord({"thr", "3"});
  ASSERT_TRUE(Open(builder));
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    std::vector<std::uint8_t> image(table->ImageSize, 0xEE);
    RecordRead result;
    DBFREAD(*table, image.data(), result);
    seen.push_back((result == RecordRead::Deleted ? "*" : "") +
                   std::string(reinterpret_cast<const char*>(image.data()), image.size()));
  }
  EXPECT_EQ(seen, (Seen{"\x03one\x02"
                        "1 ",
                        "*\x03two\x02"
                        "2 ",
                        "*\x03thr\x02"
                        "3 "}));
}

TEST_F(TableFileTest, EndMarkerAsTheLastByteEndsTheTable) {
  TableBuilder builder;
  builder.Field("F", 'C', 2)
      .Record({"ab"})
      .RawRecord(
          "\x1A"
          "cd")
      .Count(4)
      .EndMarker();
  ASSERT_TRUE(Open(builder));
  // A 0x1A flag with bytes after it is a record like any other.
  EXPECT_EQ(ReadAll(4), (Seen{"ab", "cd", "-", "-"}));
}

TEST_F(TableFileTest, MissingCharactersOfARecordCutShortReadAsBlanksOfACutRecord) {
  TableBuilder builder;
  builder.Field("F", 'C', 4).Field("G", 'C', 3).Record({"abcd", "efg"}).Record({"hijk", "lmn"});
  std::size_t full = builder.Bytes().size();
  struct Case {
    std::size_t cut;
    Seen seen;
  };
  const Case cases[] = {
      {full - 2, {"abcd|efg", "hijk|l  ~", "-"}},
      {full - 5, {"abcd|efg", "hi  |   ~", "-"}},
      {full - 7, {"abcd|efg", "    |   ~", "-"}},  // only the flag is left
      {full - 8, {"abcd|efg", "-", "-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cut);
    builder.TruncateTo(c.cut);
    ASSERT_TRUE(Open(builder));
    EXPECT_EQ(ReadAll(3), c.seen);
    DBFCLOSE(*table);
    open = false;
  }
  // A deleted record the file ends inside says so too.
  TableBuilder deleted;
  deleted.Field("F", 'C', 4).Record({"abcd"}).DeletedRecord({"hijk"});
  deleted.TruncateTo(deleted.Bytes().size() - 3);
  ASSERT_TRUE(Open(deleted));
  EXPECT_EQ(ReadAll(3), (Seen{"abcd", "*h   ~", "-"}));
}

TEST_F(TableFileTest, CountAndRecordLengthAreUnsigned) {
  TableBuilder builder;
  builder.Field("F", 'C', 1).Count(0xF0000001u).RecordLength(60000);
  ASSERT_TRUE(Open(builder));
  EXPECT_EQ(DBFRECS(*table), 0xF0000001u);
  EXPECT_EQ(table->RecordLength, 60000);
}

TEST_F(TableFileTest, FilesThatEndBeforeTheTerminatorAreRefused) {
  std::string header = TableBuilder().Field("NAME", 'C', 10).Bytes();
  struct Case {
    const char* what;
    std::string bytes;
    OpenFault fault;
  };
  const Case cases[] = {
      {"empty file", "", OpenFault::TooShort},
      {"header cut short", header.substr(0, 20), OpenFault::TooShort},
      {"header without descriptors or terminator", header.substr(0, 32), OpenFault::TooShort},
      {"descriptor cut short", header.substr(0, 50), OpenFault::NoTerminator},
      {"no terminator after the descriptor", header.substr(0, 64), OpenFault::NoTerminator},
      {"text file", std::string(100, 'T'), OpenFault::NotATable},
      {"no terminator, version 05", "\x05" + header.substr(1, 63), OpenFault::NotATable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool ok = true;
    DBFOPEN(dir.write("BAD.DBF", c.bytes), *table, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(table->Fault, c.fault);
  }
  bool ok = true;
  DBFOPEN(dir.at("NONE.DBF"), *table, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(table->Fault, OpenFault::NotOpened);
  EXPECT_EQ(table->TableName, dir.at("NONE.DBF"));
  ASSERT_TRUE(Open(TableBuilder().Field("A", 'C', 1)));
  EXPECT_EQ(table->Fault, OpenFault::None);
}

TEST_F(TableFileTest, RefusedTableIsClosedAgain) {
  std::string console;
  ProgName = "KARVEL";
  OPENMEM(ConsoleOut, &console);
  DEBUGON();
  bool ok = true;
  std::string path = dir.write("BAD.DBF", std::string(40, 'T'));
  DBFOPEN(path, *table, ok);
  DebugFlag = false;
  OPENOUT(ConsoleOut, "CON");
  EXPECT_FALSE(ok);
  EXPECT_NE(console.find("Close read buffer (" + path + ")"), std::string::npos);
}

TEST_F(TableFileTest, TerminatorAtTheEndOfTheFileIsATableWithoutRecords) {
  ASSERT_TRUE(Open(TableBuilder().Field("A", 'C', 1)));
  EXPECT_EQ(table->FieldCount, 1);
  EXPECT_EQ(ReadAll(1), (Seen{"-"}));
}

TEST_F(TableFileTest, DescriptorsFillTheLargestHeaderAndNoMore) {
  TableBuilder most;
  for (int k = 0; k < MaxFields; ++k) most.Field("F" + std::to_string(k), 'N', 1);
  most.Field("LAST", 'C', 2);
  std::string tooMany = most.Record({}).Bytes();
  bool ok = true;
  DBFOPEN(dir.write("MANY.DBF", tooMany), *table, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(table->Fault, OpenFault::TooManyFields);

  TableBuilder fits;
  for (int k = 0; k < MaxFields - 1; ++k) fits.Field("F" + std::to_string(k), 'N', 1);
  fits.Field("LAST", 'C', 2);
  fits.RawRecord(" " + std::string(MaxFields - 1, '7') + "xy");
  ASSERT_TRUE(Open(fits));
  EXPECT_EQ(table->FieldCount, MaxFields);
  EXPECT_EQ(table->Fields[MaxFields - 1].StoredName, "LAST");
  EXPECT_EQ(table->Fields[700].StoredName, "F700");
  RecordRead result;
  std::string record = Next(result);
  EXPECT_EQ(result, RecordRead::Live);
  EXPECT_EQ(record.substr(record.size() - 4), "7|xy");
}

// The pass over the deletion flags: records as DBFREAD steps them, the count of those the
// file holds whole, the end marker after the last one, and the Reader back on the first.
TEST_F(TableFileTest, ScanCountsDeletedAndWholeRecordsAndFindsTheEndMarker) {
  auto people = [] {
    TableBuilder builder;
    builder.Field("NAME", 'C', 10).Field("QTY", 'N', 3);
    return builder;
  };
  struct Case {
    const char* what;
    TableBuilder builder;
    RecordScan expected;
  };
  // 97 bytes of header, records of 14.
  const Case cases[] = {
      {"no records, no marker", people(), {0, 0, 97, false}},
      {"no records, a marker", people().EndMarker(), {0, 0, 97, true}},
      {"deleted first and last",
       people().DeletedRecord({"a"}).Record({"b"}).DeletedRecord({"c"}).EndMarker(),
       {3, 2, 139, true}},
      {"cut inside the fifth record of eight, whose flag is there",
       people()
           .Record({"1"})
           .Record({"2"})
           .Record({"3"})
           .DeletedRecord({"4"})
           .DeletedRecord({"5"})
           .DeletedRecord({"6"})
           .Count(8)
           .TruncateTo(97 + 4 * 14 + 2),
       {4, 2, 97 + 8 * 14, false}},
      {"a count of 3 with 4 records",
       people().Record({}).Record({}).Record({}).Record({}).Count(3),
       {3, 0, 139, false}},
      // Padding after the fields is part of each record; a record length too short for
      // the fields is not believed.
      {"padded records",
       people().RecordLength(20).Record({}).DeletedRecord({}),
       {2, 1, 137, false}},
      {"record length too short",
       people().RecordLength(5).Record({}).DeletedRecord({}).EndMarker(),
       {2, 1, 125, true}},
      // A header length past the end of the file: the records start after the terminator.
      {"header length past the end",
       people().HeaderLength(5000).DeletedRecord({}),
       {1, 1, 111, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Open(c.builder));
    RecordScan scan;
    DBFSCAN(*table, scan);
    EXPECT_EQ(scan.Whole, c.expected.Whole);
    EXPECT_EQ(scan.Deleted, c.expected.Deleted);
    EXPECT_EQ(scan.End, c.expected.End);
    EXPECT_EQ(scan.EndMarker, c.expected.EndMarker);
    EXPECT_EQ(table->Reader.ReadPos, table->RecordStart);
    DBFCLOSE(*table);
    open = false;
  }
}

TEST_F(TableFileTest, ScanReadsEveryFlagAcrossBlocksAndOverRecordsLongerThanABlock) {
  struct Case {
    std::uint16_t recordLength;
    std::uint32_t count;
  };
  // Records that share blocks, records that straddle block boundaries, and records several
  // blocks long, whose flags lie blocks apart.
  const Case cases[] = {{7, 20000}, {1 + 127, 1000}, {40000, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recordLength);
    TableBuilder builder;
    builder.Field("V", 'C', 1).RecordLength(c.recordLength);
    std::uint32_t deleted = 0;
    for (std::uint32_t i = 0; i < c.count; ++i) {
      bool gone = i % 3 == 0 || i + 1 == c.count;
      deleted += gone;
      if (gone) {
        builder.DeletedRecord({"x"});
      } else {
        builder.Record({"x"});
      }
    }
    ASSERT_TRUE(Open(builder.EndMarker()));
    RecordScan scan;
    DBFSCAN(*table, scan);
    EXPECT_EQ(scan.Deleted, deleted);
    EXPECT_EQ(scan.Whole, c.count);
    EXPECT_TRUE(scan.EndMarker);
    // The listing still starts at the first record.
    EXPECT_EQ(ReadAll(2), (Seen{"*", "x"}));
    DBFCLOSE(*table);
    open = false;
  }
}

TEST_F(TableFileTest, ScanFillsEachBlockThatHoldsAFlagOnceInFileOrder) {
  struct Case {
    std::uint16_t recordLength;
    std::uint32_t count;
    std::vector<std::int64_t> blocks;  // the blocks the pass fills, after block 0
  };
  // Records of 10 bytes after a header of 65 fill blocks 0 to 3; flags of 40,000-byte
  // records lie in blocks 0, 2, 4, 7 and 9.
  const Case cases[] = {{10, 5000, {1, 2, 3}}, {40000, 5, {2, 4, 7, 9}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recordLength);
    TableBuilder builder;
    builder.Field("V", 'C', 1).RecordLength(c.recordLength);
    for (std::uint32_t i = 0; i < c.count; ++i) builder.Record({"v"});
    ASSERT_TRUE(Open(builder));
    std::string console;
    ProgName = "KARVEL";
    OPENMEM(ConsoleOut, &console);
    DEBUGON();
    RecordScan scan;
    DBFSCAN(*table, scan);
    DebugFlag = false;
    OPENOUT(ConsoleOut, "CON");
    // Each fill traces the end of the block it read; block 0 comes back last, for the
    // first record.
    std::string expected;
    const std::int64_t size = 65 + std::int64_t{c.recordLength} * c.count;
    for (std::int64_t block : c.blocks) {
      const std::int64_t filled = std::min<std::int64_t>(16384, size - block * 16384);
      expected += "Read buffer end (" + std::string(table->TableName.view()) +
                  ") : " + std::to_string(filled) + "\r\n";
    }
    expected += "Read buffer end (" + std::string(table->TableName.view()) + ") : 16384\r\n";
    std::string fills;
    for (std::size_t at = console.find("Read buffer end ("); at != std::string::npos;
         at = console.find("Read buffer end (", at + 1))
      fills += console.substr(at, console.find('\n', at) + 1 - at);
    EXPECT_EQ(fills, expected);
    DBFCLOSE(*table);
    open = false;
  }
}

// The fields of a table as "NAME TYPE LENGTH DECIMALS", joined by "|".
std::string Structure(const TableFile& table) {
  std::string text;
  for (std::int32_t k = 0; k < table.FieldCount; ++k) {
    const FieldDescriptor& field = table.Fields[k];
    if (k > 0) text += '|';
    text += std::string(field.StoredName) + ' ' + field.FieldType + ' ' +
            std::to_string(field.FieldLength) + ' ' + std::to_string(field.FieldDecimals);
  }
  return text;
}

TEST_F(TableFileTest, DbaseIIHasShortDescriptorsAndItsRecordsAt521) {
  TableBuilder builder;
  builder.Layout(TableBuilder::Kind::DbaseII)
      .Field("EMP:NMBR", 'N', 3)
      .Field("LAST", 'C', 10)
      .Field("PAYRATE", 'N', 8, 3)
      .Record({"  2", "Stegman", "   6.000"})
      .DeletedRecord({"  3", "Jones", "   1.000"})
      .Record({"  4", "Smith", "  10.500"});
  ASSERT_TRUE(Open(builder));
  EXPECT_EQ(table->Layout, TableLayout::DbaseII);
  EXPECT_EQ(DBFRECS(*table), 3u);
  EXPECT_EQ(table->RecordLength, 22);
  EXPECT_EQ(table->RecordStart, 521);
  EXPECT_EQ(table->DescriptorEnd, 8 + 3 * 16 + 1);
  EXPECT_EQ(Structure(*table), "EMP:NMBR N 3 0|LAST C 10 0|PAYRATE N 8 3");
  EXPECT_EQ(table->Fields[0].StoredName, "EMP:NMBR");
  EXPECT_EQ(ReadAll(4), (Seen{"  2|Stegman   |   6.000", "*", "  4|Smith     |  10.500", "-"}));
}

TEST_F(TableFileTest, Dbase7HasLongNamesAndItsRecordsAtTheHeaderLength) {
  const std::string name31(31, 'n');
  TableBuilder builder;
  builder.Layout(TableBuilder::Kind::Dbase7)
      .Version(0x8C)
      .DriverName("DB866RU0")
      .Field("Length CM", 'N', 20, 4)
      .Field(name31, 'C', 5)
      .Field("ID", '+', 4)
      .AfterTerminator(std::string(30, '\x01'))  // a block of field properties
      .Record({"100.0000", "abc", std::string("\x80\x00\x00\x01", 4)});
  ASSERT_TRUE(Open(builder));
  EXPECT_EQ(table->Layout, TableLayout::Dbase7);
  EXPECT_EQ(table->HeaderLength, 68 + 3 * 48 + 1 + 30);
  EXPECT_EQ(table->RecordStart, table->HeaderLength);
  EXPECT_EQ(table->DescriptorEnd, 68 + 3 * 48 + 1);
  EXPECT_EQ(table->DriverName, "DB866RU0");
  EXPECT_EQ(Structure(*table), "Length CM N 20 4|" + name31 + " C 5 0|ID + 4 0");
  EXPECT_EQ(table->Fields[0].StoredName, "Length CM");
  EXPECT_EQ(table->Fields[1].StoredName, name31);
  EXPECT_EQ(ReadAll(2),
            (Seen{"100.0000            |abc  |" + std::string("\x80\0\0\x01", 4), "-"}));
}

TEST_F(TableFileTest, VersionsOfOtherLayoutsWhoseHeaderDisagreesAreReadAsTheCommonOne) {
  // Tables of the common layout with 02 or 04 in the version byte, as some writers make.
  for (int version : {0x02, 0x04}) {
    SCOPED_TRACE(static_cast<int>(version));
    TableBuilder builder;
    builder.Version(static_cast<std::uint8_t>(version))
        .Field("NAME", 'C', 6)
        .Field("AGE", 'N', 3)
        .Record({"Smith", " 42"});
    ASSERT_TRUE(Open(builder));
    EXPECT_EQ(table->Layout, TableLayout::Common);
    EXPECT_EQ(Structure(*table), "NAME C 6 0|AGE N 3 0");
    EXPECT_EQ(ReadAll(2), (Seen{"Smith | 42", "-"}));
    DBFCLOSE(*table);
    open = false;
  }
}

TEST_F(TableFileTest, ACharacterFieldTakesItsDecimalByteAsHighByteOnlyWhenThatFillsTheRecord) {
  const std::string note(300, 'x');
  TableBuilder longer;
  longer.Version(0xF5).Field("NOTE", 'C', 300).Field("PRI", 'L', 1).Record({note, "F"});
  ASSERT_TRUE(Open(longer));
  EXPECT_EQ(Structure(*table), "NOTE C 300 0|PRI L 1 0");
  EXPECT_EQ(table->ImageSize, 2u + 301u);
  EXPECT_EQ(ReadAll(2), (Seen{note + "|F", "-"}));
  DBFCLOSE(*table);
  open = false;

  // A decimal byte that is no length: the one-byte lengths fill the record.
  TableBuilder excel;
  excel.Field("NAME", 'C', 10, 2).Field("N", 'N', 5, 2).Record({"Smith", "1.50"});
  ASSERT_TRUE(Open(excel));
  EXPECT_EQ(Structure(*table), "NAME C 10 2|N N 5 2");
  EXPECT_EQ(ReadAll(1), (Seen{"Smith     |1.50 "}));
}

TEST_F(TableFileTest, DescriptorsEndedByZeroByNothingOrByAnotherByteAreBoundedByTheHeaderLength) {
  TableBuilder builder;
  builder.Field("NAME", 'C', 6)
      .Field("AGE", 'N', 3)
      .Record({"Smith", " 42"})
      .Record({"Jones", "  7"});
  const std::string bytes = builder.Bytes();
  const std::size_t terminator = 32 + 2 * 32;
  std::string zero = bytes;
  zero[terminator] = '\0';
  std::string none = bytes.substr(0, terminator) + bytes.substr(terminator + 1);
  none[8] = static_cast<char>(terminator);  // the header length: the records follow at once
  // A header length past the end of the file, or short of the descriptors' end when
  // nothing ends them, says nothing: these stay refused.
  std::string beyond = zero;
  beyond[8] = '\xFF';
  beyond[9] = '\x7F';
  std::string shortOfThem = none;
  shortOfThem[8] = static_cast<char>(terminator - 16);
  // A writer's 0x0A where the terminator belongs (DBD-XBase's rooms.dbf): the header
  // length, exactly one byte past the descriptors, bounds them whatever that byte is.
  std::string newline = bytes;
  newline[terminator] = '\n';
  // The same byte with a header length one more: it no longer ends exactly there.
  std::string newlineLonger = newline;
  newlineLonger[8] = static_cast<char>(terminator + 2);
  const struct {
    const char* what;
    std::string bytes;
    bool ok;
  } cases[] = {{"0x00 in place of the terminator", zero, true},
               {"no terminator", none, true},
               {"header length past the end", beyond, false},
               {"header length inside a descriptor", shortOfThem, false},
               {"0x0A in place of the terminator", newline, true},
               {"0x0A and a header length past it", newlineLonger, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool ok = false;
    DBFOPEN(dir.write("T.DBF", c.bytes), *table, ok);
    open = ok;
    ASSERT_EQ(ok, c.ok);
    if (!ok) continue;
    EXPECT_EQ(Structure(*table), "NAME C 6 0|AGE N 3 0");
    EXPECT_EQ(ReadAll(3), (Seen{"Smith | 42", "Jones |  7", "-"}));
    DBFCLOSE(*table);
    open = false;
  }
}

TEST_F(TableFileTest, NullFlagsHandOutALengthBitToEachVarcharThenANullBitToEachNullableField) {
  // The layout of php-xbase's vfp.dbf: W, Y, T, B, I nullable, then an autoincrement I,
  // a nullable V, C and M with the binary flag, a nullable Q and V.
  TableBuilder builder;
  builder.Version(0x32)
      .Field("NAME", 'C', 20)
      .Field("BLOB", 'W', 4, 0, 0x02)
      .Field("CURRENCY", 'Y', 8, 4, 0x02)
      .Field("DATETIME", 'T', 8, 0, 0x02)
      .Field("DOUBLE", 'B', 8, 4, 0x02)
      .Field("INTEGER", 'I', 4, 0, 0x02)
      .Field("AI", 'I', 4, 0, 0x0C)
      .Field("VARCHAR", 'V', 10, 0, 0x02)
      .Field("NAME_BIN", 'C', 20, 0, 0x06)
      .Field("BIO_BIN", 'M', 4, 0, 0x06)
      .Field("VARBINARY", 'Q', 10, 0, 0x02)
      .Field("VARCHAR_BI", 'V', 10, 0, 0x06)
      .Field("PLAIN_V", 'V', 5)
      .Field("_NullFlags", '0', 2, 0, 0x05);
  ASSERT_TRUE(Open(builder));
  EXPECT_EQ(table->NullField, 13);
  std::string bits;
  for (std::int32_t k = 0; k < table->FieldCount; ++k) {
    const FieldDescriptor& field = table->Fields[k];
    bits += std::to_string(field.LengthBit) + "/" + std::to_string(field.NullBit) + " ";
  }
  // 16 bits in all: PLAIN_V's length bit would be the 14th, within them.
  EXPECT_EQ(bits, "-1/-1 -1/0 -1/1 -1/2 -1/3 -1/4 -1/-1 5/6 -1/7 -1/8 9/10 11/12 13/-1 -1/-1 ");
}

TEST_F(TableFileTest, BitsPastTheEndOfNullFlagsAreNone) {
  TableBuilder builder;
  builder.Version(0x30);
  for (int k = 0; k < 9; ++k) builder.Field("F" + std::to_string(k), 'I', 4, 0, 0x02);
  builder.Field("_NullFlags", '0', 1, 0, 0x05);
  ASSERT_TRUE(Open(builder));
  EXPECT_EQ(table->Fields[7].NullBit, 7);
  EXPECT_EQ(table->Fields[8].NullBit, -1);
  DBFCLOSE(*table);
  // Not Visual FoxPro: no bits at all.
  TableBuilder plain;
  plain.Field("V", 'V', 4, 0, 0x02).Field("_NullFlags", '0', 1);
  ASSERT_TRUE(Open(plain));
  EXPECT_EQ(table->NullField, -1);
  EXPECT_EQ(table->Fields[0].LengthBit, -1);
  EXPECT_EQ(table->Fields[0].NullBit, -1);
}

TEST(TableKindTest, VersionBytesNameTheirKinds) {
  const struct {
    std::uint8_t version;
    const char* kind;
  } cases[] = {{0x02, "dBase II"},
               {0x03, "dBase III"},
               {0x83, "dBase III with memo"},
               {0x8B, "dBase IV with memo"},
               {0x04, "dBase 7"},
               {0x8C, "dBase 7 with memo"},
               {0xF5, "FoxPro with memo"},
               {0x30, "Visual FoxPro"},
               {0x32, "Visual FoxPro with varchar or varbinary"},
               {0x05, ""},
               {0x00, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.version));
    EXPECT_EQ(DBFKIND(c.version), c.kind);
  }
}

}  // namespace
}  // namespace karvel
