// The code page of a table's text; see code_page.h.
#include "table/code_page.h"

#include "common/path_split.h"
#include "platform/byte_file.h"
#include "platform/file_lookup.h"

namespace karvel {

CpgFile CPGREAD(std::string_view tablePath, ShortString<127>& line) {
  line.clear();
  const ShortString<79> name = SIDENAME(tablePath, ".CPG");
  ByteFile file;
  if (!BFOPEN(file, name)) return NAMEFOUND(name) ? CpgFile::Unreadable : CpgFile::Absent;
  // One byte more than a line can keep, so that a line of 127 bytes still finds its end.
  char bytes[128];
  const std::size_t count = BFREAD(file, bytes, sizeof bytes);
  BFCLOSE(file);
  std::size_t length = 0;
  while (length < count && bytes[length] != '\r' && bytes[length] != '\n') ++length;
  while (length > 0 && (bytes[length - 1] == ' ' || bytes[length - 1] == '\t')) --length;
  line.assign(std::string_view(bytes, length));
  return CpgFile::Read;
}

}  // namespace karvel
