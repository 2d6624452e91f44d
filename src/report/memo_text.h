// Memo text in the decoded listing: what a memo field shows under option m in place of the
// block number it stores, and the memo's bytes for CSV, JSON Lines and SQL.
//
// The text is split into lines at CR LF, LF, CR and the soft return 0x8D 0x0A; each line
// loses its trailing blanks, and empty lines at the end are dropped. The first line stands
// where the value stands, each further line starts a report line of its own with 13
// blanks, under the value column (an empty line stays empty). A binary memo (G, P and
// dBase B fields, Visual FoxPro's W, FoxPro pictures and objects) shows as "(binary memo, N
// bytes)", its bytes never as text; an empty memo shows nothing. A memo that the memo file
// holds only in part shows what is there and " (memo cut short)". Under -e the text is
// converted as values are (see field_text.h); under -b, control bytes other than the line
// ends are written as \xNN in the listing, whatever the table's format, since a memo is free
// text of any writer. Where the report goes to a terminal, so are they in the listing, and
// under -e the C1 controls of the converted text too.
//
// The table's memo file is open from MEMOBEGIN to MEMOEND; memos are streamed through its
// read buffer, so memory stays the same whatever their length.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/channel.h"
#include "report/field_text.h"
#include "report/report_plan.h"
#include "table/memo_file.h"

namespace karvel {

// A table's memo file as its report reads it: open from MEMOBEGIN to MEMOEND, the memo
// that MEMOFROM started, and the decoder and channel its text goes through.
struct MemoReader {
  MemoFile file;
  bool open = false;
  MemoRun run;  // the memo that MEMOFROM started
  PathName name;
  // Memo text is converted as values are (option e).
  bool convertText = false;
  // The report goes to a terminal: control bytes other than the line ends are escaped,
  // and so are the C1 controls of converted text.
  bool escapeText = false;
  // Where a memo's converted text is made, a slice at a time.
  ValueText converted;
  TextDecoder* decoder = nullptr;
  OutChannel* out = nullptr;
};

// Opens the memo file of plan's table, for the listing when option m asks for memo text, or
// for CSV, JSON Lines and SQL, and the table has memo fields. A missing memo file is
// the warning 'Memo file "NAME" not found', and the memo fields then show their block numbers.
void MEMOBEGIN(MemoReader& memo, const ReportPlan& plan, TextDecoder& decoder, OutChannel& out);
// Closes the memo file; when a memo of the table was cut short, warns once: 'Memo file
// "NAME" is damaged'.
void MEMOEND(MemoReader& memo);
// For a range of table written on a thread of its own (range_report.h): range reads the memo
// file that whole has open through a file of its own, its text through decoder onto out;
// false when that cannot be opened. MEMOJOIN closes it; a memo it found cut short makes
// whole's MEMOEND warn.
bool MEMOFORK(MemoReader& range, const MemoReader& whole, const TableFile& table,
              TextDecoder& decoder, OutChannel& out);
void MEMOJOIN(MemoReader& whole, MemoReader& range);
// True while the memo file is open: the rows that are memo (FieldRow::memo) show memo text.
bool MEMOSOPEN(const MemoReader& memo);
// Writes the memo of the field of row, whose stored bytes are value[0] to value[length - 1],
// on the memo's channel as the listing shows it; each further line ends the one before with the
// plan's line end, the last one is left open. False, with nothing written, when the stored
// bytes are no block number: the value is then shown as stored.
bool PUTMEMO(MemoReader& memo, const ReportPlan& plan, const FieldRow& row,
             const std::uint8_t* value, std::size_t length);
// The start of the first line of the memo of the field of row, as the listing shows it, in
// head: at least its first wanted bytes where the line has them (at most head's capacity).
// False, with head empty, when the stored bytes are no block number.
bool MEMOHEAD(MemoReader& memo, const ReportPlan& plan, const FieldRow& row,
              const std::uint8_t* value, std::size_t length, std::size_t wanted, ValueText& head);
// A memo as its stored bytes, exact, for CSV, JSON Lines and SQL: MEMOFROM starts reading the
// memo of the field of row, whose stored bytes are value[0] to value[length - 1], and says
// what it is; MEMOPIECE then hands out its bytes a piece at a time (valid up to the next
// call), false at its end. A memo that the file holds only in part ends where the file
// does, and MEMOEND warns of it.
enum class MemoRead : std::uint8_t {
  None,     // no memo (block 0 or blank), or no memo file open
  Text,     // a memo of text
  Binary,   // a binary memo (as the listing's "(binary memo, N bytes)")
  Invalid,  // the stored bytes are no block number
};
MemoRead MEMOFROM(MemoReader& memo, const ReportPlan& plan, const FieldRow& row,
                  const std::uint8_t* value, std::size_t length);
bool MEMOPIECE(MemoReader& memo, const std::uint8_t*& bytes, std::size_t& count);

}  // namespace karvel
