// The text of field values; see field_text.h.
//
// TEXTOPEN works out once a table how each field is shown; a value then takes one switch
// and, for text, one table look-up a byte: the listing of a large table calls FLDPUT for
// every field of every record.
#include "report/field_text.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "common/byte_order.h"
#include "common/path_split.h"
#include "messages/messages.h"
#include "platform/channel.h"
#include "platform/heap.h"
#include "report/field_types.h"
#include "report/typed_value.h"
#include "report/value_scan.h"
#include "table/code_page.h"

namespace karvel {

namespace {

Shown KINDOF(const FieldDescriptor& field, BinaryLayout layout) {
  const std::uint16_t length = field.FieldLength;
  const char type = field.FieldType;
  if (layout == BinaryLayout::Level7) {
    switch (type) {
      case 'I':
      case '+':
        return length == 4 ? Shown::Typed : Shown::Hex;
      case 'O':
      case '@':
        return length == 8 ? Shown::Typed : Shown::Hex;
      default:
        return Shown::Text;
    }
  }
  switch (type) {
    case 'I':
      return length == 4 ? Shown::Typed : Shown::Hex;
    case 'Y':
    case 'B':
    case 'T':
      return length == 8 ? Shown::Typed : Shown::Hex;
    case 'O':
      // dBase 7's double, which some writers put into Visual FoxPro tables.
      return length == 8 ? Shown::Typed : Shown::Text;
    case 'M':
    case 'G':
    case 'W':
      return length == 4 ? Shown::Block : Shown::Hex;
    case 'V':
      return field.LengthBit >= 0 ? Shown::Varchar : Shown::Text;
    case 'Q':
      return Shown::Varbinary;
    case '0':
      return Shown::Hex;
    default:
      return Shown::Text;
  }
}

void ESCBYTE(ByteText& text, std::uint8_t byte) {
  const EscapedByte escaped = CTRLTEXT(byte);
  std::memset(text.bytes, 0, sizeof text.bytes);
  std::memcpy(text.bytes, escaped.data(), escaped.size());
  text.length = static_cast<std::uint8_t>(escaped.size());
  static_assert(decltype(escaped)::capacity <= MaxByteText);
}

void MAKEBYTES(TextDecoder& decoder) {
  const ByteText* converted = CPBYTES(decoder.page);
  // Without a byte table or escapes each byte is its own text and the tables are not read:
  // they are not made, which a run over many small tables would feel.
  if (converted == nullptr && !decoder.escapeControls) {
    decoder.asciiSame = true;
    decoder.keptShown = nullptr;
    decoder.escapedShown = nullptr;
    return;
  }
  for (unsigned b = 0; b < 256; ++b) {
    ByteText& kept = decoder.keptBytes[b];
    if (converted != nullptr) {
      kept = converted[b];
    } else {
      std::memset(kept.bytes, 0, sizeof kept.bytes);
      kept.bytes[0] = static_cast<char>(b);
      kept.length = 1;
    }
    decoder.escapedBytes[b] = kept;
    if (decoder.escapeControls && ISCONTROL(static_cast<std::uint8_t>(b)))
      ESCBYTE(decoder.escapedBytes[b], static_cast<std::uint8_t>(b));
    if (decoder.escapeC1 && converted != nullptr && ISC1(kept.bytes, kept.length))
      ESCBYTE(decoder.escapedBytes[b], static_cast<std::uint8_t>(kept.bytes[1]));
  }
  decoder.asciiSame = true;
  for (unsigned b = 0x20; b < 0x7F; ++b)
    decoder.asciiSame = decoder.asciiSame && decoder.keptBytes[b].length == 1 &&
                        decoder.keptBytes[b].bytes[0] == char(b);
  decoder.keptShown = converted != nullptr ? decoder.keptBytes : nullptr;
  decoder.escapedShown = converted != nullptr || (decoder.escapeControls && !CPACTIVE(decoder.page))
                             ? decoder.escapedBytes
                             : nullptr;
}

std::size_t HEXTEXT(const std::uint8_t* value, std::size_t length, char* out) {
  HEXRUN(value, length, out);
  return 2 * length;
}

// Writes the text of the count bytes at bytes by the table shown to out, at most room bytes
// of it; readable bytes from bytes on may be read (at least count). While there is room to
// spare, 16 bytes are looked at a time: their plain bytes are copied in runs, each of the
// others as its text, 8 bytes of which its length is kept. What is left near the end of
// the room or of the readable bytes goes byte by byte.
[[gnu::always_inline]] inline std::size_t PUTBYTES(const TextDecoder& decoder,
                                                   const ByteText* shown, const std::uint8_t* bytes,
                                                   std::size_t count, std::size_t readable,
                                                   char* out, std::size_t room) {
  // A piece writes at most the texts of its 16 bytes, 4 bytes each, and 16 bytes beyond.
  constexpr std::size_t PieceRoom = Chunk * (MaxByteText + 1) + sizeof(ByteText);
  char* at = out;
  char* const end = out + room;
  std::size_t i = 0;
  if (decoder.asciiSame && room >= PieceRoom) {
    char* const limit = end - PieceRoom;
    // The piece with zeros after it, so that a run copied from anywhere in it stays inside.
    std::uint8_t piece[2 * Chunk] = {};
    for (; i < count && readable - i >= Chunk && at <= limit; i += Chunk) {
      std::memcpy(piece, bytes + i, Chunk);
      const std::size_t valid = count - i < Chunk ? count - i : Chunk;
      unsigned marks = NONASCIIBITS(piece) & ((1u << valid) - 1);
      std::size_t from = 0;
      while (marks != 0) {
        const auto next = static_cast<std::size_t>(std::countr_zero(marks));
        std::memcpy(at, piece + from, Chunk);
        at += next - from;
        const ByteText& text = shown[piece[next]];
        std::memcpy(at, &text, sizeof text);
        at += text.length;
        from = next + 1;
        marks &= marks - 1;
      }
      std::memcpy(at, piece + from, Chunk);
      at += valid - from;
    }
  }
  for (; i < count; ++i) {
    const ByteText& text = shown[bytes[i]];
    const auto left = static_cast<std::size_t>(end - at);
    if (text.length > left) break;
    if (left >= sizeof text) {
      std::memcpy(at, &text, sizeof text);
    } else {
      std::memcpy(at, text.bytes, text.length);
    }
    at += text.length;
  }
  return static_cast<std::size_t>(at - out);
}

// Writes converted text of size bytes to out, which has room for MaxByteText bytes of each,
// with its control bytes escaped and, under decoder.escapeC1, its C1 controls as \xNN of their code
// point; the bytes written. The converter writes whole characters, so none is split.
std::size_t ESCTEXT(const TextDecoder& decoder, const char* text, std::size_t size, char* out,
                    std::size_t room) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  if (!decoder.escapeC1)
    return PUTBYTES(decoder, decoder.escapedBytes, bytes, size, size, out, room);
  char* at = out;
  for (std::size_t i = 0; i < size; ++i) {
    if (i + 1 < size && ISC1(text + i, 2)) {
      std::memcpy(at, CTRLTEXT(bytes[++i]).data(), EscapedByte::capacity);
      at += EscapedByte::capacity;
    } else {
      const ByteText& shown = decoder.escapedBytes[bytes[i]];
      std::memcpy(at, shown.bytes, shown.length);
      at += shown.length;
    }
  }
  return static_cast<std::size_t>(at - out);
}

// Writes the text of count bytes to out, at most room bytes of it, converted and escaped
// as selected. When the selected code page has a byte table, or none is selected, the text
// of a byte is at most MaxByteText bytes, and the room must hold that much for each: the
// run takes every byte. A code page converted by iconv may grow a byte far more (in TSCII
// one byte is four characters), and the run goes as far as the room allows, as CPRUN's
// does. ends as for CPRUN.
PageRun BYTETEXT(TextDecoder& decoder, const std::uint8_t* bytes, std::size_t count, bool ends,
                 Controls controls, char* out, std::size_t room) {
  const bool escaped = controls == Controls::Escaped;
  if (const ByteText* shown = escaped ? decoder.escapedShown : decoder.keptShown) {
    KARVEL_ASSERT(room >= MaxByteText * count);
    return {PUTBYTES(decoder, shown, bytes, count, count, out, room), count, false};
  }
  if (!escaped || !decoder.escapeControls)
    return CPRUN(decoder.page, bytes, count, ends, out, room);
  // Converted first, then the control bytes of the text escaped: a byte of text becomes at
  // most MaxByteText, so each run converts into no more than that share of the room left.
  char converted[4096];
  PageRun all;
  for (;;) {
    const std::size_t fits = std::min((room - all.written) / MaxByteText, sizeof converted);
    if (fits == 0) {
      all.full = true;
      break;
    }
    const PageRun run =
        CPRUN(decoder.page, bytes + all.taken, count - all.taken, ends, converted, fits);
    all.written += ESCTEXT(decoder, converted, run.written, out + all.written, room - all.written);
    all.taken += run.taken;
    all.full = run.full;
    if (!run.full) break;
  }
  return all;
}

// The room FLDTEXT makes a value's text in, from the heap: MaxValueText bytes at first, as
// FLDPUT needs, and more for text that a code page grows beyond that.

// Makes the room at least size bytes, keeping the first kept bytes of what it held.
void LONGGROW(TextDecoder& decoder, std::size_t size, std::size_t kept) {
  if (size <= decoder.longSize) return;
  char* larger = static_cast<char*>(HEAPGET(size));
  if (kept > 0) std::memcpy(larger, decoder.longRoom, kept);
  HEAPFREE(decoder.longRoom);
  decoder.longRoom = larger;
  decoder.longSize = size;
}

}  // namespace

