// The code page of a table's text, and its conversion; see code_page.h.
#include "table/code_page.h"

#include <cstring>

#include "common/path_split.h"
#include "common/upcase.h"
#include "platform/byte_file.h"
#include "platform/channel.h"
#include "platform/converter.h"
#include "table/language_driver.h"

namespace karvel {

namespace {

constexpr char Replacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
constexpr std::size_t ReplacementSize = 3;

bool Active = false;
Converter Current;  // open while a multi-byte code page is selected
bool SingleByte = false;
// The most characters the text of one stored byte holds, 0 where it may hold several; found
// when first asked for (WIDEST), and -1 until then.
std::int32_t Widest = -1;
ByteText Bytes[256];
// The single-byte code page whose texts Bytes holds, kept from one table to the next, so
// that the many tables of one run in the same code page open it once; empty when none.
ShortString<127> BytesOf;

// The start of a character split between two pieces of a text, held for the next piece:
// longer than any character of any code page.
std::uint8_t Held[16];
std::size_t HeldCount = 0;

bool ALLDIGIT(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (c < '0' || c > '9') return false;
  return true;
}

// Names that writers put in a .CPG for pages the converter knows by other names, as they
// stand without blanks, "-" and "_", in upper case. The Japanese, Chinese and Korean names
// mean the Windows pages, which hold the characters of the national sets and more.
struct NamedPage {
  std::string_view name;
  std::string_view page;
};
constexpr NamedPage NamedPages[] = {
    {"UTF8", "UTF-8"},       {"SHIFTJIS", "CP932"},  {"SJIS", "CP932"},   {"MSKANJI", "CP932"},
    {"WINDOWS31J", "CP932"}, {"BIG5", "CP950"},      {"GBK", "CP936"},    {"GB2312", "CP936"},
    {"EUCCN", "CP936"},      {"GB18030", "GB18030"}, {"EUCKR", "CP949"},  {"UHC", "CP949"},
    {"EUCJP", "EUC-JP"},     {"KOI8R", "KOI8-R"},    {"KOI8U", "KOI8-U"}, {"LATIN1", "ISO-8859-1"},
};
// The words before a page's number: "ANSI 1252", "OEM 866", "windows-1251", "IBM850".
constexpr std::string_view PagePrefixes[] = {"ANSI", "OEM", "WINDOWS", "WIN",
                                             "IBM",  "CP",  "DOS",     "MS"};

// The converter's name for a code page that a number names, as ESRI's writers number them:
// 8859n is ISO 8859-n, and the numbers of Windows for the pages that have other names; any
// other number is the Windows or DOS page of that number.
ShortString<127> NUMPAGE(std::string_view number) {
  struct NumberedPage {
    std::string_view number;
    std::string_view page;
  };
  static constexpr NumberedPage NumberedPages[] = {
      {"65001", "UTF-8"},  {"20866", "KOI8-R"},  {"21866", "KOI8-U"},
      {"20932", "EUC-JP"}, {"51932", "EUC-JP"},  {"51936", "CP936"},
      {"51949", "EUC-KR"}, {"54936", "GB18030"}, {"10000", "MACINTOSH"},
  };
  for (const NumberedPage& entry : NumberedPages)
    if (number == entry.number) return entry.page;
  if (number.size() > 4 && number.substr(0, 4) == "8859")
    return JOINSTR<127>("ISO-8859-", number.substr(4));
  // 28591 to 28606: ISO 8859-1 to 16.
  if (number.size() == 5 && number > "28590" && number < "28607")
    return JOINSTR<127>("ISO-8859-", NUMSTR((number[3] - '0') * 10 + (number[4] - '0') - 90));
  return JOINSTR<127>("CP", number);
}

// Fills Bytes when every byte alone converts to at most one short piece of text, or to
// nothing (it has no character, which then reads as U+FFFD). A byte that starts a longer
// sequence shows the code page is not single-byte.
bool BYTETAB() {
  for (unsigned b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const char* in = &byte;
    std::size_t inLeft = 1;
    char text[16];
    char* out = text;
    std::size_t outLeft = sizeof text;
    const ConvertStop stop = CVRUN(Current, in, inLeft, out, outLeft);
    if (stop == ConvertStop::Incomplete || stop == ConvertStop::Full) return false;
    if (stop == ConvertStop::Done) CVRESET(Current, out, outLeft);
    ByteText& entry = Bytes[b];
    std::size_t length = static_cast<std::size_t>(out - text);
    if (stop == ConvertStop::Invalid) {
      CVRESET(Current, out, outLeft);
      std::memcpy(text, Replacement, ReplacementSize);
      length = ReplacementSize;
    }
    if (length == 0 || length > MaxByteText) return false;
    std::memset(entry.bytes, 0, sizeof entry.bytes);
    std::memcpy(entry.bytes, text, length);
    entry.length = static_cast<std::uint8_t>(length);
  }
  return true;
}

// The characters of UTF-8 text: its bytes that are no continuation byte.
std::size_t CHARCOUNT(const char* text, std::size_t length) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < length; ++i)
    count += (static_cast<std::uint8_t>(text[i]) & 0xC0) != 0x80;
  return count;
}

