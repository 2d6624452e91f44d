// CSV rows; see csv_report.h. The values are the typed values of JSON Lines
// (typed_columns.h), written as CSV text: each record's row is put together straight in
// the channel's buffer (report_room.h), as a line of JSON is. Whether a value is quoted is told
// from its stored bytes before it is written, since a comma, a double quote, CR and LF are
// the same bytes in every code page a table is written in; a memo is looked over once for
// that before its text is written.
#include "report/csv_report.h"

#include "common/control_text.h"
#include "platform/heap.h"
#include "report/csv_text.h"
#include "report/report_room.h"
#include "report/typed_columns.h"
#include "report/utf8_text.h"

namespace karvel {

namespace {

// Text of a value for TYPEDTEXT: Quoted doubles each double quote; Shown (the report goes to a
// terminal) writes control bytes and C1 controls as \xNN. A byte that starts no well-formed
// character becomes U+FFFD.
template <bool Quoted, bool Shown>
struct CsvEscape {
  static constexpr std::size_t Growth = EscapedByte::capacity;
  static Piece Special(Piece piece) {
    if constexpr (Quoted) return (Piece)(piece == '"');
    return Piece{};
  }
  static std::size_t write(TypedTable&, const char* text, std::size_t count, char* out,
                           TypedColumn&, std::uint32_t) {
    char* at = out;
    std::size_t i = 0;
    while (i < count) {
      const auto byte = static_cast<std::uint8_t>(text[i]);
      if (byte >= 0x80) {
        if (Shown && i + 1 < count && ISC1(text + i, 2)) {
          at = PUTESC(static_cast<std::uint8_t>(text[i + 1]), at);
          i += 2;
        } else {
          i += UTF8COPY(text + i, count - i, at);
        }
        continue;
      }
      ++i;
      if (Shown && ISCONTROL(byte)) {
        at = PUTESC(byte, at);
        continue;
      }
      if (Quoted && byte == '"') *at++ = '"';
      *at++ = static_cast<char>(byte);
    }
    return static_cast<std::size_t>(at - out);
  }
  static char* PUTESC(std::uint8_t byte, char* at) {
    const EscapedByte escaped = CTRLTEXT(byte);
    std::memcpy(at, escaped.data(), escaped.size());
    return at + escaped.size();
  }
};

// What the rows of one table are written with.
struct CsvTable {
  TypedTable typed;
  bool shown = false;   // the report goes to a terminal
  bool single = false;  // a row holds one value: an empty one is written "" (no empty line)
  bool marks = false;   // the first column holds the deletion marks (option d)
  // No byte of the record being written needs quotes: one look at the whole record spares
  // one at each of its values, as most records have none.
  bool plainRow = false;
  char lineEnd[2] = {};
  std::size_t lineEndSize = 0;
};

// True when a value of these bytes is quoted: it holds a comma or a double quote, or CR or
// LF, which on a terminal are written as \xNN outside memos.
bool QUOTES(const std::uint8_t* bytes, std::size_t count, bool shown) {
  if (!shown) return NEEDQUOT(bytes, count);
  for (std::size_t i = 0; i < count; ++i)
    if (bytes[i] == ',' || bytes[i] == '"') return true;
  return false;
}

template <bool Quoted, bool Shown>
[[gnu::always_inline]] inline char* PUTTEXT(CsvTable& csv, TypedColumn& column,
                                            std::uint32_t record, OutRoom& room, char* out,
                                            const std::uint8_t* text, std::size_t count, bool more,
                                            std::size_t readable) {
  return TYPEDTEXT<CsvEscape<Quoted, Shown>>(csv.typed, column, record, room, out, text, count,
                                             more, readable);
}

// Text of a value that is quoted, or is written on a terminal.
[[gnu::noinline]] char* PUTSPECIAL(CsvTable& csv, TypedColumn& column, std::uint32_t record,
                                   OutRoom& room, char* out, const std::uint8_t* text,
                                   std::size_t count, std::size_t readable, bool quoted) {
  if (quoted) *out++ = '"';
  if (csv.shown) {
    out = quoted
              ? PUTTEXT<true, true>(csv, column, record, room, out, text, count, false, readable)
              : PUTTEXT<false, true>(csv, column, record, room, out, text, count, false, readable);
  } else {
    out = PUTTEXT<true, false>(csv, column, record, room, out, text, count, false, readable);
  }
  if (quoted) {
    out = ROOMNEED(room, out, 1, TypedRoom);
    *out++ = '"';
  }
  return out;
}

// Text of a value, converted, quoted or not: the common one, plain and unquoted, here.
[[gnu::always_inline]] inline char* PUTVALTEXT(CsvTable& csv, TypedColumn& column,
                                               std::uint32_t record, OutRoom& room, char* out,
                                               const std::uint8_t* text, std::size_t count,
                                               std::size_t readable) {
  const bool quoted = !csv.plainRow && QUOTES(text, count, csv.shown);
  if (!quoted && !csv.shown)
    return PUTTEXT<false, false>(csv, column, record, room, out, text, count, false, readable);
  return PUTSPECIAL(csv, column, record, room, out, text, count, readable, quoted);
}

// A memo's text that MEMOFROM started, exactly as stored. On a terminal its line ends, CR LF
// and LF, go as they are, and a CR that no LF follows as \x0D, as the other control bytes.
template <bool Quoted, bool Shown>
char* CSVMEMO(CsvTable& csv, TypedColumn& column, std::uint32_t record, OutRoom& room, char* out) {
  const std::uint8_t* bytes;
  std::size_t count;
  bool pendingCr = false;
  auto putCr = [&] {
    out = ROOMNEED(room, out, EscapedByte::capacity, TypedRoom);
    out = CsvEscape<Quoted, Shown>::PUTESC('\r', out);
  };
  while (MEMOPIECE(csv.typed.report->memo, bytes, count)) {
    if constexpr (!Shown) {
      out = PUTTEXT<Quoted, false>(csv, column, record, room, out, bytes, count, true, count);
      continue;
    }
    while (count > 0) {
      std::size_t run = 0;
      while (run < count && bytes[run] != '\r' && bytes[run] != '\n') ++run;
      if (run > 0) {
        if (pendingCr) putCr();
        pendingCr = false;
        out = PUTTEXT<Quoted, true>(csv, column, record, room, out, bytes, run, true, run);
      }
      if (run == count) break;
      if (bytes[run] == '\n') {
        out = ROOMNEED(room, out, 2, TypedRoom);
        if (pendingCr) *out++ = '\r';
        *out++ = '\n';
        pendingCr = false;
      } else {
        if (pendingCr) putCr();
        pendingCr = true;
      }
      bytes += run + 1;
      count -= run + 1;
    }
  }
  if (pendingCr) putCr();
  return TYPEDEND<CsvEscape<Quoted, Shown>>(csv.typed, column, record, room, out);
}

// The memo of column in record: looked over for the bytes that need quotes, then written.
char* PUTMEMOVAL(CsvTable& csv, TypedColumn& column, const Record& record, OutRoom& room,
                 char* out) {
  const FieldRow& row = *column.row;
  const std::uint8_t* stored = VALUEAT(record, row);
  bool quoted = false;
  const std::uint8_t* bytes;
  std::size_t count;
  while (!quoted && MEMOPIECE(csv.typed.report->memo, bytes, count))
    quoted = NEEDQUOT(bytes, count);
  MEMOFROM(csv.typed.report->memo, csv.typed.report->plan, row, stored, row.length);
  if (quoted) *out++ = '"';
  if (csv.shown) {
    out = quoted ? CSVMEMO<true, true>(csv, column, record.number, room, out)
                 : CSVMEMO<false, true>(csv, column, record.number, room, out);
  } else {
    out = quoted ? CSVMEMO<true, false>(csv, column, record.number, room, out)
                 : CSVMEMO<false, false>(csv, column, record.number, room, out);
  }
  if (quoted) {
    out = ROOMNEED(room, out, 1, TypedRoom);
    *out++ = '"';
  }
  return out;
}

// The value of column in record, into room from out on, as -j writes it in CSV's text: null
// an empty field; where it ends.
char* CSVVALUE(CsvTable& csv, TypedColumn& column, const Record& record, OutRoom& room, char* out) {
  TypedValue& value = csv.typed.value;
  const std::uint8_t* text = nullptr;
  std::size_t count = 0;
  const Held held = TYPEDGET(csv.typed, column, record, value, text, count);
  switch (held) {
    case Held::Null:
      return out;
    case Held::Digits:
      // The record has Chunk bytes after its last value.
      return PUTSHORT(out, reinterpret_cast<const char*>(text), count, count + Chunk);
    case Held::Day:
      return DATETEXT(text, out);
    case Held::Text:
      return PUTVALTEXT(csv, column, record.number, room, out, text, count, count + Chunk);
    case Held::Hex:
      return TYPEDHEX(room, out, text, count);
    case Held::Memo:
      return PUTMEMOVAL(csv, column, record, room, out);
    case Held::BinaryMemo:
      return TYPEDBLOB(csv.typed, room, out);
    case Held::Odd:
      if (ODDNULL(column)) return out;
      [[fallthrough]];
    case Held::Typed:
      if (value.Kind == ValueKind::String)
        return PUTVALTEXT(csv, column, record.number, room, out, BYTES(value.Text),
                          value.Text.size(), value.Text.size());
      return PUTTYPED(out, value.Text);
  }
  return out;
}

void CSVROW(CsvTable& csv, const Record record) {
  // The look may take in the bytes after the record and the length bytes of an image, which
  // can only send a value the slower way.
  csv.plainRow = !ANYQUOT(record.bytes, record.size);
  OutRoom room{csv.typed.report->out};
  char* out = ROOMOPEN(room, TypedRoom);
  if (csv.marks) {
    out = ROOMNEED(room, out, 2, TypedRoom);
    if (record.deleted) *out++ = '*';
    *out++ = ',';
  }
  // In locals: the bytes written through out might otherwise be read as changing them.
  TypedColumn* const columns = csv.typed.columns;
  const std::int32_t count = csv.typed.count;
  for (std::int32_t c = 0; c < count; ++c) {
    out = ROOMNEED(room, out, MaxTypedText + 2 * Chunk + 3, TypedRoom);
    if (c > 0) *out++ = ',';
    char* const start = out;
    out = CSVVALUE(csv, columns[c], record, room, out);
    // A row of one empty value would be an empty line, which CSV readers skip.
    if (csv.single && out == start) out = PUTFIXED(out, "\"\"");
  }
  if (csv.marks && count == 0) --out;
  out = ROOMNEED(room, out, sizeof csv.lineEnd, TypedRoom);
  std::memcpy(out, csv.lineEnd, csv.lineEndSize);
  ROOMKEEP(room, out + csv.lineEndSize);
}

// The header row: each column's name, its control bytes and C1 controls as \xNN wherever
// the output goes, as field names are shown.
void CSVHEAD(const CsvTable& csv, OutChannel& out) {
  if (csv.marks) CHWRITE(out, "_DELETED");
  for (std::int32_t c = 0; c < csv.typed.count; ++c) {
    if (c > 0 || csv.marks) CHWRITE(out, ",");
    const KeyName& name = csv.typed.columns[c].name;
    ShortString<EscapedByte::capacity * KeyName::capacity> shown;
    for (std::size_t i = 0; i < name.size(); ++i) {
      const auto byte = static_cast<std::uint8_t>(name[i]);
      if (ISCONTROL(byte)) {
        shown.append(CTRLTEXT(byte));
      } else if (i + 1 < name.size() && ISC1(name.data() + i, 2)) {
        shown.append(CTRLTEXT(static_cast<std::uint8_t>(name[++i])));
      } else {
        shown.push_back(name[i]);
      }
    }
    if (NEEDQUOT(BYTES(shown), shown.size()) || (csv.single && shown.empty())) {
      CSVQUOTE(out, shown);
    } else {
      CHWRITE(out, shown);
    }
  }
  CHWRITE(out, std::string_view(csv.lineEnd, csv.lineEndSize));
}

void CSVBEGIN(TableReport& report) {
  const ReportPlan& plan = report.plan;
  CsvTable& csv = SCRATCHNEW<CsvTable>(report);
  TYPEDOPEN(report, csv.typed);
  csv.shown = plan.options.escape;
  csv.marks = plan.options.deleted;
  csv.single = csv.typed.count == 1 && !csv.marks;
  csv.lineEndSize = plan.options.eol.size();
  std::memcpy(csv.lineEnd, plan.options.lineEnd, sizeof csv.lineEnd);
  CSVHEAD(csv, *report.out);
}

[[gnu::always_inline]] inline void CSVREC(TableReport& report, const Record& record) {
  CSVROW(SCRATCH<CsvTable>(report), record);
}

void CSVDONE(TableReport& report) {
  TYPEDDONE(SCRATCH<CsvTable>(report).typed, false);
}

void CSVDROP(TableReport& report) {
  TYPEDFREE(SCRATCH<CsvTable>(report).typed);
}

void CSVFORK(TableReport& range, TableReport& whole) {
  CsvTable& csv = SCRATCHCOPY<CsvTable>(range, whole);
  TYPEDFORK(range, csv.typed, SCRATCH<CsvTable>(whole).typed);
}

void CSVJOIN(TableReport& whole, TableReport& range) {
  TYPEDJOIN(SCRATCH<CsvTable>(whole).typed, SCRATCH<CsvTable>(range).typed);
}

}  // namespace

const ReportWriter CsvWriter = {Decoding::Always, nullptr, CSVBEGIN, CSVREC,  RECWALK<CSVREC>,
                                nullptr,          CSVDONE, CSVDROP,  CSVFORK, CSVJOIN};

}  // namespace karvel
