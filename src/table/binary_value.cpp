// The binary values of dBase 7 tables; see binary_value.h.
#include "table/binary_value.h"

#include <cmath>
#include <cstring>

#include "common/byte_order.h"

namespace karvel {

namespace {

inline constexpr std::uint64_t SignBit = std::uint64_t{1} << 63;
inline constexpr std::int64_t DayMilliseconds = 86'400'000;
// The day number of 1970-01-01, counting 0001-01-01 as day 1.
inline constexpr std::int64_t UnixDay = 719'163;
// The day number of 9999-12-31.
inline constexpr std::int64_t LastDay = 3'652'059;

// Reads width bytes at value, so the caller must supply at least that many.
bool ALLZERO(const std::uint8_t* value, int width) {
  for (int i = 0; i < width; ++i)
    if (value[i] != 0) return false;
  return true;
}

// Copies the bit pattern unchanged; a cast to double would convert the integer's numeric value
// instead.
double TODOUBLE(std::uint64_t bits) {
  double number;
  std::memcpy(&number, &bits, sizeof number);
  return number;
}

// The date of a day counted from 1970-01-01, by the civil calendar's 400-year eras.
void CIVIL(std::int64_t days, StampParts& parts) {
  // Moves the origin to 0000-03-01: years that begin in March have their leap day last, so month
  // lengths before it never shift.
  days += 719'468;
  const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
  const std::int64_t dayOfEra = days - era * 146'097;
  // The divisions take out the leap days passed so far, so that 365 divides evenly; the last one
  // keeps day 146,096 in year 399.
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months from March on repeat a 153-day pattern every five: 1970-01-01 has dayOfYear 306, so
  // monthIndex 10, January, which belongs to the next civil year.
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  parts.Year = static_cast<std::int32_t>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  parts.Month = static_cast<std::uint8_t>(month);
  parts.Day = static_cast<std::uint8_t>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
}

}  // namespace

BinaryValue DB7LONG(const std::uint8_t* value, std::int32_t& number) {
  number = 0;
  if (ALLZERO(value, 4)) return BinaryValue::None;
  // Zero bytes would decode to -2147483648, so that number cannot be told from an empty field.
  const auto bits = static_cast<std::uint32_t>(BIGEND(value, 4)) ^ 0x8000'0000u;
  number = static_cast<std::int32_t>(bits);
  return BinaryValue::Value;
}

BinaryValue DB7DBL(const std::uint8_t* value, double& number) {
  number = 0;
  if (ALLZERO(value, 8)) return BinaryValue::None;
  const std::uint64_t stored = BIGEND(value, 8);
  // A clear top bit marks a negative: 40 0F FF FF FF FF FF FF inverts to BF F0 and zeros, -1.0.
  number = TODOUBLE((stored & SignBit) != 0 ? stored ^ SignBit : ~stored);
  return BinaryValue::Value;
}

BinaryValue DB7STAMP(const std::uint8_t* value, StampParts& parts) {
  parts = StampParts{};
  if (ALLZERO(value, 8)) return BinaryValue::None;
  const double milliseconds = TODOUBLE(BIGEND(value, 8));
  // Beyond 9999-12-31 and before 0001-01-01 no date is shown; NaN fails both tests.
  if (!(milliseconds >= static_cast<double>(DayMilliseconds) &&
        milliseconds < static_cast<double>((LastDay + 1) * DayMilliseconds)))
    return BinaryValue::Invalid;
  const auto total = static_cast<std::int64_t>(std::llround(milliseconds));
  const std::int64_t day = total / DayMilliseconds;
  // Rounding can carry a time within half a millisecond of the upper limit into the day after
  // LastDay; parts is still all zero here.
  if (day > LastDay) return BinaryValue::Invalid;
  std::int64_t inDay = total % DayMilliseconds;
  CIVIL(day - UnixDay, parts);
  parts.Millisecond = static_cast<std::uint16_t>(inDay % 1000);
  inDay /= 1000;
  parts.Second = static_cast<std::uint8_t>(inDay % 60);
  inDay /= 60;
  parts.Minute = static_cast<std::uint8_t>(inDay % 60);
  parts.Hour = static_cast<std::uint8_t>(inDay / 60);
  return BinaryValue::Value;
}

}  // namespace karvel
