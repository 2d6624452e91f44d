// Field values as the decoding options show them, for the decoded listing and for CSV: one
// routine turns a value's stored bytes into the text that both write.
//
// A value's text is its stored bytes without trailing blanks, converted to UTF-8 under -e
// when the table's code page is known (see table/code_page.h). Under -b, the binary fields
// of a Visual FoxPro table (version byte 0x30, 0x31 or 0x32) and of a dBase 7 table are
// decoded as the typed values read them (typed_value.h), a date and time as "YYYY-MM-DD
// HH:MM:SS": Visual FoxPro's I, Y, B and T, and M, G and W of four bytes as their block
// number; dBase 7's I, +, O and @, all of whose zero bytes are no value. A varchar (V) is its
// bytes up to the length its length bit gives, a varbinary (Q) those bytes in hexadecimal;
// the _NullFlags field shows its bytes in hexadecimal and a field whose null bit is set shows
// nothing; a binary value of a length its type never has shows its bytes in hexadecimal. In
// the listing, control bytes of such a table's values are written as \xNN, as those of
// every value are where the report goes to a terminal (see Controls).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/control_text.h"
#include "common/short_string.h"
#include "report/report_plan.h"
#include "report/typed_value.h"
#include "table/code_page.h"

namespace karvel {

// Room for the text of the longest value: MaxFieldLength stored bytes, each of which may
// grow to four bytes of text where no code page is selected or it has a byte table
// (TEXTBOUNDED); a code page that iconv converts may grow a byte further.
inline constexpr std::size_t MaxValueText = 4 * MaxFieldLength;
// Room for the text of at most 255 stored bytes, so bounded: a value of dBase III+'s
// longest, or a slice of memo text.
inline constexpr std::size_t ShortValueText = 4 * 255;
using ValueText = ShortString<ShortValueText>;

// How control bytes of a value are shown: kept for CSV, where quoting carries them, or
// written as \xNN in the listing, so that an entry keeps one line per field, and in CSV on
// a terminal. Only the values of a Visual FoxPro table under -b, and every value where the
// report goes to a terminal (ReportOptions::escape), are escaped; on a terminal under -e
// the C1 controls of the converted text too, as \xNN of their code point.
enum class Controls : std::uint8_t { Kept, Escaped };

// How a field's value is shown.
enum class Shown : std::uint8_t {
  Text,       // its bytes without trailing blanks, converted and escaped as selected
  Typed,      // a binary number, double or date and time, as TYPEDVAL reads it
  Block,      // M, G or W of 4 bytes of Visual FoxPro: a block number
  Varchar,    // V of Visual FoxPro: its bytes up to the length its length bit gives
  Varbinary,  // Q of Visual FoxPro: those bytes in hexadecimal
  Hex,        // _NullFlags, and binary fields of other lengths
};

// How one table's values are shown, as TEXTOPEN worked it out: what every routine below
// reads, one per table, so that two tables can be shown side by side.
struct TextDecoder {
  CodePage page;  // the table's conversion
  // How each field of the table is shown, by its number in the table, and the layout of
  // its binary fields: as text until TEXTOPEN says otherwise, which a value of the listing
  // longer than 255 bytes reads through FLDTEXT even where nothing is decoded.
  Shown kinds[MaxFields] = {};
  BinaryLayout layout = BinaryLayout::None;
  // Whether values are decoded with a _NullFlags field; where it starts in a record image,
  // and its length.
  bool nullFlags = false;
  std::uint32_t nullFlagsAt = 0;
  std::uint32_t nullFlagsLength = 0;
  // Control bytes are escaped in the listing (-b on a Visual FoxPro table, or a terminal);
  // on a terminal under -e the C1 controls of the converted text too.
  bool escapeControls = false;
  bool escapeC1 = false;
  // Some value is shown through its bits there: a row has a null or a length bit and the
  // table has null flags.
  bool hasFlags = false;
  // No code page was known for the table's text, which is read as code page 437.
  bool guessed = false;
  // Every field is shown as text and none has a null bit.
  bool allText = true;
  // A value of bytes from 0x20 to 0x7E alone is shown as stored (see ASCIISTORED).
  bool plainText = true;
  // Every byte from 0x20 to 0x7E is its own text in both tables.
  bool asciiSame = true;
  // The text of each byte, for values kept and for values escaped, and the tables a
  // value's bytes go through, null where none: when they are neither converted nor
  // escaped, or when a multi-byte code page converts them.
  ByteText keptBytes[256];
  ByteText escapedBytes[256];
  const ByteText* keptShown = nullptr;
  const ByteText* escapedShown = nullptr;
  // The room FLDTEXT makes a value's text in, from the heap: MaxValueText bytes at first,
  // as FLDPUT needs, and more for text that a code page grows beyond that.
  char* longRoom = nullptr;
  std::size_t longSize = 0;
};

// Prepares the values of plan's table for the routines below, as its options ask: selects its
// code page under -e and finds its binary fields and null bits under -b. For JSON Lines and
// SQL (-j, -q) the code page is selected as under -e, and where none is known the text is
// read as code page 437, the DOS code page these tables were made for. A .CPG that cannot
// be read or names no known code page gives one warning, as does, under -e, a table whose
// code page nothing names ('Code page of "T.DBF" unknown: values as stored'), and the values
// then go out as stored. Call it once a table, before its first value; TEXTDONE releases what
// it holds.
void TEXTOPEN(TextDecoder& decoder, const ReportPlan& plan);
// True when TEXTOPEN converts the values of a table reported with options: under -e, and
// for CSV, JSON Lines and SQL.
inline bool TEXTCONVERTS(const ReportOptions& options) {
  return options.text || options.csv || options.json || options.sql;
}
void TEXTDONE(TextDecoder& decoder);
// True when every value of the table TEXTOPEN prepared that holds only the bytes 0x20 to
// 0x7E (after its trailing blanks are dropped) shows as those bytes: the listing may then
// copy such a value itself.
bool ASCIISTORED(const TextDecoder& decoder);
// True when every value of that table shows as its stored bytes without trailing blanks:
// nothing is converted, escaped or decoded. The listing then copies values itself.
bool ALLSTORED(const TextDecoder& decoder);
// True when TEXTOPEN knew no code page for the table and selected code page 437.
bool TEXTGUESSED(const TextDecoder& decoder);
// True when values of that table may show as null (-b on a table with null flags): the
// flags are found where a value sits in a record image, so its values come from one.
bool TEXTNULLS(const TextDecoder& decoder);
// True when the text of each stored byte of that table is at most four bytes: no code page
// is selected, or the one selected has a byte table. FLDPUT's room then always holds a
// value's text; otherwise only FLDTEXT gives it whole.
bool TEXTBOUNDED(const TextDecoder& decoder);

// The text of the field of row, whose stored bytes are value[0] to value[length - 1],
// written to out, which has room for MaxValueText bytes and, when TEXTBOUNDED, for four
// bytes of each stored byte; its length. Text that a code page grows beyond the room is
// cut there: a caller that cannot tell it is bounded takes FLDTEXT. value points into a
// record image as DBFREAD fills it, or into a record where the read buffer holds it when
// TEXTNULLS is false: the null flags of a Visual FoxPro table are read from the same image.
// Either way Chunk bytes after the value may be read, as the record's spare room allows.
std::size_t FLDPUT(TextDecoder& decoder, const FieldRow& row, const std::uint8_t* value,
                   std::size_t length, Controls controls, char* out);

// The whole text of any value, as FLDPUT writes it, in room of its own that lasts until
// the next call or TEXTDONE, however far the code page grows it.
std::string_view FLDTEXT(TextDecoder& decoder, const FieldRow& row, const std::uint8_t* value,
                         std::size_t length, Controls controls);

// The most columns that a value of the field of row takes in the table TEXTOPEN prepared,
// escaped control bytes aside: its length for a value shown as text, the widest form of a
// decoded binary value ("-2147483648" for I, a date and time for T, say).
std::size_t FLDWIDTH(const TextDecoder& decoder, const FieldRow& row);

// Text that comes in pieces, such as memo text: appends the text of count bytes to text,
// converted like a value, its control bytes shown as controls says, as far as text's capacity holds
// it; how many of the bytes it took, which is all of a piece of at most 255 bytes added to an empty
// text unless a code page converted by iconv grows them beyond it. The caller goes on with the
// rest. A character of a multi-byte code page split between two pieces is held back and comes with
// the piece that completes it; TEXTEND ends the text, and writes what is still held as U+FFFD.
// Nothing is trimmed.
std::size_t TEXTRUN(TextDecoder& decoder, const std::uint8_t* bytes, std::size_t count,
                    Controls controls, ValueText& text);
void TEXTEND(TextDecoder& decoder, ValueText& text);

}  // namespace karvel
