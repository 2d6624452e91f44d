// Index keys; see index_key.h. The expression is parsed once a tag into terms, each a
// field or a quoted text and the functions applied to it, innermost first.
#include "table/index_key.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/byte_order.h"
#include "common/upcase.h"
#include "platform/file_lookup.h"

namespace karvel {

namespace {

// The longest value a term makes: a field of up to 65535 bytes is cut to this.
inline constexpr std::size_t TermRoom = 512;

// The cursor into one key expression. text is a view of the tag's KeyExpression, so that string
// must stay unchanged while parsing. at moves forward and stays at or below text.size(), which the
// substr(parser.at, ...) calls rely on, since substr throws for a start past the end.
struct Parser {
  std::string_view text;
  std::size_t at = 0;
};

// A blank here is the space character alone; a tab stops the parse and makes the expression not
// computable.
void SKIPBLANK(Parser& parser) {
  while (parser.at < parser.text.size() && parser.text[parser.at] == ' ') ++parser.at;
}

// Takes wanted if it comes next after blanks. On false just the blanks are gone, so a caller may
// go on to try another character, as TERM does for optional arguments.
bool TAKE(Parser& parser, char wanted) {
  SKIPBLANK(parser);
  if (parser.at < parser.text.size() && parser.text[parser.at] == wanted) {
    ++parser.at;
    return true;
  }
  return false;
}

bool ISNAMECHAR(char ch, bool first) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_' ||
         (!first && ch >= '0' && ch <= '9');
}

// The result is a view into the parser's text, empty when the next character cannot begin a name.
// It ends at the first other character: "CUST_NO+CITY" gives CUST_NO and leaves the '+' for
// KEYBIND.
std::string_view NAME(Parser& parser) {
  SKIPBLANK(parser);
  const std::size_t start = parser.at;
  while (parser.at < parser.text.size() && ISNAMECHAR(parser.text[parser.at], parser.at == start))
    ++parser.at;
  return parser.text.substr(start, parser.at - start);
}

// Reads unsigned decimal digits. A sign, no digits at all or a number above 65535 gives false,
// with value and the position after the blanks left as they were.
bool NUMBER(Parser& parser, std::uint16_t& value) {
  SKIPBLANK(parser);
  const char* first = parser.text.data() + parser.at;
  const char* last = parser.text.data() + parser.text.size();
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end == first) return false;
  parser.at += static_cast<std::size_t>(end - first);
  return true;
}

// The field that name names: exactly but for case, or by the first 10 bytes of a longer
// name; -1 for none.
std::int32_t FINDFIELD(const TableFile& table, std::string_view name) {
  for (std::int32_t k = 0; k < table.FieldCount; ++k)
    if (SAMENAME(table.Fields[k].StoredName, name)) return k;
  // This second pass runs after no full name matched, so an exact match wins wherever it stands in
  // the table. CUSTOMER_NUMBER, for one, then finds a stored CUSTOMER_N.
  if (name.size() > 10)
    for (std::int32_t k = 0; k < table.FieldCount; ++k)
      if (SAMENAME(table.Fields[k].StoredName, name.substr(0, 10))) return k;
  return -1;
}

struct Function {
  std::string_view name;
  KeyStep step;
};

// The functions a key expression may use; another name makes the whole expression not computable.
// TRIM and RTRIM share one step.
inline constexpr Function Functions[] = {
    {"UPPER", KeyStep::Upper},   {"LOWER", KeyStep::Lower},    {"TRIM", KeyStep::Trim},
    {"RTRIM", KeyStep::Trim},    {"LTRIM", KeyStep::LeftTrim}, {"ALLTRIM", KeyStep::AllTrim},
    {"SUBSTR", KeyStep::Substr}, {"LEFT", KeyStep::Left},      {"DTOS", KeyStep::Dtos},
    {"STR", KeyStep::Str},
};

