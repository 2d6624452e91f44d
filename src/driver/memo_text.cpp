// Memo text in the decoded listing; see memo_text.h. A memo arrives in pieces as the memo
// file's read buffer holds them; the line rule is applied as they come, holding back only
// counts (blanks at the end of a line, line ends at the end of the memo), never bytes.
#include "driver/memo_text.h"

#include <bit>
#include <cstring>

#include "common/report_state.h"
#include "driver/csv_report.h"
#include "driver/field_text.h"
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
// The longest run that a sink puts into the channel's buffer in one piece.
inline constexpr std::size_t ShortRun = 4096;

MemoFile CurMemo;
bool MemoOpen = false;
// Which fields of CurTable show memo text while the memo file is open.
bool MemoFields[MaxFields];
ShortString<79> MemoName;

// Whether byte may end a line (CR, LF, the 0x8D of a soft return) or, with Controls, is a
// control byte.
template <bool Controls>
inline bool SPECIAL(std::uint8_t byte) {
  if (byte == '\r' || byte == '\n' || byte == SoftReturn) return true;
  return Controls && (byte < 0x20 || byte == 0x7F);
}

// The top bit of byte i set for each SPECIAL byte bytes[at + i] of the 8 from bytes[at] on,
// all other bits clear; only those before count are looked at. A whole word is looked at
// in plain integer arithmetic, which every machine runs alike; fewer than 8 bytes before
// count are taken as the end of the word that ends at count, when there is one.
template <bool Controls>
inline std::uint64_t MARKS(const std::uint8_t* bytes, std::size_t at, std::size_t count) {
  std::uint64_t word;
  std::uint64_t within = ~std::uint64_t{0};
  if (at + WordSize <= count) {
    word = LOADWORD(bytes + at);
  } else if (count >= WordSize) {
    word = LOADWORD(bytes + count - WordSize) >> (8 * (at + WordSize - count));
    within = FirstBytes[count - at];
  } else {
    std::uint64_t marks = 0;
    for (std::size_t i = 0; at + i < count; ++i)
      marks |= std::uint64_t{SPECIAL<Controls>(bytes[at + i])} << (8 * i + 7);
    return marks;
  }
  std::uint64_t hits = BYTEMARK(word, SoftReturn);
  if constexpr (Controls) {
    // The bytes below 0x20 are those whose top three bits are clear.
    hits |= BYTEMARK(word & 0xE0E0E0E0E0E0E0E0u, 0) | BYTEMARK(word, 0x7F);
  } else {
    hits |= BYTEMARK(word, '\r') | BYTEMARK(word, '\n');
  }
  return hits & within;
}

// 16 bytes in the compiler's portable vectors.
using Piece = std::uint8_t __attribute__((vector_size(Chunk)));

// The 16 bytes at bytes, with all bits set in each that is SPECIAL; when copy is not null,
// the bytes are copied there.
template <bool Controls>
[[gnu::always_inline]] inline Piece PIECEHIT(const std::uint8_t* bytes, char* copy) {
  Piece piece;
  std::memcpy(&piece, bytes, Chunk);
  if (copy != nullptr) std::memcpy(copy, &piece, Chunk);
  if constexpr (Controls) {
    return (Piece)(piece < 0x20) | (Piece)(piece == 0x7F) | (Piece)(piece == SoftReturn);
  } else {
    // CR and 0x8D differ only in the top bit.
    return (Piece)((Piece)(piece & 0x7F) == '\r') | (Piece)(piece == '\n');
  }
}

// Where the first SPECIAL byte from bytes[at] on lies, or count when there is none: two
// pieces of 16 bytes at a time, then one, then words; nothing at or after bytes[count] is
// read. When copy is not null, the bytes from bytes[at] up to that place are copied there
// on the way, and perhaps some after them, but none from bytes[count] on.
template <bool Controls>
[[gnu::always_inline]] inline std::size_t NEXTMARK(const std::uint8_t* bytes, std::size_t at,
                                                   std::size_t count, char* copy) {
  const std::size_t first = at;
  auto out = [&](std::size_t offset) { return copy == nullptr ? copy : copy + (offset - first); };
  // The place of the first byte marked in the words of one or two pieces, one of which is
  // not zero.
  auto place = [](const std::uint64_t* words, bool two) {
    const std::size_t half = two && (words[0] | words[1]) == 0 ? 2 : 0;
    const std::size_t i = words[half] == 0 ? half + 1 : half;
    return i * WordSize + static_cast<std::size_t>(std::countr_zero(words[i])) / 8;
  };
  for (; at + 2 * Chunk <= count; at += 2 * Chunk) {
    const Piece hits[2] = {PIECEHIT<Controls>(bytes + at, out(at)),
                           PIECEHIT<Controls>(bytes + at + Chunk, out(at + Chunk))};
    const Piece both = hits[0] | hits[1];
    std::uint64_t any[2];
    std::memcpy(any, &both, sizeof any);
    if ((any[0] | any[1]) != 0) {
      std::uint64_t words[4];
      std::memcpy(words, hits, sizeof words);
      return at + place(words, true);
    }
  }
  if (at + Chunk <= count) {
    const Piece hits = PIECEHIT<Controls>(bytes + at, out(at));
    std::uint64_t words[2];
    std::memcpy(words, &hits, sizeof words);
    if ((words[0] | words[1]) != 0) return at + place(words, false);
    at += Chunk;
  }
  std::size_t next = count;
  for (std::size_t word = at; word < count; word += WordSize) {
    if (const std::uint64_t marks = MARKS<Controls>(bytes, word, count)) {
      next = word + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
      break;
    }
  }
  if (copy != nullptr) std::memcpy(out(at), bytes + at, next - at);
  return next;
}

