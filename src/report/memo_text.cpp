// Memo text in the decoded listing; see memo_text.h. A memo arrives in pieces as the memo
// file's read buffer holds them; the line rule is applied as they come, holding back only
// counts (blanks at the end of a line, line ends at the end of the memo), never bytes.
// Text that goes out as stored is written straight into the channel's buffer; converted
// text goes through a sink, a run of a line's bytes at a time.
#include "report/memo_text.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "messages/messages.h"
#include "platform/channel.h"
#include "report/field_text.h"
#include "report/report_room.h"
#include "report/typed_value.h"
#include "report/value_scan.h"
#include "table/memo_file.h"

namespace karvel {

namespace {

inline constexpr std::uint8_t SoftReturn = 0x8D;
// Further lines of a memo start under the value column.
inline constexpr std::string_view Indent = "             ";
// The listing writes a memo into the channel's buffer a slice of up to this many bytes at
// a time, after the line ends and blanks held back before it, when they are no more.
inline constexpr std::size_t Slice = 4096;
// The most bytes a slice's byte grows to in the listing, where a line of one byte becomes
// that byte, the line end and the next line's indent: 16 bytes for two; a control byte
// written as \xNN, 19 for two.
template <bool Controls>
inline constexpr std::size_t Growth = Controls ? 10 : 8;

// The 16 bytes of piece, with all bits set in each that may end a line or, with Controls,
// is a control byte.
template <bool Controls>
[[gnu::always_inline]] inline Piece HITS(Piece piece) {
  if constexpr (Controls) {
    return (Piece)(piece < 0x20) | (Piece)(piece == 0x7F) | (Piece)(piece == SoftReturn);
  } else {
    // CR and 0x8D differ only in the top bit.
    return (Piece)((Piece)(piece & 0x7F) == '\r') | (Piece)(piece == '\n');
  }
}

// Where the first byte that may end a line (CR, LF, the 0x8D of a soft return) or, with
// Controls, a control byte lies from in on, or end when there is none: 32 bytes at a
// time, then 16, then the rest; nothing at or after end is read. With Copy, the bytes from in
// up to that place are copied to out on the way, and perhaps some after them, but none
// from end on.
template <bool Controls, bool Copy>
[[gnu::always_inline]] inline const std::uint8_t* SCANTO(const std::uint8_t* in,
                                                         const std::uint8_t* end, char* out) {
  // The piece at in + offset, copied on the way, and its hits.
  auto take = [&](std::size_t offset) {
    Piece piece;
    std::memcpy(&piece, in + offset, Chunk);
    if constexpr (Copy) std::memcpy(out + offset, &piece, Chunk);
    return HITS<Controls>(piece);
  };
  // Without Copy, out may be null: it moves only with Copy.
  auto advance = [&](std::size_t count) {
    in += count;
    if constexpr (Copy) out += count;
  };
  for (; end - in >= static_cast<std::ptrdiff_t>(2 * Chunk); advance(2 * Chunk)) {
    const Piece first = take(0);
    const Piece second = take(Chunk);
    if (const std::uint32_t mask = PIECEMASK(first) | PIECEMASK(second) << Chunk)
      return in + std::countr_zero(mask);
  }
  for (; end - in >= static_cast<std::ptrdiff_t>(Chunk); advance(Chunk)) {
    if (const std::uint32_t mask = PIECEMASK(take(0))) return in + std::countr_zero(mask);
  }
  // The last bytes in a piece of blanks, which are never special.
  const auto count = static_cast<std::size_t>(end - in);
  Piece piece = Piece{} + ' ';
  std::memcpy(&piece, in, count);
  const std::uint32_t mask = PIECEMASK(HITS<Controls>(piece));
  const std::uint8_t* next = mask != 0 ? in + std::countr_zero(mask) : end;
  if constexpr (Copy) std::memcpy(out, in, static_cast<std::size_t>(next - in));
  return next;
}

inline constexpr std::size_t EscapeSize = EscapedByte::capacity;
// Writes a control byte at out as the listing shows it under -b.
void ESCAPE(std::uint8_t byte, char* out) {
  std::memcpy(out, CTRLTEXT(byte).data(), EscapeSize);
}

// Writes a memo's bytes as text, converted as values are under -e: in slices of what a
// ValueText holds, a character split between two of them held back for the next.
void CONVMEMO(MemoReader& memo, const std::uint8_t* bytes, std::size_t count) {
  const Controls controls = memo.escapeText ? Controls::Escaped : Controls::Kept;
  while (count > 0) {
    memo.converted.clear();
    const std::size_t taken =
        TEXTRUN(*memo.decoder, bytes, count < 255 ? count : 255, controls, memo.converted);
    // The text of one character always fits into an empty ValueText.
    KARVEL_ASSERT(taken > 0);
    CHWRITE(*memo.out, memo.converted);
    bytes += taken;
    count -= taken;
  }
}

// Ends converted text: what is still held back goes out, as U+FFFD.
void CONVEND(MemoReader& memo) {
  memo.converted.clear();
  TEXTEND(*memo.decoder, memo.converted);
  CHWRITE(*memo.out, memo.converted);
}

// Memo lines written on *memo.out as the listing shows them, converted under -e: a further
// line starts with the indent.
struct ListSink {
  static constexpr bool InPlace = true;
  MemoReader& memo;
  std::string_view eol;
  // eol and the indent of a further line, as 16 bytes that are copied whole: with a
  // one-byte eol, the indent starts a byte earlier.
  char lineStart[16] = {};
  ListSink(MemoReader& reader, std::string_view end) : memo(reader), eol(end) {
    std::memset(lineStart, ' ', sizeof lineStart);
    std::memcpy(lineStart, eol.data(), eol.size());
  }
  // Line ends, then (after any) the indent of a further line, blanks, and a line's bytes.
  void writeRun(std::size_t breaks, std::size_t blanks, const std::uint8_t* bytes,
                std::size_t count) {
    if (memo.convertText && breaks > 0) CONVEND(memo);
    for (std::size_t i = 0; i < breaks; ++i) CHWRITE(*memo.out, eol);
    if (breaks > 0) CHWRITE(*memo.out, Indent);
    CHBLANKS(*memo.out, blanks);
    if (memo.convertText) {
      CONVMEMO(memo, bytes, count);
    } else {
      CHWRITE(*memo.out, std::string_view(reinterpret_cast<const char*>(bytes), count));
    }
  }
  void endMemo() {
    if (memo.convertText) CONVEND(memo);
  }
  static constexpr bool finished() { return false; }
};

// The line rule, applied to the pieces of one memo in turn. What it lets through goes to a
// sink, a run of a line's bytes at a time: writeRun(breaks, blanks, bytes, count) writes the
// line ends before the run (and, after any, the indent of a further line: an empty line
// stays empty), the blanks before it inside its line, and its bytes. A sink that is
// InPlace takes text that goes out as stored in the channel's buffer instead (placeInBuffer).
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
  void keepRun(const std::uint8_t* bytes, std::size_t count) {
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
    sink.writeRun(breaks, blanks, bytes, kept);
    breaks = 0;
    blanks = count - kept;
    shown = true;
  }
  void lineEnded() {
    blanks = 0;
    ++breaks;
  }
  void takePiece(const std::uint8_t* bytes, std::size_t count) {
    if (controls) {
      takeBytes<true>(bytes, count);
    } else {
      takeBytes<false>(bytes, count);
    }
  }
  template <bool Controls>
  void takeBytes(const std::uint8_t* bytes, std::size_t count) {
    if constexpr (Sink::InPlace) {
      if (!sink.memo.convertText) {
        for (std::size_t at = 0; at < count; at += Slice)
          placeInBuffer<Controls>(bytes + at, count - at < Slice ? count - at : Slice);
        return;
      }
    }
    splitLines<Controls>(bytes, count);
  }
  // The line rule over one piece: the runs of bytes inside a line, the line ends (CR LF,
  // LF, CR and 0x8D LF, also when a piece ends between the two bytes of one), 0x8D without
  // LF, which is a byte of its line, and with Controls the control bytes. Each goes to its
  // action: run(bytes, count) for a run (with Copy already copied to target()), end() for
  // a line end, soft() for a lone 0x8D, control(byte) for a control byte.
  template <bool Controls, bool Copy, typename Target, typename Run, typename End, typename Soft,
            typename Control>
  [[gnu::always_inline]] void walkLines(const std::uint8_t* bytes, std::size_t count, Target target,
                                        Run run, End end, Soft soft, Control control) {
    const std::uint8_t* in = bytes;
    const std::uint8_t* const last = bytes + count;
    if (afterCr) {
      afterCr = false;
      if (*in == '\n') ++in;
    } else if (afterSoft) {
      afterSoft = false;
      if (*in == '\n') {
        end();
        ++in;
      } else {
        soft();
      }
    }
    for (;;) {
      const std::uint8_t* const next = SCANTO<Controls, Copy>(in, last, target());
      if (next > in) {
        run(in, static_cast<std::size_t>(next - in));
        // A sink that has learnt all it needs (the head of a memo) takes no more.
        if (sink.finished()) return;
      }
      if (next == last) return;
      const std::uint8_t byte = *next;
      in = next + 1;
      if (byte == '\r') {
        end();
        if (in == last) {
          afterCr = true;
        } else if (*in == '\n') {
          ++in;
        }
      } else if (byte == '\n') {
        end();
      } else if (byte == SoftReturn) {
        if (in == last) {
          afterSoft = true;
        } else if (*in == '\n') {
          end();
          ++in;
        } else {
          soft();
        }
      } else {
        control(byte);
      }
    }
  }
  // The line rule through the sink.
  template <bool Controls>
  void splitLines(const std::uint8_t* bytes, std::size_t count) {
    walkLines<Controls, false>(
        bytes, count, [] { return static_cast<char*>(nullptr); },
        [this](const std::uint8_t* run, std::size_t length) { keepRun(run, length); },
        [this] { lineEnded(); }, [this] { keepRun(&SoftReturn, 1); },
        [this](std::uint8_t byte) {
          std::uint8_t text[EscapeSize];
          ESCAPE(byte, reinterpret_cast<char*>(text));
          keepRun(text, EscapeSize);
        });
  }
  // The line rule for a slice of text that goes out as stored, written where it is to end
  // up: the bytes are copied into the channel's buffer as they are looked at, and a line
  // end is written at once with the indent of the next line. At a line's end its trailing
  // blanks are taken back, and with them its indent when the line stays empty (the indent
  // is blanks too). What follows the last text is not kept in the buffer but held back as
  // counts, as splitLines holds it; when those counts are many, the slice goes to splitLines, whose
  // sink writes them as they are let through.
  template <bool Controls>
  void placeInBuffer(const std::uint8_t* bytes, std::size_t count) {
    const std::size_t eolSize = sink.eol.size();
    const std::size_t prefix = breaks * eolSize + (breaks > 0 ? Indent.size() : 0) + blanks;
    if (prefix > Slice) {
      splitLines<Controls>(bytes, count);
      return;
    }
    OutRoom room{sink.memo.out};
    char* const base = ROOMOPEN(room, prefix + Growth<Controls> * count + 2 * Chunk);
    char* out = base;
    for (std::size_t i = 0; i < breaks; ++i, out += eolSize) std::memcpy(out, sink.lineStart, 2);
    if (breaks > 0) {
      std::memcpy(out, Indent.data(), Indent.size());
      out += Indent.size();
    }
    char* line = out;                                      // the current line's text
    char* floor = breaks > 0 ? out - Indent.size() : out;  // and its indent, if in the room
    std::memset(out, ' ', blanks);
    out += blanks;
    char* kept = base;          // the end of the last text: what the room keeps
    std::size_t ends = breaks;  // line ends since the last text
    auto endLine = [&] {
      // Lines end in one blank or none about as often: that one goes without a branch.
      out -= out > floor && out[-1] == ' ';
      while (out > floor && out[-1] == ' ') --out;
      const bool text = out > floor;
      kept = text ? out : kept;
      ends = text ? 1 : ends + 1;
      std::memcpy(out, sink.lineStart, sizeof sink.lineStart);
      out += eolSize + Indent.size();
      line = out;
      floor = out - Indent.size();
    };
    walkLines<Controls, true>(
        bytes, count, [&] { return out; },
        [&](const std::uint8_t*, std::size_t length) { out += length; }, endLine,
        [&] { *out++ = static_cast<char>(SoftReturn); },
        [&](std::uint8_t byte) {
          ESCAPE(byte, out);
          out += EscapeSize;
        });
    char* last = out;
    while (last > line && last[-1] == ' ') --last;
    if (last > line) {
      kept = last;
      ends = 0;
    }
    blanks = static_cast<std::size_t>(out - (last > line ? last : line));
    breaks = ends;
    shown = shown || kept > base;
    // What lies past the text kept was written inside the room too.
    KARVEL_ASSERT(out <= room.limit);
    ROOMKEEP(room, kept);
  }
  void finish() {
    if (afterSoft) keepRun(&SoftReturn, 1);
    afterSoft = false;
  }
};

bool BINARY(const FieldRow& row, const MemoRun& run) {
  return row.kind != 'M' || run.Binary;
}

// Hands what the memo at block shows to sink: its lines, or the size of a binary memo, and
// the mark of a memo cut short. controls: control bytes are written as \xNN. False when
// the memo shows nothing.
template <typename Sink>
bool MEMOWALK(MemoReader& memo, const FieldRow& row, std::uint64_t block, Sink& sink,
              bool controls) {
  MemoRun run;
  MEMOSEEK(memo.file, block, run);
  bool shown;
  if (BINARY(row, run)) {
    std::uint64_t size;
    MEMOSKIP(memo.file, run, size);
    shown = size > 0;
    if (shown) {
      const ShortString<40> text =
          JOINSTR<40>("(binary memo, ", NUMSTR(static_cast<std::int64_t>(size)), " bytes)");
      sink.writeRun(0, 0, BYTES(text), text.size());
    }
  } else {
    LineSplit<Sink> lines{sink, controls};
    const std::uint8_t* bytes;
    std::size_t count;
    while (!sink.finished() && MEMOPART(memo.file, run, bytes, count))
      lines.takePiece(bytes, count);
    lines.finish();
    shown = lines.shown;
  }
  sink.endMemo();
  if (run.CutShort) {
    const std::string_view mark = shown ? " (memo cut short)" : "(memo cut short)";
    sink.writeRun(0, 0, BYTES(mark), mark.size());
  }
  return shown || run.CutShort;
}

// The start of a memo's first line, gathered as text: the walk stops at its first line end
// or once the text holds the bytes wanted.
struct HeadSink {
  static constexpr bool InPlace = false;
  MemoReader& memo;
  ValueText& text;
  std::size_t wanted;
  bool ended = false;
  void writeRun(std::size_t breaks, std::size_t blanks, const std::uint8_t* bytes,
                std::size_t count) {
    if (ended) return;
    if (breaks > 0) {
      endMemo();
      ended = true;
      return;
    }
    for (; blanks > 0 && text.size() < wanted; --blanks) text.append(" ");
    const std::size_t room = wanted - (text.size() < wanted ? text.size() : wanted);
    const std::size_t taken = count < room ? count : room;
    if (memo.convertText) {
      TEXTRUN(*memo.decoder, bytes, taken, memo.escapeText ? Controls::Escaped : Controls::Kept,
              text);
    } else {
      text.append(std::string_view(reinterpret_cast<const char*>(bytes), taken));
    }
  }
  void endMemo() {
    if (memo.convertText && !ended) TEXTEND(*memo.decoder, text);
  }
  bool finished() const { return ended || text.size() >= wanted; }
};

}  // namespace

