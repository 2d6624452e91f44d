// The read buffer's trace under -* where records meet the end of a 16,384-byte block: a fill
// during a read shows the position that read began at, so the fill lines tell which read
// crossed into the next block. A deleted record is read as a live one and then dropped.
#include <regex>

#include "e2e_support.h"

namespace karvel::test {
namespace {

using ReadTraceTest = KarvelRun;

// The numbers of the "Read file position" lines: one for each fill, in order.
std::vector<long> fillPositions(const std::string& trace) {
  static const std::regex line("Read file position \\(SHAPE\\.DBF\\) : (-?[0-9]+)\r\n");
  std::vector<long> positions;
  for (std::sregex_iterator at(trace.begin(), trace.end(), line), end; at != end; ++at)
    positions.push_back(std::stol((*at)[1].str()));
  return positions;
}

TEST_F(ReadTraceTest, AFillShowsWhereTheReadThatCrossedTheBlockEndBegan) {
  struct Shape {
    const char* what;
    std::vector<std::uint8_t> fields;
    std::size_t afterTerminator;  // bytes between the terminator and the first record
    std::optional<std::uint16_t> recordLength;
    int records;
    int marked;  // the record at the boundary, counted from 0
    std::vector<long> fills;
  };
  const Shape shapes[] = {
      // Header 129, record length 608: the record at 15,937 has its third field at 16,306.
      {"third field crosses", {216, 152, 239}, 0, std::nullopt, 28, 26, {0, 16306}},
      // Header 264, record length 620: the record at 15,764 ends on the block's last byte,
      // and the read of its last field, from 16,141, uses the buffer up.
      {"last field ends the block", {203, 0, 173, 243}, 103, std::nullopt, 28, 25, {0, 16141}},
      // Header 160, record length 0 in the header: the fields' 48 bytes are the stride, and
      // the record at 16,336 has its last field at 16,353 to 16,383.
      {"stride of the fields", {14, 2, 31}, 31, 0, 340, 337, {0, 16353}},
      // Header 172, record length 32,768: the padding after the fields is skipped from 532.
      {"padding beyond the buffer", {11, 213, 135}, 43, 32768, 2, 0, {0, 532, 33300}},
      // Header 97, record length 42: the record at 16,351 has its second field at 16,353.
      {"fields of 1 and 40", {1, 40}, 0, std::nullopt, 390, 387, {0, 16353}},
  };
  for (const Shape& shape : shapes) {
    for (char flag : {' ', '*'}) {
      SCOPED_TRACE(std::string(shape.what) + ", flag " + flag);
      TableBuilder table;
      for (std::size_t k = 0; k < shape.fields.size(); ++k)
        table.Field("F" + std::to_string(k), 'C', shape.fields[k]);
      table.AfterTerminator(std::string(shape.afterTerminator, '\0'));
      if (shape.recordLength) table.RecordLength(*shape.recordLength);
      for (int r = 0; r < shape.records; ++r) {
        std::string value(1, static_cast<char>('a' + r % 26));
        if (r == shape.marked && flag == '*')
          table.DeletedRecord({value, value, value, value});
        else
          table.Record({value, value, value, value});
      }
      table.EndMarker().Write(dir, "SHAPE.DBF");
      Outcome got = Karvel({"-l*", "SHAPE.DBF"});
      EXPECT_EQ(fillPositions(got.err), shape.fills) << got.err;
      EXPECT_EQ(got.status, 0);
    }
  }
}

}  // namespace
}  // namespace karvel::test
