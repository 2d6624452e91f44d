// The code page found from a table's text; see page_guess.h.
#include "report/page_guess.h"

#include <cstring>

#include "common/path_split.h"
#include "messages/debug.h"
#include "platform/channel.h"
#include "platform/charset_guess.h"
#include "platform/converter.h"
#include "platform/file_lookup.h"
#include "platform/heap.h"
#include "report/utf8_text.h"
#include "table/memo_file.h"

namespace karvel {

namespace {

// The writing systems that tell a page's text apart; Ascii are the letters A to Z.
enum class Script : std::uint8_t { None, Ascii, Latin, Greek, Cyrillic, Hebrew, Arabic, Thai, Cjk };

// What a character is to the judge.
enum class Sort : std::uint8_t {
  Plain,   // an ASCII byte other than a letter
  Letter,  // a letter of script
  Mark,    // a combining mark of script
  Symbol,  // punctuation or a sign that text holds: quotes, dashes, currency, degrees
  Odd,     // box drawing, a control, a private or unassigned character, U+FFFD
};

struct CharClass {
  Sort sort = Sort::Odd;
  Script script = Script::None;
  bool upper = false;
  bool lower = false;
};

CharClass LETTER(Script script, bool upper, bool lower) {
  return {Sort::Letter, script, upper, lower};
}

// Latin Extended-A pairs its capitals and small letters; which of a pair comes first
// changes twice.
CharClass LATINEXT(char32_t c) {
  if (c == 0x0138 || c == 0x0149 || c == 0x017F) return LETTER(Script::Latin, false, true);
  const bool oddUpper = (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E);
  const bool upper = oddUpper ? (c & 1) != 0 : (c & 1) == 0;
  if (c == 0x0178) return LETTER(Script::Latin, true, false);
  return LETTER(Script::Latin, upper, !upper);
}

CharClass CLASSOF(char32_t c) {
  if (c < 0x80) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
      return LETTER(Script::Ascii, c <= 'Z', c >= 'a');
    return {Sort::Plain};
  }
  if (c < 0xA0) return {};
  if (c < 0xC0) return {Sort::Symbol};
  if (c <= 0xFF) {
    if (c == 0xD7 || c == 0xF7) return {Sort::Symbol};
    return LETTER(Script::Latin, c < 0xDF, c >= 0xDF);
  }
  if (c <= 0x017F) return LATINEXT(c);
  // Romanian's letters with a comma below; the rest of Latin Extended-B is rare in text.
  if (c >= 0x0218 && c <= 0x021B) return LETTER(Script::Latin, (c & 1) == 0, (c & 1) != 0);
  if (c == 0x0386 || (c >= 0x0388 && c <= 0x038F) || (c >= 0x0391 && c <= 0x03AB))
    return LETTER(Script::Greek, true, false);
  if (c == 0x0390 || (c >= 0x03AC && c <= 0x03CE)) return LETTER(Script::Greek, false, true);
  if (c >= 0x0400 && c <= 0x042F) return LETTER(Script::Cyrillic, true, false);
  if (c >= 0x0430 && c <= 0x045F) return LETTER(Script::Cyrillic, false, true);
  if (c == 0x0490 || c == 0x0491) return LETTER(Script::Cyrillic, c == 0x0490, c == 0x0491);
  if (c >= 0x05B0 && c <= 0x05C7) return {Sort::Mark, Script::Hebrew};
  if (c >= 0x05D0 && c <= 0x05EA) return LETTER(Script::Hebrew, false, false);
  if (c == 0x060C || c == 0x061B || c == 0x061F || (c >= 0x0660 && c <= 0x066C))
    return {Sort::Symbol};
  if (c >= 0x064B && c <= 0x0652) return {Sort::Mark, Script::Arabic};
  if ((c >= 0x0621 && c <= 0x064A) || (c >= 0x0671 && c <= 0x06D3))
    return LETTER(Script::Arabic, false, false);
  if (c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E))
    return {Sort::Mark, Script::Thai};
  if ((c >= 0x0E01 && c <= 0x0E30) || c == 0x0E32 || c == 0x0E33 || (c >= 0x0E40 && c <= 0x0E46))
    return LETTER(Script::Thai, false, false);
  if (c >= 0x0E3F && c <= 0x0E5B) return {Sort::Symbol};
  if ((c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x203A) || c == 0x20AC || c == 0x2116 ||
      c == 0x2122)
    return {Sort::Symbol};
  // Ideographs, kana, Hangul, their punctuation and the fullwidth forms.
  if ((c >= 0x3000 && c <= 0x30FF) || (c >= 0x3130 && c <= 0x318F) ||
      (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF01 && c <= 0xFF9F))
    return LETTER(Script::Cjk, false, false);
  return {};
}