void MEMOBEGIN(MemoReader& memo, const ReportPlan& plan, TextDecoder& decoder, OutChannel& out) {
  memo.open = false;
  memo.decoder = &decoder;
  memo.out = &out;
  if (!plan.options.memo && !plan.options.csv && !plan.options.json && !plan.options.sql) return;
  MemoLookup lookup;
  MEMOFIND(*plan.table, lookup);
  if (lookup.State == MemoState::None) return;
  bool ok = lookup.State == MemoState::Found;
  if (ok) MEMOOPEN(lookup, memo.file, ok);
  if (!ok) {
    const bool missing = lookup.State == MemoState::Missing;
    WARNNAME("Memo file \"", lookup.MemoName, missing ? "\" not found" : "\" cannot be read");
    return;
  }
  memo.open = true;
  memo.name = lookup.MemoName;
  memo.convertText = plan.options.text;
  memo.escapeText = plan.options.escape;
}

void MEMOEND(MemoReader& memo) {
  if (!memo.open) return;
  memo.open = false;
  const bool damaged = memo.file.Damaged;
  MEMOCLOSE(memo.file);
  if (damaged) WARNNAME("Memo file \"", memo.name, "\" is damaged");
}

bool MEMOFORK(MemoReader& range, const MemoReader& whole, const TableFile& table,
              TextDecoder& decoder, OutChannel& out) {
  range.open = false;
  range.decoder = &decoder;
  range.out = &out;
  if (!whole.open) return true;
  MemoLookup lookup;
  MEMOFIND(table, lookup);
  bool ok = lookup.State == MemoState::Found;
  if (ok) MEMOOPEN(lookup, range.file, ok);
  if (!ok) return false;
  range.open = true;
  range.name = whole.name;
  range.convertText = whole.convertText;
  range.escapeText = whole.escapeText;
  return true;
}