void TEXTOPEN(TextDecoder& decoder, const ReportPlan& plan) {
  const TableFile& table = *plan.table;
  // CSV, JSON Lines and SQL are UTF-8 whatever the options say: their text is always
  // converted, from code page 437 where no other is known, and their binary fields are typed
  // values.
  const bool typed = plan.options.csv || plan.options.json || plan.options.sql;
  CPCLEAR(decoder.page);
  decoder.guessed = false;
  if (TEXTCONVERTS(plan.options)) {
    ShortString<127> name;
    bool found = false;
    switch (PLANPAGE(plan, decoder.page, name, found)) {
      case PageChoice::Unreadable:
        WARNMSG(JOINSTR<127>("Cannot read code page file \"", name, "\""));
        break;
      case PageChoice::Unknown:
        WARNMSG(JOINSTR<127>("Unknown code page \"", name, "\" in \"",
                             SIDENAME(table.TableName, ".CPG"), "\""));
        break;
      case PageChoice::None:
        // Nothing names the code page: under -e the values go out as stored, which is not
        // UTF-8, and the user is told so; JSON and SQL read them as code page 437.
        if (!typed && !found)
          WARNNAME("Code page of \"", table.TableName, "\" unknown: values as stored");
        break;
      case PageChoice::Selected:
        break;
    }
    if (typed && !CPACTIVE(decoder.page)) {
      ShortString<127> guess;
      CPSELECT(decoder.page, table, "437", guess);
      decoder.guessed = true;
    }
  }
  decoder.layout = !plan.options.binary || typed ? BinaryLayout::None : plan.layout;
  const bool binary = decoder.layout != BinaryLayout::None;
  decoder.escapeControls = binary || plan.options.escape;
  decoder.escapeC1 = plan.options.escape && plan.options.text;
  decoder.nullFlags = false;
  decoder.nullFlagsAt = 0;
  decoder.nullFlagsLength = 0;
  bool flagBits = false;
  decoder.allText = true;
  if (binary && plan.nullFlags) {
    decoder.nullFlags = true;
    decoder.nullFlagsAt = plan.nullFlagsAt;
    decoder.nullFlagsLength = plan.nullFlagsLength;
  }
  for (std::int32_t k = 0; k < table.FieldCount; ++k)
    decoder.kinds[k] = binary ? KINDOF(table.Fields[k], decoder.layout) : Shown::Text;
  for (std::int32_t r = 0; r < plan.rowCount; ++r) {
    const FieldRow& row = plan.rows[r];
    const bool flagged = binary && (row.nullBit >= 0 || row.lengthBit >= 0);
    flagBits = flagBits || flagged;
    decoder.allText = decoder.allText && decoder.kinds[row.index] == Shown::Text && !flagged;
  }
  decoder.hasFlags = decoder.nullFlags && flagBits;
  MAKEBYTES(decoder);
  decoder.plainText = decoder.allText && decoder.asciiSame;
  if (decoder.plainText && CPACTIVE(decoder.page) && CPBYTES(decoder.page) == nullptr) {
    // A multi-byte code page: its converter decides.
    std::uint8_t printable[0x7F - 0x20];
    for (unsigned b = 0x20; b < 0x7F; ++b) printable[b - 0x20] = static_cast<std::uint8_t>(b);
    char text[sizeof printable];
    decoder.plainText =
        CPRUN(decoder.page, printable, sizeof printable, true, text, sizeof text).written ==
            sizeof printable &&
        std::memcmp(text, printable, sizeof printable) == 0;
  }
}

