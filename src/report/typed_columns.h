// The columns of a table as JSON Lines (-j) and SQL (-q) write them, and each record's value
// in a column: what the two writers share, so that they differ only in how they spell it.
//
// One column for each row of the plan that holds data (the _NullFlags field is none), named
// by the field's stored name in UTF-8, made unique (field_names.h). A value is taken by its
// field's type: text (C, V and every type of no other kind) without the blanks and zero
// bytes that pad it, a
// V or Q value of a Visual FoxPro table as long as its length bit says; a typed value
// (typed_value.h) for the types TYPEDVAL reads in the table's layout; a memo's text or bytes
// for a memo field. A null bit set makes any value null. Text is converted to UTF-8 from the
// table's code page, or from code page 437 where none is known (field_text.h).
//
// The values that their type cannot hold (letters in a number, a 13th month, NaN in a
// double, no block number in a memo field) are counted by column, with the first record
// that holds one, and so are the zero bytes that SQL leaves out of text; TYPEDDONE gives one
// warning per column and table for each, and one when a byte above 127 was read as code
// page 437.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "report/field_names.h"
#include "report/field_text.h"
#include "report/memo_text.h"
#include "report/report_plan.h"
#include "report/report_room.h"
#include "report/table_report.h"
#include "report/typed_value.h"
#include "report/value_scan.h"

