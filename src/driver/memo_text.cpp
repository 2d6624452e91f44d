// Memo text in the decoded listing; see memo_text.h. A memo arrives in pieces as the memo
// file's read buffer holds them; the line rule is applied as they come, holding back only
// counts (blanks at the end of a line, line ends at the end of the memo), never bytes.
#include "driver/memo_text.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/report_state.h"
#include "driver/csv_report.h"
#include "driver/table_report.h"
#include "driver/value_scan.h"
#include "messages/messages.h"
#include "platform/channel.h"
#include "table/memo_file.h"

namespace karvel {

namespace {

inline constexpr std::uint8_t SoftReturn = 0x8D;
// Further lines of a memo start under the value column.
inline constexpr std::string_view Indent = "             ";

MemoFile CurMemo;
bool MemoOpen = false;
ShortString<79> MemoName;

// The first byte from at on that may end a line (CR, LF, the 0x8D of a soft return), or,
// when controls is set, that is a control byte; count when there is none.
std::size_t NEXTSPEC(const std::uint8_t* bytes, std::size_t at, std::size_t count, bool controls) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i soft = _mm_set1_epi8(static_cast<char>(SoftReturn));
  const __m128i lastControl = _mm_set1_epi8(0x1F);
  const __m128i del = _mm_set1_epi8(0x7F);
  for (; at + 16 <= count; at += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    __m128i hits;
    if (controls) {
      // A byte is at most 0x1F when its unsigned minimum with 0x1F is itself.
      hits = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(chunk, lastControl), chunk),
                          _mm_cmpeq_epi8(chunk, del));
    } else {
      hits = _mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf));
    }
    hits = _mm_or_si128(hits, _mm_cmpeq_epi8(chunk, soft));
    if (int marks = _mm_movemask_epi8(hits))
      return at + static_cast<std::size_t>(__builtin_ctz(marks));
  }
#endif
  for (; at < count; ++at) {
    const std::uint8_t byte = bytes[at];
    if (byte == '\r' || byte == '\n' || byte == SoftReturn) return at;
    if (controls && (byte < 0x20 || byte == 0x7F)) return at;
  }
  return count;
}

// The listing's memo lines, written on ReportOut.
struct ListSink {
  std::string_view eol;
  void TEXT(const std::uint8_t* bytes, std::size_t count) {
    CHWRITE(ReportOut, reinterpret_cast<const char*>(bytes), count);
  }
  void BLANKS(std::size_t count) { CHBLANKS(ReportOut, count); }
  void BREAK() { CHWRITE(ReportOut, eol); }
  void INDENT() { CHWRITE(ReportOut, Indent); }
};

// The line rule, applied to the pieces of one memo in turn. What it lets through goes to a
// sink: TEXT for bytes of a line, BLANKS for blanks inside one, BREAK between two lines,
// and INDENT before the text of every line after the first, so that an empty line stays
// empty.
template <typename Sink>
struct LineSplit {
  Sink& sink;
  bool controls;           // control bytes are written as \xNN
  std::size_t blanks = 0;  // held back: they count only if their line goes on
  std::size_t breaks = 0;  // held back: they count only if a later line has text
  bool afterCr = false;    // the last piece ended in CR: an LF first belongs to it
  bool afterSoft = false;  // the last piece ended in 0x8D: an LF first makes a soft return
  bool shown = false;      // some text has been let through

  // Bytes of a line, none of which ends it.
  void KEEP(const std::uint8_t* bytes, std::size_t count) {
    std::size_t kept = count;
    while (kept > 0 && bytes[kept - 1] == ' ') --kept;
    if (kept == 0) {
      blanks += count;
      return;
    }
    if (breaks > 0) {
      for (; breaks > 0; --breaks) sink.BREAK();
      sink.INDENT();
    }
    if (blanks > 0) sink.BLANKS(blanks);
    sink.TEXT(bytes, kept);
    blanks = count - kept;
    shown = true;
  }
  void ENDLINE() {
    blanks = 0;
    ++breaks;
  }
  void CONTROL(std::uint8_t byte) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    const std::uint8_t text[4] = {'\\', 'x', static_cast<std::uint8_t>(Hex[byte >> 4]),
                                  static_cast<std::uint8_t>(Hex[byte & 0x0F])};
    KEEP(text, sizeof text);
  }
  void PIECE(const std::uint8_t* bytes, std::size_t count) {
    std::size_t at = 0;
    if (afterCr) {
      afterCr = false;
      if (bytes[0] == '\n') at = 1;
    } else if (afterSoft) {
      afterSoft = false;
      if (bytes[0] == '\n') {
        ENDLINE();
        at = 1;
      } else {
        KEEP(&SoftReturn, 1);
      }
    }
    while (at < count) {
      const std::size_t next = NEXTSPEC(bytes, at, count, controls);
      if (next > at) KEEP(bytes + at, next - at);
      if (next == count) break;
      const std::uint8_t byte = bytes[next];
      at = next + 1;
      if (byte == '\n') {
        ENDLINE();
      } else if (byte == '\r') {
        ENDLINE();
        if (at == count) {
          afterCr = true;
        } else if (bytes[at] == '\n') {
          ++at;
        }
      } else if (byte == SoftReturn) {
        if (at == count) {
          afterSoft = true;
        } else if (bytes[at] == '\n') {
          ENDLINE();
          ++at;
        } else {
          KEEP(&SoftReturn, 1);
        }
      } else {
        CONTROL(byte);
      }
    }
  }
  void FINISH() {
    if (afterSoft) KEEP(&SoftReturn, 1);
    afterSoft = false;
  }
};