// What the judge makes of one page's text.
struct Verdict {
  bool converts = true;       // every value converted
  std::uint32_t high = 0;     // characters above U+007F
  std::uint32_t bad = 0;      // those that count against the page
  std::uint32_t letters = 0;  // letters and marks above U+007F
  std::uint32_t cjk = 0;      // ideographs, kana and Hangul
  std::uint32_t symbols = 0;  // signs above U+007F
  // In the words that hold Latin letters above U+007F: those letters, and the letters A to Z.
  std::uint32_t latinHigh = 0;
  std::uint32_t latinAscii = 0;
  std::uint64_t digest = 0;  // of all the text, to find pages that read it alike
};

// Judges the characters of one value, count of them at chars.
void JUDGE(const char32_t* chars, std::size_t count, Verdict& verdict) {
  // The start of the word being read, and its scripts.
  std::size_t wordStart = 0;
  for (std::size_t i = 0; i <= count; ++i) {
    const CharClass now = i < count ? CLASSOF(chars[i]) : CharClass{Sort::Plain};
    if (i < count && chars[i] >= 0x80) ++verdict.high;
    if (now.script == Script::Cjk) ++verdict.cjk;
    if (i < count && chars[i] >= 0x80 && (now.sort == Sort::Letter || now.sort == Sort::Mark))
      ++verdict.letters;
    const bool inWord = now.sort == Sort::Letter || now.sort == Sort::Mark;
    if (i < count && now.sort == Sort::Odd) ++verdict.bad;
    if (i < count && now.sort == Sort::Symbol) ++verdict.symbols;
    if (i < count && now.sort == Sort::Symbol && i > 0 && i + 1 < count) {
      // A sign between two letters, apostrophes and the middle dot of "l·l" aside.
      const CharClass before = CLASSOF(chars[i - 1]);
      const CharClass after = CLASSOF(chars[i + 1]);
      const bool joins = chars[i] == 0x2019 || chars[i] == 0xB7 || chars[i] == 0xAD;
      if (!joins && before.sort == Sort::Letter && after.sort == Sort::Letter) ++verdict.bad;
    }
    if (inWord) continue;
    // The word from wordStart to i ends here.
    bool scripts[9] = {};
    std::uint32_t nonAscii = 0;
    std::uint32_t ascii = 0;
    std::uint32_t run = 0;
    std::uint32_t bad = 0;
    for (std::size_t k = wordStart; k < i; ++k) {
      const CharClass c = CLASSOF(chars[k]);
      scripts[static_cast<int>(c.script)] = true;
      const bool foreign = chars[k] >= 0x80;
      if (foreign) ++nonAscii;
      if (c.script == Script::Ascii) ++ascii;
      if (c.sort == Sort::Mark && (k == wordStart || CLASSOF(chars[k - 1]).script != c.script))
        ++bad;
      // A small letter before a capital, either of them not ASCII.
      if (k > wordStart && c.upper) {
        const CharClass before = CLASSOF(chars[k - 1]);
        if (before.lower && (foreign || chars[k - 1] >= 0x80)) ++bad;
      }
      // Three accented Latin letters in a row are no word of a Latin language.
      run = c.script == Script::Latin ? run + 1 : 0;
      if (run == 3) bad += 3;
      if (run > 3) ++bad;
      // Final forms inside a word.
      const char32_t ch = chars[k];
      const bool final = ch == 0x03C2 || ch == 0x05DA || ch == 0x05DD || ch == 0x05DF ||
                         ch == 0x05E3 || ch == 0x05E5;
      if (final && k + 1 < i && CLASSOF(chars[k + 1]).sort == Sort::Letter) ++bad;
      // An ideograph, kana or Hangul with letters A to Z on both sides.
      if (c.script == Script::Cjk && k > wordStart && k + 1 < i &&
          CLASSOF(chars[k - 1]).script == Script::Ascii &&
          CLASSOF(chars[k + 1]).script == Script::Ascii)
        ++bad;
    }
    // Letters of two scripts in one word: A to Z go with Latin, and with ideographs.
    int others = 0;
    for (int s = static_cast<int>(Script::Latin); s <= static_cast<int>(Script::Cjk); ++s)
      others += scripts[s] ? 1 : 0;
    const bool latinOnly = scripts[static_cast<int>(Script::Latin)] && others == 1;
    const bool cjkOnly = scripts[static_cast<int>(Script::Cjk)] && others == 1;
    if (others > 1 ||
        (scripts[static_cast<int>(Script::Ascii)] && others == 1 && !latinOnly && !cjkOnly))
      bad += nonAscii;
    verdict.bad += bad < nonAscii ? bad : nonAscii;
    if (scripts[static_cast<int>(Script::Latin)]) {
      verdict.latinHigh += nonAscii;
      verdict.latinAscii += ascii;
    }
    wordStart = i + 1;
  }
}

