// Fuzz target: a table, its memo file, a field list (-f) and a record range (-n) as the
// report targets take them (fuzz_support.h), through the row listing (-t) under the options
// the input chooses. Under -e with a code page named the report must be well-formed UTF-8.
// To a terminal it must hold nothing a terminal acts on (nor, when -e names the code page, a
// C1 control), and its lines must be as the row listing makes them: each ended by the line
// end, none by a blank, and after the title and the head line one a record, starting with
// its number, right-aligned as wide as the record count and followed by a blank (under -d
// perhaps "*"), the numbers rising within the range. A breach ends the run as a crash
// would.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/report_state.h"
#include "fuzz_oracles.h"
#include "fuzz_support.h"
#include "table/table_file.h"

using namespace karvel;

namespace {

// The record number at the start of line, as wide as width; 0 when the line does not
// start so.
std::uint64_t NUMBERAT(std::string_view line, std::size_t width) {
  if (line.size() < width) return 0;
  std::size_t at = 0;
  while (at < width && line[at] == ' ') ++at;
  std::uint64_t number = 0;
  for (; at < width; ++at) {
    if (line[at] < '0' || line[at] > '9') return 0;
    number = number * 10 + static_cast<std::uint64_t>(line[at] - '0');
  }
  return number;
}

void CHECKLINES(std::string_view text, bool deleted) {
  const std::string_view eol = EolText;
  std::size_t width = 1;
  for (std::uint32_t count = DBFRECS(CurTable); count >= 10; count /= 10) ++width;
  std::uint64_t previous = 0;
  std::size_t index = 0;
  for (std::size_t at = 0; at < text.size(); ++index) {
    const std::size_t end = text.find(eol, at);
    if (end == std::string_view::npos)
      fuzz::BREACH("Row listing", "a line without its line end", text.substr(at));
    const std::string_view line = text.substr(at, end - at);
    at = end + eol.size();
    if (line.find_first_of("\r\n") != std::string_view::npos)
      fuzz::BREACH("Row listing", "a stray CR or LF", line);
    if (!line.empty() && line.back() == ' ')
      fuzz::BREACH("Row listing", "a line ended by a blank", line);
    // The title, the empty line after it and the head line.
    if (index < 3) continue;
    const std::uint64_t number = NUMBERAT(line, width);
    if (number == 0) fuzz::BREACH("Row listing", "a row without its record number", line);
    if (number <= previous) fuzz::BREACH("Row listing", "a record number out of order", line);
    if (number < FirstRecord || number > LastRecord)
      fuzz::BREACH("Row listing", "a record outside the range", line);
    previous = number;
    if (line.size() > width && line[width] != ' ' && !(deleted && line[width] == '*'))
      fuzz::BREACH("Row listing", "no blank after the record number", line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartProgram();
  RowFlag = true;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = fuzz::ScratchPath(".DBF");
  fuzz::ReportInput input;
  if (!fuzz::TAKEINPUT(data, size, path, input)) return 0;
  const bool terminal = (input.switches & fuzz::TerminalSwitch) != 0;
  if (!fuzz::ReportTable(path, terminal)) return 0;

  const std::string_view text = fuzz::ReportText();
  if (TextFlag && input.named && !fuzz::UTF8OK(text))
    fuzz::BREACH("Row listing", "not well-formed UTF-8", text);
  if (!terminal) return 0;
  if (!fuzz::HARMLESS(text, input.named))
    fuzz::BREACH("Row listing", "a control byte unescaped", text);
  CHECKLINES(text, DeletedFlag);
  return 0;
}
