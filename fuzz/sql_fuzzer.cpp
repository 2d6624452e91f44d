// Fuzz target: a table, its memo file, a field list (-f) and a record range (-n) as the
// report targets take them (fuzz_support.h), written as SQL (-q) under the options the input
// chooses. Whatever the table holds, the SQL must load: well-formed UTF-8 without a zero
// byte, every string literal, quoted name and bracket closed, nothing but SQL outside them,
// no line ended by CR, no quoted name empty, and the table's columns named apart (ASCII
// letters without case, as SQLite compares them). A breach ends the run as a crash would.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/report_state.h"
#include "fuzz_oracles.h"
#include "fuzz_support.h"

using namespace karvel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartProgram();
  SqlFlag = true;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = fuzz::ScratchPath(".DBF");
  fuzz::ReportInput input;
  if (!fuzz::TAKEINPUT(data, size, path, input)) return 0;
  // Each run names its table afresh: a name the run has used before gets a suffix, and
  // one name for every input would make each search for a free suffix longer.
  static std::uint64_t runs = 0;
  const std::string shown = "T" + std::to_string(++runs) + ".DBF";
  const bool terminal = (input.switches & fuzz::TerminalSwitch) != 0;
  if (!fuzz::ReportTable(path, terminal, shown)) return 0;

  const std::string_view text = fuzz::ReportText();
  if (!fuzz::UTF8OK(text)) fuzz::BREACH("SQL", "not well-formed UTF-8", text);
  if (text.find('\0') != std::string_view::npos) fuzz::BREACH("SQL", "a zero byte", text);
  if (text.find("\r\n") != std::string_view::npos) fuzz::BREACH("SQL", "a line ended by CR", text);
  const fuzz::SqlScan scan = fuzz::SQLSCAN(text);
  if (!scan.closed) fuzz::BREACH("SQL", "a literal, name or bracket not closed", text);
  for (const std::string_view name : scan.names)
    if (name.empty()) fuzz::BREACH("SQL", "an empty quoted name", text);
  // The columns: the quoted names of CREATE TABLE after the table's own.
  const std::size_t create = text.find("\nCREATE TABLE ");
  if (create == std::string_view::npos) return 0;
  const std::size_t end = text.find("\n);\n", create);
  if (end == std::string_view::npos) fuzz::BREACH("SQL", "CREATE TABLE not ended", text);
  std::vector<std::string_view> columns = fuzz::SQLSCAN(text.substr(create, end - create)).names;
  if (columns.empty()) fuzz::BREACH("SQL", "CREATE TABLE without a name", text);
  columns.erase(columns.begin());
  if (!fuzz::DISTINCT(columns))
    fuzz::BREACH("SQL", "a column named twice", text.substr(create, end - create));
  return 0;
}
