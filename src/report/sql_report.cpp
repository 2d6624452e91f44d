// SQL; see sql_report.h. The rows are put together straight in ReportOut's buffer
// (report_room.h), as JSON Lines' are.
#include "report/sql_report.h"

#include <cstring>

#include "common/path_split.h"
#include "platform/channel.h"
#include "report/report_room.h"
#include "report/sql_text.h"
#include "report/typed_columns.h"
#include "report/utf8_text.h"

namespace karvel {

namespace {

TypedTable Table;

// Rows in one INSERT statement: few statements to parse, none of them huge.
inline constexpr std::uint32_t RowsPerInsert = 1000;
// PostgreSQL's longest identifier, and the length a longer table name is cut to before
// "_" and its digest.
inline constexpr std::size_t NameLimit = 63;
inline constexpr std::size_t DigestDigits = 8;

// psql and sqlite3 both read a line that ends in CR LF as one that ends in LF, inside a
// literal too: a literal is closed after each CR that an LF follows and goes on,
// concatenated, on the next line, so that no CR ends a line of the output.
inline constexpr std::string_view Rejoin = "'||'";
// The last text written into the current literal ended in CR.
bool AfterCr = false;
// Deleted records are handed out too (-d), and each row ends with its _deleted column.
bool Deleted = false;

struct SqlEscape {
  // A byte grows to three as SQLTEXT writes it; a CR before LF to five.
  static constexpr std::size_t Growth = SQLROOM(1) + Rejoin.size();
  static Piece Special(Piece piece) {
    return (Piece)(piece == '\'') | (Piece)(piece == '\r') | (Piece)(piece == 0);
  }
  static std::size_t write(const char* text, std::size_t count, char* out, TypedColumn& column,
                           std::uint32_t record) {
    // The zero bytes are left out, so a CR and an LF with only zero bytes between them
    // come out as CR LF: a CR ends a line when the next byte that is no zero byte is LF.
    std::uint32_t zeros = 0;
    char* at = out;
    std::size_t first = 0;
    while (first < count && text[first] == 0) ++first;
    if (AfterCr && first < count && text[first] == '\n') at = PUTJOIN(at);
    std::size_t from = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (text[i] != '\r') continue;
      std::size_t next = i + 1;
      while (next < count && text[next] == 0) ++next;
      if (next == count || text[next] != '\n') continue;
      at += SQLTEXT(text + from, i + 1 - from, at, zeros);
      at = PUTJOIN(at);
      from = i + 1;
    }
    at += SQLTEXT(text + from, count - from, at, zeros);
    std::size_t last = count;
    while (last > 0 && text[last - 1] == 0) --last;
    if (last > 0) AfterCr = text[last - 1] == '\r';
    TYPEDZERO(column, record, zeros);
    return static_cast<std::size_t>(at - out);
  }
  static char* PUTJOIN(char* out) {
    std::memcpy(out, Rejoin.data(), Rejoin.size());
    return out + Rejoin.size();
  }
};

// The column's type in CREATE TABLE.
ShortString<40> SQLTYPE(const TypedColumn& column) {
  switch (column.take) {
    case Take::Memo:
    case Take::Bytes:
      return "TEXT";
    case Take::Typed:
      switch (column.type) {
        case 'N':
        case 'F':
          return "NUMERIC";
        case 'D':
          return "DATE";
        case 'L':
          return "BOOLEAN";
        case 'I':
        case '+':
          return "INTEGER";
        case 'Y':
          return "NUMERIC(19, 4)";
        case 'B':
        case 'O':
          return "DOUBLE PRECISION";
        default:  // T, @
          return "TIMESTAMP";
      }
    case Take::Text:
    case Take::Sliced:
      break;
  }
  // No character of the text takes less than a stored byte.
  if (column.row->length == 0) return "TEXT";
  return JOINSTR<40>("VARCHAR(", NUMSTR(column.row->length), ")");
}

// The value of column in record as an SQL literal, into room from out on; where it ends.
char* PUTVALUE(TypedColumn& column, const Record& record, OutRoom& room, char* out) {
  static TypedValue value;
  const std::uint8_t* text = nullptr;
  std::size_t count = 0;
  const Held held = TYPEDGET(Table, column, record, value, text, count);
  const std::uint32_t number = record.number;
  switch (held) {
    case Held::Null:
    case Held::Odd:
      return PUTFIXED(out, "NULL");
    case Held::Digits:
      // The record has Chunk bytes after its last value.
      return PUTSHORT(out, reinterpret_cast<const char*>(text), count, count + Chunk);
    case Held::Typed:
      switch (value.Kind) {
        case ValueKind::Number:
          return PUTTYPED(out, value.Text);
        case ValueKind::Bool:
          return value.Text == "true" ? PUTFIXED(out, "TRUE") : PUTFIXED(out, "FALSE");
        case ValueKind::Null:
        case ValueKind::String:
          return PUTFIXED(out, "NULL");
        case ValueKind::Date:
        case ValueKind::Timestamp:
        case ValueKind::Hex:
          break;
      }
      break;
    default:
      break;
  }
  // A new literal: no CR of another ends its text so far.
  AfterCr = false;
  return TYPEDQUOTED<SqlEscape>(Table, column, number, held, value, text, count, '\'', room, out);
}

// One row, after the INSERT (before) or, when before is ",\n", the row before it.
void PUTROW(const Record& record, std::string_view before) {
  OutRoom room;
  char* out = ROOMOPEN(room, TypedRoom);
  if (before.size() == 2) {
    out = PUTFIXED(out, ",\n");
  } else {
    std::memcpy(out, before.data(), before.size());
    out += before.size();
  }
  for (std::int32_t c = 0; c < Table.count; ++c) {
    out = ROOMNEED(room, out, MaxTypedText + 2 * Chunk + 4, TypedRoom);
    *out++ = c == 0 ? '(' : ',';
    out = PUTVALUE(Table.columns[c], record, room, out);
  }
  // Under -d every row says whether its record is deleted.
  out = ROOMNEED(room, out, 8, TypedRoom);
  if (Deleted) out = record.deleted ? PUTFIXED(out, ",TRUE") : PUTFIXED(out, ",FALSE");
  *out++ = ')';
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

void PUTCOMMENT(const ReportPlan& plan) {
  CHWRITE(ReportOut, "-- ");
  CHWRITE(ReportOut, COMMENTNAME(plan.options.name));
  CHWRITE(ReportOut, ": ");
  CHNUM(ReportOut, DBFRECS(*plan.table), 0);
  CHWRITE(ReportOut, DBFRECS(*plan.table) == 1 ? " record\n" : " records\n");
}

void PUTHEAD(const ReportPlan& plan, const QuotedName& name) {
  PUTCOMMENT(plan);
  CHWRITE(ReportOut, "BEGIN;\nCREATE TABLE ");
  CHWRITE(ReportOut, name);
  CHWRITE(ReportOut, " (");
  for (std::int32_t c = 0; c < Table.count; ++c) {
    const TypedColumn& column = Table.columns[c];
    CHWRITE(ReportOut, c == 0 ? "\n  " : ",\n  ");
    CHWRITE(ReportOut, SQLNAME(column.name));
    CHWRITE(ReportOut, " ");
    CHWRITE(ReportOut, SQLTYPE(column));
  }
  if (plan.options.deleted) CHWRITE(ReportOut, ",\n  \"_deleted\" BOOLEAN");
  CHWRITE(ReportOut, "\n);\n");
}

char LOWER(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

// FNV-1a of text.
std::uint32_t DIGEST(std::string_view text) {
  std::uint32_t digest = 2166136261u;
  for (const char byte : text) {
    digest ^= static_cast<std::uint8_t>(byte);
    digest *= 16777619u;
  }
  return digest;
}

// The tables named so far in this run, by the digests of their names: a table named as an
// earlier one (T.DBF in two directories) gets "_2", "_3" and so on, so that both load into
// one database. The first NamesKept names are kept.
inline constexpr std::size_t NamesKept = 4096;
std::uint32_t Named[NamesKept];
std::size_t NamedCount = 0;

bool NAMED(std::uint32_t digest) {
  for (std::size_t i = 0; i < NamedCount; ++i)
    if (Named[i] == digest) return true;
  return false;
}

ShortString<63> UNIQUE(const ShortString<63>& name) {
  ShortString<63> candidate = name;
  for (std::uint32_t suffix = 2; NAMED(DIGEST(candidate)); ++suffix) {
    const ShortString<20> digits = NUMSTR(suffix);
    // Cut at a character's start, to leave room for the suffix.
    std::size_t keep = name.size() < 62 - digits.size() ? name.size() : 62 - digits.size();
    while (keep > 0 && (static_cast<std::uint8_t>(name[keep]) & 0xC0) == 0x80) --keep;
    candidate = JOINSTR<63>(std::string_view(name).substr(0, keep), "_", digits);
  }
  if (NamedCount < NamesKept) Named[NamedCount++] = DIGEST(candidate);
  return candidate;
}

}  // namespace

ShortString<63> SQLTABLE(std::string_view path) {
  std::string_view base = BARENAME(path);
  if (base.size() >= 4 && base.substr(base.size() - 4) == ".DBF") base.remove_suffix(4);
  // The name made well formed and lower case, and where it may be cut: after its last
  // whole character that leaves room for the digest.
  ShortString<3 * 255> name;
  std::size_t cut = 0;
  constexpr std::size_t Kept = NameLimit - 1 - DigestDigits;
  for (std::size_t i = 0; i < base.size() && name.size() + 4 <= name.capacity;) {
    const std::size_t length = UTF8LEN(base.data() + i, base.size() - i);
    if (static_cast<std::uint8_t>(base[i]) < 0x80) {
      name.push_back(LOWER(base[i]));
      ++i;
    } else {
      name.append(length == 0 ? std::string_view(Replacement, 3) : base.substr(i, length));
      i += length == 0 ? 1 : length;
    }
    if (name.size() <= Kept) cut = name.size();
  }
  if (name.size() <= NameLimit) return ShortString<63>(name);
  ShortString<63> cutName = JOINSTR<63>(std::string_view(name).substr(0, cut), "_");
  const ShortString<20> digits = NUMSTR(DIGEST(name), 16, DigestDigits);
  for (const char digit : std::string_view(digits)) cutName.push_back(LOWER(digit));
  return cutName;
}

void SHOWSQL(ReportPlan& plan) {
  TYPEDOPEN(plan, Table);
  Deleted = plan.options.deleted;
  const QuotedName name = SQLNAME(UNIQUE(SQLTABLE(plan.options.name)));
  if (Table.count == 0) {
    // Neither database takes a table without columns.
    PUTCOMMENT(plan);
    CHWRITE(ReportOut, "-- no fields: no table\n");
    TYPEDDONE(Table, true);
    return;
  }
  PUTHEAD(plan, name);
  const ShortString<QuotedName::capacity + 20> insert =
      JOINSTR<QuotedName::capacity + 20>("INSERT INTO ", name, " VALUES\n");
  std::uint32_t rows = 0;
  if (DBFRECS(*plan.table) > 0) {
    RECSTART(plan, true);
    Record record;
    while (RECNEXT(plan.source, record)) {
      // A record the file ends inside is no row: its missing bytes are not data.
      if (record.cut) RECMISS(plan.source);
      if (rows == RowsPerInsert) {
        CHWRITE(ReportOut, ";\n");
        rows = 0;
      }
      PUTROW(record, rows == 0 ? std::string_view(insert) : ",\n");
      ++rows;
    }
    RECDONE(plan);
  }
  if (rows > 0) CHWRITE(ReportOut, ";\n");
  CHWRITE(ReportOut, "COMMIT;\n");
  TYPEDDONE(Table, true);
}

}  // namespace karvel
