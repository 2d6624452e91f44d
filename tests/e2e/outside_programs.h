// The outside programs that read what karvel writes for them: a PostgreSQL server of the
// test's own, sqlite3, jq and Python's json module.
//
// PostgreSQL runs from Debian's postgresql package (initdb and pg_ctl under
// /usr/lib/postgresql/<version>/bin) with its data and its Unix socket in a temporary
// directory and no TCP port, started once a test process and stopped when it ends; its
// notices (the "does not exist, skipping" of each DROP TABLE IF EXISTS) are not sent. initdb
// refuses to run as root, so under root (as in CI) the server runs as the user nobody,
// which then owns the directory. Each load goes into a fresh database. A program that is
// not installed makes the test skip with a message that names its package.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "run_karvel.h"
#include "support/temp_dir.h"

namespace karvel::test {

// The program's path when it is found on PATH; empty otherwise.
inline std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string full = dir + "/" + name;
    if (::access(full.c_str(), X_OK) == 0) return full;
  }
  return {};
}

// Debian's own Python, which reads with the Debian packages of its modules; empty when it
// is missing.
inline std::string SystemPython() {
  return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "";
}

// Runs an outside program with its arguments, standard input and working directory.
inline Outcome RunOutside(const std::string& program, std::vector<std::string> args,
                          std::string input = "", std::string workDir = "") {
  return RunKarvel({.args = std::move(args),
                    .workDir = std::move(workDir),
                    .input = std::move(input),
                    .program = program,
                    .timeLimit = 120,
                    .outside = true});
}

// Skips the calling test when program is not installed; say names its package.
#define KARVEL_NEED_PROGRAM(path, say)                                   \
  if ((path).empty())                                                    \
  GTEST_SKIP() << say << " is not installed, so this test does not run " \
               << "(./dev test installs it)"

class PostgresServer {
 public:
  // The one server of this process, started on first use; null when PostgreSQL is not
  // installed or does not start (why() of the attempt says what happened).
  static PostgresServer* Shared() {
    static std::unique_ptr<PostgresServer> server(new PostgresServer());
    return server->running_ ? server.get() : nullptr;
  }
  static const std::string& Why() {
    Shared();
    return why();
  }

  ~PostgresServer() {
    if (!running_) return;
    ::kill(watcher_, SIGKILL);
    ::waitpid(watcher_, nullptr, 0);
    ::close(watch_);
    Server(ctl_, {"stop", "-D", data_, "-m", "immediate", "-s"});
  }
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // Makes a fresh database and returns its name.
  std::string NewDatabase() {
    const std::string name = "karvel_" + std::to_string(++databases_);
    const Outcome made = Psql("postgres", "CREATE DATABASE " + name + ";");
    EXPECT_EQ(made.status, 0) << made.err;
    return name;
  }

  // Runs SQL text in the database through psql, stopping at the first error (status 3):
  // the rows of a query come one a line, columns split by "|", NULL written as NULL.
  Outcome Psql(const std::string& database, const std::string& sql) const {
    return RunOutside(psql_,
                      {"-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-P", "null=NULL", "-h",
                       dir_.path(), "-p", Port, "-U", "karvel", "-d", database, "-f", "-"},
                      sql, dir_.path());
  }

 private:
  static constexpr const char* Port = "54329";  // names the socket file only: no TCP

  static std::string& why() {
    static std::string text;
    return text;
  }