struct Candidate {
  std::string_view page;
  bool dos = false;
  bool windows = false;
  bool latin = false;  // a page of Latin text, which the judge tells apart without help
  bool cjk = false;
};

// In the order in which pages that read the text alike are preferred.
constexpr Candidate Candidates[] = {
    {"CP1252", false, true, true, false},      {"CP1250", false, true, true, false},
    {"ISO-8859-2", false, false, true, false}, {"CP1254", false, true, true, false},
    {"CP437", true, false, true, false},       {"CP850", true, false, true, false},
    {"CP852", true, false, true, false},       {"CP1251", false, true, false, false},
    {"CP866", true, false, false, false},      {"KOI8-R", false, false, false, false},
    {"CP1253", false, true, false, false},     {"ISO-8859-7", false, false, false, false},
    {"CP1255", false, true, false, false},     {"CP1256", false, true, false, false},
    {"CP874", false, true, false, false},      {"CP936", false, true, false, true},
    {"CP950", false, true, false, true},       {"CP932", false, true, false, true},
    {"CP949", false, true, false, true},       {"EUC-JP", false, false, false, true},
};
constexpr std::size_t CandidateCount = sizeof Candidates / sizeof Candidates[0];

// The pages that the detector's names stand for.
struct DetectorName {
  std::string_view name;
  std::string_view pages[2];
};
constexpr DetectorName DetectorNames[] = {
    {"ISO-8859-1", {"CP1252"}},
    {"ISO-8859-15", {"CP1252"}},
    {"WINDOWS-1252", {"CP1252"}},
    {"ISO-8859-2", {"CP1250", "ISO-8859-2"}},
    {"WINDOWS-1250", {"CP1250", "ISO-8859-2"}},
    {"IBM852", {"CP852"}},
    {"ISO-8859-9", {"CP1254"}},
    {"WINDOWS-1254", {"CP1254"}},
    {"WINDOWS-1251", {"CP1251"}},
    {"ISO-8859-5", {"CP1251"}},
    {"KOI8-R", {"KOI8-R"}},
    {"IBM866", {"CP866"}},
    {"ISO-8859-7", {"CP1253", "ISO-8859-7"}},
    {"WINDOWS-1253", {"CP1253", "ISO-8859-7"}},
    {"WINDOWS-1255", {"CP1255"}},
    {"ISO-8859-8", {"CP1255"}},
    {"WINDOWS-1256", {"CP1256"}},
    {"TIS-620", {"CP874"}},
    {"ISO-8859-11", {"CP874"}},
    {"GB18030", {"CP936"}},
    {"GB2312", {"CP936"}},
    {"BIG5", {"CP950"}},
    {"SHIFT_JIS", {"CP932"}},
    {"EUC-JP", {"EUC-JP"}},
    {"UHC", {"CP949"}},
    {"EUC-KR", {"CP949"}},
};

bool NAMEDBY(std::string_view detector, std::string_view page) {
  for (const DetectorName& entry : DetectorNames)
    if (entry.name == detector) return entry.pages[0] == page || entry.pages[1] == page;
  return false;
}

// Walks the values of sample: each(bytes, count, full).
template <typename Each>
void EACHVALUE(const PageSample& sample, Each each) {
  for (std::size_t at = 0; at + 3 <= sample.size;) {
    const std::size_t count = sample.bytes[at] | std::size_t{sample.bytes[at + 1]} << 8;
    const bool full = sample.bytes[at + 2] != 0;
    each(sample.bytes + at + 3, count, full);
    at += 3 + count;
  }
}

