// Program identity and messages: the run name, the two output channels, the word-wrapping
// writer, the banner, the version line, the author block, warnings and fatal errors.
//
// There is one pending line for both channels, so a paragraph begun with OUTTEXT is ended
// with OUTPARA before anything else goes through the wrapping writer. Every line written
// here ends with CR LF and is flushed at once; the report's EolText does not apply.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/short_string.h"
#include "platform/channel.h"

namespace karvel {

inline constexpr std::size_t LineWidth = 79;
// A line may be broken after any of these; the first one is a blank.
inline constexpr std::string_view BreakChars = " !$%&/)]}?*+#-_;:,|>";

extern ShortString<8> ProgName;
extern std::uint8_t ProgNameLen;
// The size of ReportOut's buffer, which is the most room CHROOM can hand out on it.
inline constexpr std::size_t ReportBufferSize = 1 << 17;
extern OutChannel ReportOut;   // standard output: the report, the screens, the banner
extern OutChannel ConsoleOut;  // the console (standard error): messages and debug lines
extern ShortString<255> PendingLine;

// Start-up: empties PendingLine, sets the run name, opens ReportOut and ConsoleOut.
void MSGINIT();
// Sets ProgName from the program's path: its name part, upper-cased (a to z and eight code
// page 437 letters), "(stdin)" when that is empty or begins with a blank.
void SETPNAME();

// Continues the current paragraph with text (cut to 255), writing every line that becomes
// full on channel; continuation lines begin with indent blanks.
void WRAPTEXT(std::uint8_t indent, std::string_view text, OutChannel& channel);
// WRAPTEXT, then writes what is pending, then empties PendingLine.
void WRAPEND(std::uint8_t indent, std::string_view text, OutChannel& channel);
void OUTTEXT(std::uint8_t indent, std::string_view text);  // WRAPTEXT on ReportOut
void OUTPARA(std::uint8_t indent, std::string_view text);  // WRAPEND on ReportOut
void CONPARA(std::uint8_t indent, std::string_view text);  // WRAPEND on ConsoleOut
// One line on ConsoleOut, cut to 127 bytes, not wrapped, flushed.
void CONLINE(std::string_view text);
// 1-based position of the last byte of text that is one of BreakChars; 0 if none.
std::size_t LASTBRK(std::string_view text);

// The two banner lines on ReportOut: run name, " -- " and purpose; then the copyright line
// with the year.
void BANNER(std::string_view year, std::string_view purpose);
// The version number in a revision text: "$Revision: 3.10 $" gives "3.10".
ShortString<8> VERNUM(std::string_view revision);
// "This is NAME version N", with " - renamed to " and ProgName when they differ.
void VERSLINE(std::string_view builtinName, std::string_view revision);
// The ten lines of the author block.
void AUTHINFO();

// Flushes ReportOut, writes "NAME: Error: message! Type NAME -h/-H for help" on ConsoleOut
// and ends the program with exit status 255; when the flush failed, with the run-time error
// of that write instead.
[[noreturn]] void ERRORMSG(std::string_view message);
// Writes "NAME: Warning: message!" on ConsoleOut, and marks the run as troubled.
void WARNMSG(std::string_view message);
// WARNMSG and ERRORMSG of a message that quotes a file name: before and after are cut as a
// message is, the name between them is shown whole (a path may be far longer than a
// message), and the whole is wrapped as every message is.
void WARNNAME(std::string_view before, std::string_view name, std::string_view after);
[[noreturn]] void ERRORNAME(std::string_view before, std::string_view name, std::string_view after);

// The exit status of a run that ends normally after a warning, or after the table check
// found a table damaged: a script can tell it from a run in which every name gave its
// whole report (status 0).
inline constexpr int TroubleStatus = 2;
// True once a warning was written or MARKDAMAGE called.
extern bool RunTroubled;
// Marks a finding of the table check that shows the table damaged.
void MARKDAMAGE();

}  // namespace karvel