  PostgresServer() {
    // The newest version installed.
    std::string bin;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ignored)) {
      const std::string candidate = entry.path().string() + "/bin";
      if (::access((candidate + "/initdb").c_str(), X_OK) == 0 && candidate > bin) bin = candidate;
    }
    psql_ = FindProgram("psql");
    if (bin.empty() || psql_.empty()) {
      why() = "PostgreSQL (package postgresql) is not installed";
      return;
    }
    ctl_ = bin + "/pg_ctl";
    if (::getuid() == 0) {
      runuser_ = FindProgram("runuser");
      // The server's user must own its directory; root reaches it anyway.
      if (runuser_.empty() || ::chown(dir_.path().c_str(), 65534, 65534) != 0) {
        why() = "cannot run PostgreSQL as nobody under root";
        return;
      }
    }
    data_ = dir_.at("data");
    const Outcome made = Server(bin + "/initdb", {"-D", data_, "-U", "karvel", "--auth=trust", "-E",
                                                  "UTF8", "--locale=C", "--no-sync"});
    if (made.status != 0) {
      why() = "initdb failed: " + made.err;
      return;
    }
    const Outcome started =
        Server(ctl_, {"start", "-D", data_, "-w", "-s", "-l", dir_.at("server.log"), "-o",
                      "-c listen_addresses='' -c unix_socket_directories='" + dir_.path() +
                          "' -p " + Port + " -c fsync=off -c full_page_writes=off" +
                          " -c client_min_messages=warning"});
    if (started.status != 0) {
      why() = "the PostgreSQL server did not start: " + started.err;
      return;
    }
    running_ = true;
    WATCH();
  }

  // A test process that dies before its end (a crash, an abort under a sanitizer) would
  // leave the server running: a watcher process waits for the end of a pipe that only
  // this process holds open, and when the pipe ends without being told stops the server
  // and removes its directory.
  void WATCH() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    const std::string prefix = runuser_.empty() ? "" : "'" + runuser_ + "' -u nobody -- ";
    const std::string script = prefix + "'" + ctl_ + "' stop -D '" + data_ +
                               "' -m immediate -s; rm -rf '" + dir_.path() + "'";
    watcher_ = ::fork();
    if (watcher_ == 0) {
      ::close(ends[1]);
      ::setsid();
      const int quiet = ::open("/dev/null", O_RDWR);
      ::dup2(quiet, 0);
      ::dup2(quiet, 1);
      ::dup2(quiet, 2);
      char byte;
      while (::read(ends[0], &byte, 1) > 0) {
      }
      ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ends[0]);
    watch_ = ends[1];
  }

  // Runs a server program, as nobody under root.
  Outcome Server(const std::string& program, std::vector<std::string> args) const {
    if (runuser_.empty()) return RunOutside(program, std::move(args), "", dir_.path());
    args.insert(args.begin(), {"-u", "nobody", "--", program});
    return RunOutside(runuser_, std::move(args), "", dir_.path());
  }

  TempDir dir_;
  std::string psql_;
  std::string ctl_;
  std::string runuser_;
  std::string data_;
  bool running_ = false;
  int databases_ = 0;
  pid_t watcher_ = -1;
  int watch_ = -1;
};

// Skips the calling test when no PostgreSQL server could be started; else server is it.
#define KARVEL_NEED_POSTGRES(server)                 \
  PostgresServer* server = PostgresServer::Shared(); \
  if (server == nullptr)                             \
  GTEST_SKIP() << PostgresServer::Why() << ": this test does not run (./dev test installs it)"

// Runs SQL text through sqlite3 on the database file, stopping at the first error: the rows
// of a query as Psql writes them.
inline Outcome Sqlite(const std::string& database, const std::string& sql) {
  return RunOutside(FindProgram("sqlite3"),
                    {"-batch", "-bail", "-noheader", "-list", "-nullvalue", "NULL", database}, sql);
}

// jq's compact output of filter over the JSON text.
inline Outcome Jq(const std::string& filter, const std::string& json) {
  return RunOutside(FindProgram("jq"), {"-c", filter}, json);
}

// JSON Lines as Python's json module reads them: for each line, the repr of each value of
// its object, "key=value", one a line ("name='Miles'", "price=Decimal('12.90')",
// "day=None"), and an empty line after each object. Numbers stay decimal, so their digits
// can be compared; NaN and Infinity, which json otherwise takes, are errors, as is a line
// that holds anything but one object.
inline Outcome PythonJsonLines(const std::string& lines) {
  static const char* const Script = R"(
import decimal, json, sys
def refuse(constant):
    raise ValueError('not JSON: ' + constant)
text = sys.stdin.buffer.read().decode('utf-8')
if text and not text.endswith('\n'):
    raise ValueError('the last line has no LF')
out = []
for line in text.split('\n')[:-1]:
    record = json.loads(line, parse_float=decimal.Decimal, parse_constant=refuse)
    if not isinstance(record, dict):
        raise ValueError('not an object: ' + line)
    out += [key + '=' + repr(value) for key, value in record.items()] + ['']
sys.stdout.buffer.write(''.join(line + '\n' for line in out).encode('utf-8'))
)";
  return RunOutside(SystemPython(), {"-c", Script}, lines);
}

}  // namespace karvel::test