namespace karvel {

// How a column's value is taken from its field.
enum class Take : std::uint8_t {
  Text,    // the stored text, converted
  Typed,   // a typed value
  Memo,    // the memo of a memo field, its text or (a binary memo) its bytes in hex
  Sliced,  // text of a V field whose length bit may cut it short
  Bytes,   // the bytes of a Q field, in hex, cut as V's are
};

// The columns whose values TYPEDGET takes itself.
enum class Quick : std::uint8_t { None, Text, Number, Date, Logical };

struct TypedColumn {
  const FieldRow* row = nullptr;
  Take take = Take::Text;
  Quick quick = Quick::None;
  char type = 0;
  std::int16_t nullBit = -1;    // in the table's _NullFlags, -1 for none
  std::int16_t lengthBit = -1;  // likewise
  KeyName name;                 // its key in JSON
  KeyName sqlName;              // its column in SQL (SQLCOLUMN), made unique apart
  std::uint32_t odd = 0;        // values its type cannot hold
  std::uint32_t firstOdd = 0;
  std::uint32_t zeros = 0;  // zero bytes left out of its text (SQL)
  std::uint32_t firstZero = 0;
};

struct TypedTable {
  TableReport* report = nullptr;
  BinaryLayout layout = BinaryLayout::None;
  std::int32_t count = 0;
  TypedColumn* columns = nullptr;  // one for each row that holds data, from the heap
  // Where the table's _NullFlags start in a record as stored and in an image, and how long
  // they are; none when nullFlags is false.
  bool nullFlags = false;
  std::uint32_t flagsStored = 0;
  std::uint32_t flagsImage = 0;
  std::uint32_t flagsLength = 0;
  bool plain = false;      // text of the bytes 0x20 to 0x7E alone goes out as stored
  bool guessed = false;    // no code page is known: text is read as code page 437
  bool highBytes = false;  // a byte above 127 was read so
  // The value a writer takes from a column, made afresh for each.
  TypedValue value;
  // How text shows control bytes: SQL on a terminal escapes them as the listing does.
  Controls controls = Controls::Kept;
};

// The room that a record is written into at a time, more than the longest piece of a value
// with its escapes.
inline constexpr std::size_t TypedRoom = 65536;

// Makes the columns of report's table, whose decoder and memo reader are open; TYPEDDONE,
// once they are closed, warns as above (sql: odd values were written as NULL, and zero bytes
// left out); TYPEDFREE releases the columns.
void TYPEDOPEN(TableReport& report, TypedTable& table);
void TYPEDDONE(TypedTable& table, bool sql);
void TYPEDFREE(TypedTable& table);
// For a range of the table written by report, a report of its own (range_report.h): range
// made from whole, its columns its own with nothing counted yet; TYPEDJOIN adds what range
// counted to whole, as if whole had taken its records after those it took, and releases
// range's columns.
void TYPEDFORK(TableReport& report, TypedTable& range, const TypedTable& whole);
void TYPEDJOIN(TypedTable& whole, TypedTable& range);

// What a column holds in a record.
enum class Held : std::uint8_t {
  Null,        // no value
  Typed,       // value, one its type holds
  Odd,         // value, Flagged: a String of stored bytes or Hex of a binary value, counted
  Text,        // text: the bytes at text, count of them, to convert
  Digits,      // a number as stored: the bytes at text, count of them, to copy
  Day,         // a date of eight digits at text, to write with DATETEXT
  Hex,         // bytes at text, count of them, to write in hex
  Memo,        // a memo's text, to read with MEMOPIECE
  BinaryMemo,  // a memo's bytes, likewise, to write in hex
};

// True when the values of column that its type cannot hold are written as null by both
// outputs: those of numbers, dates, logicals and doubles, which no reader should take as
// text.
bool ODDNULL(const TypedColumn& column);

// The value of column in record (from the record source of the plan), for any column.
Held TYPEDANY(TypedTable& table, TypedColumn& column, const Record& record, TypedValue& value,
              const std::uint8_t*& text, std::size_t& count);

// The same, the common cases taken here without a call: text and numbers of fields without
// null bits.
[[gnu::always_inline]] inline Held TYPEDGET(TypedTable& table, TypedColumn& column,
                                            const Record& record, TypedValue& value,
                                            const std::uint8_t*& text, std::size_t& count) {
  if (column.quick == Quick::Text) {
    text = VALUEAT(record, *column.row);
    count = PADLEN(text, column.row->length);
    return Held::Text;
  }
  const std::uint8_t* stored = VALUEAT(record, *column.row);
  switch (column.quick) {
    case Quick::Number: {
      std::size_t from;
      if ((count = NUMSAME(stored, column.row->length, from)) > 0) {
        text = stored + from;
        return Held::Digits;
      }
      break;
    }
    case Quick::Date: {
      // Eight digits of a day, the common date: the writer writes them (DATETEXT).
      std::uint64_t word;
      std::memcpy(&word, stored, sizeof word);
      const std::uint64_t less = word - 0x3030303030303030u;
      const bool digits = ((word | less | (less + 0x7676767676767676u)) & 0x8080808080808080u) == 0;
      if (column.row->length == 8 && digits && word != 0x3030303030303030u && DAYDIGITS(stored)) {
        text = stored;
        return Held::Day;
      }
      break;
    }
    case Quick::Logical:
      BOOLVAL(stored, column.row->length, value);
      return value.Kind == ValueKind::Null ? Held::Null : Held::Typed;
    default:
      break;
  }
  return TYPEDANY(table, column, record, value, text, count);
}

// Copies size bytes of text, of which readable may be read, to out, which has room for
// them and Chunk bytes more: a short text in whole pieces, which the compiler inlines;
// where it ends.
inline char* PUTSHORT(char* out, const char* text, std::size_t size, std::size_t readable) {
  if (size <= Chunk && readable >= Chunk) {
    std::memcpy(out, text, Chunk);
  } else if (size <= 2 * Chunk && readable >= 2 * Chunk) {
    std::memcpy(out, text, 2 * Chunk);
  } else {
    std::memcpy(out, text, size);
  }
  return out + size;
}

// A fixed text of the output (null, TRUE, a separator) copied by its constant size, or a
// typed value's text; where it ends.
template <std::size_t Size>
inline char* PUTFIXED(char* out, const char (&text)[Size]) {
  std::memcpy(out, text, Size - 1);
  return out + Size - 1;
}
inline char* PUTTYPED(char* out, const ShortString<MaxTypedText>& text) {
  return PUTSHORT(out, text.data(), text.size(), MaxTypedText);
}

// Counts zeros zero bytes that SQL left out of the text of column in record.
void TYPEDZERO(TypedColumn& column, std::uint32_t record, std::uint32_t zeros);

// Text converted and escaped as TYPEDTEXT below does it for any text.
template <typename Escape>
[[gnu::noinline]] char* TYPEDCONV(TypedTable& table, TypedColumn& column, std::uint32_t record,
                                  OutRoom& room, char* out, const std::uint8_t* text,
                                  std::size_t count, bool more) {
  if (table.guessed && !table.highBytes) {
    for (std::size_t i = 0; i < count; ++i) table.highBytes = table.highBytes || text[i] >= 0x80;
  }
  ValueText converted;
  auto emit = [&] {
    out = ROOMNEED(room, out, Escape::Growth * converted.size() + Chunk, TypedRoom);
    out += Escape::write(table, converted.data(), converted.size(), out, column, record);
  };
  while (count > 0) {
    converted.clear();
    // A slice goes as far as the text holds it: a code page may grow a byte far beyond four
    // bytes of text, and the rest then follows in the next.
    const std::size_t taken =
        TEXTRUN(table.report->text, text, count < 255 ? count : 255, table.controls, converted);
    KARVEL_ASSERT(taken > 0);
    text += taken;
    count -= taken;
    emit();
    if (count == 0 && !more) {
      converted.clear();
      TEXTEND(table.report->text, converted);
      emit();
    }
  }
  return out;
}

// The count of text stored bytes as UTF-8, escaped by Escape: a type with a static size_t
// write(TypedTable&, const char*, size_t, char* out, TypedColumn&, std::uint32_t record), which
// writes the escaped text of whole characters and returns its length, a static Special(Piece)
// that marks the bytes it escapes, and a static constexpr Growth, the most bytes a byte of
// UTF-8 grows to. Text of the bytes 0x20 to 0x7E alone, none of them Special, is copied in
// pieces; other text is converted a slice at a time, and with more true (a piece of a
// memo) a character split at its end is held back for the next piece, which TYPEDEND
// completes at the memo's end. Writes into room from out on, asking for new room as it needs;
// where it ends. readable bytes from text on may be read: Chunk past count for a value in a
// record, count alone for a piece of a memo.
template <typename Escape>
[[gnu::always_inline]] inline char* TYPEDTEXT(TypedTable& table, TypedColumn& column,
                                              std::uint32_t record, OutRoom& room, char* out,
                                              const std::uint8_t* text, std::size_t count,
                                              bool more, std::size_t readable) {
  if (count == 0) return out;
  if (table.plain && !more && count <= TypedRoom / 2) {
    // 16 bytes from Edge + 16 - n on: all bits set in the first n.
    static constexpr std::uint8_t Edge[2 * Chunk] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                     0xFF, 0xFF, 0xFF, 0xFF};
    out = ROOMNEED(room, out, count + 2 * Chunk, TypedRoom);
    // The pieces judged as they are copied; text with a byte of another kind is written over.
    Piece found = {};
    std::size_t i = 0;
    for (; i + Chunk <= count; i += Chunk) {
      Piece piece;
      std::memcpy(&piece, text + i, Chunk);
      std::memcpy(out + i, &piece, Chunk);
      found |= NONASCII(piece) | Escape::Special(piece);
    }
    if (i < count) {
      Piece piece;
      if (readable >= i + Chunk) {
        std::memcpy(&piece, text + i, Chunk);
        Piece within;
        std::memcpy(&within, Edge + Chunk - (count - i), Chunk);
        found |= (NONASCII(piece) | Escape::Special(piece)) & within;
      } else {
        // The last bytes in a piece of blanks, which are plain.
        piece = Piece{} + ' ';
        std::memcpy(&piece, text + i, count - i);
        found |= NONASCII(piece) | Escape::Special(piece);
      }
      std::memcpy(out + i, &piece, Chunk);
    }
    if (PIECEMASK(found) == 0) return out + count;
  }
  return TYPEDCONV<Escape>(table, column, record, room, out, text, count, more);
}

