// The option and name parser; see options.h.
//
// All arguments are sorted once, before the caller acts on any option, so options and
// names may stand in any order. Each counter is raised before it is tested against its
// limit, so the entries up to the limit are never overwritten.
#include "cmdline/options.h"

#include <array>

#include "cmdline/tokenizer.h"
#include "common/report_state.h"
#include "messages/debug.h"
#include "messages/messages.h"

namespace karvel {

ShortString<127> OPTARG;
bool OPTLONG = false;

namespace {

constexpr std::int16_t MaxOptions = 20;
constexpr std::int16_t MaxOptArgs = 10;
constexpr std::int16_t MaxNames = 20;

struct OptEntry {
  char letter = '\0';
  std::uint8_t argNumber = 0;  // 0: no argument, else 1-based entry of OptArgList
  bool spelled = false;        // given as a long option
};

// The long options a Linux user types, each a whole argument, and the letters they stand for.
struct LongOption {
  std::string_view word;
  char letter;
};
constexpr LongOption LongOptions[] = {{"--help", 'h'}, {"--version", 'v'}};

ShortString<127> OptLetters;
std::array<OptEntry, MaxOptions> OptList;
std::array<ShortString<127>, MaxOptArgs> OptArgList;
std::array<ShortString<127>, MaxNames> NameList;
std::int16_t OptCount = 0;
std::int16_t OptArgCount = 0;
std::int16_t NameCount = 0;

std::size_t slot(std::int16_t number) {
  return static_cast<std::size_t>(number - 1);
}

// An argument that begins with "/" and holds another "/" is an absolute path, the form a
// shell hands over; a group of option letters never holds "/", which is no letter.
bool isPath(std::string_view argument) {
  return argument.find('/', 1) != std::string_view::npos;
}

void addName(std::string_view name) {
  if (++NameCount > MaxNames) ERRORMSG("Too many names");
  NameList[slot(NameCount)] = name;
}

// The letter that a long option stands for; the character 0 when argument is none.
char longLetter(std::string_view argument) {
  for (const LongOption& option : LongOptions)
    if (argument == option.word) return option.letter;
  return '\0';
}

// True when the letter at position of OptLetters is followed by marker.
bool marked(std::size_t position, char marker) {
  return position + 1 < OptLetters.size() && OptLetters[position + 1] == marker;
}

// Walks the letters of the option group that is argument k from its second byte on. A
// letter marked "=" whose group ends with it takes argument k + 1 whole as its value, and k
// moves on past it.
void addOptions(std::string_view group, std::int16_t& k) {
  for (std::size_t j = 1; j < group.size(); ++j) {
    char letter = group[j];
    // A ":" or "=" only marks the letter before it as taking an argument; it is never a
    // letter.
    std::size_t position =
        letter == ':' || letter == '=' ? std::string_view::npos : OptLetters.view().find(letter);
    if (position == std::string_view::npos) {
      ERRORMSG(JOINSTR<127>("Illegal option -", std::string_view(&letter, 1)));
    }
    if (++OptCount > MaxOptions) ERRORMSG("Too many options");
    OptEntry& entry = OptList[slot(OptCount)];
    entry.letter = letter;
    entry.argNumber = 0;
    entry.spelled = false;
    const bool detached = marked(position, '=');
    if (marked(position, ':') || detached) {
      if (++OptArgCount > MaxOptArgs) ERRORMSG("Too many arguments");
      if (detached && j + 1 == group.size() && k < NUMARGS()) {
        OptArgList[slot(OptArgCount)] = GETARG(++k);
      } else {
        OptArgList[slot(OptArgCount)] = group.substr(j + 1);
      }
      entry.argNumber = static_cast<std::uint8_t>(OptArgCount);
      return;
    }
  }
}

}  // namespace

void SCANOPTS(std::string_view letters, std::uint8_t& optionCount, std::uint8_t& nameCount) {
  OptLetters = letters;
  OptCount = 0;
  OptArgCount = 0;
  NameCount = 0;
  for (std::int16_t k = 1; k <= NUMARGS(); ++k) {
    ShortString<127> argument = GETARG(k);
    if (argument.empty() || argument == "-") {
      addName("");
    } else if (char letter = longLetter(argument); letter != '\0') {
      if (++OptCount > MaxOptions) ERRORMSG("Too many options");
      OptList[slot(OptCount)] = OptEntry{letter, 0, true};
    } else if (argument[0] == '-' || (argument[0] == '/' && !isPath(argument))) {
      addOptions(argument, k);
    } else {
      addName(argument);
    }
  }
  optionCount = static_cast<std::uint8_t>(OptCount);
  nameCount = static_cast<std::uint8_t>(NameCount);
}

char GETOPT(std::uint8_t i) {
  if (i == 0 || i > OptCount) return '\0';
  const OptEntry& entry = OptList[slot(i)];
  OPTLONG = entry.spelled;
  if (entry.argNumber == 0) {
    OPTARG.clear();
  } else {
    OPTARG = OptArgList[slot(entry.argNumber)];
  }
  return entry.letter;
}

ShortString<127> GETNAM(std::uint8_t i) {
  if (i == 0 || i > NameCount) return ShortString<127>(ENDNAMES);
  return NameList[slot(i)];
}

void SHOWOPTS() {
  DEBUGNUM("Options: ", OptCount);
  for (std::uint8_t i = 1; i <= OptCount; ++i) {
    char letter = GETOPT(i);
    std::string_view shown(&letter, 1);
    for (const LongOption& option : LongOptions)
      if (OPTLONG && option.letter == letter) shown = option.word;
    if (OPTARG.empty()) {
      DEBUGTXT("  GETOPT(", i, JOINSTR<255>(") = ", shown, " (no arg)"));
    } else {
      DEBUGTXT("  GETOPT(", i, JOINSTR<255>(") = ", shown, " (arg: ", OPTARG, ")"));
    }
  }
  DEBUGNUM("Names: ", NameCount);
  for (std::uint8_t i = 1; i <= NameCount; ++i) {
    DEBUGTXT("  GETNAM(", i, JOINSTR<255>(") = ", GETNAM(i)));
  }
}

}  // namespace karvel
