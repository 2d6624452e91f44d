// The code page of a table that states none, found from its text.
//
// PAGEFIND looks once at the first MiB of the table's records: the C and V values and the
// field names. Where every sequence of bytes above 127 there is well-formed UTF-8, the text
// is UTF-8. Otherwise each code page of a fixed list (the Windows pages 1250 to 1256 and 874,
// KOI8-R, ISO 8859-2 and -7, the DOS pages 437, 850, 852 and 866, and the CJK pages 932, 936,
// 949, 950 and EUC-JP) is tried on the values: a page that cannot convert them is out (the
// double-byte pages' lead and trail bytes rule most of them out), and each other page is
// judged by what its text looks like: a letter of another script, of the wrong case or a
// symbol in the middle of a word, box drawing or a control character counts against it.
// The character set detector (platform/charset_guess.h) names the page among those judged
// best; where it names none of them, a Latin page may still be taken when it alone is best,
// or the table's kind and writer decide between a DOS and a Windows page (Visual FoxPro,
// dBase 7 and a shapefile's .SHP beside the table mean Windows; dBase III with memo and
// FoxBASE, DOS). Anything else, and text too
// short to tell, gives no page: a wrong page would be worse than none.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/short_string.h"
#include "table/table_file.h"

namespace karvel {

// What PAGEFIND found.
enum class PageFind : std::uint8_t {
  Nothing,  // no page: the text is ASCII, or too short or too mixed to tell
  Utf8,     // every sequence above 127 is UTF-8
  Guessed,  // page is the code page the text was judged to be in
};

struct PageFound {
  PageFind how = PageFind::Nothing;
  ShortString<15> page;         // the converter's name: "UTF-8", "CP936", "KOI8-R"
  std::uint32_t highBytes = 0;  // the bytes above 127 looked at
  ShortString<31> detector;     // what the character set detector named, for the trace
};

// A table's kind, as far as it tells the code pages of its writers apart.
enum class PageHint : std::uint8_t { None, Dos, Windows };

// The text looked at: values one after the other, each as its length (two bytes, low
// first), whether it fills its field (a writer may have cut its last character) and its
// bytes.
struct PageSample {
  std::uint8_t* bytes = nullptr;  // room for SampleRoom bytes, from the heap
  std::size_t size = 0;
  std::uint32_t highBytes = 0;
};
inline constexpr std::size_t SampleRoom = 1 << 20;

// Adds a value of count bytes (at most 65535) to sample, when it holds a byte above 127
// and the room holds it; full says it fills its field.
void PAGEADD(PageSample& sample, const std::uint8_t* value, std::size_t count, bool full);
// Decides on the sample as above.
void PAGEGUESS(const PageSample& sample, PageHint hint, PageFound& found);
// Looks at the text of table as above and puts its reader back on the first record; found
// says what it found, and -* traces it.
void PAGEFIND(TableFile& table, PageFound& found);

// The page as the table check names it: "CP936 (GBK)", "UTF-8".
ShortString<31> PAGESHOWN(std::string_view page);

}  // namespace karvel
