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

// The single-byte code page whose texts were made last, and those texts, kept from one
// table to the next, so that the many tables of one run in the same code page open it once:
// the one table of the process, a cache of what the converter says; name empty when none.
struct ByteCache {
  ShortString<127> name;
  ByteText bytes[256];
};
ByteCache LastBytes;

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

// Fills page's bytes when every byte alone converts to at most one short piece of text, or to
// nothing (it has no character, which then reads as U+FFFD). A byte that starts a longer
// sequence shows the code page is not single-byte.
bool BYTETAB(CodePage& page) {
  for (unsigned b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const char* in = &byte;
    std::size_t inLeft = 1;
    char text[16];
    char* out = text;
    std::size_t outLeft = sizeof text;
    const ConvertStop stop = CVRUN(page.current, in, inLeft, out, outLeft);
    if (stop == ConvertStop::Incomplete || stop == ConvertStop::Full) return false;
    if (stop == ConvertStop::Done) CVRESET(page.current, out, outLeft);
    ByteText& entry = page.bytes[b];
    std::size_t length = static_cast<std::size_t>(out - text);
    if (stop == ConvertStop::Invalid) {
      CVRESET(page.current, out, outLeft);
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

// The widest of page's code page: of a byte table, its longest text in characters; of
// another code page, 1 when no byte alone converts to more than one character (a byte that
// starts a sequence converts to none), as in the double-byte code pages, else 0 (TSCII
// turns one byte into as many as four).
std::size_t WIDEST(CodePage& page) {
  std::size_t widest = 1;
  for (unsigned b = 0; b < 256; ++b) {
    if (page.singleByte) {
      const std::size_t count = CHARCOUNT(page.bytes[b].bytes, page.bytes[b].length);
      widest = count > widest ? count : widest;
      continue;
    }
    const char byte = static_cast<char>(b);
    const char* in = &byte;
    std::size_t inLeft = 1;
    char text[64];
    char* out = text;
    std::size_t outLeft = sizeof text;
    const ConvertStop stop = CVRUN(page.current, in, inLeft, out, outLeft);
    CVRESET(page.current, out, outLeft);
    if (stop != ConvertStop::Invalid && CHARCOUNT(text, sizeof text - outLeft) > 1) return 0;
  }
  return widest;
}

bool OPENPAGE(CodePage& page, std::string_view name) {
  CPCLEAR(page);
  const ShortString<127> converterName = CPNAME(name);
  if (!LastBytes.name.empty() && converterName.view() == LastBytes.name.view()) {
    std::memcpy(page.bytes, LastBytes.bytes, sizeof page.bytes);
    page.active = page.singleByte = true;
    return true;
  }
  if (!CVOPEN(page.current, converterName)) return false;
  page.active = true;
  LastBytes.name.clear();
  page.singleByte = BYTETAB(page);
  // A single-byte code page converts by its table alone.
  if (page.singleByte) {
    LastBytes.name = converterName;
    std::memcpy(LastBytes.bytes, page.bytes, sizeof page.bytes);
    CVCLOSE(page.current);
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
std::size_t CONVERT(Converter& converter, const std::uint8_t* in, std::size_t count, bool ends,
                    char*& out, std::size_t& room) {
  const char* from = reinterpret_cast<const char*>(in);
  std::size_t left = count;
  while (left > 0 && room > 0) {
    switch (CVRUN(converter, from, left, out, room)) {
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
  if (ends && room > 0) CVRESET(converter, out, room);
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

PageChoice CPSELECT(CodePage& page, const TableFile& table, std::string_view argument,
                    ShortString<127>& name) {
  CPCLEAR(page);
  if (!argument.empty()) {
    name = argument;
    return OPENPAGE(page, argument) ? PageChoice::Selected : PageChoice::Unknown;
  }
  switch (CPGREAD(table.TablePath, name)) {
    case CpgFile::Read:
      return OPENPAGE(page, name) ? PageChoice::Selected : PageChoice::Unknown;
    case CpgFile::Unreadable:
      name = SIDENAME(table.TableName, ".CPG");
      return PageChoice::Unreadable;
    case CpgFile::Absent:
      break;
  }
  name = LDRVPAGE(table.LanguageDriver);
  if (name.empty()) name = LDRVNAME(table.DriverName);
  if (!name.empty() && OPENPAGE(page, name)) return PageChoice::Selected;
  name.clear();
  return PageChoice::None;
}

void CPCLEAR(CodePage& page) {
  CVCLOSE(page.current);
  page.active = false;
  page.singleByte = false;
  page.widest = -1;
  page.heldCount = 0;
}

bool CPACTIVE(const CodePage& page) {
  return page.active;
}

std::size_t CPCHARS(CodePage& page) {
  if (!page.active) return 1;
  if (page.widest < 0) page.widest = static_cast<std::int32_t>(WIDEST(page));
  return static_cast<std::size_t>(page.widest);
}

const ByteText* CPBYTES(const CodePage& page) {
  return page.singleByte ? page.bytes : nullptr;
}

PageRun CPRUN(CodePage& page, const std::uint8_t* bytes, std::size_t count, bool ends, char* out,
              std::size_t room) {
  char* const start = out;
  PageRun run;
  std::size_t& taken = run.taken;
  auto done = [&](bool full) {
    run.written = static_cast<std::size_t>(out - start);
    run.full = full;
    return run;
  };
  if (count == 0 && page.heldCount == 0 && !(page.active && ends)) return run;
  if (!page.active) {
    taken = count < room ? count : room;
    std::memcpy(out, bytes, taken);
    out += taken;
    return done(taken < count);
  }
  if (page.singleByte) {
    for (; taken < count; ++taken) {
      const ByteText& text = page.bytes[bytes[taken]];
      if (text.length > room) break;
      std::memcpy(out, text.bytes, text.length);
      out += text.length;
      room -= text.length;
    }
    return done(taken < count);
  }
  // A character held from the last piece takes bytes of this one, one at a time, until it
  // converts, or proves broken, or the held room is full.
  while (page.heldCount > 0 && room > 0) {
    if (count == taken && !ends) return done(false);
    if (count > taken) page.held[page.heldCount++] = bytes[taken++];
    const bool last = (count == taken && ends) || page.heldCount == sizeof page.held;
    const std::size_t used = CONVERT(page.current, page.held, page.heldCount, last, out, room);
    std::memmove(page.held, page.held + used, page.heldCount - used);
    page.heldCount -= used;
  }
  if (page.heldCount > 0) return done(true);
  const std::size_t used = CONVERT(page.current, bytes + taken, count - taken, ends, out, room);
  const std::size_t rest = count - taken - used;
  taken += used;
  if (!ends && room > 0 && rest > 0 && rest <= sizeof page.held) {
    std::memcpy(page.held, bytes + taken, rest);
    page.heldCount = rest;
    taken = count;
  }
  // CONVERT empties the room where text did not fit; a room filled exactly counts as full
  // too, which costs a further call that finds nothing.
  return done(room == 0);
}

}  // namespace karvel
