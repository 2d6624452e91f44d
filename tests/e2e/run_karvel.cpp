// The child-process runner; see run_karvel.h.
#include "run_karvel.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

namespace karvel::test {

namespace {

// The status the wrapper is told to end with when it found errors (--error-exitcode); the
// program itself never ends with it.
constexpr int WrapperErrorStatus = 99;

// AddressSanitizer reserves terabytes of address space for its shadow memory, so a sanitized
// program cannot start under an address-space limit. The sanitizer option applies to the
// whole build, these tests as well as the program.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KARVEL_TESTS_SANITIZED
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(KARVEL_TESTS_SANITIZED)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

// An unnamed file holding bytes, positioned at its start.
int bytesFile(const std::string& bytes) {
  FILE* file = std::tmpfile();
  if (file == nullptr) return -1;
  int handle = ::dup(::fileno(file));
  std::fclose(file);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = ::write(handle, bytes.data() + done, bytes.size() - done);
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
  ::lseek(handle, 0, SEEK_SET);
  return handle;
}

std::string readAll(int handle) {
  std::string bytes;
  ::lseek(handle, 0, SEEK_SET);
  char block[65536];
  ssize_t got;
  while ((got = ::read(handle, block, sizeof block)) > 0)
    bytes.append(block, static_cast<std::size_t>(got));
  ::close(handle);
  return bytes;
}

// A pseudo-terminal whose output processing is off, so that its bytes arrive as written;
// its parent side in primary, its child side in secondary. False when there is none.
bool openTerminal(int& primary, int& secondary) {
  primary = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (primary < 0) return false;
  if (::grantpt(primary) == 0 && ::unlockpt(primary) == 0) {
    const char* name = ::ptsname(primary);
    secondary = name == nullptr ? -1 : ::open(name, O_RDWR | O_NOCTTY);
    termios settings;
    if (secondary >= 0 && ::tcgetattr(secondary, &settings) == 0) {
      settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      if (::tcsetattr(secondary, TCSANOW, &settings) == 0) return true;
    }
    if (secondary >= 0) ::close(secondary);
  }
  ::close(primary);
  return false;
}

// Everything the child writes on the terminal. The read ends once the child, the last one
// holding the other side, has closed it; Linux first hands out every byte still on the way.
std::string readTerminal(int primary) {
  std::string bytes;
  char block[4096];
  for (;;) {
    ssize_t got = ::read(primary, block, sizeof block);
    if (got > 0) {
      bytes.append(block, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  ::close(primary);
  return bytes;
}

std::vector<std::string> wrapperWords() {
  std::vector<std::string> words;
  const char* wrapper = ::getenv("KARVEL_WRAPPER");
  if (wrapper == nullptr) return words;
  std::istringstream text(wrapper);
  for (std::string word; text >> word;) words.push_back(word);
  return words;
}

}  // namespace

std::string KarvelPath() {
  return KARVEL_BINARY;
}

bool Wrapped() {
  return !wrapperWords().empty();
}

Outcome RunKarvel(const Run& run) {
  const std::string program = run.program.empty() ? KarvelPath() : run.program;
  // A wrapper started with a standard handle closed takes that handle for files of its own,
  // and the program then uses them: such a run goes without the wrapper.
  std::vector<std::string> words = run.closedOutput || run.closedInput || run.outside
                                       ? std::vector<std::string>{}
                                       : wrapperWords();
  const bool wrapped = !words.empty();
  std::string logPath;
  if (wrapped) {
    logPath = (std::filesystem::temp_directory_path() / "karvel-wrapper-XXXXXX").string();
    int log = ::mkstemp(logPath.data());
    if (log < 0) return Outcome{};
    ::close(log);
    words.push_back("--log-file=" + logPath);
  }
  words.push_back(program);
  words.insert(words.end(), run.args.begin(), run.args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int input =
      run.inputFile.empty() ? bytesFile(run.input) : ::open(run.inputFile.c_str(), O_RDONLY);
  int output = run.outputFile.empty() ? bytesFile("") : ::open(run.outputFile.c_str(), O_WRONLY);
  int error = bytesFile("");
  Outcome outcome;
  if (input < 0 || output < 0 || error < 0) return outcome;
  int terminal = -1;
  int terminalChild = -1;
  if (run.terminal && !openTerminal(terminal, terminalChild)) {
    ADD_FAILURE() << "no pseudo-terminal";
    return outcome;
  }

  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(input, 0);
    ::dup2(output, 1);
    ::dup2(error, 2);
    if (run.terminal) {
      ::dup2(terminalChild, 1);
      ::dup2(terminalChild, 2);
      ::close(terminalChild);
      ::close(terminal);
    }
    if (run.closedOutput) ::close(1);
    if (run.closedInput) ::close(0);
    if (run.addressSpace != 0 && !wrapped && !Sanitized) {
      rlimit limit{run.addressSpace, run.addressSpace};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(125);
    }
    if (run.timeLimit != 0) ::alarm(wrapped ? 10 * run.timeLimit : run.timeLimit);
    if (!run.workDir.empty() && ::chdir(run.workDir.c_str()) != 0) ::_exit(126);
    if (!run.threads.empty() && ::setenv("KARVEL_THREADS", run.threads.c_str(), 1) != 0)
      ::_exit(124);
    if (wrapped) {
      ::execvp(argv[0], argv.data());
    } else {
      ::execv(program.c_str(), argv.data());
    }
    ::_exit(127);
  }
  ::close(input);
  if (run.terminal) {
    ::close(terminalChild);
    if (child > 0)
      outcome.out = readTerminal(terminal);
    else
      ::close(terminal);
  }
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  if (child > 0 && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  if (child > 0 && WIFSIGNALED(status)) outcome.status = 128 + WTERMSIG(status);
  if (run.terminal) {
    ::close(output);
  } else if (run.outputFile.empty()) {
    outcome.out = readAll(output);
  } else {
    ::close(output);
  }
  outcome.err = readAll(error);
  if (wrapped) {
    std::string log = readAll(::open(logPath.c_str(), O_RDONLY));
    ::unlink(logPath.c_str());
    std::string command;
    for (const std::string& word : words) command += " " + word;
    if (outcome.status == WrapperErrorStatus || !log.empty())
      ADD_FAILURE() << "the wrapper reported errors (status " << outcome.status << ") for"
                    << command << "\n"
                    << log;
  }
  return outcome;
}

std::string Lines(const std::vector<std::string>& lines, const std::string& eol) {
  std::string text;
  for (const std::string& line : lines) text += line + eol;
  return text;
}

}  // namespace karvel::test
