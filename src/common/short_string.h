// Short strings: byte strings with a fixed capacity.
//
// Every text of the program is one of these. Storing or appending more than the capacity
// keeps the first bytes and drops the rest without notice, which is the program's rule for
// all of its texts. Two strings are equal when they hold the same bytes. The type converts
// to std::string_view, so any routine that takes a view accepts any capacity.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace karvel {

template <std::size_t Capacity>
class ShortString {
  static_assert(Capacity >= 1 && Capacity <= 65535, "a short string holds 1 to 65535 bytes");
  // The length takes one byte where the capacity allows, as the program's own texts do.
  using Length = std::conditional_t<(Capacity <= 255), std::uint8_t, std::uint16_t>;

 public:
  static constexpr std::size_t capacity = Capacity;

  constexpr ShortString() = default;
  constexpr ShortString(std::string_view text) { assign(text); }
  constexpr ShortString(const char* text) : ShortString(std::string_view(text)) {}
  template <std::size_t Other>
  constexpr ShortString(const ShortString<Other>& other) {
    assign(other.view());
  }

  constexpr void assign(std::string_view text) {
    length_ = 0;
    append(text);
  }
  constexpr void append(std::string_view text) {
    std::size_t room = Capacity - length_;
    std::size_t count = text.size() < room ? text.size() : room;
    for (std::size_t i = 0; i < count; ++i) bytes_[length_ + i] = text[i];
    length_ = static_cast<Length>(length_ + count);
  }
  constexpr void push_back(char byte) {
    if (length_ < Capacity) bytes_[length_++] = byte;
  }
  // Keeps the first count bytes; a count beyond the length changes nothing.
  constexpr void truncate(std::size_t count) {
    if (count < length_) length_ = static_cast<Length>(count);
  }
  constexpr void clear() { length_ = 0; }

  constexpr ShortString& operator+=(std::string_view text) {
    append(text);
    return *this;
  }

  constexpr std::size_t size() const { return length_; }
  constexpr bool empty() const { return length_ == 0; }
  constexpr const char* data() const { return bytes_; }
  constexpr char* data() { return bytes_; }
  // 0-based access; callers stay below size().
  constexpr char operator[](std::size_t index) const { return bytes_[index]; }
  constexpr char& operator[](std::size_t index) { return bytes_[index]; }

  constexpr std::string_view view() const { return std::string_view(bytes_, length_); }
  constexpr operator std::string_view() const { return view(); }

  friend constexpr bool operator==(const ShortString& left, std::string_view right) {
    return left.view() == right;
  }
  // Two strings of one capacity: without this, C++20 finds the comparison above both ways
  // round, which clang reports as ambiguous. A template, so that it takes no conversions
  // and a literal still goes to the one above.
  template <typename Other>
  requires std::same_as<Other, ShortString>
  friend constexpr bool operator==(const ShortString& left, const Other& right) {
    return left.view() == right.view();
  }

 private:
  Length length_ = 0;
  char bytes_[Capacity] = {};
};

// Joins any number of pieces into a string of the given capacity, cut at its end.
template <std::size_t Capacity, typename... Pieces>
constexpr ShortString<Capacity> JOINSTR(const Pieces&... pieces) {
  ShortString<Capacity> result;
  (result.append(std::string_view(pieces)), ...);
  return result;
}

}  // namespace karvel
