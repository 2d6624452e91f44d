// Reports side by side: two tables, and two record ranges of one table, written a record at a
// time in turn through two reports over two channels in memory, give what each gives alone.
// Whatever one table's report keeps (its decoder and code page, its memo reader, a writer's
// columns and counts) must then be its own.
#include "report/table_report.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "messages/messages.h"
#include "support/temp_dir.h"
#include "table/table_builder.h"

namespace karvel {
namespace {

using test::TableBuilder;
using test::TempDir;

// A table open for a report, and a channel that writes into memory.
struct Open {
  std::unique_ptr<TableFile> table = std::make_unique<TableFile>();
  std::vector<char> buffer = std::vector<char>(ReportBufferSize);
  OutChannel channel;
  std::string text;
  TableReport report;

  Open(const std::string& path, const ReportOptions& options) {
    bool ok = false;
    DBFOPEN(path, *table, ok);
    EXPECT_TRUE(ok) << path;
    table->TableName.assign(path);
    channel.buffer = buffer.data();
    channel.capacity = buffer.size();
    OPENMEM(channel, &text);
    ReportOptions named = options;
    named.name.assign(path);
    REPORTOPEN(report, *table, named, channel);
  }
  ~Open() {
    REPORTCLOSE(report);
    DBFCLOSE(*table);
  }
  // What the report wrote.
  std::string Done() {
    CHFLUSH(channel);
    return text;
  }
};

// text with the suffixes taken off the tables' names in SQL ("first_2" is "first"): SQL names
// each table of a run apart from those named before it, so that the second report of a table
// names it otherwise.
std::string UNSUFFIXED(std::string text) {
  return std::regex_replace(text, std::regex("\"(first|second)_[0-9]+\""), "\"$1\"");
}

// Each table's report written whole, one after the other.
std::vector<std::string> OneAtATime(const std::vector<std::string>& paths,
                                    const std::vector<ReportOptions>& options) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    Open open(paths[i], options[i]);
    REPORTWRITE(open.report);
    texts.push_back(UNSUFFIXED(open.Done()));
  }
  return texts;
}

// The reports begun together and stepped a record at a time in turn until every one is done.
std::vector<std::string> SideBySide(const std::vector<std::string>& paths,
                                    const std::vector<ReportOptions>& options) {
  std::vector<std::unique_ptr<Open>> opens;
  for (std::size_t i = 0; i < paths.size(); ++i)
    opens.push_back(std::make_unique<Open>(paths[i], options[i]));
  for (auto& open : opens) REPORTBEGIN(open->report);
  for (bool more = true; more;) {
    more = false;
    for (auto& open : opens) more = REPORTSTEP(open->report) || more;
  }
  std::vector<std::string> texts;
  for (auto& open : opens) {
    REPORTEND(open->report);
    texts.push_back(UNSUFFIXED(open->Done()));
  }
  return texts;
}

// The options of a case: the output, and whether values are converted from the tables' own
// code pages (-e).
struct Case {
  const char* what;
  bool ReportOptions::*output;
  bool converted;
};

ReportOptions OptionsOf(const Case& c) {
  ReportOptions options;
  options.count = options.structure = true;
  if (c.output != nullptr) options.*c.output = true;
  options.list = c.output == nullptr;
  options.text = c.converted;
  options.eol = "\n";
  EOLPAIR(options.eol, options.lineEnd);
  return options;
}

constexpr Case Cases[] = {
    {"the listing", nullptr, false},
    {"the listing converted", nullptr, true},
    {"the row listing converted", &ReportOptions::rows, true},
    {"CSV", &ReportOptions::csv, false},
    {"JSON Lines", &ReportOptions::json, false},
    {"SQL", &ReportOptions::sql, false},
};

class SideBySideTest : public ::testing::Test {
 protected:
  // Two tables of other fields, records and code pages: the same bytes above 127 are other
  // letters in each (code page 850 and code page 866), so that text converted by the other
  // table's page shows.
  void SetUp() override {
    TableBuilder first;
    first.LanguageDriver(0x02).Field("NAME", 'C', 12).Field("N", 'N', 4).Field("D", 'D', 8);
    for (int i = 1; i <= 7; ++i)
      first.Record({"M\x81ller " + std::to_string(i), std::to_string(i * 7), "20240131"});
    TableBuilder second;
    second.LanguageDriver(0x26).Field("CITY", 'C', 9).Field("OK", 'L', 1);
    for (int i = 1; i <= 3; ++i) second.Record({"\x8F\xE0\xA8" + std::to_string(i), "T"});
    paths = {first.Write(dir, "FIRST.DBF"), second.Write(dir, "SECOND.DBF")};
  }
  TempDir dir;
  std::vector<std::string> paths;
};

TEST_F(SideBySideTest, TwoTablesWrittenInTurnGiveWhatEachGivesAlone) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.what);
    const std::vector<ReportOptions> options(2, OptionsOf(c));
    const std::vector<std::string> alone = OneAtATime(paths, options);
    // Each report holds its records: the comparison is of something.
    EXPECT_NE(alone[0].find("7"), std::string::npos) << alone[0];
    EXPECT_NE(alone[0], alone[1]);
    EXPECT_EQ(SideBySide(paths, options), alone);
  }
}

TEST_F(SideBySideTest, TwoRangesOfOneTableWrittenInTurnGiveWhatEachGivesAlone) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.what);
    ReportOptions front = OptionsOf(c);
    front.first = 1;
    front.last = 3;
    ReportOptions back = front;
    back.first = 4;
    back.last = 7;
    const std::vector<std::string> both = {paths[0], paths[0]};
    const std::vector<ReportOptions> options = {front, back};
    const std::vector<std::string> alone = OneAtATime(both, options);
    EXPECT_NE(alone[0], alone[1]);
    EXPECT_EQ(SideBySide(both, options), alone);
  }
}

}  // namespace
}  // namespace karvel
