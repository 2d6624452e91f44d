// Fuzz target: a table, its memo file, a field list (-f) and a record range (-n) as the
// report targets take them (fuzz_support.h), written as JSON Lines (-j) under the options
// the input chooses. Whatever the table holds, the output must be JSON Lines: every line
// ended by LF and one JSON object of keys that differ (ASCII letters without case), in
// well-formed UTF-8 with no control byte unescaped, and no more lines than the range asks
// for. A breach ends the run as a crash would.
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
  JsonFlag = true;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = fuzz::ScratchPath(".DBF");
  fuzz::ReportInput input;
  if (!fuzz::TAKEINPUT(data, size, path, input)) return 0;
  const bool terminal = (input.switches & fuzz::TerminalSwitch) != 0;
  if (!fuzz::ReportTable(path, terminal)) return 0;

  const std::string_view text = fuzz::ReportText();
  for (const char ch : text)
    if (static_cast<std::uint8_t>(ch) < 0x20 && ch != '\n')
      fuzz::BREACH("JSON Lines", "a control byte unescaped", text);
  if (!text.empty() && text.back() != '\n') fuzz::BREACH("JSON Lines", "no LF at the end", text);
  std::uint64_t lines = 0;
  std::vector<std::string_view> keys;
  for (std::size_t at = 0; at < text.size(); ++lines) {
    const std::size_t end = text.find('\n', at);
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    keys.clear();
    if (!fuzz::JsonReader(line).OBJECTLINE(keys))
      fuzz::BREACH("JSON Lines", "not a JSON object", line);
    if (!fuzz::DISTINCT(keys)) fuzz::BREACH("JSON Lines", "a key repeated", line);
  }
  if (lines > static_cast<std::uint64_t>(LastRecord) - FirstRecord + 1)
    fuzz::BREACH("JSON Lines", "more lines than the range holds", text);
  return 0;
}
