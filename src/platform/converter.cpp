// Conversion to UTF-8 by iconv; see converter.h.
#include "platform/converter.h"

#include <errno.h>
#include <iconv.h>

#include "common/short_string.h"

namespace karvel {

namespace {

// Keeps one iconv descriptor in a Converter between CVOPEN and CVCLOSE. CVRUN and CVRESET pass it
// on unchecked, so they need an open converter. iconv_open fails with -1, which is never stored:
// null alone means closed.
const iconv_t Closed = reinterpret_cast<iconv_t>(-1);

iconv_t descriptor(const Converter& converter) {
  return static_cast<iconv_t>(converter.handle);
}

}  // namespace

bool CVOPEN(Converter& converter, std::string_view codePage) {
  converter.handle = nullptr;
  if (codePage.empty() || codePage.find('/') != std::string_view::npos) return false;
  // The name as a C string; one byte more than any code page name needs.
  ShortString<128> name = codePage;
  // A full name leaves no room for the NUL: 127 bytes still fit, 128 are refused.
  if (name.size() == name.capacity) return false;
  name.push_back('\0');
  iconv_t handle = ::iconv_open("UTF-8", name.data());
  if (handle == Closed) return false;
  converter.handle = handle;
  return true;
}

ConvertStop CVRUN(Converter& converter, const char*& in, std::size_t& inLeft, char*& out,
                  std::size_t& outLeft) {
  char* from = const_cast<char*>(in);
  const std::size_t done = ::iconv(descriptor(converter), &from, &inLeft, &out, &outLeft);
  const int error = errno;
  in = from;
  if (done != static_cast<std::size_t>(-1)) return ConvertStop::Done;
  if (error == E2BIG) return ConvertStop::Full;
  // Here in stands at the first byte of the cut character, which must be passed again with its
  // remaining bytes.
  if (error == EINVAL) return ConvertStop::Incomplete;
  return ConvertStop::Invalid;
}

void CVRESET(Converter& converter, char*& out, std::size_t& outLeft) {
  // When the held output does not fit, the second call drops it, as the first state must be
  // reached regardless.
  if (::iconv(descriptor(converter), nullptr, nullptr, &out, &outLeft) ==
      static_cast<std::size_t>(-1))
    ::iconv(descriptor(converter), nullptr, nullptr, nullptr, nullptr);
}

void CVCLOSE(Converter& converter) {
  if (converter.handle != nullptr) ::iconv_close(descriptor(converter));
  converter.handle = nullptr;
}

}  // namespace karvel