bool BINARY(std::int32_t k, const MemoRun& run) {
  return CurTable.Fields[k].FieldType != 'M' || run.Binary;
}

const std::uint8_t* BYTES(std::string_view text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

// Hands what the memo at block shows to sink: its lines, or the size of a binary memo, and
// the mark of a memo cut short. controls: control bytes are written as \xNN. False when
// the memo shows nothing.
template <typename Sink>
bool MEMOWALK(std::int32_t k, std::uint64_t block, Sink& sink, bool controls) {
  MemoRun run;
  MEMOSEEK(CurMemo, block, run);
  bool shown;
  if (BINARY(k, run)) {
    std::uint64_t size;
    MEMOSKIP(CurMemo, run, size);
    shown = size > 0;
    if (shown) {
      const ShortString<40> text =
          JOINSTR<40>("(binary memo, ", NUMSTR(static_cast<std::int64_t>(size)), " bytes)");
      sink.TEXT(BYTES(text), text.size());
    }
  } else {
    LineSplit<Sink> lines{sink, controls};
    const std::uint8_t* bytes;
    std::size_t count;
    while (MEMOPART(CurMemo, run, bytes, count)) lines.PIECE(bytes, count);
    lines.FINISH();
    shown = lines.shown;
  }
  if (run.CutShort) {
    const std::string_view mark = shown ? " (memo cut short)" : "(memo cut short)";
    sink.TEXT(BYTES(mark), mark.size());
  }
  return shown || run.CutShort;
}

// The first pass over a memo for CSV: whether its value needs quotes.
struct QuoteScan {
  bool quote = false;
  void TEXT(const std::uint8_t* bytes, std::size_t count) {
    if (NEEDQUOT(bytes, count)) quote = true;
  }
  void BLANKS(std::size_t) {}
  void BREAK() { quote = true; }
  void INDENT() {}
};

// A memo as a CSV value: its lines joined by eol, every double quote doubled when it is
// quoted.
struct CsvSink {
  std::string_view eol;
  void TEXT(const std::uint8_t* bytes, std::size_t count) {
    CSVPIECE(std::string_view(reinterpret_cast<const char*>(bytes), count));
  }
  void BLANKS(std::size_t count) { CHBLANKS(ReportOut, count); }
  void BREAK() { CHWRITE(ReportOut, eol); }
  void INDENT() {}
};

}  // namespace

void MEMOBEGIN() {
  MemoOpen = false;
  if (!MemoFlag) return;
  MemoLookup lookup;
  MEMOFIND(CurTable, lookup);
  if (lookup.State == MemoState::None) return;
  bool ok = lookup.State == MemoState::Found;
  if (ok) MEMOOPEN(lookup, CurMemo, ok);
  if (!ok) {
    WARNMSG(JOINSTR<127>("Memo file \"", lookup.MemoName, "\" not found"));
    return;
  }
  MemoOpen = true;
  MemoName = lookup.MemoName;
}

void MEMOEND() {
  if (!MemoOpen) return;
  MemoOpen = false;
  const bool damaged = CurMemo.Damaged;
  MEMOCLOSE(CurMemo);
  if (damaged) WARNMSG(JOINSTR<127>("Memo file \"", MemoName, "\" is damaged"));
}

bool MEMOFLD(std::int32_t k) {
  return MemoOpen && ISMEMO(CurTable, k);
}

bool PUTMEMO(std::int32_t k, const std::uint8_t* value, std::size_t length, std::string_view eol) {
  std::uint64_t block;
  const MemoRef ref = MEMOREF(CurTable, value, length, block);
  if (ref == MemoRef::Invalid) return false;
  if (ref == MemoRef::Block) {
    ListSink sink{eol};
    MEMOWALK(k, block, sink, BinaryFlag);
  }
  return true;
}

bool CSVMEMO(std::int32_t k, const std::uint8_t* value, std::size_t length, std::string_view eol,
             bool single) {
  std::uint64_t block;
  const MemoRef ref = MEMOREF(CurTable, value, length, block);
  if (ref == MemoRef::Invalid) return false;
  QuoteScan scan;
  const bool shown = ref == MemoRef::Block && MEMOWALK(k, block, scan, false);
  // The empty value of a row's only field is quoted, so that the row is no empty line.
  const bool quoted = scan.quote || (single && !shown);
  if (quoted) CHWRITE(ReportOut, "\"");
  if (shown) {
    CsvSink sink{eol};
    MEMOWALK(k, block, sink, false);
  }
  if (quoted) CHWRITE(ReportOut, "\"");
  return true;
}

}  // namespace karvel