// Where a memo's converted text is made, a slice at a time.
ValueText Converted;

// Writes text on ReportOut, each double quote doubled for CSV.
void EMIT(std::string_view text, bool csv) {
  if (csv) {
    CSVPIECE(text);
  } else {
    CHWRITE(ReportOut, text);
  }
}

// Writes a memo's bytes as text, converted as values are under -e: in slices that always
// fit a ValueText, a character split between two of them held back for the next.
void CONVERT(const std::uint8_t* bytes, std::size_t count, bool csv) {
  while (count > 0) {
    const std::size_t slice = count < 255 ? count : 255;
    Converted.clear();
    TEXTRUN(bytes, slice, Controls::Kept, Converted);
    EMIT(Converted, csv);
    bytes += slice;
    count -= slice;
  }
}

// Ends converted text: what is still held back goes out, as U+FFFD.
void CONVEND(bool csv) {
  Converted.clear();
  TEXTEND(Controls::Kept, Converted);
  EMIT(Converted, csv);
}

// The listing's memo lines, written on ReportOut.
struct ListSink {
  std::string_view eol;
  // eol as two bytes, copied so whatever its size: with a one-byte eol, what comes after
  // it overwrites the second.
  char lineEnd[2] = {eol[0], eol.size() > 1 ? eol[1] : '\n'};
  char* start = nullptr;   // the room ROOM handed out
  std::size_t prefix = 0;  // the bytes before the run's in it
  // Line ends, then (after any) the indent of a further line, blanks, and a line's bytes.
  void PUT(std::size_t breaks, std::size_t blanks, const std::uint8_t* bytes, std::size_t count) {
    if (TextFlag) {
      if (breaks > 0) CONVEND(false);
      for (std::size_t i = 0; i < breaks; ++i) CHWRITE(ReportOut, eol);
      if (breaks > 0) CHWRITE(ReportOut, Indent);
      CHBLANKS(ReportOut, blanks);
      CONVERT(bytes, count, false);
      return;
    }
    // Nearly every run is a short line: it goes into the channel's buffer in one piece.
    if (char* const text = ROOM(breaks, blanks, count)) {
      std::memcpy(text, bytes, count);
      PLACED(breaks, blanks, count);
      return;
    }
    for (std::size_t i = 0; i < breaks; ++i) CHWRITE(ReportOut, eol);
    if (breaks > 0) CHWRITE(ReportOut, Indent);
    CHBLANKS(ReportOut, blanks);
    CHWRITE(ReportOut, reinterpret_cast<const char*>(bytes), count);
  }
  // Where in the channel's buffer a run of up to most bytes goes that PUT(breaks, blanks)
  // would write, so that it can be copied there as it is looked at; null when the run or
  // what goes before it is no short one, or when the text is converted.
  char* ROOM(std::size_t breaks, std::size_t blanks, std::size_t most) {
    if (TextFlag) return nullptr;
    prefix = breaks * eol.size() + (breaks > 0 ? Indent.size() : 0) + blanks;
    if (prefix > ShortRun || most > ShortRun) return nullptr;
    start = CHROOM(ReportOut, prefix + most);
    return start + prefix;
  }
  // Writes what goes before a run of count bytes that lies where ROOM said, and keeps both.
  void PLACED(std::size_t breaks, std::size_t blanks, std::size_t count) {
    char* out = start;
    if (breaks > 0) {
      for (std::size_t i = 0; i < breaks; ++i, out += eol.size()) std::memcpy(out, lineEnd, 2);
      std::memcpy(out, Indent.data(), Indent.size());
      out += Indent.size();
    }
    if (blanks > 0) std::memset(out, ' ', blanks);
    CHTAKE(ReportOut, prefix + count);
  }
  void END() {
    if (TextFlag) CONVEND(false);
  }
};

// The line rule, applied to the pieces of one memo in turn. What it lets through goes to a
// sink, a run of a line's bytes at a time: PUT(breaks, blanks, bytes, count) writes the
// line ends before the run (and, after any, the indent of a further line: an empty line
// stays empty), the blanks before it inside its line, and its bytes.
template <typename Sink>
struct LineSplit {
  Sink& sink;
  bool controls;           // control bytes are written as \xNN
  std::size_t blanks = 0;  // held back: they count only if their line goes on
  std::size_t breaks = 0;  // held back: they count only if a later line has text
  bool afterCr = false;    // the last piece ended in CR: an LF first belongs to it
  bool afterSoft = false;  // the last piece ended in 0x8D: an LF first makes a soft return
  bool shown = false;      // some text has been let through
  // The sink can take a run where it is to end up, copied as it is looked at.
  static constexpr bool Direct = requires(Sink s) { s.ROOM(0, 0, 0); };

