// Typed values; see typed_value.h.
//
// Every routine writes its text into the TypedValue it is given, so a writer that reuses
// one value for every field copies no more than the text itself.
#include "report/typed_value.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "common/byte_order.h"

namespace karvel {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

bool ISDIGIT(std::uint8_t byte) {
  return byte >= '0' && byte <= '9';
}

// Blanks and zero bytes both pad a value that a writer left empty.
bool ISPAD(std::uint8_t byte) {
  return byte == ' ' || byte == 0;
}

// Narrows bytes and length to the value without the padding around it.
void UNPAD(const std::uint8_t*& bytes, std::size_t& length) {
  // Blanks and zero bytes inside the value stay, so a number such as "1 2" still reaches its
  // parser whole and fails there. A value of padding only ends with length 0, and the second loop
  // then reads nothing.
  while (length > 0 && ISPAD(bytes[0])) {
    ++bytes;
    --length;
  }
  while (length > 0 && ISPAD(bytes[length - 1])) --length;
}

void SETNULL(TypedValue& value, bool flagged) {
  value.Kind = ValueKind::Null;
  value.Flagged = flagged;
  value.Text.clear();
}

void SETTEXT(TypedValue& value, ValueKind kind, const char* text, std::size_t length) {
  value.Kind = kind;
  // Clears the flag a reused value may still carry from the field before, so SETKEPT and SETHEX
  // set theirs only after this call.
  value.Flagged = false;
  value.Text.assign(std::string_view(text, length));
}

// Kept as stored, because the field's type cannot hold it.
void SETKEPT(TypedValue& value, const std::uint8_t* bytes, std::size_t length) {
  SETTEXT(value, ValueKind::String, reinterpret_cast<const char*>(bytes), length);
  value.Flagged = true;
}

void SETHEX(TypedValue& value, const std::uint8_t* bytes, std::size_t length, bool flagged) {
  HEXVAL(bytes, length, value);
  // Has to follow HEXVAL, which ends in SETTEXT and so leaves Flagged false.
  value.Flagged = flagged;
}

// Writes number with at least digits digits, zeros in front; returns the end.
char* PUTDIGIT(char* out, std::uint64_t number, int digits) {
  // Twenty characters hold the largest 64-bit unsigned number, so to_chars cannot run out of room
  // here.
  char text[20];
  const auto length = static_cast<int>(std::to_chars(text, text + sizeof text, number).ptr - text);
  // Pads only up to digits and never cuts: 5 with 4 digits gives "0005", while 12345 with 4 digits
  // stays "12345".
  for (int i = length; i < digits; ++i) *out++ = '0';
  std::memcpy(out, text, static_cast<std::size_t>(length));
  return out + length;
}

bool ISLEAP(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr std::int64_t MonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

std::int64_t MONTHLEN(std::int64_t year, std::int64_t month) {
  // The month must already be known to be 1 to 12, as it indexes the table unchecked; DAYDIGITS
  // tests that first.
  return month == 2 && ISLEAP(year) ? 29 : MonthDays[month - 1];
}

constexpr std::size_t MaxExponentDigits = 4;

// Julian day numbers of 0001-01-01 and 9999-12-31: the days a four-digit year can show.
constexpr std::int64_t FirstDay = 1721426;
constexpr std::int64_t LastDay = 5373484;
constexpr std::int64_t DayMilliseconds = 86400000;
// dBase 7 counts days from 0001-01-01 as day 1.
constexpr std::int64_t OrdinalToJulian = FirstDay - 1;

// A dBase 7 double: stored big-endian with the sign bit set for values from zero up, every
// bit inverted for those below, so that the bytes sort as the numbers do.
double LEVEL7DBL(const std::uint8_t* bytes) {
  std::uint64_t bits = BIGEND(bytes, 8);
  constexpr std::uint64_t Sign = std::uint64_t{1} << 63;
  // For example, 1.0 is 3FF0000000000000 and is stored as BFF0000000000000, where clearing the
  // sign bit restores it. -1.0 is BFF0000000000000 and is stored as 400FFFFFFFFFFFFF, where
  // inverting all bits does.
  bits = (bits & Sign) != 0 ? bits ^ Sign : ~bits;
  double number;
  std::memcpy(&number, &bits, sizeof number);
  return number;
}

bool ALLZERO(const std::uint8_t* bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

void VISUALVAL(char type, const std::uint8_t* bytes, std::size_t length, TypedValue& value) {
  switch (type) {
    case 'I': {
      // A length that does not fit the type leaves the switch by break, here and in the cases
      // below, and ends as flagged hexadecimal after it; a value that was handled returns instead.
      if (length != 4) break;
      char text[12];
      const auto number = static_cast<std::int32_t>(LITTLEND(bytes, 4));
      SETTEXT(value, ValueKind::Number, text,
              static_cast<std::size_t>(std::to_chars(text, text + sizeof text, number).ptr - text));
      return;
    }
    case 'Y': {
      if (length != 8) break;
      // The integer counts ten-thousandths, so the text is built from whole numbers and no decimal
      // is lost to a double: -12345 becomes "-1.2345" and -5 becomes "-0.0005".
      const auto units = static_cast<std::int64_t>(LITTLEND(bytes, 8));
      // The magnitude as unsigned, which holds that of the most negative value too.
      std::uint64_t magnitude = static_cast<std::uint64_t>(units);
      char text[24];
      char* at = text;
      if (units < 0) {
        *at++ = '-';
        // Unsigned subtraction wraps by definition, so the most negative value gives 2^63, where
        // negating the signed number would overflow.
        magnitude = 0 - magnitude;
      }
      at = PUTDIGIT(at, magnitude / 10000, 1);
      *at++ = '.';
      // The remainder needs its front zeros: 10005 units are "1.0005", not "1.5".
      at = PUTDIGIT(at, magnitude % 10000, 4);
      SETTEXT(value, ValueKind::Number, text, static_cast<std::size_t>(at - text));
      return;
    }
    case 'B': {
      if (length != 8) break;
      const std::uint64_t bits = LITTLEND(bytes, 8);
      double number;
      std::memcpy(&number, &bits, sizeof number);
      DBLVAL(number, value);
      return;
    }
    case 'T': {
      if (length != 8) break;
      // The first four bytes are the Julian day number and the last four the milliseconds of that
      // day, each little-endian by itself.
      const auto day = static_cast<std::int64_t>(LITTLEND(bytes, 4));
      const auto milliseconds = static_cast<std::int64_t>(LITTLEND(bytes + 4, 4));
      // Eight zero bytes are an empty field, not a bad one, so the value is Null without a flag.
      // STAMPVAL would refuse day 0 and flag it.
      if (day == 0 && milliseconds == 0) {
        SETNULL(value, false);
      } else {
        STAMPVAL(day, milliseconds, bytes, value);
      }
      return;
    }
    default:  // Q: its bytes as they are
      HEXVAL(bytes, length, value);
      return;
  }
  SETHEX(value, bytes, length, true);
}

void LEVEL7VAL(char type, const std::uint8_t* bytes, std::size_t length, TypedValue& value) {
  // The two integer types take four bytes and the others eight. The check comes first because the
  // cases below read that many bytes without looking at length again.
  const bool wide = type == 'I' || type == '+' ? length == 4 : length == 8;
  if (!wide) {
    SETHEX(value, bytes, length, true);
    return;
  }
  // Zero bytes can mean "no value" because a real integer 0 is stored as 80 00 00 00 and a double
  // 0 with its top bit set. The test must come before decoding, which would turn four zero bytes
  // into -2147483648.
  if (ALLZERO(bytes, length)) {
    SETNULL(value, false);
    return;
  }
  switch (type) {
    case 'I':
    case '+': {
      const auto number =
          static_cast<std::int32_t>(static_cast<std::uint32_t>(BIGEND(bytes, 4)) ^ 0x80000000u);
      char text[12];
      SETTEXT(value, ValueKind::Number, text,
              static_cast<std::size_t>(std::to_chars(text, text + sizeof text, number).ptr - text));
      return;
    }
    case 'O':
      DBLVAL(LEVEL7DBL(bytes), value);
      return;
    default: {  // @: milliseconds from the start of the day before 0001-01-01
      const std::uint64_t bits = BIGEND(bytes, 8);
      double count;
      std::memcpy(&count, &bits, sizeof count);
      // Written as a negated "in range" so that a NaN, for which both comparisons are false, is
      // refused too. The upper bound also keeps llround within 64 bits.
      if (!(count >= 0 &&
            count < static_cast<double>((LastDay - OrdinalToJulian + 1) * DayMilliseconds))) {
        SETHEX(value, bytes, length, true);
        return;
      }
      const auto milliseconds = static_cast<std::int64_t>(std::llround(count));
      // One day's worth of milliseconds, 86400000, gives day 1 and so Julian day 1721426, which is
      // 0001-01-01 at midnight.
      STAMPVAL(milliseconds / DayMilliseconds + OrdinalToJulian, milliseconds % DayMilliseconds,
               bytes, value);
      return;
    }
  }
}

}  // namespace

bool ISTYPED(char type, BinaryLayout layout) {
  switch (type) {
    case 'N':
    case 'F':
    case 'D':
    case 'L':
      return true;
    case 'Y':
    case 'B':
    case 'T':
    case 'Q':
      return layout == BinaryLayout::Visual;
    case 'I':
      return layout != BinaryLayout::None;
    case '+':
    case 'O':
    case '@':
      return layout == BinaryLayout::Level7;
    default:
      return false;
  }
}

void TYPEDVAL(char type, BinaryLayout layout, const std::uint8_t* bytes, std::size_t length,
              TypedValue& value) {
  switch (type) {
    case 'N':
    case 'F':
      NUMVAL(bytes, length, value);
      return;
    case 'D':
      DATEVAL(bytes, length, value);
      return;
    case 'L':
      BOOLVAL(bytes, length, value);
      return;
    default:
      // Writers put dBase 7's double into other kinds of table too.
      if (layout == BinaryLayout::Level7 || type == 'O') {
        LEVEL7VAL(type, bytes, length, value);
      } else {
        VISUALVAL(type, bytes, length, value);
      }
      return;
  }
}

void NUMVAL(const std::uint8_t* bytes, std::size_t length, TypedValue& value) {
  UNPAD(bytes, length);
  if (length == 0) {
    SETNULL(value, false);
    return;
  }
  // sign? digits [. digits] [e sign? digits], with a digit before or after the point.
  std::size_t at = 0;
  const bool negative = bytes[0] == '-';
  if (bytes[0] == '-' || bytes[0] == '+') ++at;
  // From here on the value is cut by positions. In "-007.50e3" whole is 1, wholeEnd 4, fraction 5,
  // fractionEnd 7 and exponent 7, and the text put together below is "-7.50e3".
  const std::size_t whole = at;
  while (at < length && ISDIGIT(bytes[at])) ++at;
  const std::size_t wholeEnd = at;
  std::size_t fraction = at;
  std::size_t fractionEnd = at;
  if (at < length && bytes[at] == '.') {
    fraction = ++at;
    while (at < length && ISDIGIT(bytes[at])) ++at;
    fractionEnd = at;
  }
  const std::size_t exponent = at;
  bool valid = wholeEnd > whole || fractionEnd > fraction;
  if (valid && at < length && (bytes[at] == 'e' || bytes[at] == 'E')) {
    ++at;
    if (at < length && (bytes[at] == '-' || bytes[at] == '+')) ++at;
    const std::size_t digits = at;
    // Zeros in front of the exponent do not count towards the limit: "1e00005" has one digit that
    // counts and passes. An "e" with no digit after it makes the value invalid.
    std::size_t first = at;
    while (at < length && ISDIGIT(bytes[at])) ++at;
    while (first + 1 < at && bytes[first] == '0') ++first;
    // PostgreSQL's numeric type fails a load beyond about 16000 decimal places: an
    // exponent of more than four digits is no number a table means.
    valid = at > digits && at - first <= MaxExponentDigits;
  }
  // Bytes left over after a valid start, as in "12A", also make the whole value a String; no part
  // of it is taken as a number.
  if (!valid || at != length) {
    SETKEPT(value, bytes, length);
    return;
  }
  // Stops at the last whole digit, so "000" keeps one "0". With no whole digits, as in ".5", first
  // equals wholeEnd and a "0" is written instead.
  std::size_t first = whole;
  while (first + 1 < wholeEnd && bytes[first] == '0') ++first;
  ShortString<MaxTypedText>& text = value.Text;
  text.clear();
  if (negative) text.push_back('-');
  if (first == wholeEnd) {
    text.push_back('0');
  } else {
    text.append(std::string_view(reinterpret_cast<const char*>(bytes + first), wholeEnd - first));
  }
  if (fractionEnd > fraction) {
    text.push_back('.');
    text.append(
        std::string_view(reinterpret_cast<const char*>(bytes + fraction), fractionEnd - fraction));
  }
  // Copies the exponent as stored, its sign and zeros included; without one, exponent equals
  // length and nothing is added.
  text.append(std::string_view(reinterpret_cast<const char*>(bytes + exponent), length - exponent));
  value.Kind = ValueKind::Number;
  value.Flagged = false;
}

void DATEVAL(const std::uint8_t* bytes, std::size_t length, TypedValue& value) {
  // Most dates fill their field with digits: nothing to unpad.
  if (length != 8 || !ISDIGIT(bytes[0]) || !ISDIGIT(bytes[7])) UNPAD(bytes, length);
  // Starts true, so a value with nothing left after unpadding is Null as well as one of zeros
  // only.
  bool zeros = true;
  bool digits = length == 8;
  for (std::size_t i = 0; i < length; ++i) {
    zeros = zeros && bytes[i] == '0';
    digits = digits && ISDIGIT(bytes[i]);
  }
  if (zeros) {
    SETNULL(value, false);
    return;
  }
  // The order matters: DAYDIGITS reads eight bytes and takes them for digits, which only the first
  // test makes sure of.
  if (!digits || !DAYDIGITS(bytes)) {
    SETKEPT(value, bytes, length);
    return;
  }
  char text[10];
  SETTEXT(value, ValueKind::Date, text, DATETEXT(bytes, text) - text);
}

bool DAYDIGITS(const std::uint8_t* bytes) {
  auto number = [bytes](std::size_t from, std::size_t count) {
    std::int64_t result = 0;
    for (std::size_t i = from; i < from + count; ++i) result = 10 * result + (bytes[i] - '0');
    return result;
  };
  const std::int64_t year = number(0, 4);
  const std::int64_t month = number(4, 2);
  const std::int64_t day = number(6, 2);
  // The month is tested before MONTHLEN uses it. "20240229" passes, as 2024 is a leap year, and
  // "20230229" does not.
  return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= MONTHLEN(year, month);
}

void BOOLVAL(const std::uint8_t* bytes, std::size_t length, TypedValue& value) {
  UNPAD(bytes, length);
  if (length == 1) {
    switch (bytes[0]) {
      case 'T':
      case 't':
      case 'Y':
      case 'y':
        SETTEXT(value, ValueKind::Bool, "true", 4);
        return;
      case 'F':
      case 'f':
      case 'N':
      case 'n':
        SETTEXT(value, ValueKind::Bool, "false", 5);
        return;
      default:
        break;
    }
  }
  SETNULL(value, false);
}

void DBLVAL(double number, TypedValue& value) {
  if (!std::isfinite(number)) {
    SETNULL(value, true);
    return;
  }
  // The shortest form of a double takes at most 24 characters, and to_chars writes a point
  // whatever the locale.
  char text[32];
  SETTEXT(value, ValueKind::Number, text,
          static_cast<std::size_t>(std::to_chars(text, text + sizeof text, number).ptr - text));
}

void HEXVAL(const std::uint8_t* bytes, std::size_t length, TypedValue& value) {
  // Bytes beyond the 255th are dropped without a flag, so that the digits fit both the buffer and
  // Text.
  if (length > MaxTypedText / 2) length = MaxTypedText / 2;
  char text[MaxTypedText];
  HEXRUN(bytes, length, text);
  SETTEXT(value, ValueKind::Hex, text, 2 * length);
}

void HEXRUN(const std::uint8_t* bytes, std::size_t count, char* out) {
  for (std::size_t i = 0; i < count; ++i) {
    out[2 * i] = HexDigits[bytes[i] >> 4];
    out[2 * i + 1] = HexDigits[bytes[i] & 0x0F];
  }
}

void STAMPVAL(std::int64_t day, std::int64_t milliseconds, const std::uint8_t* stored,
              TypedValue& value) {
  if (milliseconds < 0 || milliseconds >= DayMilliseconds) {
    SETHEX(value, stored, 8, true);
    return;
  }
  // Writers store the time of a second as a few milliseconds less.
  std::int64_t seconds = (milliseconds + 500) / 1000;
  if (seconds == 86400) {
    seconds = 0;
    ++day;
  }
  if (day < FirstDay || day > LastDay) {
    SETHEX(value, stored, 8, true);
    return;
  }
  // The Gregorian date of a Julian day number.
  const std::int64_t a = day + 32044;
  const std::int64_t b = (4 * a + 3) / 146097;
  const std::int64_t c = a - 146097 * b / 4;
  const std::int64_t d = (4 * c + 3) / 1461;
  const std::int64_t e = c - 1461 * d / 4;
  const std::int64_t m = (5 * e + 2) / 153;
  const std::int64_t dayOfMonth = e - (153 * m + 2) / 5 + 1;
  const std::int64_t month = m + 3 - 12 * (m / 10);
  const std::int64_t year = 100 * b + d - 4800 + m / 10;
  // Exactly the 19 characters of the form, with no closing zero; the day check above keeps the
  // year to four digits.
  char text[19];
  char* at = PUTDIGIT(text, static_cast<std::uint64_t>(year), 4);
  *at++ = '-';
  at = PUTDIGIT(at, static_cast<std::uint64_t>(month), 2);
  *at++ = '-';
  at = PUTDIGIT(at, static_cast<std::uint64_t>(dayOfMonth), 2);
  *at++ = 'T';
  at = PUTDIGIT(at, static_cast<std::uint64_t>(seconds / 3600), 2);
  *at++ = ':';
  at = PUTDIGIT(at, static_cast<std::uint64_t>(seconds / 60 % 60), 2);
  *at++ = ':';
  at = PUTDIGIT(at, static_cast<std::uint64_t>(seconds % 60), 2);
  SETTEXT(value, ValueKind::Timestamp, text, static_cast<std::size_t>(at - text));
}

}  // namespace karvel
