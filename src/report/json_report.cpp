// JSON Lines; see json_report.h. Each record's line is put together straight in the channel's
// buffer (report_room.h): the key of each column, with the comma or brace before it, is
// made once a table, and text of plain ASCII is copied in pieces.
#include "report/json_report.h"

#include <cstring>
#include <new>

#include "platform/heap.h"
#include "report/json_text.h"
#include "report/report_room.h"
#include "report/typed_columns.h"

namespace karvel {

namespace {

// What stands before each column's value: "{" or ",", the key in quotes and ":", with room
// after it for its copy in pieces.
using KeyText = ShortString<JSONROOM(KeyName::capacity) + 4>;
struct Key {
  KeyText text;
  char spare[Chunk];
};
// What JSON Lines keeps while it writes a table: its columns, and the key of each, from
// the heap.
struct JsonLines {
  TypedTable table;
  Key* keys = nullptr;
};

struct JsonEscape {
  static constexpr std::size_t Growth = JSONROOM(1);
  static Piece Special(Piece piece) { return (Piece)(piece == '"') | (Piece)(piece == '\\'); }
  static std::size_t write(TypedTable&, const char* text, std::size_t count, char* out,
                           TypedColumn&, std::uint32_t) {
    return JSONTEXT(text, count, out);
  }
};

// The value of column in record, into room from out on; where it ends.
char* JSONVALUE(JsonLines& json, TypedColumn& column, const Record& record, OutRoom& room,
                char* out) {
  TypedValue& value = json.table.value;
  const std::uint8_t* text = nullptr;
  std::size_t count = 0;
  const Held held = TYPEDGET(json.table, column, record, value, text, count);
  const std::uint32_t number = record.number;
  switch (held) {
    case Held::Null:
      return PUTFIXED(out, "null");
    case Held::Digits:
      // The record has Chunk bytes after its last value.
      return PUTSHORT(out, reinterpret_cast<const char*>(text), count, count + Chunk);
    case Held::Odd:
      if (ODDNULL(column)) return PUTFIXED(out, "null");
      [[fallthrough]];
    case Held::Typed:
      switch (value.Kind) {
        case ValueKind::Number:
        case ValueKind::Bool:
        case ValueKind::Null:
          return PUTTYPED(out, value.Text);
        case ValueKind::String:
          *out++ = '"';
          out = TYPEDTEXT<JsonEscape>(json.table, column, number, room, out, BYTES(value.Text),
                                      value.Text.size(), false, value.Text.size());
          out = ROOMNEED(room, out, 1, TypedRoom);
          *out++ = '"';
          return out;
        case ValueKind::Date:
        case ValueKind::Timestamp:
        case ValueKind::Hex:
          break;
      }
      break;
    default:
      break;
  }
  return TYPEDQUOTED<JsonEscape>(json.table, column, number, held, value, text, count, '"', room,
                                 out);
}

void JSONLINE(JsonLines& json, const Record record) {
  OutRoom room{json.table.report->out};
  char* out = ROOMOPEN(room, TypedRoom);
  // In locals: the bytes written through out might otherwise be read as changing them.
  TypedColumn* const columns = json.table.columns;
  const Key* const keys = json.keys;
  const std::int32_t count = json.table.count;
  for (std::int32_t c = 0; c < count; ++c) {
    const KeyText& key = keys[c].text;
    // The key, and a typed value or the pieces of text after it.
    out = ROOMNEED(room, out, key.size() + MaxTypedText + 2 * Chunk + 2, TypedRoom);
    out = PUTSHORT(out, key.data(), key.size(), key.size() + Chunk);
    out = JSONVALUE(json, columns[c], record, room, out);
  }
  // A deleted record, handed out under -d, says so in a key of its own.
  out = ROOMNEED(room, out, 20, TypedRoom);
  if (record.deleted)
    out = count == 0 ? PUTFIXED(out, "{\"_deleted\":true") : PUTFIXED(out, ",\"_deleted\":true");
  if (count == 0 && !record.deleted) *out++ = '{';
  *out++ = '}';
  *out++ = '\n';
  ROOMKEEP(room, out);
}

void JSONBEGIN(TableReport& report) {
  JsonLines& json = SCRATCHNEW<JsonLines>(report);
  TYPEDOPEN(report, json.table);
  const auto count = static_cast<std::size_t>(json.table.count > 0 ? json.table.count : 1);
  json.keys = static_cast<Key*>(HEAPGET(count * sizeof(Key)));
  for (std::int32_t c = 0; c < json.table.count; ++c) {
    const KeyName& name = json.table.columns[c].name;
    char text[JSONROOM(KeyName::capacity)];
    KeyText& key = (new (&json.keys[c]) Key{})->text;
    key = KeyText(c == 0 ? "{\"" : ",\"");
    key.append(std::string_view(text, JSONTEXT(name.data(), name.size(), text)));
    key.append("\":");
  }
}

[[gnu::always_inline]] inline void JSONREC(TableReport& report, const Record& record) {
  JSONLINE(SCRATCH<JsonLines>(report), record);
}

void JSONDONE(TableReport& report) {
  TYPEDDONE(SCRATCH<JsonLines>(report).table, false);
}

void JSONDROP(TableReport& report) {
  JsonLines& json = SCRATCH<JsonLines>(report);
  TYPEDFREE(json.table);
  HEAPFREE(json.keys);
}

// A range's columns count on their own; the keys are the whole's.
void JSONFORK(TableReport& range, TableReport& whole) {
  JsonLines& json = SCRATCHCOPY<JsonLines>(range, whole);
  TYPEDFORK(range, json.table, SCRATCH<JsonLines>(whole).table);
}

void JSONJOIN(TableReport& whole, TableReport& range) {
  TYPEDJOIN(SCRATCH<JsonLines>(whole).table, SCRATCH<JsonLines>(range).table);
}

}  // namespace

const ReportWriter JsonWriter = {Decoding::Always, nullptr,  JSONBEGIN, JSONREC,  RECWALK<JSONREC>,
                                 nullptr,          JSONDONE, JSONDROP,  JSONFORK, JSONJOIN};

}  // namespace karvel
