// The README's example, a run on the shipped table examples/CDS.DBF, shows exactly what the
// program writes for it.
#include <fstream>
#include <sstream>

#include "e2e_support.h"

namespace karvel::test {
namespace {

TEST(ReadmeTest, TheExampleShowsWhatTheProgramWritesForTheShippedTable) {
  std::ifstream file(KARVEL_SOURCE_DIR "/README.md", std::ios::binary);
  std::stringstream readme;
  readme << file.rdbuf();
  const std::string text = readme.str();
  const std::string command = "$ cd examples\n$ karvel -rslu CDS.DBF\n";
  const std::size_t start = text.find(command);
  ASSERT_NE(start, std::string::npos) << "README.md shows no run on examples/CDS.DBF";
  const std::size_t from = start + command.size();
  const std::size_t end = text.find("```", from);
  ASSERT_NE(end, std::string::npos);
  Outcome got = RunKarvel({.args = {"-rslu", "CDS.DBF"}, .workDir = KARVEL_SOURCE_DIR "/examples"});
  EXPECT_EQ(got.out, text.substr(from, end - from));
  EXPECT_EQ(got.err, "");
  EXPECT_EQ(got.status, 0);
}

// The runs of -j, -q and -p on the same table, from the project's root, each shown whole.
TEST(ReadmeTest, TheJsonAndSqlExamplesShowWhatTheProgramWrites) {
  std::ifstream file(KARVEL_SOURCE_DIR "/README.md", std::ios::binary);
  std::stringstream readme;
  readme << file.rdbuf();
  const std::string text = readme.str();
  for (const char* option : {"-j", "-q", "-p"}) {
    SCOPED_TRACE(option);
    const std::string command = std::string("$ karvel ") + option + " examples/CDS.DBF\n";
    const std::size_t start = text.find(command);
    ASSERT_NE(start, std::string::npos) << "README.md shows no run of " << option;
    const std::size_t from = start + command.size();
    const std::size_t end = text.find("```", from);
    ASSERT_NE(end, std::string::npos);
    Outcome got = RunKarvel({.args = {option, "examples/CDS.DBF"}, .workDir = KARVEL_SOURCE_DIR});
    EXPECT_EQ(got.out, text.substr(from, end - from));
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.status, 0);
  }
}

}  // namespace
}  // namespace karvel::test