// Parses a quoted text, a field, or a function around another term. A function calls TERM for its
// argument first and adds its own step afterwards, so steps lie innermost first:
// UPPER(LEFT(NAME,3)) gives Left with Count 3, then Upper. After false, term may be half filled
// and must not be used.
bool TERM(const TableFile& table, Parser& parser, KeyTerm& term) {
  SKIPBLANK(parser);
  if (parser.at >= parser.text.size()) return false;
  const char quote = parser.text[parser.at];
  if (quote == '"' || quote == '\'') {
    // The text runs to the next quote of the same kind. There is no escape, but the other kind may
    // stand inside it, as in "it's".
    const std::size_t end = parser.text.find(quote, parser.at + 1);
    if (end == std::string_view::npos) return false;
    term.Text.assign(parser.text.substr(parser.at + 1, end - parser.at - 1));
    parser.at = end + 1;
    return true;
  }
  std::string_view name = NAME(parser);
  if (name.empty()) return false;
  // A field named with its table's alias: ALIAS->FIELD.
  SKIPBLANK(parser);
  // The alias is read and dropped, without being compared with the table's name; the field is then
  // looked up in table.
  if (parser.text.substr(parser.at, 2) == "->") {
    parser.at += 2;
    name = NAME(parser);
    if (name.empty()) return false;
    SKIPBLANK(parser);
    // After an alias a field must follow, so ALIAS->UPPER(...) is refused rather than taken for a
    // function call.
    if (parser.text.substr(parser.at, 1) == "(") return false;
  }
  if (!TAKE(parser, '(')) {
    term.Field = FINDFIELD(table, name);
    return term.Field >= 0;
  }
  const Function* function = nullptr;
  for (const Function& candidate : Functions)
    if (SAMENAME(candidate.name, name)) function = &candidate;
  // Refused are an unknown function, a bad argument, a function around a quoted text (its Field is
  // negative) and one step more than Steps holds. sizeof counts elements here just as long as a
  // KeyStep is one byte.
  if (function == nullptr || !TERM(table, parser, term) || term.Field < 0 ||
      term.StepCount == sizeof term.Steps)
    return false;
  // The slot is taken after the inner TERM has returned; taking it earlier would turn the order of
  // nested functions round.
  const std::uint8_t step = term.StepCount++;
  term.Steps[step] = function->step;
  // The defaults mean the whole value: from byte 1, with a count above any length a term can have.
  // SUBSTR(F,3) therefore runs from the third byte to the end.
  term.From[step] = 1;
  term.Count[step] = 0xFFFF;
  term.Decimals[step] = 0;
  switch (function->step) {
    case KeyStep::Substr:
      if (!TAKE(parser, ',') || !NUMBER(parser, term.From[step])) return false;
      if (TAKE(parser, ',') && !NUMBER(parser, term.Count[step])) return false;
      break;
    case KeyStep::Left:
      if (!TAKE(parser, ',') || !NUMBER(parser, term.Count[step])) return false;
      break;
    case KeyStep::Str: {
      // STR(N) without more arguments is 10 wide with no decimals; STR(N,8,2) sets both.
      term.Count[step] = 10;
      if (TAKE(parser, ',')) {
        if (!NUMBER(parser, term.Count[step])) return false;
        std::uint16_t decimals = 0;
        if (TAKE(parser, ',') && !NUMBER(parser, decimals)) return false;
        term.Decimals[step] = static_cast<std::uint8_t>(decimals);
      }
      break;
    }
    default:
      break;
  }
  // An argument too many is caught here: in UPPER(NAME,3) a comma stands where the parenthesis
  // must be.
  return TAKE(parser, ')');
}

