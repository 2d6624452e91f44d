// SQL; see sql_report.h. The rows are put together straight in the channel's buffer
// (report_room.h), as JSON Lines' are.
#include "report/sql_report.h"

#include <cstring>

#include "common/path_split.h"
#include "platform/channel.h"
#include "platform/heap.h"
#include "report/field_types.h"
#include "report/report_room.h"
#include "report/typed_columns.h"
#include "report/utf8_text.h"
#include "table/code_page.h"

namespace karvel {

namespace {

// Rows in one INSERT statement: few statements to parse, none of them huge.
inline constexpr std::uint32_t RowsPerInsert = 1000;
// The most that stands around a value: a coded literal's calls, a separator.
inline constexpr std::size_t AroundRoom = 64;

// Writes text by Write, one of the writers of sql_text.h, and counts the zero bytes it left
// out in column.
template <std::size_t (*Write)(const char*, std::size_t, char*, std::uint32_t&)>
std::size_t COUNTED(const char* text, std::size_t count, char* out, TypedColumn& column,
                    std::uint32_t record) {
  std::uint32_t zeros = 0;
  const std::size_t length = Write(text, count, out, zeros);
  TYPEDZERO(column, record, zeros);
  return length;
}

// Text in a literal, as it stands: its stored bytes hold neither a backslash nor a CR. On a
// terminal it may hold the escapes of control bytes (\x1B), whose backslash can end no
// literal under either string setting.
struct SqlEscape {
  static constexpr std::size_t Growth = SQLROOM(1);
  static Piece Special(Piece piece) { return (Piece)(piece == '\''); }
  static std::size_t write(TypedTable&, const char* text, std::size_t count, char* out,
                           TypedColumn& column, std::uint32_t record) {
    return COUNTED<SQLTEXT>(text, count, out, column, record);
  }
};

// Text in a coded literal (sql_text.h).
struct SqlCoded {
  static constexpr std::size_t Growth = SQLROOM(1);
  static Piece Special(Piece piece) {
    return (Piece)(piece == '\'') | (Piece)(piece == '\\') | (Piece)(piece == '~');
  }
  static std::size_t write(TypedTable&, const char* text, std::size_t count, char* out,
                           TypedColumn& column, std::uint32_t record) {
    return COUNTED<SQLCODED>(text, count, out, column, record);
  }
};

// Text as a value of COPY's text format.
struct CopyEscape {
  static constexpr std::size_t Growth = SQLROOM(1);
  static Piece Special(Piece piece) { return (Piece)(piece == '\\'); }
  static std::size_t write(TypedTable&, const char* text, std::size_t count, char* out,
                           TypedColumn& column, std::uint32_t record) {
    return COUNTED<COPYTEXT>(text, count, out, column, record);
  }
};

// The column's type in CREATE TABLE.
ShortString<40> SQLTYPE(const TypedTable& table, const TypedColumn& column) {
  switch (column.take) {
    case Take::Memo:
    case Take::Bytes:
      return "TEXT";
    case Take::Typed:
      return ShortString<40>(FIELDTYPE(column.type).sqlType);
    case Take::Text:
    case Take::Sliced:
      break;
  }
  // A stored byte is at most widest characters of text; a code page that may turn one byte
  // into several bounds nothing.
  const std::size_t widest = CPCHARS(table.report->text.page);
  if (column.row->length == 0 || widest == 0) return "TEXT";
  return JOINSTR<40>("VARCHAR(", NUMSTR(widest * column.row->length), ")");
}

// The marks (sql_text.h) of a memo's text, which is then read again from its start.
std::uint8_t MEMOMARKS(TypedTable& table, TypedColumn& column, const Record& record) {
  const std::uint8_t* text;
  std::size_t count;
  std::uint8_t found = 0;
  while (MEMOPIECE(table.report->memo, text, count)) found |= SQLMARKS(text, count, count);
  const FieldRow& row = *column.row;
  MEMOFROM(table.report->memo, table.report->plan, row, VALUEAT(record, row), row.length);
  return found;
}

// The marks that code a literal: a backslash, and a CR but on a terminal, where it shows as
// its escape.
std::uint8_t CODES(const TypedTable& table) {
  return table.controls == Controls::Escaped ? MarkBackslash : MarkBackslash | MarkCr;
}

// True when the stored bytes of record, and those after it up to the next multiple of Chunk,
// are all plain printable ASCII, none of them a backslash or (in a literal, Copy false) a
// quote: then each text of the record goes out as stored. A byte after the record can only
// send the row the longer way.
template <bool Copy>
bool PLAINROW(const Record& record) {
  Piece found = {};
  for (std::size_t i = 0; i < record.size; i += Chunk) {
    Piece piece;
    std::memcpy(&piece, record.bytes + i, Chunk);
    found |= NONASCII(piece) | (Piece)(piece == '\\');
    if (!Copy) found |= (Piece)(piece == '\'');
  }
  return PIECEMASK(found) == 0;
}

// The value of column in record as an SQL literal (Copy false) or as COPY's text, into room
// from out on; where it ends. Each of the two is compiled apart, as it runs for every value.
// codes are CODES(), or 0 when the record's stored bytes hold no mark at all: its text then
// needs no look of its own; plain says PLAINROW of the record.
template <bool Copy>
char* SQLVALUE(TypedTable& table, TypedColumn& column, const Record& record, std::uint8_t codes,
               bool plain, OutRoom& room, char* out) {
  if (plain && column.quick == Quick::Text && column.row->length <= MaxTypedText) {
    // The record has Chunk bytes after its last value, and the room as many after this one.
    const std::uint8_t* stored = VALUEAT(record, *column.row);
    const std::size_t kept = TRIMLEN(stored, column.row->length);
    if (!Copy) *out++ = '\'';
    PUTPIECE(out, stored, kept);
    out += kept;
    if (!Copy) *out++ = '\'';
    return out;
  }
  TypedValue& value = table.value;
  const std::uint8_t* text = nullptr;
  std::size_t count = 0;
  const Held held = TYPEDGET(table, column, record, value, text, count);
  const std::uint32_t number = record.number;
  switch (held) {
    case Held::Null:
    case Held::Odd:
      return Copy ? PUTFIXED(out, "\\N") : PUTFIXED(out, "NULL");
    case Held::Digits:
      // The record has Chunk bytes after its last value.
      return PUTSHORT(out, reinterpret_cast<const char*>(text), count, count + Chunk);
    case Held::Typed:
      switch (value.Kind) {
        case ValueKind::Number:
          return PUTTYPED(out, value.Text);
        case ValueKind::Bool:
          // "true" or "false"
          if (Copy) return value.Text.size() == 4 ? PUTFIXED(out, "t") : PUTFIXED(out, "f");
          return value.Text.size() == 4 ? PUTFIXED(out, "TRUE") : PUTFIXED(out, "FALSE");
        case ValueKind::Null:
        case ValueKind::String:
          return Copy ? PUTFIXED(out, "\\N") : PUTFIXED(out, "NULL");
        case ValueKind::Date:
        case ValueKind::Timestamp:
        case ValueKind::Hex:
          break;
      }
      break;
    default:
      break;
  }
  if (Copy)
    return TYPEDQUOTED<CopyEscape>(table, column, number, held, value, text, count, 0, room, out);
  std::uint8_t marks = 0;
  // A value in a record has Chunk bytes after it that may be read.
  if (held == Held::Text && codes != 0) marks = SQLMARKS(text, count, count + Chunk);
  if (held == Held::Memo) {
    codes = CODES(table);
    marks = MEMOMARKS(table, column, record);
  }
  if ((marks & codes) == 0)
    return TYPEDQUOTED<SqlEscape>(table, column, number, held, value, text, count, '\'', room, out);
  marks &= codes | MarkTilde;
  const std::string_view open = SQLOPEN(marks);
  std::memcpy(out, open.data(), open.size());
  out = TYPEDQUOTED<SqlCoded>(table, column, number, held, value, text, count, '\'', room,
                              out + open.size());
  const std::string_view close = SQLCLOSE(marks);
  out = ROOMNEED(room, out, close.size(), TypedRoom);
  std::memcpy(out, close.data(), close.size());
  return out + close.size();
}

// One row: before it, the INSERT (before) or, when before is ",\n", the end of the row
// before; under p (Copy) one line of COPY's text.
template <bool Copy>
void SQLROW(TypedTable& table, const Record record, std::string_view before) {
  OutRoom room{table.report->out};
  char* out = ROOMOPEN(room, TypedRoom);
  if (before.size() == 2) {
    out = PUTFIXED(out, ",\n");
  } else {
    std::memcpy(out, before.data(), before.size());
    out += before.size();
  }
  if (!Copy) *out++ = '(';
  // One look at the whole record tells that most rows need no coded literal, and that the
  // texts of most go out as stored.
  const bool plain = table.plain && PLAINROW<Copy>(record);
  const std::uint8_t codes =
      Copy || plain || SQLMARKS(record.bytes, record.size, record.size + Chunk) == 0 ? 0
                                                                                     : CODES(table);
  // In locals: the bytes written through out might otherwise be read as changing them.
  TypedColumn* const columns = table.columns;
  const std::int32_t count = table.count;
  for (std::int32_t c = 0; c < count; ++c) {
    out = ROOMNEED(room, out, MaxTypedText + 2 * Chunk + AroundRoom, TypedRoom);
    if (c > 0) *out++ = Copy ? '\t' : ',';
    out = SQLVALUE<Copy>(table, columns[c], record, codes, plain, room, out);
  }
  // Under -d every row says whether its record is deleted.
  out = ROOMNEED(room, out, 8, TypedRoom);
  if (table.report->plan.options.deleted) {
    if (Copy) {
      out = record.deleted ? PUTFIXED(out, "\tt") : PUTFIXED(out, "\tf");
    } else {
      out = record.deleted ? PUTFIXED(out, ",TRUE") : PUTFIXED(out, ",FALSE");
    }
  }
  *out++ = Copy ? '\n' : ')';
  ROOMKEEP(room, out);
}

// The name as the comment line shows it: well-formed UTF-8, control bytes as "?", so that
// no name ends the comment.
ShortString<255> COMMENTNAME(std::string_view name) {
  ShortString<255> shown;
  for (std::size_t i = 0; i < name.size() && shown.size() + 3 <= shown.capacity;) {
    const auto byte = static_cast<std::uint8_t>(name[i]);
    if (byte >= 0x80) {
      const std::size_t length = UTF8LEN(name.data() + i, name.size() - i);
      shown.append(length == 0 ? std::string_view(Replacement, 3) : name.substr(i, length));
      i += length == 0 ? 1 : length;
      continue;
    }
    shown.push_back(byte < 0x20 || byte == 0x7F ? '?' : static_cast<char>(byte));
    ++i;
  }
  return shown;
}

void PUTCOMMENT(const ReportPlan& plan, OutChannel& out) {
  CHWRITE(out, "-- ");
  CHWRITE(out, COMMENTNAME(plan.options.name));
  CHWRITE(out, ": ");
  CHNUM(out, DBFRECS(*plan.table), 0);
  CHWRITE(out, DBFRECS(*plan.table) == 1 ? " record\n" : " records\n");
}

// The start of a table, up to its first row: the table made afresh.
void SQLHEAD(TypedTable& table, const QuotedName& name) {
  const ReportPlan& plan = table.report->plan;
  OutChannel& out = *table.report->out;
  PUTCOMMENT(plan, out);
  if (plan.options.copy)
    CHWRITE(out, "SET standard_conforming_strings = on;\nSET client_encoding = 'UTF8';\n");
  CHWRITE(out, "BEGIN;\nDROP TABLE IF EXISTS ");
  CHWRITE(out, name);
  CHWRITE(out, ";\nCREATE TABLE ");
  CHWRITE(out, name);
  CHWRITE(out, " (");
  for (std::int32_t c = 0; c < table.count; ++c) {
    const TypedColumn& column = table.columns[c];
    CHWRITE(out, c == 0 ? "\n  " : ",\n  ");
    CHWRITE(out, SQLNAME(column.sqlName));
    CHWRITE(out, " ");
    CHWRITE(out, SQLTYPE(table, column));
  }
  if (plan.options.deleted) CHWRITE(out, ",\n  \"_deleted\" BOOLEAN");
  CHWRITE(out, "\n);\n");
  if (plan.options.copy) {
    CHWRITE(out, "COPY ");
    CHWRITE(out, name);
    CHWRITE(out, " FROM STDIN;\n");
  }
}

// The end of a table after rows rows of its last INSERT (q) or of its COPY (p).
void SQLFOOT(const ReportPlan& plan, OutChannel& out, std::uint32_t rows) {
  if (plan.options.copy) {
    CHWRITE(out, "\\.\n");
  } else if (rows > 0) {
    CHWRITE(out, ";\n");
  }
  CHWRITE(out, "COMMIT;\n");
}

char LOWER(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

// The tables named so far in this run, by the hashes of their names (FOLDHASH), in open
// addressing that grows as it fills: a table named as an earlier one (T.DBF in two
// directories) gets "_2", "_3" and so on, so that both load into one database; each name
// keeps the suffix its next repetition tries first, so that many of one name cost no more
// than as many names.
struct TableSlot {
  std::uint64_t hash;  // 0 for none
  std::uint32_t next;
};
struct TableNames {
  TableSlot* slots = nullptr;
  std::size_t size = 0;  // a power of two, or 0 before the first table
  std::size_t count = 0;
};
TableNames Named;

// The slot of hash (never 0), a new one when the name is not yet there.
TableSlot& NAMESLOT(std::uint64_t hash) {
  if (4 * (Named.count + 1) > 3 * Named.size) {
    const TableNames old = Named;
    Named.size = old.size == 0 ? 256 : 2 * old.size;
    Named.slots = static_cast<TableSlot*>(HEAPGET(Named.size * sizeof(TableSlot)));
    std::memset(Named.slots, 0, Named.size * sizeof(TableSlot));
    for (std::size_t i = 0; i < old.size; ++i) {
      if (old.slots[i].hash == 0) continue;
      std::size_t at = static_cast<std::size_t>(old.slots[i].hash) & (Named.size - 1);
      while (Named.slots[at].hash != 0) at = (at + 1) & (Named.size - 1);
      Named.slots[at] = old.slots[i];
    }
    HEAPFREE(old.slots);
  }
  std::size_t at = static_cast<std::size_t>(hash) & (Named.size - 1);
  while (Named.slots[at].hash != 0 && Named.slots[at].hash != hash)
    at = (at + 1) & (Named.size - 1);
  TableSlot& slot = Named.slots[at];
  if (slot.hash == 0) {
    slot = TableSlot{hash, 0};
    ++Named.count;
  }
  return slot;
}

std::uint64_t TABLEHASH(std::string_view name) {
  const std::uint64_t hash = FOLDHASH(name);
  return hash == 0 ? 1 : hash;
}

SqlName UNIQUE(const SqlName& name) {
  TableSlot& first = NAMESLOT(TABLEHASH(name));
  if (first.next == 0) {
    first.next = 2;
    return name;
  }
  // The slots may move as they grow: first is looked up again at the end.
  for (std::uint32_t suffix = first.next;; ++suffix) {
    const ShortString<20> digits = NUMSTR(suffix);
    // Cut at a character's start, to leave room for the suffix.
    const std::size_t room = SqlNameLimit - 1 - digits.size();
    std::size_t keep = name.size() < room ? name.size() : room;
    while (keep > 0 && keep < name.size() && (static_cast<std::uint8_t>(name[keep]) & 0xC0) == 0x80)
      --keep;
    const SqlName candidate =
        JOINSTR<SqlNameLimit>(std::string_view(name).substr(0, keep), "_", digits);
    TableSlot& slot = NAMESLOT(TABLEHASH(candidate));
    if (slot.next != 0) continue;
    slot.next = 2;
    NAMESLOT(TABLEHASH(name)).next = suffix + 1;
    return candidate;
  }
}

// What SQL keeps while it writes a table.
struct SqlTable {
  TypedTable table;
  // "INSERT INTO name VALUES" and a line end: each statement's start.
  ShortString<QuotedName::capacity + 20> insert;
  std::uint32_t rows = 0;  // rows in the current INSERT
  // Rows an INSERT takes before the next begins. A range's rows all follow a row before
  // them: where the INSERTs begin is for the whole to say (SQLPUT).
  std::uint32_t perInsert = RowsPerInsert;
  bool columns = true;  // the table has columns: neither database takes one without
};

void SQLBEGIN(TableReport& report) {
  const ReportPlan& plan = report.plan;
  SqlTable& sql = SCRATCHNEW<SqlTable>(report);
  TYPEDOPEN(report, sql.table);
  const QuotedName name = SQLNAME(UNIQUE(SQLTABLE(plan.options.name)));
  if (sql.table.count == 0) {
    PUTCOMMENT(plan, *report.out);
    CHWRITE(*report.out, "-- no fields: no table\n");
    sql.columns = false;
    report.walk = false;
    return;
  }
  SQLHEAD(sql.table, name);
  sql.insert = JOINSTR<QuotedName::capacity + 20>("INSERT INTO ", name, " VALUES\n");
}

[[gnu::always_inline]] inline void SQLREC(TableReport& report, const Record& record) {
  SqlTable& sql = SCRATCH<SqlTable>(report);
  if (report.plan.options.copy) {
    SQLROW<true>(sql.table, record, "");
    return;
  }
  if (sql.rows == sql.perInsert) {
    CHWRITE(*report.out, ";\n");
    sql.rows = 0;
  }
  SQLROW<false>(sql.table, record, sql.rows == 0 ? std::string_view(sql.insert) : ",\n");
  ++sql.rows;
}

void SQLEND(TableReport& report) {
  const SqlTable& sql = SCRATCH<SqlTable>(report);
  if (sql.columns) SQLFOOT(report.plan, *report.out, sql.rows);
}

void SQLDONE(TableReport& report) {
  TYPEDDONE(SCRATCH<SqlTable>(report).table, true);
}

void SQLDROP(TableReport& report) {
  TYPEDFREE(SCRATCH<SqlTable>(report).table);
}

void SQLFORK(TableReport& range, TableReport& whole) {
  SqlTable& sql = SCRATCHCOPY<SqlTable>(range, whole);
  TYPEDFORK(range, sql.table, SCRATCH<SqlTable>(whole).table);
  sql.rows = 1;
  sql.perInsert = 0;
}

void SQLJOIN(TableReport& whole, TableReport& range) {
  TYPEDJOIN(SCRATCH<SqlTable>(whole).table, SCRATCH<SqlTable>(range).table);
}

// A range's rows, each begun by ",\n", into the whole's INSERTs: the first row of each
// begins its INSERT instead, and the one before it ends the INSERT before.
void SQLPUT(TableReport& whole, std::string_view bytes, const std::uint32_t* starts,
            std::size_t count) {
  SqlTable& sql = SCRATCH<SqlTable>(whole);
  if (whole.plan.options.copy) {
    CHWRITE(*whole.out, bytes);
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    std::string_view row =
        bytes.substr(starts[i], (i + 1 < count ? starts[i + 1] : bytes.size()) - starts[i]);
    if (sql.rows == RowsPerInsert) {
      CHWRITE(*whole.out, ";\n");
      sql.rows = 0;
    }
    if (sql.rows == 0) {
      CHWRITE(*whole.out, sql.insert);
      row.remove_prefix(2);
    }
    CHWRITE(*whole.out, row);
    ++sql.rows;
  }
}

}  // namespace

SqlName SQLTABLE(std::string_view path) {
  std::string_view base = BARENAME(path);
  if (base.size() >= 4 && base.substr(base.size() - 4) == ".DBF") base.remove_suffix(4);
  ShortString<255> lower(base);
  for (std::size_t i = 0; i < lower.size(); ++i) lower[i] = LOWER(lower[i]);
  return SQLSHORT(lower);
}

const ReportWriter SqlWriter = {Decoding::Always, nullptr, SQLBEGIN, SQLREC,
                                RECWALK<SQLREC>,  SQLEND,  SQLDONE,  SQLDROP,
                                SQLFORK,          SQLJOIN, SQLPUT};

}  // namespace karvel