  // Bytes of a line, none of which ends it; placed: they lie where the sink's ROOM said.
  [[gnu::always_inline]] void KEEP(const std::uint8_t* bytes, std::size_t count,
                                   bool placed = false) {
    std::size_t kept = count;
    // The last word first: most lines end in at most a blank or two.
    if (count >= WordSize) {
      const std::uint64_t diff = LOADWORD(bytes + count - WordSize) ^ BlankWord;
      kept = count - WordSize + BYTEEND(diff);
    }
    while (kept > 0 && bytes[kept - 1] == ' ') --kept;
    if (kept == 0) {
      blanks += count;
      return;
    }
    if constexpr (Direct) {
      if (placed) {
        sink.PLACED(breaks, blanks, kept);
      } else {
        sink.PUT(breaks, blanks, bytes, kept);
      }
    } else {
      sink.PUT(breaks, blanks, bytes, kept);
    }
    breaks = 0;
    blanks = count - kept;
    shown = true;
  }
  void ENDLINE() {
    blanks = 0;
    ++breaks;
  }
  void CONTROL(std::uint8_t byte) {
    const ShortString<4> text = JOINSTR<4>("\\x", NUMSTR(byte, 16, 2));
    KEEP(BYTES(text), text.size());
  }
  void PIECE(const std::uint8_t* bytes, std::size_t count) {
    if (controls) {
      SPLIT<true>(bytes, count);
    } else {
      SPLIT<false>(bytes, count);
    }
  }
  template <bool Controls>
  void SPLIT(const std::uint8_t* bytes, std::size_t count) {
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
    // A run is looked at up to ShortRun bytes at a time, so that its room stays small.
    for (std::size_t run = at;;) {
      const std::size_t limit = count - run > ShortRun ? run + ShortRun : count;
      char* copy = nullptr;
      if constexpr (Direct) copy = sink.ROOM(breaks, blanks, limit - run);
      const std::size_t next = NEXTMARK<Controls>(bytes, run, limit, copy);
      if (next > run) KEEP(bytes + run, next - run, copy != nullptr);
      if (next == limit) {
        if (limit == count) return;
        run = limit;
        continue;
      }
      const std::uint8_t byte = bytes[next];
      run = next + 1;
      if (byte == '\n') {
        ENDLINE();
      } else if (byte == '\r') {
        ENDLINE();
        if (run == count) {
          afterCr = true;
        } else if (bytes[run] == '\n') {
          ++run;
        }
      } else if (byte == SoftReturn) {
        if (run == count) {
          afterSoft = true;
        } else if (bytes[run] == '\n') {
          ENDLINE();
          ++run;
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
      sink.PUT(0, 0, BYTES(text), text.size());
    }
  } else {
    LineSplit<Sink> lines{sink, controls};
    const std::uint8_t* bytes;
    std::size_t count;
    while (MEMOPART(CurMemo, run, bytes, count)) lines.PIECE(bytes, count);
    lines.FINISH();
    shown = lines.shown;
  }
  sink.END();
  if (run.CutShort) {
    const std::string_view mark = shown ? " (memo cut short)" : "(memo cut short)";
    sink.PUT(0, 0, BYTES(mark), mark.size());
  }
  return shown || run.CutShort;
}

// The first pass over a memo for CSV: whether its value needs quotes.
struct QuoteScan {
  bool quote = false;
  void PUT(std::size_t breaks, std::size_t, const std::uint8_t* bytes, std::size_t count) {
    if (breaks > 0 || NEEDQUOT(bytes, count)) quote = true;
  }
  void END() {}
};

// A memo as a CSV value: its lines joined by eol, every double quote doubled (it is only
// written so when quoted).
struct CsvSink {
  std::string_view eol;
  void PUT(std::size_t breaks, std::size_t blanks, const std::uint8_t* bytes, std::size_t count) {
    if (TextFlag && breaks > 0) CONVEND(true);
    for (std::size_t i = 0; i < breaks; ++i) CHWRITE(ReportOut, eol);
    CHBLANKS(ReportOut, blanks);
    if (TextFlag) {
      CONVERT(bytes, count, true);
    } else {
      CSVPIECE(std::string_view(reinterpret_cast<const char*>(bytes), count));
    }
  }
  void END() {
    if (TextFlag) CONVEND(true);
  }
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
  for (std::int32_t k = 0; k < CurTable.FieldCount; ++k) MemoFields[k] = ISMEMO(CurTable, k);
}

void MEMOEND() {
  if (!MemoOpen) return;
  MemoOpen = false;
  const bool damaged = CurMemo.Damaged;
  MEMOCLOSE(CurMemo);
  if (damaged) WARNMSG(JOINSTR<127>("Memo file \"", MemoName, "\" is damaged"));
}

bool MEMOFLD(std::int32_t k) {
  return MemoOpen && MemoFields[k];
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