// True when every value is UTF-8; a value that fills its field may end inside a character.
bool ALLUTF8(const PageSample& sample) {
  bool valid = true;
  EACHVALUE(sample, [&](const std::uint8_t* bytes, std::size_t count, bool full) {
    const char* text = reinterpret_cast<const char*>(bytes);
    for (std::size_t at = 0; at < count && valid;) {
      const std::size_t length = UTF8LEN(text + at, count - at);
      if (length == 0) {
        // Cut short at the end of a full value: the rest of a sequence that would fit.
        std::size_t rest = 1;
        while (at + rest < count && (bytes[at + rest] & 0xC0) == 0x80) ++rest;
        const std::uint8_t lead = bytes[at];
        const std::size_t needs = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        valid = full && at + rest == count && lead >= 0xC2 && lead <= 0xF4 && rest < needs;
        break;
      }
      at += length;
    }
  });
  return valid;
}

// Converts every value by page and judges its text; scratch has room for the text of the
// longest value.
Verdict TRYPAGE(const PageSample& sample, std::string_view page, char* scratch, char32_t* chars) {
  Verdict verdict;
  Converter converter;
  if (!CVOPEN(converter, page)) {
    verdict.converts = false;
    return verdict;
  }
  std::uint64_t digest = 14695981039346656037u;
  EACHVALUE(sample, [&](const std::uint8_t* bytes, std::size_t count, bool full) {
    if (!verdict.converts) return;
    const char* in = reinterpret_cast<const char*>(bytes);
    std::size_t inLeft = count;
    char* out = scratch;
    std::size_t outLeft = 4 * 65536;
    const ConvertStop stop = CVRUN(converter, in, inLeft, out, outLeft);
    // A lead byte that a writer's cut left at the end of a full value is no fault of the page.
    const bool cut = stop == ConvertStop::Incomplete && full && inLeft == 1;
    if (stop != ConvertStop::Done && !cut) {
      verdict.converts = false;
      return;
    }
    CVRESET(converter, out, outLeft);
    const auto size = static_cast<std::size_t>(out - scratch);
    std::size_t n = 0;
    for (std::size_t at = 0; at < size;) {
      std::size_t length;
      chars[n++] = UTF8POINT(scratch + at, size - at, length);
      at += length;
    }
    for (std::size_t i = 0; i < size; ++i)
      digest = (digest ^ static_cast<std::uint8_t>(scratch[i])) * 1099511628211u;
    digest = (digest ^ 0x0A) * 1099511628211u;
    JUDGE(chars, n, verdict);
  });
  CVCLOSE(converter);
  verdict.digest = digest;
  return verdict;
}

// True when verdict a is better than b: a smaller share of its characters counts against it.
bool BETTER(const Verdict& a, const Verdict& b) {
  return std::uint64_t{a.bad} * b.high < std::uint64_t{b.bad} * a.high;
}

bool PLAUSIBLE(const Verdict& verdict, const Candidate& candidate) {
  // Two letters above 127 at the least: signs alone tell no page.
  if (!verdict.converts || verdict.letters < 2) return false;
  // At most one character in twenty against it.
  if (std::uint64_t{verdict.bad} * 20 > verdict.high) return false;
  // Signs are fewer than letters in any text; a byte read as a sign more likely belongs to a
  // character of another page.
  if (verdict.symbols * 2 > verdict.letters) return false;
  // Words of Latin languages are mostly the letters A to Z.
  if (candidate.latin) return verdict.latinAscii >= verdict.latinHigh;
  if (candidate.cjk) return verdict.cjk * 2 >= verdict.high && verdict.cjk >= 4;
  // Eight letters at the least for the other scripts, whose pages the detector tells apart.
  return verdict.letters >= 8;
}

}  // namespace

void PAGEADD(PageSample& sample, const std::uint8_t* value, std::size_t count, bool full) {
  bool high = false;
  std::uint32_t highBytes = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (value[i] >= 0x80) {
      high = true;
      ++highBytes;
    }
  }
  if (!high || count > 65535 || sample.size + 3 + count > SampleRoom) return;
  std::uint8_t* at = sample.bytes + sample.size;
  at[0] = static_cast<std::uint8_t>(count);
  at[1] = static_cast<std::uint8_t>(count >> 8);
  at[2] = full ? 1 : 0;
  std::memcpy(at + 3, value, count);
  sample.size += 3 + count;
  sample.highBytes += highBytes;
}

