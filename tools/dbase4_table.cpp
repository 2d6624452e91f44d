// Writes DBASE4.DBF and DBASE4.DBT into the directory given as the only argument: a dBase IV
// table with memos, made by the test table and memo builders from the format itself, since
// none of the writers at hand writes dBase IV memo files. Built and run by
// make_foreign_tables.sh.
#include <fstream>
#include <iostream>
#include <string>

#include "table/memo_builder.h"
#include "table/table_builder.h"

namespace {

using karvel::test::MemoBuilder;
using karvel::test::TableBuilder;

void save(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: dbase4_table DIR\n";
    return 2;
  }
  const std::string dir = argv[1];
  // The block size that dBase IV states in the header by default; python3-dbfread reads
  // blocks of 512 bytes whatever the header states.
  MemoBuilder memo(MemoBuilder::Format::DbaseIV, 512);
  std::string lines;
  for (int i = 1; i <= 650; ++i) lines += "line " + std::to_string(i) + " of a long memo   \r\n";
  TableBuilder table;
  table.Version(0x8B)
      .Field("TITLE", 'C', 10)
      .Field("NOTES", 'M', 10)
      .Record({"one", MemoBuilder::Digits(memo.Text("a dBase IV memo"))})
      .Record({"lines", MemoBuilder::Digits(memo.Text("first\r\nsecond  \r\n\r\nfourth\r\n\r\n"))})
      .DeletedRecord({"deleted", MemoBuilder::Digits(memo.Text("of a deleted record"))})
      .Record({"empty", ""})
      .Record({"soft", MemoBuilder::Digits(memo.Text("soft\x8D\nreturn\nand LF"))})
      .Record({"long", MemoBuilder::Digits(memo.Text(lines))})
      .EndMarker();
  save(dir + "/DBASE4.DBF", table.Bytes());
  save(dir + "/DBASE4.DBT", memo.Bytes());
  return 0;
}