// The Julian day number of a date, and the date of one.
std::int64_t JULIAN(std::int64_t year, std::int64_t month, std::int64_t day) {
  // a is 1 for January and February, else 0. It moves them to the end of the year before, so that
  // years start in March and a leap day comes last.
  const std::int64_t a = (14 - month) / 12;
  const std::int64_t y = year + 4800 - a;
  const std::int64_t m = month + 12 * a - 3;
  // (153 * m + 2) / 5 is the days before month m counted from March: 0, 31, 61 and so on. For
  // 2000-01-01, a is 1, y 6799 and m 10, and the sum is 2451545.
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

// The inverse of JULIAN, by whole-number division. b counts centuries, d the years within one and
// e the days within a year that starts in March. For 2451545 they are 67, 99 and 306, m is 10, and
// the result is 2000-01-01.
void CALENDAR(std::int64_t julian, std::int64_t& year, std::int64_t& month, std::int64_t& day) {
  const std::int64_t a = julian + 32044;
  const std::int64_t b = (4 * a + 3) / 146097;
  const std::int64_t c = a - 146097 * b / 4;
  const std::int64_t d = (4 * c + 3) / 1461;
  const std::int64_t e = c - 1461 * d / 4;
  const std::int64_t m = (5 * e + 2) / 153;
  day = e - (153 * m + 2) / 5 + 1;
  month = m + 3 - 12 * (m / 10);
  year = 100 * b + d - 4800 + m / 10;
}

// The day number of YYYYMMDD; false for text that is no such date.
bool DAYOF(std::string_view text, double& value) {
  // Eight blanks fail as well, which is why BINARYKEY looks for an empty date before it calls
  // this.
  if (text.size() != 8) return false;
  for (char ch : text)
    if (ch < '0' || ch > '9') return false;
  auto digits = [&](std::size_t at, std::size_t count) {
    std::int64_t number = 0;
    for (std::size_t i = at; i < at + count; ++i) number = number * 10 + (text[i] - '0');
    return number;
  };
  value = static_cast<double>(JULIAN(digits(0, 4), digits(4, 2), digits(6, 2)));
  return true;
}

// A number as text of a field holds it: blanks around, an empty one 0.
bool NUMOF(std::string_view text, double& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // Set before parsing, so text with no number at its start leaves 0 even when the result is
  // false. "12X" returns false with value 12.
  value = 0;
  if (text.empty()) return true;
  // from_chars takes a leading minus but not a plus.
  if (text.front() == '+') text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// FoxPro's keys of numbers compare as bytes: the double big-endian, the sign bit flipped
// for values not below zero, every bit flipped for those below.
void PUTORDERED(double value, std::uint8_t* key) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // This makes byte order follow number order: 1.0 (3FF0...) becomes BFF0..., and -1.0 (BFF0...)
  // becomes 400FFFFF..., which sorts below it. Flipping every bit also puts -2 below -1.
  bits = (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
  for (int i = 0; i < 8; ++i) key[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
}

double GETORDERED(const std::uint8_t* key) {
  std::uint64_t bits = BIGEND(key, 8);
  // The stored top bit has the opposite sense to a double's sign: set, it means not below zero,
  // and clearing it is enough; clear, every bit must be turned back.
  bits = (bits >> 63) != 0 ? bits & ~(std::uint64_t{1} << 63) : ~bits;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// dBase's BCD of value (BCDOF reads it): the shortest digits that give the double back,
// at most 17 of the 20 the key holds. False for a value whose exponent the byte cannot hold.
bool PUTBCD(double value, std::uint8_t* key) {
  std::memset(key, 0, 12);
  key[0] = 0x34;
  // Zero ends here with byte 0 at 0x34 and no digits; the steps below would give it 0x35.
  if (value == 0) return true;
  char text[32];
  // Without a precision, to_chars writes the fewest digits that read back as the same double.
  // 123.45 becomes 1.2345e+02, then digits 12345 and power 2, and the key starts 37 14 12 34 50.
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific);
  if (error != std::errc()) return false;
  // d.ddde+XX: the digits, then the power of ten of the first.
  char digits[20];
  std::uint32_t count = 0;
  const char* at = text;
  for (; at < end && *at != 'e'; ++at)
    if (*at != '.' && count < sizeof digits) digits[count++] = *at;
  while (count > 0 && digits[count - 1] == '0') --count;
  int power = 0;
  // from_chars refuses a plus sign, so it is stepped over; a minus is left for it to read.
  if (at < end && *at == 'e') std::from_chars(at + (at[1] == '+' ? 2 : 1), end, power);
  // The key's digits start after the point, 0.12345 rather than 1.2345, so the exponent is one
  // higher than the printed power.
  const int exponent = power + 1;
  // Byte 0 holds exponents from -52 to 203. 1e-60 has exponent -59 and is refused.
  if (exponent + 0x34 < 0 || exponent + 0x34 > 0xFF) return false;
  key[0] = static_cast<std::uint8_t>(0x34 + exponent);
  key[1] = static_cast<std::uint8_t>((count << 2) | (value < 0 ? 0x80 : 0));
  // The first digit of each pair goes to the high half. The |= needs the bytes cleared at the top,
  // and an odd count leaves the last low half 0.
  for (std::uint32_t i = 0; i < count; ++i)
    key[2 + i / 2] |= static_cast<std::uint8_t>((digits[i] - '0') << (i % 2 == 0 ? 4 : 0));
  return true;
}

// Flipping the sign bit and writing the high byte first makes unsigned byte order follow signed
// order: -1 gives 7FFFFFFF, 0 gives 80000000.
void PUTINTEGER(std::int32_t value, std::uint8_t* key) {
  const std::uint32_t bits = static_cast<std::uint32_t>(value) ^ 0x80000000u;
  for (int i = 0; i < 4; ++i) key[i] = static_cast<std::uint8_t>(bits >> (24 - 8 * i));
}

// The value of term in record, into out (at most TermRoom bytes); its length.
std::size_t TERMVALUE(const TableFile& table, const KeyTerm& term, std::uint32_t storedAt,
                      const std::uint8_t* record, char* out) {
  std::size_t length;
  // A negative Field marks a quoted text. It has no steps to run, since TERM refuses a function
  // around one.
  if (term.Field < 0) {
    length = term.Text.size();
    std::memcpy(out, term.Text.data(), length);
    return length;
  }
  const FieldDescriptor& field = table.Fields[term.Field];
  length = field.FieldLength < TermRoom ? field.FieldLength : TermRoom;
  // The steps change the value in place, so they work on this copy and leave the record alone.
  std::memcpy(out, record + storedAt, length);
  for (std::uint8_t s = 0; s < term.StepCount; ++s) {
    switch (term.Steps[s]) {
      case KeyStep::Upper:
        UPBYTES(out, length);
        break;
      case KeyStep::Lower:
        for (std::size_t i = 0; i < length; ++i)
          if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
        break;
      case KeyStep::Trim:
        while (length > 0 && out[length - 1] == ' ') --length;
        break;
      case KeyStep::LeftTrim:
      case KeyStep::AllTrim: {
        std::size_t lead = 0;
        while (lead < length && out[lead] == ' ') ++lead;
        // The two ranges can overlap, hence memmove rather than memcpy.
        std::memmove(out, out + lead, length - lead);
        length -= lead;
        if (term.Steps[s] == KeyStep::AllTrim)
          while (length > 0 && out[length - 1] == ' ') --length;
        break;
      }
      case KeyStep::Substr:
      case KeyStep::Left: {
        // From counts from 1, and 0 is taken as 1. Of "ABCDEFGH", From 3 and Count 4 give "CDEF".
        // A start past the end gives an empty value, and Left comes through here with From at 1.
        const std::size_t from = term.From[s] > 0 ? term.From[s] - 1u : 0;
        const std::size_t start = from < length ? from : length;
        const std::size_t count = length - start < term.Count[s] ? length - start : term.Count[s];
        std::memmove(out, out + start, count);
        length = count;
        break;
      }
      // A date field's bytes are already YYYYMMDD, the text DTOS makes.
      case KeyStep::Dtos:
        break;
      case KeyStep::Str: {
        double value = 0;
        // The result is not looked at: text that does not start with a number counts as 0.
        NUMOF(std::string_view(out, length), value);
        const std::size_t width = term.Count[s] < TermRoom ? term.Count[s] : TermRoom;
        char digits[TermRoom];
        const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value,
                                                std::chars_format::fixed, term.Decimals[s]);
        // A failed conversion is given a size over the width, so that it takes the branch of
        // asterisks below.
        const std::size_t size =
            error == std::errc() ? static_cast<std::size_t>(end - digits) : width + 1;
        // A number too wide fills its width with asterisks: 1234.5 with width 4 and one decimal
        // gives "****". A narrower one is set to the right, with blanks before it.
        if (size > width) {
          std::memset(out, '*', width);
        } else {
          std::memset(out, ' ', width - size);
          std::memcpy(out + width - size, digits, size);
        }
        length = width;
        break;
      }
    }
  }
  return length;
}

// Looks at the first term alone, which must be a field. KEYBIND sets Nullable for a bare field,
// and KEYMAKE calls this for Nullable tags.
bool ISNULL(const TableFile& table, const KeyExpr& expr, const std::uint8_t* record, bool image) {
  const std::int16_t bit = table.Fields[expr.Terms[0].Field].NullBit;
  if (bit < 0 || table.NullField < 0) return false;
  const std::uint32_t at = image ? expr.NullImageAt : expr.NullAt;
  // NullBit counts from the lowest bit of the first byte: bit 10 is bit 2 of byte 1.
  return (record[at + bit / 8] >> (bit % 8) & 1) != 0;
}

// The type letter of a bare field's key in a FoxPro index, and its stored length.
char FOXTYPE(const TableFile& table, const FieldDescriptor& field, std::uint16_t& length) {
  switch (field.FieldType) {
    case 'N':
    case 'F':
      length = 8;
      return 'N';
    case 'B':
      length = 8;
      // Answering 'C' makes KEYBIND leave the tag's type and coding as they are.
      return ISVISUAL(table) ? 'N' : 'C';
    case 'I':
      length = 4;
      return 'I';
    case 'D':
      length = 8;
      return 'D';
    default:
      length = field.FieldLength;
      return 'C';
  }
}

// The key of a non-character bare field, into key.
bool BINARYKEY(const IndexTag& tag, const FieldDescriptor& field, const std::uint8_t* value,
               std::uint8_t* key) {
  const std::string_view text(reinterpret_cast<const char*>(value), field.FieldLength);
  double number = 0;
  if (tag.KeyType == 'I') {
    PUTINTEGER(static_cast<std::int32_t>(static_cast<std::uint32_t>(LITTLEND(value, 4))), key);
    return true;
  }
  if (tag.KeyType == 'D') {
    // An empty date is stored as the number 0, below every real day number, so it sorts first.
    if (text == std::string_view("        ", 8)) {
      number = 0;
    } else if (!DAYOF(text, number)) {
      return false;
    }
  } else if (field.FieldType == 'B') {
    // A 'B' field reaching this point is read as a binary double, not as digits.
    std::memcpy(&number, value, sizeof number);
  } else if (!NUMOF(text, number)) {
    return false;
  }
  if (tag.Coding == KeyCoding::Double) {
    std::memcpy(key, &number, sizeof number);
  } else if (tag.Coding == KeyCoding::Bcd) {
    // PUTBCD can refuse an exponent, and KEYMAKE then returns false too.
    return PUTBCD(number, key);
  } else {
    PUTORDERED(number, key);
  }
  return true;
}

}  // namespace

// Parses the tag's expression, works out where its fields lie in a record, and corrects the tag's
// KeyType, Coding and Nullable from the field. KEYMAKE, KEYFIND and KEYTEXT read those members, so
// bind the tag before using them.
void KEYBIND(const TableFile& table, IndexTag& tag, IndexFormat format, KeyExpr& expr) {
  expr = KeyExpr{};
  Parser parser{tag.KeyExpression.view()};
  bool ok = true;
  do {
    ok = expr.TermCount < MaxKeyTerms && TERM(table, parser, expr.Terms[expr.TermCount]);
    if (ok) ++expr.TermCount;
  } while (ok && TAKE(parser, '+'));
  SKIPBLANK(parser);
  // All of the text must be used up. "A-B" parses A, finds no '+', and is not computable because
  // of what is left over.
  expr.Computable = ok && parser.at == parser.text.size();
  if (!expr.Computable) return;
  std::uint32_t at = 0;
  std::uint32_t fieldAt[MaxFields];
  // Offsets count from the first byte of field 0, so record must point there. An image has one
  // more byte ahead of each field: with lengths 10, 5 and 8, field 2 is stored at 15 but lies at
  // 18 in an image.
  for (std::int32_t k = 0; k < table.FieldCount; ++k) {
    fieldAt[k] = at;
    at += table.Fields[k].FieldLength;
  }
  for (std::uint8_t t = 0; t < expr.TermCount; ++t) {
    const std::int32_t k = expr.Terms[t].Field;
    if (k < 0) continue;
    expr.StoredAt[t] = fieldAt[k];
    expr.ImageAt[t] = fieldAt[k] + static_cast<std::uint32_t>(k) + 1;
  }
  if (table.NullField >= 0) {
    expr.NullAt = fieldAt[table.NullField];
    expr.NullImageAt = expr.NullAt + static_cast<std::uint32_t>(table.NullField) + 1;
  }
  const KeyTerm& first = expr.Terms[0];
  expr.Bare = expr.TermCount == 1 && first.Field >= 0 && first.StepCount == 0;
  // A number or date key is computed from one bare field alone: a sum of numbers is no sum
  // of texts.
  if (!expr.Bare && tag.Coding != KeyCoding::Text) expr.Computable = false;
  // For an expression of several terms or with functions, the tag keeps the type and coding it
  // came with.
  if (!expr.Bare) return;
  const FieldDescriptor& field = table.Fields[first.Field];
  switch (format) {
    case IndexFormat::Ndx:
      // The Double coding is the same for numbers and dates. The field's type tells them apart, so
      // that KEYFIND reads YYYYMMDD and KEYTEXT shows a date.
      if (tag.Coding == KeyCoding::Double && field.FieldType == 'D') tag.KeyType = 'D';
      break;
    case IndexFormat::Ntx:
      // The coding stays Text; the type makes KEYFIND write a number as padded digits, or insist
      // on a date of eight digits.
      if (field.FieldType == 'N' || field.FieldType == 'D') tag.KeyType = field.FieldType;
      break;
    case IndexFormat::Cdx:
    case IndexFormat::Idx:
    case IndexFormat::IdxPlain: {
      std::uint16_t length = 0;
      const char type = FOXTYPE(table, field, length);
      if (type == 'C') break;
      // One byte more than the type needs is the null flag: 9 for a nullable number, 5 for a
      // nullable integer.
      tag.Nullable = field.NullBit >= 0 && tag.KeyLength == length + 1;
      // A key length that does not fit the field's type leaves type and coding alone, since the
      // binary writers store a fixed 8 or 4 bytes.
      if (tag.KeyLength != length + (tag.Nullable ? 1 : 0)) break;
      tag.KeyType = type;
      tag.Coding = KeyCoding::Ordered;
      break;
    }
    case IndexFormat::Mdx:
    case IndexFormat::None:
      break;
  }
}

// Writes tag.KeyLength bytes to key. image chooses between the two record layouts whose offsets
// KEYBIND worked out. On false, key may be partly written and must not be used.
bool KEYMAKE(const TableFile& table, const IndexTag& tag, const KeyExpr& expr,
             const std::uint8_t* record, bool image, std::uint8_t* key) {
  if (!expr.Computable) return false;
  std::uint8_t* at = key;
  std::uint16_t room = tag.KeyLength;
  if (tag.Nullable) {
    const bool null = ISNULL(table, expr, record, image);
    std::memset(key, 0, tag.KeyLength);
    // Null sorts before every value, and the bytes after its flag stay 0.
    key[0] = null ? 0x00 : 0x80;
    if (null) return true;
    ++at;
    --room;
  }
  // Terms[0] is enough: KEYBIND leaves an expression of any other shape not computable when the
  // coding is not Text.
  if (tag.Coding != KeyCoding::Text) {
    const KeyTerm& term = expr.Terms[0];
    return BINARYKEY(tag, table.Fields[term.Field],
                     record + (image ? expr.ImageAt[0] : expr.StoredAt[0]), at);
  }
  std::size_t filled = 0;
  for (std::uint8_t t = 0; t < expr.TermCount && filled < room; ++t) {
    char value[TermRoom];
    const std::size_t length =
        TERMVALUE(table, expr.Terms[t], image ? expr.ImageAt[t] : expr.StoredAt[t], record, value);
    // Terms are joined without a gap, cut where the key is full and padded with blanks at the end:
    // "SMITH" and "JO" in a key of 10 give "SMITHJO" and three blanks.
    const std::size_t taken = length < room - filled ? length : room - filled;
    std::memcpy(at + filled, value, taken);
    filled += taken;
  }
  std::memset(at + filled, ' ', room - filled);
  return true;
}

// Makes a search key from typed text, in the form KEYMAKE gives stored ones. length is how many
// bytes to compare, as WALKSEEK takes it; on false it may be unset.
bool KEYFIND(const IndexTag& tag, const KeyExpr& expr, std::string_view value, std::uint8_t* key,
             std::uint16_t& length) {
  std::uint8_t* at = key;
  std::uint16_t room = tag.KeyLength;
  std::memset(key, tag.Coding == KeyCoding::Text ? ' ' : 0, tag.KeyLength);
  if (tag.Nullable) {
    // The flag of a value that is not null, so a search made here looks past the null keys.
    key[0] = 0x80;
    ++at;
    --room;
  }
  double number = 0;
  switch (tag.KeyType) {
    case 'N':
      if (!NUMOF(value, number)) return false;
      break;
    case 'I':
      // A fraction such as 1.5 can equal no integer key, and the bound keeps the cast to 32 bits
      // within range.
      if (!NUMOF(value, number) || number != std::floor(number) || std::fabs(number) > 2147483647.0)
        return false;
      break;
    case 'D':
      if (!DAYOF(value, number)) return false;
      break;
    default:
      break;
  }
  // Numbers and dates in binary form match whole; the character case below shortens this.
  length = tag.KeyLength;
  if (tag.Coding == KeyCoding::Double) {
    std::memcpy(at, &number, sizeof number);
    return true;
  }
  if (tag.Coding == KeyCoding::Bcd) return PUTBCD(number, at);
  if (tag.Coding == KeyCoding::Ordered) {
    if (tag.KeyType == 'I') {
      PUTINTEGER(static_cast<std::int32_t>(number), at);
    } else {
      PUTORDERED(number, at);
    }
    return true;
  }
  if (tag.KeyType == 'N') {
    // Clipper's numeric keys are the number as STR() writes it, over the whole key.
    char digits[MaxKeyLength + 1];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number,
                                            std::chars_format::fixed, tag.Decimals);
    const std::size_t size = static_cast<std::size_t>(end - digits);
    // A number with more characters than the key is refused, not cut. With KeyLength 8 and
    // Decimals 2, 12.5 becomes "12.50" after three blanks.
    if (error != std::errc() || size > room) return false;
    std::memcpy(at + room - size, digits, size);
    return true;
  }
  // A character key matches as a prefix, made as the expression makes its keys.
  const std::size_t taken = value.size() < room ? value.size() : room;
  std::memcpy(at, value.data(), taken);
  // The stored keys of UPPER(NAME) hold capitals, so "smith" must become "SMITH" here or the
  // comparison of bytes would miss it.
  if (expr.Computable && expr.Terms[0].StepCount > 0) {
    const KeyTerm& term = expr.Terms[0];
    for (std::uint8_t s = 0; s < term.StepCount; ++s) {
      if (term.Steps[s] == KeyStep::Upper) UPBYTES(reinterpret_cast<char*>(at), taken);
      if (term.Steps[s] == KeyStep::Lower)
        for (std::size_t i = 0; i < taken; ++i)
          if (at[i] >= 'A' && at[i] <= 'Z') at[i] = static_cast<std::uint8_t>(at[i] - 'A' + 'a');
    }
  }
  // The padding is left out, so "SM" gives length 2 and matches "SMITH". at - key adds the null
  // flag's byte when there is one.
  length = static_cast<std::uint16_t>(taken + (at - key));
  return true;
}