void PAGEGUESS(const PageSample& sample, PageHint hint, PageFound& found) {
  found = PageFound{};
  found.highBytes = sample.highBytes;
  if (sample.highBytes == 0) return;
  if (ALLUTF8(sample)) {
    found.how = PageFind::Utf8;
    found.page = "UTF-8";
    return;
  }
  CharsetGuess guess;
  CSOPEN(guess);
  EACHVALUE(sample, [&](const std::uint8_t* bytes, std::size_t count, bool) {
    CSFEED(guess, reinterpret_cast<const char*>(bytes), count);
    CSFEED(guess, "\n", 1);
  });
  found.detector = CSNAME(guess);
  CSCLOSE(guess);

  auto* scratch = static_cast<char*>(HEAPGET(4 * 65536 + 16));
  auto* chars = static_cast<char32_t*>(HEAPGET(sizeof(char32_t) * 4 * 65536));
  Verdict verdicts[CandidateCount];
  for (std::size_t c = 0; c < CandidateCount; ++c)
    verdicts[c] = TRYPAGE(sample, Candidates[c].page, scratch, chars);
  HEAPFREE(chars);
  HEAPFREE(scratch);

  // The best of the plausible pages.
  std::size_t best = CandidateCount;
  for (std::size_t c = 0; c < CandidateCount; ++c) {
    if (!PLAUSIBLE(verdicts[c], Candidates[c])) continue;
    if (best == CandidateCount || BETTER(verdicts[c], verdicts[best])) best = c;
  }
  if (best == CandidateCount) return;
  auto choose = [&](std::size_t c) {
    found.how = PageFind::Guessed;
    found.page = Candidates[c].page;
  };
  // The pages as good as the best.
  bool top[CandidateCount] = {};
  for (std::size_t c = 0; c < CandidateCount; ++c)
    top[c] = PLAUSIBLE(verdicts[c], Candidates[c]) && !BETTER(verdicts[best], verdicts[c]);
  // The detector's page, where it is among them. Short text of another script that a CJK
  // page reads as well is left alone: the bytes of the CJK pages read as letters of the
  // single-byte ones.
  bool cjkReads = false;
  for (std::size_t c = 0; c < CandidateCount; ++c)
    cjkReads = cjkReads || (Candidates[c].cjk && PLAUSIBLE(verdicts[c], Candidates[c]));
  for (std::size_t c = 0; c < CandidateCount; ++c) {
    if (top[c] && NAMEDBY(found.detector, Candidates[c].page)) {
      const Candidate& candidate = Candidates[c];
      if (!candidate.latin && !candidate.cjk && cjkReads && verdicts[c].letters < 16) return;
      choose(c);
      return;
    }
  }
  // Otherwise the judge alone, for Latin text: the pages that read it alike count as one;
  // where they read it differently, the table's kind may leave one reading.
  std::size_t readings[CandidateCount];
  std::size_t readingCount = 0;
  for (std::size_t c = 0; c < CandidateCount; ++c) {
    if (!top[c]) continue;
    if (!Candidates[c].latin) return;
    const bool kept = hint == PageHint::None || (hint == PageHint::Dos && Candidates[c].dos) ||
                      (hint == PageHint::Windows && !Candidates[c].dos);
    if (!kept) continue;
    bool alike = false;
    for (std::size_t r = 0; r < readingCount; ++r)
      alike = alike || verdicts[readings[r]].digest == verdicts[c].digest;
    if (!alike) readings[readingCount++] = c;
  }
  if (readingCount == 1) choose(readings[0]);
}

namespace {

// Adds the text memo at block of memo to sample, up to 65535 bytes of it: as much as a value
// holds; the bytes it took. The soft line ends of dBase (0x8D 0x0A after a byte below 0x80)
// are no text.
std::size_t MEMOADD(PageSample& sample, MemoFile& memo, std::uint64_t block, std::uint8_t* text) {
  MemoRun run;
  MEMOSEEK(memo, block, run);
  std::size_t size = 0;
  const std::uint8_t* bytes;
  std::size_t count;
  bool cut = false;
  while (!run.Binary && MEMOPART(memo, run, bytes, count)) {
    for (std::size_t i = 0; i < count && !cut; ++i) {
      const bool soft = bytes[i] == 0x8D && (size == 0 || text[size - 1] < 0x80);
      if (!soft) text[size++] = bytes[i];
      cut = size == 65535;
    }
    if (cut) break;
  }
  if (!run.Binary) PAGEADD(sample, text, size, cut);
  return size;
}

}  // namespace

