// The code page of a table's text, and its conversion to UTF-8.
//
// A table's code page is named by the user, by a .CPG file beside the table (the table's
// name with the extension .CPG, found case-insensitively like every name; its first line
// names the code page: "UTF-8", "1252", "CP1250", "ISO-8859-1", "65001" and the like) or
// by the language-driver byte of its header, in that order. Conversion goes through the
// platform's converter. A single-byte code page is turned into a table of the UTF-8 text of
// each byte once per table, so that converting a value is one look-up a byte; other code
// pages convert value by value. Whatever does not convert (a byte with no character in its
// code page, a broken sequence) becomes U+FFFD: nothing is dropped, nothing invalid is
// written. Each table's conversion is a CodePage value of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/short_string.h"
#include "platform/converter.h"
#include "table/table_file.h"

namespace karvel {

// What CPGREAD found beside a table.
enum class CpgFile : std::uint8_t {
  Absent,      // no .CPG beside the table
  Unreadable,  // a .CPG is there but cannot be opened as a file (a directory, no access)
  Read,        // its first line was read
};

// Looks for the .CPG beside the table at tablePath and reads its first line into line:
// the bytes up to the first CR or LF, without the blanks and tabs that end it, cut to 127
// bytes. line is empty unless the result is CpgFile::Read.
CpgFile CPGREAD(std::string_view tablePath, ShortString<127>& line);

// The converter's name for a code page as a user or a .CPG writes it. A name the converter
// knows stays as it is (the converter ignores case). A bare number n names the Windows or
// DOS page n (CPn), as ESRI numbers them: 65001 is UTF-8, 8859n and 2859n ISO 8859-n, 20866
// KOI8-R and the like. Any other name is matched without regard to case, blanks, "-" and
// "_": "ISO 8859-1", "ANSI 1252", "OEM 866", "windows-1251", "shiftjis", "Big-5", "GBK",
// "EUC-KR". What still matches nothing stays as it is, for the converter to refuse.
ShortString<127> CPNAME(std::string_view name);
// True when the code page name (as CPNAME takes it) can be converted to UTF-8.
bool CPKNOWN(std::string_view name);

// How CPSELECT chose a table's code page.
enum class PageChoice : std::uint8_t {
  None,        // no code page stated: values are not converted
  Selected,    // the code page in name is converted from
  Unreadable,  // the .CPG (its path in name) cannot be read: values are not converted
  Unknown,     // the .CPG names no known code page (its line in name): not converted
};

// The UTF-8 text of one byte of a single-byte code page: its first length bytes, at most
// MaxByteText (one character). The record is 8 bytes, the rest zeros, so that a writer may
// copy it whole and keep length bytes of it.
inline constexpr std::size_t MaxByteText = 4;
struct ByteText {
  char bytes[7];
  std::uint8_t length;
};
// One table's conversion as CPSELECT chose it: none, a single-byte code page's table of
// the text of each byte, or a converter open on a multi-byte one; and the start of a
// character that a text in pieces split, held for the piece that completes it (longer than
// any character of any code page).
struct CodePage {
  bool active = false;
  bool singleByte = false;
  // The most characters the text of one stored byte holds, 0 where it may hold several;
  // found when first asked for (CPCHARS), and -1 until then.
  std::int32_t widest = -1;
  Converter current;  // open while a multi-byte code page is selected
  ByteText bytes[256];
  std::uint8_t held[16];
  std::size_t heldCount = 0;
};

// Selects the conversion for table: from argument when it is not empty (known by CPKNOWN),
// else from the code page its .CPG names, else from the one its language-driver byte
// names. name receives what the result describes.
PageChoice CPSELECT(CodePage& page, const TableFile& table, std::string_view argument,
                    ShortString<127>& name);
// Selects no conversion, and releases what the last selection held.
void CPCLEAR(CodePage& page);
// True while a conversion is selected.
bool CPACTIVE(const CodePage& page);

// The text of each of the 256 bytes when the selected code page is a single-byte one (each
// byte alone one character); null otherwise (none selected, or a multi-byte code page or
// UTF-8).
const ByteText* CPBYTES(const CodePage& page);

// The most characters that the text of one stored byte holds under the selected code page
// (1 with none selected, in a single-byte code page, UTF-8 and the double-byte ones); 0
// where one byte may be several (TSCII).
std::size_t CPCHARS(CodePage& page);

// How far one CPRUN went.
struct PageRun {
  std::size_t written = 0;  // bytes of text written to out
  std::size_t taken = 0;    // bytes of the input used: converted, or held back as below
  // The room ended before the text did: the text of the bytes not taken, and perhaps some
  // that the converter still holds for those taken, follows from a further call with
  // more room (on the bytes not taken, perhaps none).
  bool full = false;
};

// Converts count bytes by the selected code page and writes the UTF-8 text to out, at
// most room bytes of it. Where the room ends first, the caller goes on as PageRun says, so
// that no text is lost. A value is converted in one call with ends true. A text that comes
// in pieces is converted piece by piece with ends false and a last call with ends true
// (count may be 0): a character split between two pieces is held back until the next one
// completes it; one still incomplete at the end becomes U+FFFD. With no conversion
// selected the bytes are copied.
PageRun CPRUN(CodePage& page, const std::uint8_t* bytes, std::size_t count, bool ends, char* out,
              std::size_t room);

}  // namespace karvel
