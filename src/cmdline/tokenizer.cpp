// The command-tail tokenizer; see tokenizer.h.
//
// The tail is walked once through a table of eight states. Quote and escape characters
// are deleted from a working copy as they are met, so each argument ends up in one piece
// there and is recorded by its start and length alone.
#include "cmdline/tokenizer.h"

#include <array>
#include <cstring>

#include "messages/messages.h"
#include "platform/process.h"

namespace karvel {

namespace {

// No guard on the tables: every argument takes at least one byte of the tail and all but
// the last a separator after it, so 127 bytes hold at most 64 arguments.
constexpr std::size_t MaxArgs = 64;

ShortString<127> CmdTail;
ShortString<127> CmdWork;
std::array<std::uint8_t, MaxArgs> ArgStart{};  // 1-based positions in CmdWork
std::array<std::uint8_t, MaxArgs> ArgLen{};
std::int16_t ArgCount = 0;

enum State : std::uint8_t {
  Between = 0,
  Word = 1,
  SingleQuoted = 2,
  DoubleQuoted = 3,
  EscapeInSingle = 4,
  EscapeInDouble = 5,
  Escape = 6,
  Comment = 7,
};

enum CharClass : std::uint8_t { Separator, SingleQuote, DoubleQuote, Hash, Bang, Other };

enum Action : std::uint8_t { NoAction, CountByte, StartWord, DropByte, DropQuoted, CloseArg };

struct Step {
  Action action;
  State next;
};

// One row per state but Comment, in which the walk stops; columns in CharClass order.
constexpr Step Table[7][6] = {
    {{NoAction, Between},
     {DropByte, SingleQuoted},
     {DropByte, DoubleQuoted},
     {NoAction, Comment},
     {DropByte, Escape},
     {StartWord, Word}},
    {{CloseArg, Between},
     {DropQuoted, SingleQuoted},
     {DropQuoted, DoubleQuoted},
     {CloseArg, Comment},
     {DropByte, Escape},
     {CountByte, Word}},
    {{CountByte, SingleQuoted},
     {DropByte, Word},
     {CountByte, SingleQuoted},
     {CountByte, SingleQuoted},
     {DropByte, EscapeInSingle},
     {CountByte, SingleQuoted}},
    {{CountByte, DoubleQuoted},
     {CountByte, DoubleQuoted},
     {DropByte, Word},
     {CountByte, DoubleQuoted},
     {DropByte, EscapeInDouble},
     {CountByte, DoubleQuoted}},
    {{CountByte, SingleQuoted},
     {CountByte, SingleQuoted},
     {CountByte, SingleQuoted},
     {CountByte, SingleQuoted},
     {CountByte, SingleQuoted},
     {CountByte, SingleQuoted}},
    {{CountByte, DoubleQuoted},
     {CountByte, DoubleQuoted},
     {CountByte, DoubleQuoted},
     {CountByte, DoubleQuoted},
     {CountByte, DoubleQuoted},
     {CountByte, DoubleQuoted}},
    {{CountByte, Word},
     {CountByte, Word},
     {CountByte, Word},
     {CountByte, Word},
     {CountByte, Word},
     {CountByte, Word}},
};

CharClass classOf(char byte) {
  switch (byte) {
    case ' ':
    case '\t':
      return Separator;
    case '\'':
      return SingleQuote;
    case '"':
      return DoubleQuote;
    case '#':
      return Hash;
    case '!':
      return Bang;
    default:
      return Other;
  }
}

// Deletes the byte at 1-based position w of CmdWork.
void dropAt(std::int16_t w) {
  char* bytes = CmdWork.data();
  std::size_t index = static_cast<std::size_t>(w - 1);
  std::memmove(bytes + index, bytes + index + 1, CmdWork.size() - index - 1);
  CmdWork.truncate(CmdWork.size() - 1);
}

// Records the argument whose last byte is at position last of CmdWork. A lone pair of
// quotes leaves count 0 with the flag clear and so records nothing.
void closeArg(std::int16_t last, std::int16_t& count, bool& quoted) {
  if (count > 0 || quoted) {
    ArgStart[static_cast<std::size_t>(ArgCount)] = static_cast<std::uint8_t>(last - count + 1);
    ArgLen[static_cast<std::size_t>(ArgCount)] = static_cast<std::uint8_t>(count);
    ++ArgCount;
  }
  count = 0;
  quoted = false;
}

}  // namespace

void TOKINIT() {
  // A shell that expands wildcards can pass far more than a command tail holds; cutting it
  // would drop names without a word, so such a command line is refused before anything acts.
  if (CMDLENGTH() > CmdTail.capacity) ERRORMSG("Command line longer than 127 characters");
  CmdTail = CMDTAIL();
  SPLITCMD();
}

void SPLITCMD() {
  ArgCount = 0;
  CmdWork = CmdTail;
  State state = Between;
  std::int16_t count = 0;
  bool quoted = false;
  std::int16_t w = 1;
  for (std::size_t read = 0; read < CmdTail.size() && state != Comment; ++read, ++w) {
    const Step& step = Table[state][classOf(CmdTail[read])];
    switch (step.action) {
      case NoAction:
        break;
      case CountByte:
        ++count;
        break;
      case StartWord:
        count = 1;
        break;
      case DropQuoted:
        quoted = true;
        [[fallthrough]];
      case DropByte:
        dropAt(w);
        --w;
        break;
      case CloseArg:
        closeArg(static_cast<std::int16_t>(w - 1), count, quoted);
        break;
    }
    state = step.next;
  }
  if (state != Comment) closeArg(static_cast<std::int16_t>(w - 1), count, quoted);
}

std::int16_t NUMARGS() {
  return ArgCount;
}

ShortString<127> GETARG(std::int16_t i) {
  if (i == 0) return ShortString<127>(PROGPATH());
  if (i < 0 || i > ArgCount) return {};
  std::size_t index = static_cast<std::size_t>(i - 1);
  return ShortString<127>(CmdWork.view().substr(ArgStart[index] - 1u, ArgLen[index]));
}

}  // namespace karvel