bool ASCIISTORED(const TextDecoder& decoder) {
  return decoder.plainText;
}

bool ALLSTORED(const TextDecoder& decoder) {
  return decoder.allText && !decoder.escapeControls && !CPACTIVE(decoder.page);
}

bool TEXTGUESSED(const TextDecoder& decoder) {
  return decoder.guessed;
}

bool TEXTNULLS(const TextDecoder& decoder) {
  return decoder.nullFlags;
}

bool TEXTBOUNDED(const TextDecoder& decoder) {
  return !CPACTIVE(decoder.page) || CPBYTES(decoder.page) != nullptr;
}

void TEXTDONE(TextDecoder& decoder) {
  CPCLEAR(decoder.page);
  decoder.escapeControls = false;
  decoder.escapeC1 = false;
  MAKEBYTES(decoder);
  HEAPFREE(decoder.longRoom);
  decoder.longRoom = nullptr;
  decoder.longSize = 0;
}

namespace {

// True when bit of the null flags is set; flags is where they start in the image.
bool FLAGSET(const TextDecoder& decoder, const std::uint8_t* flags, std::int32_t bit) {
  if (bit < 0) return false;
  const auto at = static_cast<std::uint32_t>(bit);
  return at / 8 < decoder.nullFlagsLength && (flags[at / 8] >> (at % 8) & 1) != 0;
}

// A binary value as TYPEDVAL reads it; a date and time with a blank between its date and
// its time, as the listing shows it.
std::size_t LISTTYPED(const TextDecoder& decoder, const FieldRow& row, const std::uint8_t* value,
                      std::size_t length, char* out) {
  TypedValue typed;
  TYPEDVAL(row.kind, decoder.layout, value, length, typed);
  std::memcpy(out, typed.Text.data(), typed.Text.size());
  if (typed.Kind == ValueKind::Timestamp) out[10] = ' ';
  return typed.Text.size();
}

// Any value of any field, as FLDPUT writes it; kept apart from FLDPUT, so that the common
// case there needs none of what this one saves and restores.
[[gnu::noinline]] std::size_t ANYTEXT(TextDecoder& decoder, const FieldRow& row,
                                      const std::uint8_t* value, std::size_t length,
                                      Controls controls, char* out) {
  // A short varchar or varbinary value holds its length in the field's last byte.
  std::size_t held = length;
  if (decoder.hasFlags) {
    // The flags are found from where this value sits in the same record image.
    const std::uint8_t* flags = value - row.imageAt + decoder.nullFlagsAt;
    if (FLAGSET(decoder, flags, row.nullBit)) return 0;
    if (length > 0 && FLAGSET(decoder, flags, row.lengthBit))
      held = value[length - 1] < length ? value[length - 1] : length - 1;
  }
  switch (decoder.kinds[row.index]) {
    case Shown::Text:
      return BYTETEXT(decoder, value, TRIMLEN(value, length), true, controls, out, MaxValueText)
          .written;
    case Shown::Typed:
      return LISTTYPED(decoder, row, value, length, out);
    case Shown::Block: {
      const auto block = static_cast<std::uint32_t>(LITTLEND(value, 4));
      if (block == 0) return 0;
      return static_cast<std::size_t>(std::to_chars(out, out + MaxValueText, block).ptr - out);
    }
    case Shown::Varchar:
      return BYTETEXT(decoder, value, held, true, controls, out, MaxValueText).written;
    case Shown::Varbinary:
      return HEXTEXT(value, held, out);
    case Shown::Hex:
      return HEXTEXT(value, length, out);
  }
  return 0;
}

}  // namespace