// Widest for the selected code page: of a byte table, its longest text in characters; of
// another code page, 1 when no byte alone converts to more than one character (a byte that
// starts a sequence converts to none), as in the double-byte code pages, else 0 (TSCII
// turns one byte into as many as four).
std::size_t WIDEST() {
  std::size_t widest = 1;
  for (unsigned b = 0; b < 256; ++b) {
    if (SingleByte) {
      const std::size_t count = CHARCOUNT(Bytes[b].bytes, Bytes[b].length);
      widest = count > widest ? count : widest;
      continue;
    }
    const char byte = static_cast<char>(b);
    const char* in = &byte;
    std::size_t inLeft = 1;
    char text[64];
    char* out = text;
    std::size_t outLeft = sizeof text;
    const ConvertStop stop = CVRUN(Current, in, inLeft, out, outLeft);
    CVRESET(Current, out, outLeft);
    if (stop != ConvertStop::Invalid && CHARCOUNT(text, sizeof text - outLeft) > 1) return 0;
  }
  return widest;
}

bool OPENPAGE(std::string_view name) {
  CPCLEAR();
  const ShortString<127> page = CPNAME(name);
  if (!BytesOf.empty() && page.view() == BytesOf.view()) {
    Active = SingleByte = true;
    return true;
  }
  if (!CVOPEN(Current, page)) return false;
  Active = true;
  BytesOf.clear();
  SingleByte = BYTETAB();
  // A single-byte code page converts by its table alone.
  if (SingleByte) {
    BytesOf = page;
    CVCLOSE(Current);
  }
  return true;
}

// Puts U+FFFD at out when it fits; else the room counts as full. False when it did not fit.
bool REPLACE(char*& out, std::size_t& room) {
  if (room < ReplacementSize) {
    room = 0;
    return false;
  }
  std::memcpy(out, Replacement, ReplacementSize);
  out += ReplacementSize;
  room -= ReplacementSize;
  return true;
}

// Converts what it can of count bytes at in; the number of bytes taken. A character that
// the end of the bytes cuts short is left untaken unless ends, when it becomes U+FFFD.
std::size_t CONVERT(const std::uint8_t* in, std::size_t count, bool ends, char*& out,
                    std::size_t& room) {
  const char* from = reinterpret_cast<const char*>(in);
  std::size_t left = count;
  while (left > 0 && room > 0) {
    switch (CVRUN(Current, from, left, out, room)) {
      case ConvertStop::Done:
        break;
      case ConvertStop::Invalid:
        // A byte is taken only with its U+FFFD: where that does not fit, the room is full.
        if (!REPLACE(out, room)) break;
        ++from;
        --left;
        break;
      case ConvertStop::Incomplete:
        if (!ends) return count - left;
        if (!REPLACE(out, room)) break;
        from += left;
        left = 0;
        break;
      case ConvertStop::Full:
        room = 0;
        break;
    }
  }
  if (ends && room > 0) CVRESET(Current, out, room);
  return count - left;
}

}  // namespace

CpgFile CPGREAD(std::string_view tablePath, ShortString<127>& line) {
  line.clear();
  const PathName name = SIDENAME(tablePath, ".CPG");
  ByteFile file;
  bool found;
  if (!BFOPEN(file, name, &found)) return found ? CpgFile::Unreadable : CpgFile::Absent;
  // One byte more than a line can keep, so that a line of 127 bytes still finds its end.
  char bytes[128];
  const std::size_t count = BFREAD(file, bytes, sizeof bytes);
  BFCLOSE(file);
  std::size_t length = 0;
  while (length < count && bytes[length] != '\r' && bytes[length] != '\n') ++length;
  while (length > 0 && (bytes[length - 1] == ' ' || bytes[length - 1] == '\t')) --length;
  line.assign(std::string_view(bytes, length));
  return CpgFile::Read;
}

