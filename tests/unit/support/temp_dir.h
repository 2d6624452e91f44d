// A temporary directory for tests that need real files, removed with everything in it
// when the test ends, helpers to fill it, and a fixture that works inside one.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace karvel::test {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "karvel-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string at(std::string_view relative) const { return path_ + "/" + std::string(relative); }

  // Writes bytes to a file below the directory, creating its parent directories.
  std::string write(std::string_view relative, std::string_view bytes) const {
    std::string full = at(relative);
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream(full, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return full;
  }
  std::string mkdir(std::string_view relative) const {
    std::string full = at(relative);
    std::filesystem::create_directories(full);
    return full;
  }

 private:
  std::string path_;
};

// Makes a directory the current one for the life of the object.
class CurrentDir {
 public:
  explicit CurrentDir(const std::string& path) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~CurrentDir() { std::filesystem::current_path(saved_); }
  CurrentDir(const CurrentDir&) = delete;
  CurrentDir& operator=(const CurrentDir&) = delete;

 private:
  std::filesystem::path saved_;
};

// A fixture whose tests run in a scratch directory of their own, the current one for the
// length of the test.
class InTempDir : public ::testing::Test {
 protected:
  TempDir dir;
  CurrentDir here{dir.path()};
};

}  // namespace karvel::test
