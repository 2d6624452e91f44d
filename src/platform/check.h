// Assertions of the checked build: conditions that the code relies on and that no input
// may break, such as a write staying inside the room it was given. AddressSanitizer cannot
// see an overrun that stays inside one of the program's own buffers; these can.
//
// A build defines KARVEL_ASSERTIONS to turn them on (the sanitize preset does). In every
// other build the condition is still compiled, so it cannot go stale, and then dropped as
// dead code: it must have no effect of its own.
#pragma once

namespace karvel {

#if defined(KARVEL_ASSERTIONS)
inline constexpr bool AssertionsOn = true;
#else
inline constexpr bool AssertionsOn = false;
#endif

// Writes "KARVEL: assertion failed: <condition> (<file>:<line>)" on standard error and
// aborts, without exit handlers: the program's state is not to be trusted any more.
[[noreturn]] void ASSRTERR(const char* condition, const char* file, int line);

}  // namespace karvel

#define KARVEL_ASSERT(condition)                          \
  do {                                                    \
    if (::karvel::AssertionsOn && !(condition))           \
      ::karvel::ASSRTERR(#condition, __FILE__, __LINE__); \
  } while (false)