// The key as a person reads it: text without its trailing blanks, dates as YYYYMMDD, other numbers
// in their shortest form.
ShortString<255> KEYTEXT(const IndexTag& tag, const std::uint8_t* key) {
  ShortString<255> text;
  std::uint16_t length = tag.KeyLength;
  if (tag.Nullable) {
    if (key[0] == 0x00) return "NULL";
    ++key;
    --length;
  }
  double number = 0;
  switch (tag.Coding) {
    case KeyCoding::Text:
      while (length > 0 && key[length - 1] == ' ') --length;
      text.assign(std::string_view(reinterpret_cast<const char*>(key), length));
      return text;
    case KeyCoding::Double:
      std::memcpy(&number, key, sizeof number);
      break;
    case KeyCoding::Bcd:
      number = BCDOF(key);
      break;
    case KeyCoding::Ordered:
      if (tag.KeyType == 'I') {
        // Flipping the sign bit again undoes PUTINTEGER.
        number =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(BIGEND(key, 4)) ^ 0x80000000u);
      } else {
        number = GETORDERED(key);
      }
      break;
  }
  char digits[64];
  // An empty date, stored as 0, is outside this range and is shown as "0" by the plain number
  // path.
  if (tag.KeyType == 'D' && number > 0 && number < 1e8) {
    std::int64_t year;
    std::int64_t month;
    std::int64_t day;
    CALENDAR(static_cast<std::int64_t>(number), year, month, day);
    // The three parts are joined into one number, 2000, 1 and 1 giving 20000101.
    const auto [end, error] =
        std::to_chars(digits, digits + sizeof digits, year * 10000 + month * 100 + day);
    text.assign(std::string_view(digits, error == std::errc() ? end - digits : 0));
    return text;
  }
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
  text.assign(std::string_view(digits, error == std::errc() ? end - digits : 0));
  return text;
}

}  // namespace karvel
