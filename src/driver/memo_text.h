// Memo text in the decoded listing: what a memo field shows under option m in place of the
// block number it stores.
//
// The text is split into lines at CR LF, LF, CR and the soft return 0x8D 0x0A; each line
// loses its trailing blanks, and empty lines at the end are dropped. The first line stands
// where the value stands, each further line starts a report line of its own with 13
// blanks, under the value column. A binary memo (G, P and dBase B fields, FoxPro pictures
// and objects) shows as "(binary memo, N bytes)". An empty memo shows nothing. A memo that the memo file holds only in
// part shows what is there and " (memo cut short)".
//
// The table's memo file is open from MEMOBEGIN to MEMOEND; memos are streamed through its
// read buffer, so memory stays the same whatever their length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace karvel {

// Opens CurTable's memo file when option m asks for memo text and the table has memo
// fields. A missing memo file is the warning 'Memo file "NAME" not found', and the memo
// fields then show their block numbers.
void MEMOBEGIN();
// Closes the memo file; when a memo of the table was cut short, warns once: 'Memo file
// "NAME" is damaged'.
void MEMOEND();
// True when field k of CurTable shows memo text: a memo field with its memo file open.
bool MEMOFLD(std::int32_t k);
// Writes the memo of field k, whose stored bytes are value[0] to value[length - 1], on
// ReportOut as the listing shows it; each further line ends the one before with eol, the
// last one is left open. False, with nothing written, when the stored bytes are no block
// number: the value is then shown as stored.
bool PUTMEMO(std::int32_t k, const std::uint8_t* value, std::size_t length, std::string_view eol);

}  // namespace karvel
