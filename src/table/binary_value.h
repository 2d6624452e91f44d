// The binary values of dBase 7 tables, decoded from their stored bytes: long integers (I)
// and autoincrement numbers (+), doubles (O) and timestamps (@). Each is stored big-endian so
// that the bytes sort as the values do, and a field whose bytes are all zero holds no value,
// which is what dBase writes for an empty field. Pure functions of the bytes.
#pragma once

#include <cstdint>

namespace karvel {

// What a field's bytes hold.
enum class BinaryValue : std::uint8_t {
  None,     // every byte is zero: no value
  Value,    // a value, decoded
  Invalid,  // a timestamp outside the years 1 to 9999, or not a number
};

// An I or + field (4 bytes): a signed 32-bit number, big-endian with its top bit inverted,
// so 80 00 00 01 is 1 and 7F FF FF FF is -1.
BinaryValue DB7LONG(const std::uint8_t* value, std::int32_t& number);

// An O field (8 bytes): a big-endian IEEE-754 double whose sign bit is set for a value >= 0
// and whose every bit is inverted for a value < 0.
BinaryValue DB7DBL(const std::uint8_t* value, double& number);

// The parts of a timestamp, in the proleptic Gregorian calendar.
struct StampParts {
  std::int32_t Year = 0;
  std::uint8_t Month = 0;
  std::uint8_t Day = 0;
  std::uint8_t Hour = 0;
  std::uint8_t Minute = 0;
  std::uint8_t Second = 0;
  std::uint16_t Millisecond = 0;
};

// An @ field (8 bytes): a big-endian IEEE-754 double (its sign bit as it is) that counts
// milliseconds from the day before 0001-01-01, to the nearest millisecond.
BinaryValue DB7STAMP(const std::uint8_t* value, StampParts& parts);

}  // namespace karvel
