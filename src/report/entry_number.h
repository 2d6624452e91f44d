// The pieces that the listing makes its entries of: the number line that starts each
// entry ("--------- " and the record number), with the number counted up in place as
// decimal text (formatting it anew for every record would cost as much as the rest of an
// entry); and the line end as two bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace karvel {

// Every value starts in this column, after its field's name and blanks.
inline constexpr std::size_t ValueColumn = 13;

// eol as two bytes, copied whole: with a one-byte eol, what comes after it overwrites the
// second.
inline void EOLPAIR(std::string_view eol, char (&pair)[2]) {
  pair[0] = eol[0];
  pair[1] = eol.size() > 1 ? eol[1] : '\n';
}

struct EntryNumber {
  char digits[10] = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0'};
  std::size_t first = 9;  // the first digit shown
};

// Counts number up by one, from 0 to 1 for the first record.
inline void NEXTNUM(EntryNumber& number) {
  // A count has at most 10 digits, so the carry never runs off the front.
  std::size_t at = 9;
  while (number.digits[at] == '9') number.digits[at--] = '0';
  ++number.digits[at];
  if (at < number.first) number.first = at;
}

// Sets number to value, which has at most 10 digits.
inline void NUMSET(EntryNumber& number, std::uint32_t value) {
  std::size_t at = sizeof number.digits;
  do {
    number.digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  number.first = at;
  while (at > 0) number.digits[--at] = '0';
}

// Makes number that of the record numbered value, the one before having been counted:
// counted up by one from there, or set anew after a gap.
inline void NUMSTEP(EntryNumber& number, std::uint32_t& counted, std::uint32_t value) {
  if (value - counted == 1) {
    NEXTNUM(number);
  } else {
    NUMSET(number, value);
  }
  counted = value;
}

// Writes the number line at start, ended by the first eolSize bytes of eol, and returns
// where it ends. It writes up to 22 bytes, whatever it keeps.
inline char* PUTNUMLN(const EntryNumber& number, char* start, const char (&eol)[2],
                      std::size_t eolSize) {
  // All ten digits go in first, so that the leading zeros fall where the hyphens then go.
  const std::size_t digits = sizeof number.digits - number.first;
  std::memcpy(start + 10 - number.first, number.digits, sizeof number.digits);
  std::memcpy(start, "--------- ", 10);
  std::memcpy(start + 10 + digits, eol, 2);
  return start + 10 + digits + eolSize;
}

}  // namespace karvel
