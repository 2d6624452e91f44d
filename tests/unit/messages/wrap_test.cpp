// The word-wrapping writer: where lines break, the hanging indent, paragraphs built from
// several pieces, words too long for a line, and the break characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "messages/capture.h"
#include "messages/messages.h"

namespace karvel {
namespace {

using test::CapturedOutput;
using test::crlfLines;

// One paragraph for the writer and the lines it has to give. pieces must hold at least one text,
// since the last is taken with back(). lines are spelled without CR LF but with all their blanks:
// the indent of a continuation line and the blank a line was broken after.
struct WrapCase {
  const char* what;
  std::uint8_t indent;
  std::vector<std::string> pieces;  // all but the last through OUTTEXT, the last through OUTPARA
  std::vector<std::string> lines;
};

// x is no break character, so a run of it can only be cut, and the columns can be added up: "aaaa
// " + x(74) is 5 + 74 = 79.
std::string x(std::size_t count) {
  return std::string(count, 'x');
}

TEST(WrapTest, ParagraphsBreakByTheWrapRule) {
  // The limit is 79 columns, indent included. At 5 + 69 + 1 + 5 = 80 characters the line goes back
  // to its last blank, at column 75, and keeps it. With several pieces, 61 + 11 = 72 columns are
  // taken, so ten more do not fit and move down under the indent of 3. Under an indent of 4 a long
  // word is cut after 79 - 4 = 75 characters.
  const WrapCase cases[] = {
      {"79 characters make one line", 4, {"aaaa " + x(74)}, {"aaaa " + x(74)}},
      {"80 characters break at the last blank within 79",
       4,
       {"aaaa " + x(69) + " bbbbb"},
       {"aaaa " + x(69) + " ", "    bbbbb"}},
      {"a blank after the break character is dropped",
       6,
       {"aaaa " + x(73) + ", next"},
       {"aaaa " + x(73) + ",", "      next"}},
      {"a second blank stays",
       2,
       {"aaaa " + x(73) + ",  next"},
       {"aaaa " + x(73) + ",", "   next"}},
      {"a hyphen ends the line", 3, {x(70) + "-" + x(20)}, {x(70) + "-", "   " + x(20)}},
      {"a slash ends the line", 3, {x(70) + "/" + x(20)}, {x(70) + "/", "   " + x(20)}},
      {"a full stop is no break character",
       0,
       {"aaa " + x(40) + "." + x(37)},
       {"aaa ", x(40) + "." + x(37)}},
      {"continuation lines wrap again under the indent",
       10,
       {"one " + x(60) + " two " + x(60) + " three " + x(60) + " four"},
       {"one " + x(60) + " two ", "          " + x(60) + " three ",
        "          " + x(60) + " four"}},
      {"pieces form one paragraph; a piece that does not fit starts a continuation line",
       3,
       {x(60) + " ", "bbbbbbbbbb ", "cccccccccc", " done"},
       {x(60) + " bbbbbbbbbb ", "   cccccccccc done"}},
      {"a word longer than a line is cut at column 79", 5, {x(100)}, {x(79), "     " + x(21)}},
      {"a long word after a break is cut under the indent",
       4,
       {"see " + x(150) + " end"},
       {"see ", "    " + x(75), "    " + x(75), "    end"}},
      {"an empty text writes nothing", 0, {""}, {}},
      {"a text of one blank writes a line of one blank", 0, {" "}, {" "}},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.what);
    CapturedOutput output;
    // Counting with i + 1 leaves the last piece to OUTPARA; a case of one piece makes no call
    // here.
    for (std::size_t i = 0; i + 1 < c.pieces.size(); ++i) OUTTEXT(c.indent, c.pieces[i]);
    OUTPARA(c.indent, c.pieces.back());
    EXPECT_EQ(output.report, crlfLines(c.lines));
    EXPECT_EQ(output.console, "");
    // PendingLine outlives the call, so text left in it would run into the next case.
    EXPECT_TRUE(PendingLine.empty());
  }
}

TEST(WrapTest, NoLineIsLongerThan79ColumnsAndNoTextIsLost) {
  const std::string text = "short " + x(90) + " words/and-" + x(85) + " more, text";
  // At 78 a continuation line has a single column left for text.
  for (std::uint8_t indent :
       {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{30}, std::uint8_t{78}}) {
    SCOPED_TRACE(int{indent});
    CapturedOutput output;
    OUTPARA(indent, text);
    std::string joined;
    std::size_t start = 0;
    for (std::size_t end; (end = output.report.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
      std::string line = output.report.substr(start, end - start);
      EXPECT_LE(line.size(), 79u) << line;
      // The first line starts at the left edge; later ones carry the indent, which is no part of
      // the text.
      if (start > 0) line.erase(0, indent);
      joined += line;
    }
    // Nothing may follow the last CR LF, or the loop above would have missed it.
    EXPECT_EQ(start, output.report.size());
    std::string expected = text;
    // A break may drop a blank; every other byte is written, in order.
    std::erase(expected, ' ');
    std::erase(joined, ' ');
    EXPECT_EQ(joined, expected);
  }
}

TEST(WrapTest, AnIndentBeyondTheLineWidthStillEnds) {
  CapturedOutput output;
  // No column is left for text here, yet the call has to return with the whole word written. Only
  // the count of x is fixed, not the layout.
  OUTPARA(200, x(100));
  EXPECT_EQ(std::count(output.report.begin(), output.report.end(), 'x'), 100);
}

TEST(WrapTest, WrapTextWritesOnlyFullLinesAndLeavesTheRestPending) {
  CapturedOutput output;
  // 6 + 76 = 82 characters break after "first "; the rest has 78 with its indent, so it fits and
  // waits.
  WRAPTEXT(2, "first " + x(76), ConsoleOut);
  EXPECT_EQ(output.console, "first \r\n");
  EXPECT_EQ(PendingLine, "  " + x(76));
  // The empty text adds nothing and only ends the line. PendingLine already holds the indent,
  // which must not be put in twice.
  WRAPEND(2, "", ConsoleOut);
  EXPECT_EQ(output.console, "first \r\n  " + x(76) + "\r\n");
  EXPECT_EQ(output.report, "");
}

// Positions count from 1, and 0 means no break. The position is thus also the length of the text
// up to and including the break: "ab, c" gives 4, for the blank after the comma.
TEST(WrapTest, LastBreakIsThePositionOfTheLastBreakCharacter) {
  struct Case {
    std::string text;
    std::size_t position;
  };
  const Case cases[] = {
      {"", 0},      {"abc", 0},         {"a b", 2}, {"a-b/c", 4}, {" ", 1},
      {"ab, c", 4}, {".\\\"([{<'=", 0}, {"x>", 2},  {"a b.c", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LASTBRK(c.text), c.position);
  }
  for (char breakChar : BreakChars) {
    SCOPED_TRACE(std::string(1, breakChar));
    EXPECT_EQ(LASTBRK(std::string("ab") + breakChar + "cd"), 3u);
  }
}

}  // namespace
}  // namespace karvel
