// Sets the command line that the program sees: the platform gets a fake argv whose program
// path names the run KARVEL and whose one argument is the whole command tail, and the
// tokenizer splits it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cmdline/tokenizer.h"
#include "platform/process.h"

namespace karvel::test {

inline constexpr std::string_view ProgramPath = "/usr/local/bin/KARVEL";

inline void commandLine(std::string_view tail, std::string_view program = ProgramPath) {
  // PLATINIT keeps the pointers, so the words live on until the next call.
  static std::vector<std::string> words;
  static std::vector<char*> argv;
  words = {std::string(program), std::string(tail)};
  argv = {words[0].data(), words[1].data(), nullptr};
  PLATINIT(2, argv.data());
  TOKINIT();
}

}  // namespace karvel::test