// Ends text that came in pieces: a character still held back is written as U+FFFD.
template <typename Escape>
char* TYPEDEND(TypedTable& table, TypedColumn& column, std::uint32_t record, OutRoom& room,
               char* out) {
  ValueText converted;
  TEXTEND(table.report->text, converted);
  out = ROOMNEED(room, out, Escape::Growth * converted.size() + Chunk, TypedRoom);
  return out + Escape::write(table, converted.data(), converted.size(), out, column, record);
}

// A memo's text that MEMOFROM started, escaped as TYPEDTEXT escapes.
template <typename Escape>
char* TYPEDMEMO(TypedTable& table, TypedColumn& column, std::uint32_t record, OutRoom& room,
                char* out) {
  const std::uint8_t* bytes;
  std::size_t count;
  while (MEMOPIECE(table.report->memo, bytes, count))
    out = TYPEDTEXT<Escape>(table, column, record, room, out, bytes, count, true, count);
  return TYPEDEND<Escape>(table, column, record, room, out);
}

// Bytes in upper-case hexadecimal, into room from out on; where it ends.
char* TYPEDHEX(OutRoom& room, char* out, const std::uint8_t* bytes, std::size_t count);
// The bytes of a binary memo that MEMOFROM started, likewise.
char* TYPEDBLOB(TypedTable& table, OutRoom& room, char* out);

// A value that both outputs write between quotes, each in its own quote and escape: a day,
// text, hexadecimal, memo text, a binary memo, or a typed date, time or hexadecimal text in
// value; where it ends. A quote of 0 writes none (COPY's text).
template <typename Escape>
char* TYPEDQUOTED(TypedTable& table, TypedColumn& column, std::uint32_t record, Held held,
                  const TypedValue& value, const std::uint8_t* text, std::size_t count, char quote,
                  OutRoom& room, char* out) {
  if (quote != 0) *out++ = quote;
  switch (held) {
    case Held::Day:
      out = DATETEXT(text, out);
      break;
    case Held::Text:
      out = TYPEDTEXT<Escape>(table, column, record, room, out, text, count, false, count + Chunk);
      break;
    case Held::Hex:
      out = TYPEDHEX(room, out, text, count);
      break;
    case Held::Memo:
      out = TYPEDMEMO<Escape>(table, column, record, room, out);
      break;
    case Held::BinaryMemo:
      out = TYPEDBLOB(table, room, out);
      break;
    default:
      out = PUTTYPED(out, value.Text);
      break;
  }
  out = ROOMNEED(room, out, 1, TypedRoom);
  if (quote != 0) *out++ = quote;
  return out;
}

}  // namespace karvel