void PAGEFIND(TableFile& table, PageFound& found) {
  PageSample sample;
  sample.bytes = static_cast<std::uint8_t*>(HEAPGET(SampleRoom));
  for (std::int32_t k = 0; k < table.FieldCount; ++k) {
    std::string_view name = table.Fields[k].StoredName;
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    PAGEADD(sample, reinterpret_cast<const std::uint8_t*>(name.data()), name.size(), false);
  }
  auto* image = static_cast<std::uint8_t*>(HEAPGET(table.ImageSize + 1));
  // The text memos too, where the memo file opens: no more of it is read than of the table.
  MemoLookup lookup;
  MEMOFIND(table, lookup);
  MemoFile memo;
  bool memos = false;
  if (lookup.State == MemoState::Found) MEMOOPEN(lookup, memo, memos);
  auto* memoText = memos ? static_cast<std::uint8_t*>(HEAPGET(65535)) : nullptr;
  std::uint64_t memoRead = 0;
  const std::uint32_t count = DBFRECS(table);
  std::uint64_t read = 0;
  DBFSEEK(table, 1);
  for (std::uint32_t record = 1; record <= count && read < SampleRoom; ++record) {
    RecordRead result;
    DBFREAD(table, image, result);
    if (result == RecordRead::Missing) break;
    // The bytes the record takes in the file, as DBFREAD steps, whatever the header says.
    read +=
        table.ImageSize - static_cast<std::uint32_t>(table.FieldCount) + 1 + table.RecordPadding;
    std::uint32_t at = 0;
    for (std::int32_t k = 0; k < table.FieldCount; ++k) {
      const FieldDescriptor& field = table.Fields[k];
      const std::uint8_t* value = image + at + 1;
      at += 1 + field.FieldLength;
      std::uint64_t block = 0;
      if (memos && field.FieldType == 'M' && ISMEMO(table, k) && memoRead < SampleRoom &&
          MEMOREF(table, value, field.FieldLength, block) == MemoRef::Block)
        memoRead += MEMOADD(sample, memo, block, memoText);
      if (field.FieldType != 'C' && field.FieldType != 'V') continue;
      std::size_t length = field.FieldLength;
      // A short varchar holds its length in its last byte.
      if (field.FieldType == 'V' && field.LengthBit >= 0 && length > 0) --length;
      std::size_t trimmed = length;
      while (trimmed > 0 && (value[trimmed - 1] == ' ' || value[trimmed - 1] == 0)) --trimmed;
      PAGEADD(sample, value, trimmed, trimmed == length);
    }
    if (result == RecordRead::Cut || result == RecordRead::CutDeleted) break;
  }
  HEAPFREE(image);
  if (memos) {
    HEAPFREE(memoText);
    MEMOCLOSE(memo);
  }
  DBFSEEK(table, 1);
  const std::uint8_t version = table.HeaderStart[0];
  // Visual FoxPro and dBase 7 are Windows programs, and so are the GIS tools that write a
  // shapefile's .SHP beside its table; dBase III with memo and FoxBASE were DOS ones.
  const bool windows = ISVISUAL(table) || table.Layout == TableLayout::Dbase7 ||
                       NAMEFOUND(SIDENAME(table.TablePath, ".SHP"));
  const PageHint hint = windows                              ? PageHint::Windows
                        : version == 0x83 || version == 0x02 ? PageHint::Dos
                                                             : PageHint::None;
  PAGEGUESS(sample, hint, found);
  HEAPFREE(sample.bytes);
  // The table's name without its directory, so that the line keeps its end.
  DEBUGTXT(
      JOINSTR<127>("Code page of ", BARENAME(table.TableName), " from its text: "), found.highBytes,
      JOINSTR<127>(" bytes above 127; detector ",
                   found.detector.empty() ? std::string_view("none") : found.detector.view(),
                   "; page ", found.page.empty() ? std::string_view("none") : found.page.view()));
}

ShortString<31> PAGESHOWN(std::string_view page) {
  struct Gloss {
    std::string_view page;
    std::string_view gloss;
  };
  static constexpr Gloss Glosses[] = {
      {"CP932", " (Shift-JIS)"},
      {"CP936", " (GBK)"},
      {"CP949", " (UHC)"},
      {"CP950", " (Big5)"},
  };
  for (const Gloss& entry : Glosses)
    if (entry.page == page) return JOINSTR<31>(page, entry.gloss);
  return page;
}

}  // namespace karvel
