// The table check (-i) follows the block number of every memo field of every record into the
// memo file: blocks past its end, blocks that start no memo of its kind and memos that its
// end cuts short are damage, one line per kind of fault with its count and first record.
#include <string>
#include <vector>

#include "e2e_support.h"
#include "table/memo_builder.h"

namespace karvel::test {
namespace {

using MemoCheckTest = KarvelRun;

// The check's problem lines: those after the facts, up to the empty line that ends it.
std::vector<std::string> Problems(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t at = out.find("Memo file:");
  if (at == std::string::npos) return lines;
  at = out.find("\r\n", at) + 2;
  for (std::size_t end; (end = out.find("\r\n", at)) != std::string::npos && end > at; at = end + 2)
    lines.push_back(out.substr(at, end - at));
  return lines;
}

// A dBase III table as some writers leave it: its records name blocks that its memo file
// of 512 bytes, its header alone, does not hold.
TEST_F(MemoCheckTest, BlocksPastTheEndOfTheMemoFileAreDamage) {
  TableBuilder table;
  table.Version(0x83).Field("NAME", 'C', 4).Field("NOTES", 'M', 10).Field("MORE", 'M', 10);
  table.Record({"a", "", ""});
  for (int k = 1; k <= 3; ++k)
    table.Record({"b", MemoBuilder::Digits(2 * k - 1), MemoBuilder::Digits(2 * k)});
  table.EndMarker().Write(dir, "BUG.DBF");
  MemoBuilder(MemoBuilder::Format::DbaseIII).Write(dir, "BUG.DBT");
  const Outcome check = Karvel({"-i", "BUG.DBF"});
  EXPECT_EQ(Problems(check.out),
            (std::vector<std::string>{
                "6 memo block numbers past the end of BUG.DBT, the first in record 2"}));
  EXPECT_EQ(check.status, 2);
  EXPECT_EQ(check.err, "");
}

TEST_F(MemoCheckTest, EachKindOfFaultIsOneLineWithItsCountAndFirstRecord) {
  struct Case {
    const char* name;
    std::uint8_t version;
    MemoBuilder::Format format;
    std::vector<std::string> problems;
  };
  const Case cases[] = {
      {"D4",
       0x8B,
       MemoBuilder::Format::DbaseIV,
       {"1 memo block number past the end of D4.DBT, the first in record 5",
        "2 memo block numbers starting no memo of the kind of D4.DBT, the first in record 2",
        "1 memo block number starting a memo cut short by the end of D4.DBT, the first in "
        "record 3"}},
      {"FOX",
       0xF5,
       MemoBuilder::Format::FoxPro,
       {"1 memo block number past the end of FOX.FPT, the first in record 5",
        "2 memo block numbers starting no memo of the kind of FOX.FPT, the first in record 2",
        "1 memo block number starting a memo cut short by the end of FOX.FPT, the first in "
        "record 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool fox = c.format == MemoBuilder::Format::FoxPro;
    MemoBuilder memo(c.format, fox ? 64 : 512);
    const std::uint32_t good = memo.Text("fine");
    // A block of plain text: no dBase IV start, no FoxPro type.
    const std::uint32_t plain = memo.Block("\x07\x07\x07\x07 plain text");
    const std::uint32_t cut =
        fox ? memo.FoxBlock(1, 5000, "short") : memo.DbaseIVBlock(5000, "short");
    const std::string extension = fox ? ".FPT" : ".DBT";
    memo.Write(dir, c.name + extension);
    const std::string table = std::string(c.name) + ".DBF";
    // The deleted record's memo is checked as well.
    TableBuilder()
        .Version(c.version)
        .Field("NOTES", 'M', 10)
        .Record({MemoBuilder::Digits(good)})
        .Record({MemoBuilder::Digits(plain)})
        .Record({MemoBuilder::Digits(cut)})
        .DeletedRecord({MemoBuilder::Digits(plain)})
        .Record({MemoBuilder::Digits(900)})
        .EndMarker()
        .Write(dir, table);
    std::vector<std::string> problems = c.problems;
    problems.insert(problems.begin(), "1 record deleted");
    const Outcome check = Karvel({"-i", table});
    EXPECT_EQ(Problems(check.out), problems);
    EXPECT_EQ(check.status, 2);
  }
}

TEST_F(MemoCheckTest, AMemoFileThatHoldsEveryBlockIsNoProblem) {
  MemoBuilder memo(MemoBuilder::Format::DbaseIII);
  TableBuilder()
      .Version(0x83)
      .Field("NOTES", 'M', 10)
      .Record({MemoBuilder::Digits(memo.Text("one"))})
      .Record({""})
      .Record({MemoBuilder::Digits(memo.Text("two"))})
      .EndMarker()
      .Write(dir, "OK.DBF");
  memo.Write(dir, "OK.DBT");
  const Outcome check = Karvel({"-i", "OK.DBF"});
  EXPECT_EQ(Problems(check.out), (std::vector<std::string>{"No problems found"}));
  EXPECT_EQ(check.status, 0);
}

}  // namespace
}  // namespace karvel::test
