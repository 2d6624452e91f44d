// Program identity and messages; see messages.h.
//
// All wrapped output goes through one pending line, and every line is written with CR LF
// and flushed at once, so console lines reach the screen in the order they are made.
#include "messages/messages.h"

#include "common/path_split.h"
#include "common/upcase.h"
#include "messages/settings.h"
#include "platform/process.h"

namespace karvel {

ShortString<8> ProgName;
std::uint8_t ProgNameLen = 0;
namespace {

// The report goes out in few large writes; a message is flushed line by line.
char ReportBuffer[ReportBufferSize];
char ConsoleBuffer[512];

}  // namespace

OutChannel ReportOut = OUTCHAN(ReportBuffer);
OutChannel ConsoleOut = OUTCHAN(ConsoleBuffer);
ShortString<255> PendingLine;
bool RunTroubled = false;

namespace {

// The run name knows more letters than UPCHAR: the five further code page 437 letters
// that a DOS program file name may hold.
char upperNameChar(char byte) {
  switch (static_cast<unsigned char>(byte)) {
    case 0x86:
      return static_cast<char>(0x8F);
    case 0x91:
      return static_cast<char>(0x92);
    case 0x82:
      return static_cast<char>(0x90);
    case 0xA4:
      return static_cast<char>(0xA5);
    case 0x87:
      return static_cast<char>(0x80);
    default:
      return UPCHAR(byte);
  }
}

void writeLine(OutChannel& channel, std::string_view text) {
  CHWRITE(channel, text);
  CHWRITE(channel, "\r\n");
  CHFLUSH(channel);
}

ShortString<255> blanks(std::size_t count) {
  ShortString<255> result;
  for (std::size_t i = 0; i < count; ++i) result.push_back(' ');
  return result;
}

// True when writing PendingLine would leave the writer where it was: nothing in it but
// blanks of the hanging indent.
bool holdsOnlyIndent(std::uint8_t indent) {
  if (PendingLine.size() > indent) return false;
  return PendingLine.view().find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

void MSGINIT() {
  PendingLine.clear();
  SETPNAME();
  OPENOUT(ReportOut, "");
  OPENOUT(ConsoleOut, "CON");
}

void SETPNAME() {
  ShortString<8> name = SPLITPATH(PROGPATH()).name;
  for (std::size_t i = 0; i < name.size(); ++i) name[i] = upperNameChar(name[i]);
  if (name.empty() || name[0] == ' ') name = "(stdin)";
  ProgName = name;
  ProgNameLen = static_cast<std::uint8_t>(ProgName.size());
}

namespace {

// The wrapping writer on text of any length.
void WRAPVIEW(std::uint8_t indent, std::string_view rest, OutChannel& channel) {
  while (!rest.empty()) {
    std::size_t room = PendingLine.size() < LineWidth ? LineWidth - PendingLine.size() : 0;
    if (rest.size() <= room) {
      PendingLine += rest;
      return;
    }
    std::size_t breakAt = LASTBRK(rest.substr(0, room));
    if (breakAt > 0) {
      PendingLine += rest.substr(0, breakAt);
      rest.remove_prefix(breakAt);
      continue;
    }
    if (holdsOnlyIndent(indent)) {
      // A word longer than a fresh line is cut at the line's end. At least one byte goes
      // with it, so even an indent beyond the line width cannot stall the writer.
      std::size_t take = room > 0 ? room : 1;
      PendingLine += rest.substr(0, take);
      rest.remove_prefix(take);
    }
    writeLine(channel, PendingLine);
    PendingLine = blanks(indent);
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
}

void ENDPARA(OutChannel& channel) {
  if (!PendingLine.empty()) writeLine(channel, PendingLine);
  PendingLine.clear();
}

// The message of a name: the two texts cut as a message is, the name whole.
using NameMessage = ShortString<2 * 127 + PathCapacity>;
NameMessage NAMEMSG(std::string_view before, std::string_view name, std::string_view after) {
  return JOINSTR<NameMessage::capacity>(ShortString<127>(before), name, ShortString<127>(after));
}

}  // namespace

void WRAPTEXT(std::uint8_t indent, std::string_view text, OutChannel& channel) {
  ShortString<255> copy(text);
  WRAPVIEW(indent, copy, channel);
}

void WRAPEND(std::uint8_t indent, std::string_view text, OutChannel& channel) {
  WRAPTEXT(indent, text, channel);
  ENDPARA(channel);
}

void OUTTEXT(std::uint8_t indent, std::string_view text) {
  WRAPTEXT(indent, text, ReportOut);
}

void OUTPARA(std::uint8_t indent, std::string_view text) {
  WRAPEND(indent, text, ReportOut);
}

void CONPARA(std::uint8_t indent, std::string_view text) {
  WRAPEND(indent, text, ConsoleOut);
}

void CONLINE(std::string_view text) {
  writeLine(ConsoleOut, ShortString<127>(text));
}

std::size_t LASTBRK(std::string_view text) {
  std::size_t last = text.find_last_of(BreakChars);
  return last == std::string_view::npos ? 0 : last + 1;
}

void BANNER(std::string_view year, std::string_view purpose) {
  auto indent = static_cast<std::uint8_t>(ProgNameLen + 4);
  OUTPARA(indent, JOINSTR<255>(ProgName, " -- ", ShortString<127>(purpose)));
  OUTPARA(indent, JOINSTR<255>(blanks(indent), "Copyright (C) ", ShortString<127>(year), " ",
                               CopyrightHolder));
}

ShortString<8> VERNUM(std::string_view revision) {
  ShortString<79> text(revision);
  std::string_view rest = text.view();
  std::size_t colon = rest.find(':');
  // The colon and the blank after it go; without a colon, the first character.
  std::size_t skip = colon == std::string_view::npos ? 1 : colon + 2;
  rest.remove_prefix(skip < rest.size() ? skip : rest.size());
  std::size_t blank = rest.find(' ');
  if (blank == std::string_view::npos) return {};
  return ShortString<8>(rest.substr(0, blank));
}

void VERSLINE(std::string_view builtinName, std::string_view revision) {
  ShortString<79> name(builtinName);
  ShortString<255> line = JOINSTR<255>("This is ", name, " version ", VERNUM(revision));
  if (name.view() != ProgName.view()) line += JOINSTR<22>(" - renamed to ", ProgName);
  OUTPARA(0, line);
}

void AUTHINFO() {
  OUTPARA(0, JOINSTR<255>("Author: ", AuthorName));
  OUTPARA(0, " ");
  OUTPARA(0, JOINSTR<255>("Mail:   ", AuthorMail1));
  OUTPARA(0, JOINSTR<255>("        ", AuthorMail2));
  OUTPARA(0, JOINSTR<255>("        ", AuthorMail3));
  OUTPARA(0, " ");
  OUTPARA(0, JOINSTR<255>("Phone:  ", AuthorPhone));
  OUTPARA(0, JOINSTR<255>("Fax:    ", AuthorFax));
  OUTPARA(0, " ");
  OUTPARA(0, JOINSTR<255>("Email:  ", AuthorEmail));
}

void ERRORMSG(std::string_view message) {
  ERRORNAME(message, {}, {});
}

void WARNMSG(std::string_view message) {
  WARNNAME(message, {}, {});
}

void WARNNAME(std::string_view before, std::string_view name, std::string_view after) {
  RunTroubled = true;
  WRAPVIEW(static_cast<std::uint8_t>(ProgNameLen + 11),
           JOINSTR<NameMessage::capacity + 32>(ProgName,
                                               ": Warning: ", NAMEMSG(before, name, after), "!"),
           ConsoleOut);
  ENDPARA(ConsoleOut);
}

void ERRORNAME(std::string_view before, std::string_view name, std::string_view after) {
  // Report text still in the buffer is written first, so none of it is lost. When that
  // write fails, the error is still shown; the failed write then ends the run as the
  // run-time error it is.
  int reportError = CHTRYFLUSH(ReportOut);
  WRAPVIEW(static_cast<std::uint8_t>(ProgNameLen + 9),
           JOINSTR<NameMessage::capacity + 64>(ProgName, ": Error: ", NAMEMSG(before, name, after),
                                               "! Type ", ProgName, " -h/-H for help"),
           ConsoleOut);
  ENDPARA(ConsoleOut);
  if (reportError != 0) CHFAIL(reportError);
  HALT(255);
}

void MARKDAMAGE() {
  RunTroubled = true;
}

}  // namespace karvel
