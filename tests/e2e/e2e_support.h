// What the end-to-end cases share: the example table TEST.DBF, its report, the screens and
// message lines as the program writes them, and a fixture with a scratch working directory.
//
// The screens are spelled out here once, line by line, so each case compares whole outputs.
// Only the banner's copyright holder and the author block come from the program's settings.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages/settings.h"
#include "run_karvel.h"
#include "support/temp_dir.h"
#include "table/table_builder.h"

namespace karvel::test {

inline std::string Str(std::string_view text) {
  return std::string(text);
}

inline std::string Banner(const std::string& name) {
  return Lines({name + " -- Display structure and contents of dBase III+ DBF files",
                std::string(name.size() + 4, ' ') + "Copyright (C) 1992 " + Str(CopyrightHolder)});
}

// The usage line, wrapped as every paragraph is at 79 columns: a longer one (under a run
// name of six letters or more) goes on after a blank on a line indented by 11.
inline std::string UsageLines(const std::string& name) {
  const std::string usage =
      "   " + name +
      " [-hHbcdijlmpqrstuv*] [-e[cp]] [-fNAMES] [-nRANGE] [-oTAG] [-kKEY] dbfile... [> outfile]";
  if (usage.size() <= 79) return Lines({usage});
  const std::size_t cut = usage.rfind(' ', 78) + 1;
  return Lines({usage.substr(0, cut), std::string(11, ' ') + usage.substr(cut)});
}

inline std::string HelpScreen(const std::string& name) {
  return Banner(name) + Lines({" ", "Usage:"}) + UsageLines(name) +
         Lines({" ",
                "Options (if no option is given, -r -s is assumed):",
                "   -h      Display this help screen",
                "   -H      Display another help screen",
                "   -b      Decode the binary fields of Visual FoxPro tables",
                "   -c      Write each table as CSV rows of -j's values instead of the report",
                "   -d      List deleted entries too, marked as deleted",
                "   -e[cp]  Convert values to UTF-8 from code page cp (default: the table's)",
                "   -fNAMES List only the fields NAMES, comma-separated, in that order",
                "   -i      Show full names and decimals, and check each table",
                "   -j      Write each table as JSON Lines instead of the report",
                "   -kKEY   With -o, list only the entries whose key begins with KEY",
                "   -l      List all entries to stdout",
                "   -m      Show memo text instead of memo block numbers",
                "   -nRANGE List only the entries RANGE: A-B, -B, A- or A",
                "   -oTAG   List the entries in the order of index tag TAG (or file TAG.NDX)",
                "   -p      Write each table as SQL for PostgreSQL (COPY)",
                "   -q      Write each table as SQL for PostgreSQL and SQLite",
                "   -r      Show number of records",
                "   -s      Show structure",
                "   -t      List all entries as a table, one line per entry",
                "   -u      Unix mode; use <LF> as end-of-line in output. Default is <CR><LF>",
                "   -v      Display version info",
                "   -*      Display internal information (for debugging purposes)"});
}

inline std::string SecondHelpScreen(const std::string& name) {
  return Banner(name) +
         Lines({" ", "Notes:",
                "   The output is always directed to stdout. The exit status is 1 if help had ",
                "   been displayed (0 after --help or --version), 255 in case of an error, 2 if ",
                "   a name gave a warning or the table check found a table damaged, and ",
                "   normally 0. Output resulting from multiple input files is appended to ",
                "   stdout. Note that the processing order for wildcarded files depends on the ",
                "   order of the directory entries. The .DBF suffix is required!", " ",
                "Example:", "   " + name + " -srl CDS.DBF LPS.DBF > MUSIC.TXT",
                "      Display full information about the dBase files CDS.DBF and LPS.DBF and ",
                "      redirect the output to MUSIC.TXT."});
}

inline std::string VersionScreen(const std::string& name) {
  std::string line = "This is KARVEL version 3.10";
  if (name != "KARVEL") line += " - renamed to " + name;
  return Banner(name) + Lines({" ", line, " ", "Author: " + Str(AuthorName), " ",
                               "Mail:   " + Str(AuthorMail1), "        " + Str(AuthorMail2),
                               "        " + Str(AuthorMail3), " ", "Phone:  " + Str(AuthorPhone),
                               "Fax:    " + Str(AuthorFax), " ", "Email:  " + Str(AuthorEmail)});
}

// One-line messages on the console; longer ones wrap and are spelled out where used.
inline std::string ErrorLine(const std::string& message) {
  return Lines({"KARVEL: Error: " + message + "! Type KARVEL -h/-H for help"});
}
inline std::string WarningLine(const std::string& message) {
  return Lines({"KARVEL: Warning: " + message + "!"});
}
inline std::string NotValid(const std::string& name) {
  return WarningLine("\"" + name + "\" is no valid dBase III+ file");
}
inline std::string CannotProcess(const std::string& name) {
  return WarningLine("Cannot process \"" + name + "\"");
}

// A character field NAME of 20 and a numeric field AGE of 3, two records; the second NAME
// is blank. With the end marker the file is 146 bytes: 97 of header, 48 of records, 1.
inline TableBuilder TestTable() {
  return TableBuilder()
      .Field("NAME", 'C', 20)
      .Field("AGE", 'N', 3)
      .Record({"Smith", " 42"})
      .Record({"", "  7"})
      .EndMarker();
}

// The title line of a report on the table of this name: the name, a blank and rule signs
// to 24 characters, or three of them after a name of 20 or more.
inline std::string Title(const std::string& name) {
  return name + " " + std::string(name.size() < 20 ? 23 - name.size() : 3, '=');
}

inline std::vector<std::string> TestTitle() {
  return {Title("TEST.DBF"), ""};
}
inline std::vector<std::string> TestCount() {
  return {"Total: 2 Records"};
}
inline std::vector<std::string> TestStructure() {
  return {"",
          "File Structure ---------",
          "NAME            20     C",
          "AGE              3     N",
          "Total:          24 Bytes",
          ""};
}
inline std::vector<std::string> TestListing() {
  return {"--------- 1", "NAME         Smith", "AGE           42",
          "--------- 2", "NAME         ",      "AGE            7"};
}

inline std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A case of a table: its arguments and the three things the program must produce.
struct Expect {
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
};

// Runs every case in dir, comparing stdout, stderr and status byte for byte.
inline void CheckAll(const TempDir& dir, const std::vector<Expect>& cases) {
  for (const Expect& c : cases) {
    std::string label;
    for (const std::string& arg : c.args) label += "[" + arg + "]";
    SCOPED_TRACE("karvel " + label);
    Outcome got = RunKarvel({.args = c.args, .workDir = dir.path()});
    EXPECT_EQ(got.out, c.out);
    EXPECT_EQ(got.err, c.err);
    EXPECT_EQ(got.status, c.status);
  }
}

// A scratch working directory holding TEST.DBF.
class KarvelRun : public ::testing::Test {
 protected:
  void SetUp() override { TestTable().Write(dir, "TEST.DBF"); }
  Outcome Karvel(std::vector<std::string> args, std::string input = "") {
    return RunKarvel({.args = std::move(args), .workDir = dir.path(), .input = std::move(input)});
  }
  TempDir dir;
};

// A parameterised test named after its table.
inline std::string ParamName(const testing::TestParamInfo<const char*>& table) {
  return table.param;
}

}  // namespace karvel::test
