// Runs the karvel executable as a child process and collects what it wrote.
//
// A run is the arguments, the name the program sees as argv[0], the working directory and
// the bytes of standard input; its result is standard output, standard error and the exit
// status, exactly as the program produced them. Output is caught in unnamed temporary files,
// not pipes, so a large report cannot stall the child.
//
// When the environment variable KARVEL_WRAPPER holds a command (for instance "valgrind -q
// --error-exitcode=99"), every run executes that command with --log-file=<a scratch file>,
// the program and its arguments appended. Its report goes to the log, not to the stderr
// the case compares; a non-empty log or status 99 fails the test that made the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace karvel::test {

struct Run {
  std::vector<std::string> args = {};
  std::string workDir = {};     // the child's working directory; empty keeps the test's own
  std::string input = {};       // standard input
  std::string program = {};     // the file executed; empty is the karvel under test
  std::string outputFile = {};  // standard output goes to this file instead (e.g. /dev/full)
  // Standard output is closed when the program starts. Such a run goes without a wrapper,
  // which would take the free handle for a file of its own.
  bool closedOutput = false;
  // Standard input is closed when the program starts; such a run goes without a wrapper too.
  bool closedInput = false;
  // Standard input is this file or directory instead of the bytes of input.
  std::string inputFile = {};
  // Standard output and standard error are one terminal (a pseudo-terminal that passes
  // bytes unchanged), as in an interactive session: Outcome::out then holds all that the
  // program wrote on either, in the order it arrived, and Outcome::err is empty.
  bool terminal = false;
  // The child's address space in bytes (RLIMIT_AS); 0 leaves it unlimited. A wrapper and
  // the address sanitizer need far more room than the program itself, so the limit is not
  // applied under either.
  std::uint64_t addressSpace = 0;
  // Seconds after which SIGALRM ends the child, so a hang fails as status 142 instead of
  // stalling the suite; 0 for no limit. A wrapper gets ten times as long.
  unsigned timeLimit = 0;
  // The environment variable KARVEL_THREADS of the child; empty leaves the test's own.
  std::string threads = {};
  // The program is another one (a database client, jq), run as it is: never under the
  // wrapper, which checks karvel alone.
  bool outside = false;
};

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, or 128 + the signal that ended the child
};

// The path of the karvel executable under test.
std::string KarvelPath();

// argv[0] is program (or the executable's path): the run name comes from its last part.
Outcome RunKarvel(const Run& run);

// True when the runs go through KARVEL_WRAPPER.
bool Wrapped();

// Lines, each followed by eol: the byte-exact form of expected output.
std::string Lines(const std::vector<std::string>& lines, const std::string& eol = "\r\n");

}  // namespace karvel::test