ShortString<127> CPNAME(std::string_view name) {
  if (ALLDIGIT(name)) return NUMPAGE(name);
  Converter probe;
  if (CVOPEN(probe, name)) {
    CVCLOSE(probe);
    return name;
  }
  // Without blanks, "-" and "_", in upper case: "ISO 8859-1", "Big-5", "shift_jis".
  ShortString<127> bare;
  for (char c : name)
    if (c != ' ' && c != '-' && c != '_' && c != '\t') bare.push_back(UPCHAR(c));
  if (ALLDIGIT(bare)) return NUMPAGE(bare);
  for (const NamedPage& entry : NamedPages)
    if (bare == entry.name) return entry.page;
  if (bare.view().substr(0, 7) == "ISO8859" && ALLDIGIT(bare.view().substr(7)))
    return JOINSTR<127>("ISO-8859-", bare.view().substr(7));
  for (std::string_view prefix : PagePrefixes) {
    if (bare.view().substr(0, prefix.size()) == prefix &&
        ALLDIGIT(bare.view().substr(prefix.size())))
      return NUMPAGE(bare.view().substr(prefix.size()));
  }
  return name;
}

bool CPKNOWN(std::string_view name) {
  Converter probe;
  if (!CVOPEN(probe, CPNAME(name))) return false;
  CVCLOSE(probe);
  return true;
}

PageChoice CPSELECT(const TableFile& table, std::string_view argument, ShortString<127>& name) {
  CPCLEAR();
  if (!argument.empty()) {
    name = argument;
    return OPENPAGE(argument) ? PageChoice::Selected : PageChoice::Unknown;
  }
  switch (CPGREAD(table.TablePath, name)) {
    case CpgFile::Read:
      return OPENPAGE(name) ? PageChoice::Selected : PageChoice::Unknown;
    case CpgFile::Unreadable:
      name = SIDENAME(table.TableName, ".CPG");
      return PageChoice::Unreadable;
    case CpgFile::Absent:
      break;
  }
  name = LDRVPAGE(table.LanguageDriver);
  if (name.empty()) name = LDRVNAME(table.DriverName);
  if (!name.empty() && OPENPAGE(name)) return PageChoice::Selected;
  name.clear();
  return PageChoice::None;
}

void CPCLEAR() {
  CVCLOSE(Current);
  Active = false;
  SingleByte = false;
  Widest = -1;
  HeldCount = 0;
}

bool CPACTIVE() {
  return Active;
}

std::size_t CPCHARS() {
  if (!Active) return 1;
  if (Widest < 0) Widest = static_cast<std::int32_t>(WIDEST());
  return static_cast<std::size_t>(Widest);
}

const ByteText* CPBYTES() {
  return SingleByte ? Bytes : nullptr;
}

PageRun CPRUN(const std::uint8_t* bytes, std::size_t count, bool ends, char* out,
              std::size_t room) {
  char* const start = out;
  PageRun run;
  std::size_t& taken = run.taken;
  auto done = [&](bool full) {
    run.written = static_cast<std::size_t>(out - start);
    run.full = full;
    return run;
  };
  if (count == 0 && HeldCount == 0 && !(Active && ends)) return run;
  if (!Active) {
    taken = count < room ? count : room;
    std::memcpy(out, bytes, taken);
    out += taken;
    return done(taken < count);
  }
  if (SingleByte) {
    for (; taken < count; ++taken) {
      const ByteText& text = Bytes[bytes[taken]];
      if (text.length > room) break;
      std::memcpy(out, text.bytes, text.length);
      out += text.length;
      room -= text.length;
    }
    return done(taken < count);
  }
  // A character held from the last piece takes bytes of this one, one at a time, until it
  // converts, or proves broken, or the held room is full.
  while (HeldCount > 0 && room > 0) {
    if (count == taken && !ends) return done(false);
    if (count > taken) Held[HeldCount++] = bytes[taken++];
    const bool last = (count == taken && ends) || HeldCount == sizeof Held;
    const std::size_t used = CONVERT(Held, HeldCount, last, out, room);
    std::memmove(Held, Held + used, HeldCount - used);
    HeldCount -= used;
  }
  if (HeldCount > 0) return done(true);
  const std::size_t used = CONVERT(bytes + taken, count - taken, ends, out, room);
  const std::size_t rest = count - taken - used;
  taken += used;
  if (!ends && room > 0 && rest > 0 && rest <= sizeof Held) {
    std::memcpy(Held, bytes + taken, rest);
    HeldCount = rest;
    taken = count;
  }
  // CONVERT empties the room where text did not fit; a room filled exactly counts as full
  // too, which costs a further call that finds nothing.
  return done(room == 0);
}

}  // namespace karvel
