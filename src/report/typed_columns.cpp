// The columns of JSON Lines and SQL; see typed_columns.h.
#include "report/typed_columns.h"

#include <memory>
#include <new>

#include "messages/messages.h"
#include "platform/channel.h"
#include "platform/heap.h"
#include "report/field_types.h"
#include "report/sql_text.h"

namespace karvel {

namespace {

// The order of the tests decides: a type TYPEDVAL reads comes before a memo, and a Q field of a
// Visual table becomes Bytes even if it has a length bit, because that bit is looked at last.
Take TAKEOF(const TableFile& table, const FieldRow& row, BinaryLayout layout) {
  // Writers put dBase 7's double into other kinds of table too.
  if (row.kind == 'O' && row.length == 8) return Take::Typed;
  if (ISTYPED(row.kind, layout) && !(row.kind == 'Q' && layout == BinaryLayout::Visual))
    return Take::Typed;
  if (row.memo) return Take::Memo;
  if (layout == BinaryLayout::Visual && row.kind == 'Q') return Take::Bytes;
  if (table.Fields[row.index].LengthBit >= 0) return Take::Sliced;
  return Take::Text;
}

// A field's stored name without trailing blanks in UTF-8, converted as text is; "?" for
// none, which neither database takes.
KeyName NAMEOF(TextDecoder& decoder, const FieldDescriptor& field) {
  ValueText text;
  std::string_view stored = field.StoredName;
  while (!stored.empty() && stored.back() == ' ') stored.remove_suffix(1);
  if (stored.empty()) return "?";
  // TEXTRUN may hold back a character split at the end of the name; TEXTEND writes it out, so
  // nothing of the name is left in the decoder that the values use too.
  TEXTRUN(decoder, BYTES(stored), stored.size(), Controls::Kept, text);
  TEXTEND(decoder, text);
  return KeyName(std::string_view(text).substr(0, KeyName::capacity));
}

// Bit 10 is bit 2 of byte 1 (10 / 8 and 10 % 8). A bit of -1, or one past the end of the flags,
// counts as not set, so callers need not check first.
bool BITSET(const std::uint8_t* flags, std::uint32_t length, std::int16_t bit) {
  const auto at = static_cast<std::uint32_t>(bit);
  return bit >= 0 && at / 8 < length && (flags[at / 8] >> (at % 8) & 1) != 0;
}

// The first record is noted only while the count is still 0, so it has to be set before add goes
// in. Adding 0 leaves both alone.
void COUNT(std::uint32_t& count, std::uint32_t& first, std::uint32_t record, std::uint32_t add) {
  if (add == 0) return;
  if (count == 0) first = record;
  count += add;
}

// What -j makes of the values of a column that their type cannot hold.
std::string_view KEPTAS(const TypedColumn& column) {
  if (ODDNULL(column)) return "written as null";
  return FIELDTYPE(column.type).oddHex ? "written in hexadecimal" : "kept as text";
}

}  // namespace

// Memo columns are never among these: a bad block number is kept as its stored text.
bool ODDNULL(const TypedColumn& column) {
  return column.take == Take::Typed && FIELDTYPE(column.type).oddNull;
}

void TYPEDOPEN(TableReport& report, TypedTable& table) {
  const ReportPlan& plan = report.plan;
  const TableFile& file = *plan.table;
  table.report = &report;
  table.layout = plan.layout;
  table.plain = ASCIISTORED(report.text);
  table.guessed = TEXTGUESSED(report.text);
  table.highBytes = false;
  table.nullFlags = false;
  if (file.NullField >= 0) {
    // With fields of 10 and 5 bytes before the flags, at is 15: the flags start at 15 in a stored
    // record and at 15 + 2 + 1 = 18 in an image, which has a byte more for each field before them
    // and one besides.
    std::uint32_t at = 0;
    for (std::int32_t k = 0; k < file.NullField; ++k) at += file.Fields[k].FieldLength;
    table.nullFlags = true;
    table.flagsStored = at;
    table.flagsImage = at + static_cast<std::uint32_t>(file.NullField) + 1;
    table.flagsLength = file.Fields[file.NullField].FieldLength;
  }
  table.count = 0;
  // At least one element is asked for, even when the plan has no rows.
  const auto rowCount = static_cast<std::size_t>(plan.rowCount > 0 ? plan.rowCount : 1);
  table.columns = static_cast<TypedColumn*>(HEAPGET(rowCount * sizeof(TypedColumn)));
  auto* names = static_cast<KeyName*>(HEAPGET(rowCount * sizeof(KeyName)));
  std::uninitialized_value_construct_n(names, rowCount);
  for (std::int32_t r = 0; r < plan.rowCount; ++r) {
    const FieldRow& row = plan.rows[r];
    const FieldDescriptor& field = file.Fields[row.index];
    // Skipped rows leave no gap: columns are numbered by table.count, not by r, and only the first
    // count elements of the heap block are ever constructed.
    if (NOTAKEY(field)) continue;
    TypedColumn& column = *new (&table.columns[table.count]) TypedColumn{};
    // Points into the plan's rows, which must therefore outlive the columns.
    column.row = &row;
    column.type = row.kind;
    column.take = TAKEOF(file, row, table.layout);
    column.nullBit = table.nullFlags ? field.NullBit : -1;
    column.lengthBit = table.nullFlags ? field.LengthBit : -1;
    // TYPEDGET takes quick columns without looking at _NullFlags, so a column with a null or
    // length bit must stay Quick::None and go through TYPEDANY.
    if (column.nullBit < 0 && column.lengthBit < 0) {
      if (column.take == Take::Text) column.quick = Quick::Text;
      if (column.take == Take::Typed && row.numeric) column.quick = Quick::Number;
      if (column.take == Take::Typed && row.kind == 'D') column.quick = Quick::Date;
      if (column.take == Take::Typed && row.kind == 'L') column.quick = Quick::Logical;
    }
    names[table.count++] = NAMEOF(report.text, field);
    // A name read as code page 437 is warned of as values are.
    for (char byte : std::string_view(field.StoredName))
      table.highBytes =
          table.highBytes || (table.guessed && static_cast<std::uint8_t>(byte) > 0x7F);
  }
  // The column of deletion marks takes its name before any field.
  const bool deleted = plan.options.deleted;
  // The name reserved here is the entry right after the SystemCount system columns, passed only
  // when deletion marks are written.
  KEYNAMES(names, table.count, {SystemColumns + SystemCount, deleted ? 1u : 0u});
  // Copied out now because the SQL names below are built in the same array.
  for (std::int32_t c = 0; c < table.count; ++c) table.columns[c].name = names[c];
  table.controls = Controls::Kept;
  if (plan.options.sql) {
    // SQL's columns in lower case, and unique apart from PostgreSQL's system columns too.
    for (std::int32_t c = 0; c < table.count; ++c) names[c] = SQLCOLUMN(table.columns[c].name);
    // Reserves the system columns as well, and the deletion mark's entry that follows them when it
    // is wanted.
    KEYNAMES(names, table.count, {SystemColumns, SystemCount + (deleted ? 1u : 0u)}, SqlNameLimit);
    for (std::int32_t c = 0; c < table.count; ++c) table.columns[c].sqlName = names[c];
    if (plan.options.escape) table.controls = Controls::Escaped;
  }
  HEAPFREE(names);
}

// Needs only the counts, the names and the plan, so it can run after the decoder and memo reader
// are closed.
void TYPEDDONE(TypedTable& table, bool sql) {
  const std::string_view name = table.report->plan.options.name;
  for (std::int32_t c = 0; c < table.count; ++c) {
    const TypedColumn& column = table.columns[c];
    const ShortString<255> field = JOINSTR<255>("Field \"", column.name, "\" of \"");
    if (column.odd > 0) {
      WARNNAME(field, name,
               JOINSTR<127>("\": ", NUMSTR(column.odd), column.odd == 1 ? " value" : " values",
                            " not of its type ", sql ? "written as NULL" : KEPTAS(column),
                            ", the first in record ", NUMSTR(column.firstOdd)));
    }
    if (column.zeros > 0) {
      WARNNAME(field, name,
               JOINSTR<127>(
                   "\": ", NUMSTR(column.zeros), column.zeros == 1 ? " zero byte" : " zero bytes",
                   " left out of its text, the first in record ", NUMSTR(column.firstZero)));
    }
  }
  // Set by a field name as well as by a value, so a table without records can be warned of too.
  if (table.highBytes)
    WARNNAME("No code page is known for \"", name,
             "\": its bytes above 127 are read as code page 437");
}

void TYPEDFREE(TypedTable& table) {
  HEAPFREE(table.columns);
  table.columns = nullptr;
}

// Copying whole also copies its columns pointer, which is replaced below before anything is
// counted; otherwise both would count in the same columns. The report is replaced so that values
// go through the range's own decoder and memo reader.
void TYPEDFORK(TableReport& report, TypedTable& range, const TypedTable& whole) {
  range = whole;
  range.report = &report;
  range.highBytes = false;
  const auto count = static_cast<std::size_t>(whole.count > 0 ? whole.count : 1);
  range.columns = static_cast<TypedColumn*>(HEAPGET(count * sizeof(TypedColumn)));
  for (std::int32_t c = 0; c < whole.count; ++c) {
    // Keeps the names, bits and way of taking values, and still points at the rows of whole's
    // plan.
    TypedColumn& column = *new (&range.columns[c]) TypedColumn(whole.columns[c]);
    column.odd = 0;
    column.firstOdd = 0;
    column.zeros = 0;
    column.firstZero = 0;
  }
}

void TYPEDJOIN(TypedTable& whole, TypedTable& range) {
  // Records come in the order of their numbers, so the first of all is the least of the
  // firsts, in whatever order the ranges are joined.
  for (std::int32_t c = 0; c < whole.count; ++c) {
    TypedColumn& column = whole.columns[c];
    const TypedColumn& part = range.columns[c];
    // Compared before the counts are added, since a count of 0 means that firstOdd holds no record
    // yet. With 2 odd values from record 500 in whole and 3 from record 120 in range, whole ends
    // with 5 from record 120.
    if (part.odd > 0 && (column.odd == 0 || part.firstOdd < column.firstOdd))
      column.firstOdd = part.firstOdd;
    column.odd += part.odd;
    if (part.zeros > 0 && (column.zeros == 0 || part.firstZero < column.firstZero))
      column.firstZero = part.firstZero;
    column.zeros += part.zeros;
  }
  whole.highBytes = whole.highBytes || range.highBytes;
  TYPEDFREE(range);
}

// Null flags come first, then the length, then the take. The result says which outputs hold
// something: text and count for Text, Digits and Hex, value for Typed and Odd, and for memos the
// reader in the report.
Held TYPEDANY(TypedTable& table, TypedColumn& column, const Record& record, TypedValue& value,
              const std::uint8_t*& text, std::size_t& count) {
  const FieldRow& row = *column.row;
  const std::uint8_t* stored = VALUEAT(record, row);
  std::size_t length = row.length;
  if (table.nullFlags && (column.nullBit >= 0 || column.lengthBit >= 0)) {
    const std::uint8_t* flags =
        record.bytes + (record.stored ? table.flagsStored : table.flagsImage);
    if (BITSET(flags, table.flagsLength, column.nullBit)) return Held::Null;
    // The value is shorter than its field: its length is in the field's last byte.
    if (length > 0 && BITSET(flags, table.flagsLength, column.lengthBit)) {
      // In a field of 10 bytes a last byte of 4 leaves 4 bytes. A last byte of 10 or more leaves
      // 9, since the last byte is the length and not data.
      const std::size_t shorter = stored[length - 1];
      length = shorter < length ? shorter : length - 1;
    }
  }
  switch (column.take) {
    case Take::Text:
    case Take::Sliced:
      text = stored;
      count = PADLEN(stored, length);
      return Held::Text;
    case Take::Bytes:
      text = stored;
      count = length;
      return Held::Hex;
    case Take::Typed:
      if (row.numeric) {
        std::size_t from;
        // A count of 0 means that the stored digits cannot be copied as they are, and TYPEDVAL
        // reads the number instead.
        if ((count = NUMSAME(stored, length, from)) > 0) {
          text = stored + from;
          return Held::Digits;
        }
      }
      TYPEDVAL(row.kind, table.layout, stored, length, value);
      if (!value.Flagged) return value.Kind == ValueKind::Null ? Held::Null : Held::Typed;
      COUNT(column.odd, column.firstOdd, record.number, 1);
      // A flagged value is counted even when it is handed out as null, so the warning covers it.
      return value.Kind == ValueKind::Null ? Held::Null : Held::Odd;
    case Take::Memo:
      // A memo is only started here. The writer reads it with MEMOPIECE before it takes another
      // memo column, since the report has one reader.
      switch (MEMOFROM(table.report->memo, table.report->plan, row, stored, length)) {
        case MemoRead::None:
          return Held::Null;
        case MemoRead::Text:
          return Held::Memo;
        case MemoRead::Binary:
          return Held::BinaryMemo;
        case MemoRead::Invalid:
          break;
      }
      // Reached only for an invalid block number: the field's stored bytes, trimmed and cut to
      // MaxTypedText, stand in for the memo.
      COUNT(column.odd, column.firstOdd, record.number, 1);
      value.Kind = ValueKind::String;
      value.Flagged = true;
      {
        const std::size_t kept = TRIMLEN(stored, length);
        value.Text.assign(std::string_view(reinterpret_cast<const char*>(stored),
                                           kept < MaxTypedText ? kept : MaxTypedText));
      }
      return Held::Odd;
  }
  // Every take above returns by itself.
  return Held::Null;
}

void TYPEDZERO(TypedColumn& column, std::uint32_t record, std::uint32_t zeros) {
  COUNT(column.zeros, column.firstZero, record, zeros);
}

// A slice is at most 65536 / 4 = 16384 bytes, so its 32768 digits fit in one room: 40000 bytes go
// out as 16384, 16384 and 7232. ROOMNEED may move out, so its result must be used.
char* TYPEDHEX(OutRoom& room, char* out, const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const std::size_t slice = count < TypedRoom / 4 ? count : TypedRoom / 4;
    out = ROOMNEED(room, out, 2 * slice, TypedRoom);
    HEXRUN(bytes, slice, out);
    out += 2 * slice;
    bytes += slice;
    count -= slice;
  }
  return out;
}

// Follows a BinaryMemo from TYPEDANY. Each byte gives its own two digits, so pieces may end
// anywhere and, unlike memo text, need no closing step.
char* TYPEDBLOB(TypedTable& table, OutRoom& room, char* out) {
  const std::uint8_t* bytes;
  std::size_t count;
  while (MEMOPIECE(table.report->memo, bytes, count)) out = TYPEDHEX(room, out, bytes, count);
  return out;
}

}  // namespace karvel