std::size_t FLDPUT(TextDecoder& decoder, const FieldRow& row, const std::uint8_t* value,
                   std::size_t length, Controls controls, char* out) {
  // The common case first: every field text, every byte looked up.
  const ByteText* shown = controls == Controls::Escaped ? decoder.escapedShown : decoder.keptShown;
  if (decoder.allText && shown != nullptr) {
    return PUTBYTES(decoder, shown, value, TRIMLEN(value, length), length + Chunk, out,
                    MaxValueText);
  }
  return ANYTEXT(decoder, row, value, length, controls, out);
}

std::size_t FLDWIDTH(const TextDecoder& decoder, const FieldRow& row) {
  switch (decoder.kinds[row.index]) {
    case Shown::Text:
    case Shown::Varchar:
      return row.length;
    case Shown::Typed:
      return FIELDTYPE(row.kind).decodedWidth;
    case Shown::Block:
      return 10;  // 4294967295
    case Shown::Varbinary:
    case Shown::Hex:
      return 2 * std::size_t{row.length};
  }
  return row.length;
}

std::string_view FLDTEXT(TextDecoder& decoder, const FieldRow& row, const std::uint8_t* value,
                         std::size_t length, Controls controls) {
  LONGGROW(decoder, MaxValueText, 0);
  if (TEXTBOUNDED(decoder) || decoder.kinds[row.index] != Shown::Text || decoder.hasFlags)
    return {decoder.longRoom, FLDPUT(decoder, row, value, length, controls, decoder.longRoom)};
  // Text that may grow beyond the room: converted as far as the room goes, the room then
  // doubled, until the conversion ends inside it.
  const std::size_t count = TRIMLEN(value, length);
  PageRun all;
  for (;;) {
    const PageRun run = BYTETEXT(decoder, value + all.taken, count - all.taken, true, controls,
                                 decoder.longRoom + all.written, decoder.longSize - all.written);
    all.written += run.written;
    all.taken += run.taken;
    if (!run.full) return {decoder.longRoom, all.written};
    LONGGROW(decoder, 2 * decoder.longSize, all.written);
  }
}

std::size_t TEXTRUN(TextDecoder& decoder, const std::uint8_t* bytes, std::size_t count,
                    Controls controls, ValueText& text) {
  char out[ShortValueText];
  const std::size_t room = std::min(text.capacity - text.size(), sizeof out);
  const PageRun run = BYTETEXT(decoder, bytes, count, false, controls, out, room);
  text.append(std::string_view(out, run.written));
  return run.taken;
}

void TEXTEND(TextDecoder& decoder, ValueText& text) {
  char out[ShortValueText];
  const std::size_t room = std::min(text.capacity - text.size(), sizeof out);
  text.append(std::string_view(
      out, BYTETEXT(decoder, nullptr, 0, true, Controls::Kept, out, room).written));
}

}  // namespace karvel