void MEMOJOIN(MemoReader& whole, MemoReader& range) {
  if (!range.open) return;
  range.open = false;
  whole.file.Damaged = whole.file.Damaged || range.file.Damaged;
  MEMOCLOSE(range.file);
}

bool MEMOSOPEN(const MemoReader& memo) {
  return memo.open;
}

bool PUTMEMO(MemoReader& memo, const ReportPlan& plan, const FieldRow& row,
             const std::uint8_t* value, std::size_t length) {
  std::uint64_t block;
  const MemoRef ref = MEMOREF(*plan.table, value, length, block);
  if (ref == MemoRef::Invalid) return false;
  if (ref == MemoRef::Block) {
    ListSink sink{memo, plan.options.eol};
    MEMOWALK(memo, row, block, sink, plan.options.binary || plan.options.escape);
  }
  return true;
}

bool MEMOHEAD(MemoReader& memo, const ReportPlan& plan, const FieldRow& row,
              const std::uint8_t* value, std::size_t length, std::size_t wanted, ValueText& head) {
  head.clear();
  std::uint64_t block;
  const MemoRef ref = MEMOREF(*plan.table, value, length, block);
  if (ref == MemoRef::Invalid) return false;
  if (ref == MemoRef::Block) {
    HeadSink sink{memo, head, wanted < ValueText::capacity ? wanted : ValueText::capacity};
    MEMOWALK(memo, row, block, sink, plan.options.binary || plan.options.escape);
  }
  return true;
}

MemoRead MEMOFROM(MemoReader& memo, const ReportPlan& plan, const FieldRow& row,
                  const std::uint8_t* value, std::size_t length) {
  memo.run = MemoRun{};
  memo.run.Done = true;
  if (!memo.open) return MemoRead::None;
  std::uint64_t block;
  const MemoRef ref = MEMOREF(*plan.table, value, length, block);
  if (ref == MemoRef::Invalid) return MemoRead::Invalid;
  if (ref == MemoRef::None) return MemoRead::None;
  MEMOSEEK(memo.file, block, memo.run);
  return BINARY(row, memo.run) ? MemoRead::Binary : MemoRead::Text;
}

bool MEMOPIECE(MemoReader& memo, const std::uint8_t*& bytes, std::size_t& count) {
  return MEMOPART(memo.file, memo.run, bytes, count);
}

}  // namespace karvel
