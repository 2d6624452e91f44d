// Program identity and the fixed message forms: the run name, the banner, the version
// line, the author block, warnings and fatal errors.
#include "messages/messages.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "messages/capture.h"
#include "messages/runtime_error.h"
#include "messages/settings.h"
#include "platform/process.h"

namespace karvel {
namespace {

using test::CapturedOutput;
using test::crlfLines;
using test::runAs;

TEST(MessagesTest, RunNameIsTheUpperCasedNamePartOfTheProgramPath) {
  struct Case {
    std::string path;
    std::string name;
  };
  // The name part ends at the first dot after the last directory end and is cut to eight bytes, so
  // longfilename.exe gives LONGFILE. A path that ends in a slash, or a name that starts with a dot
  // or a blank, falls back to (stdin), which is not upper-cased.
  const Case cases[] = {
      {"/usr/local/bin/karvel", "KARVEL"},
      {"C:\\TOOLS\\KARVEL.EXE", "KARVEL"},
      {"viewer.exe", "VIEWER"},
      {"A:prog.com", "PROG"},
      {"./dir.d/longfilename.exe", "LONGFILE"},
      {"k\x84rvel", "K\x8eRVEL"},
      // The eight code page 437 letters; UPCHAR alone knows only the first three.
      {"\x84\x81\x94\x86\x91\x82\xa4\x87", "\x8e\x9a\x99\x8f\x92\x90\xa5\x80"},
      {"x\x8e\xe1", "X\x8e\xe1"},
      {"", "(stdin)"},
      {"/usr/bin/", "(stdin)"},
      {".hidden", "(stdin)"},
      {"/tmp/ karvel", "(stdin)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    runAs(c.path);
    EXPECT_EQ(ProgName, c.name);
    // The length is kept beside the name and must change with it: 6 for KARVEL, 7 for (stdin).
    EXPECT_EQ(ProgNameLen, c.name.size());
  }
}

TEST(MessagesTest, StartUpEmptiesThePendingLineAndNamesTheRun) {
  runAs("/bin/karvel");
  // Both values are planted so that MSGINIT has something to replace: it has to empty the line and
  // take the name from the platform's program path again, not keep OTHER.
  PendingLine = "left over";
  ProgName = "OTHER";
  MSGINIT();
  EXPECT_TRUE(PendingLine.empty());
  EXPECT_EQ(ProgName, "KARVEL");
  EXPECT_EQ(ReportOut.handle, 1);
  EXPECT_EQ(ConsoleOut.handle, 2);
}

TEST(MessagesTest, BannerNamesThePurposeAndTheCopyright) {
  runAs("karvel");
  CapturedOutput output;
  BANNER("1992", "Display structure and contents of dBase III+ DBF files");
  const std::string first = "KARVEL -- Display structure and contents of dBase III+ DBF files";
  EXPECT_EQ(first.size(), 64u);
  EXPECT_EQ(output.report, crlfLines({first, std::string(10, ' ') + "Copyright (C) 1992 " +
                                                 std::string(CopyrightHolder)}));
  EXPECT_EQ(output.console, "");
}

TEST(MessagesTest, BannerPurposeContinuesUnderItself) {
  runAs("karvel");
  CapturedOutput output;
  BANNER("1992",
         "Display structure and contents of dBase III+ DBF files and of many other "
         "things besides");
  // The first line holds 77 columns with its closing blank, which is kept. The word "other" would
  // end in column 82, past the limit of 79, so it moves down whole.
  EXPECT_EQ(
      output.report,
      crlfLines({"KARVEL -- Display structure and contents of dBase III+ DBF files and of many ",
                 "          other things besides",
                 std::string(10, ' ') + "Copyright (C) 1992 " + std::string(CopyrightHolder)}));
}

TEST(MessagesTest, VersionNumberIsTheWordAfterTheColon) {
  struct Case {
    std::string revision;
    std::string number;
  };
  // The results fit a copy that starts two places after the colon and ends before the next blank,
  // with a missing colon counted as place 0. That is why "3.10 $" starts at its second character,
  // and why a second blank after the colon gives an empty number. At most eight characters are
  // kept.
  const Case cases[] = {
      {"$Revision: 3.10 $", "3.10"},
      {"$Revision: 3.10", ""},  // no blank after the number
      {"3.10 $", ".10"},        // no colon: only the first character goes
      {"$Revision:  3.10 $", ""},
      {"$Revision: 1234567890 $", "12345678"},
      {"", ""},
      {":", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.revision);
    EXPECT_EQ(VERNUM(c.revision), c.number);
  }
}

TEST(MessagesTest, VersionLineSaysWhenTheProgramWasRenamed) {
  struct Case {
    std::string path;
    std::string builtinName;
    std::string line;
  };
  // The built-in name is compared byte for byte with the run name, so Karvel counts as renamed
  // when the run name is KARVEL.
  const Case cases[] = {
      {"/usr/bin/karvel", "KARVEL", "This is KARVEL version 3.10"},
      {"C:\\BIN\\VIEWER.EXE", "KARVEL", "This is KARVEL version 3.10 - renamed to VIEWER"},
      {"/usr/bin/karvel", "Karvel", "This is Karvel version 3.10 - renamed to KARVEL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    runAs(c.path);
    CapturedOutput output;
    VERSLINE(c.builtinName, "$Revision: 3.10 $");
    EXPECT_EQ(output.report, crlfLines({c.line}));
  }
}

TEST(MessagesTest, AuthorBlockHasTenLinesWithValuesFromColumnNine) {
  CapturedOutput output;
  AUTHINFO();
  auto s = [](std::string_view text) { return std::string(text); };
  // Separator lines hold one blank and are not empty. Labels are padded to eight columns, and the
  // further mail lines start with eight blanks to stay aligned.
  EXPECT_EQ(output.report, crlfLines({
                               "Author: " + s(AuthorName),
                               " ",
                               "Mail:   " + s(AuthorMail1),
                               "        " + s(AuthorMail2),
                               "        " + s(AuthorMail3),
                               " ",
                               "Phone:  " + s(AuthorPhone),
                               "Fax:    " + s(AuthorFax),
                               " ",
                               "Email:  " + s(AuthorEmail),
                           }));
}

TEST(MessagesTest, ConsoleLineIsCutTo127AndNotWrapped) {
  CapturedOutput output;
  CONLINE(std::string(100, 'a') + " " + std::string(100, 'b'));
  // 100 letters, the blank and 26 more letters make 127. The line runs past column 79 unbroken,
  // unlike a warning of that length.
  EXPECT_EQ(output.console, std::string(100, 'a') + " " + std::string(26, 'b') + "\r\n");
  EXPECT_EQ(output.report, "");
}

TEST(MessagesTest, WarningsGoToTheConsoleWithTheirContinuationIndent) {
  runAs("karvel");
  CapturedOutput output;
  WARNMSG("File not found");
  EXPECT_EQ(output.console, "KARVEL: Warning: File not found!\r\n");
  output.console.clear();
  // "KARVEL: Warning: " takes 17 columns, so the comma falls on column 79.
  WARNMSG(std::string(61, 'm') + ", then more words");
  // The blank after the comma would be column 80; it is dropped at the break, so the next line
  // starts right after its indent of 17.
  EXPECT_EQ(output.console, crlfLines({"KARVEL: Warning: " + std::string(61, 'm') + ",",
                                       std::string(17, ' ') + "then more words!"}));
  output.console.clear();
  // Cut to 127 characters; a word too long for a line is cut at column 79.
  WARNMSG(std::string(200, 'w'));
  // The word has no place to break, so it leaves the prefix alone on its line. Each further line
  // has room for 79 - 17 = 62 letters, and 62 + 62 + 3 = 127. The "!" is added after the cut and
  // does not count towards it.
  EXPECT_EQ(
      output.console,
      crlfLines({"KARVEL: Warning: ", std::string(17, ' ') + std::string(62, 'w'),
                 std::string(17, ' ') + std::string(62, 'w'), std::string(17, ' ') + "www!"}));
  EXPECT_EQ(output.report, "");
}

// In a child: report output and the console both on standard error, so their order shows,
// with some report text still in the buffer when ERRORMSG is called.
[[noreturn]] void errorWithReportPending(const std::string& message) {
  runAs("/usr/bin/karvel");
  ::dup2(2, 1);
  // Comes after the redirection, so that the report channel is opened on a standard output that
  // already leads to standard error, the stream a death test reads.
  OPENOUT(ReportOut, "");
  OPENOUT(ConsoleOut, "CON");
  PendingLine.clear();
  RTINIT();
  CHWRITE(ReportOut, "report so far\r\n");
  // Has to end the process: this function is declared noreturn, and coming back from it would be
  // undefined behaviour.
  ERRORMSG(message);
}

TEST(MessagesDeathTest, ErrorWritesReportFirstThenTheMessageAndEndsWith255) {
  // Eq compares the whole output, so the report text must come first and appear once. A plain
  // string here would be taken as a regular expression.
  EXPECT_EXIT(errorWithReportPending("Too many names"), ::testing::ExitedWithCode(255),
              ::testing::Eq(crlfLines(
                  {"report so far", "KARVEL: Error: Too many names! Type KARVEL -h/-H for help"})));
}

// In a child: standard output on a full device, with report text in the buffer.
[[noreturn]] void errorWithReportOnFullDevice() {
  runAs("/usr/bin/karvel");
  // Linux refuses every write to this device with "no space left", which makes the report fail
  // without filling a disk.
  int full = ::open("/dev/full", O_WRONLY);
  ::dup2(full, 1);
  ::close(full);
  OPENOUT(ReportOut, "");
  OPENOUT(ConsoleOut, "CON");
  PendingLine.clear();
  RTINIT();
  // The text is short enough to wait in the buffer, so the failure shows up when ERRORMSG writes
  // the report out.
  CHWRITE(ReportOut, "report so far\r\n");
  ERRORMSG("Cannot read record");
}

TEST(MessagesDeathTest, ErrorWhoseReportCannotBeWrittenIsShownThenEndsAsThatWriteError) {
  // Status 101 of the write error replaces the usual 255, yet the original message is still shown
  // before it. The address differs between runs, so the pattern accepts any hexadecimal digits.
  EXPECT_EXIT(errorWithReportOnFullDevice(), ::testing::ExitedWithCode(101),
              "^KARVEL: Error: Cannot read record! Type KARVEL -h/-H for help\r\n"
              "I/O error: Disk write error at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n$");
}

TEST(MessagesDeathTest, ErrorMessageIsCutTo127AndContinuesUnderTheMessage) {
  // The 73 letters z lie beyond the 127 characters of the message.
  const std::string message = std::string(127, 'm') + std::string(73, 'z');
  // As wide as "KARVEL: Error: ", which leaves 79 - 15 = 64 letters a line. The 127 letters split
  // into 64 and 63, and the "!" fills the second line to column 79, so the help hint needs a line
  // of its own.
  const std::string indent(15, ' ');
  EXPECT_EXIT(errorWithReportPending(message), ::testing::ExitedWithCode(255),
              ::testing::Eq(crlfLines(
                  {"report so far", "KARVEL: Error: ", indent + std::string(64, 'm'),
                   indent + std::string(63, 'm') + "!", indent + "Type KARVEL -h/-H for help"})));
}

}  // namespace
}  // namespace karvel
