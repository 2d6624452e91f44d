// Typed values of tables that other programs wrote, compared with python3-dbfread's reading
// of the same stored bytes: every N, F, D and L value of the committed foreign tables and of
// the real tables of other projects' suites (tests/data/tables).
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "report/typed_value.h"

namespace karvel {
namespace {

// For each value: its type, its stored bytes in hexadecimal ("-" for none) and dbfread's
// value: "none", "error" where dbfread refuses the bytes, "true"/"false", a date in ISO
// form, or the number as Python writes it.
const char* const Script = R"(
import glob, sys
from dbfread import DBF
from dbfread.field_parser import FieldParser
for name in sys.argv[1:]:
    try:
        table = DBF(name, raw=True, load=False, ignore_missing_memofile=True)
        parser = FieldParser(table)
        records = list(table)
    except Exception:
        continue
    for record in records:
        for field in table.fields:
            if field.type not in 'NFDL':
                continue
            data = record[field.name]
            try:
                value = parser.parse(field, data)
                if value is None:
                    shown = 'none'
                elif isinstance(value, bool):
                    shown = str(value).lower()
                elif hasattr(value, 'isoformat'):
                    shown = value.isoformat()
                else:
                    shown = repr(value)
            except Exception:
                shown = 'error'
            print(field.type, data.hex() or '-', shown)
)";

std::string Tables() {
  namespace fs = std::filesystem;
  std::string names;
  const fs::path source = KARVEL_SOURCE_DIR;
  for (const fs::path& dir : {source / "tests/e2e/foreign", source / "tests/data/tables"}) {
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(dir, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
      std::string extension = it->path().extension().string();
      for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (extension == ".DBF") names += " '" + it->path().string() + "'";
    }
  }
  return names;
}

TEST(TypedValueDbfreadTest, ValuesAgreeWithDbfread) {
  if (::access("/usr/bin/python3", X_OK) != 0 ||
      std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-dbfread is not installed, so this test does not run "
                    "(./dev test installs it)";
  const std::string command = "/usr/bin/python3 -c \"$KARVEL_SCRIPT\"" + Tables();
  ::setenv("KARVEL_SCRIPT", Script, 1);
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, got);
  ASSERT_EQ(::pclose(pipe), 0);
  std::istringstream lines(output);
  std::string type, hex, read;
  TypedValue value;
  long values = 0;
  while (lines >> type >> hex >> read) {
    std::string bytes;
    if (hex != "-")
      for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    TYPEDVAL(type[0], BinaryLayout::None, reinterpret_cast<const std::uint8_t*>(bytes.data()),
             bytes.size(), value);
    ++values;
    const std::string text(value.Text.view());
    bool same = false;
    switch (value.Kind) {
      case ValueKind::Null:
        // dbfread refuses values of zero bytes, which are blank here.
        same = read == "none" ||
               (read == "error" && bytes.find_first_not_of('\0') == std::string::npos);
        break;
      case ValueKind::Number:
        same = read != "error" && read != "none" &&
               std::strtod(text.c_str(), nullptr) == std::strtod(read.c_str(), nullptr);
        break;
      case ValueKind::String:
        same = read == "error" || read == "none";
        break;
      default:
        same = text == read;
        break;
    }
    EXPECT_TRUE(same) << type << " " << hex << ": dbfread reads " << read << ", here "
                      << static_cast<int>(value.Kind) << " " << text;
  }
  EXPECT_GT(values, 0);
}

}  // namespace
}  // namespace karvel
