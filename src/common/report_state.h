// The state that the driver sets and the table report reads, and the end-of-names marker.
//
// The driver sets the switches, EolText, CodePageName, FieldText and the record range once,
// while it acts on the options, and CurName for every file name in turn; the report only
// reads them.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/path_split.h"
#include "common/short_string.h"

namespace karvel {

extern bool CountFlag;    // option r: the record count
extern bool StructFlag;   // option s: the field structure
extern bool ListFlag;     // option l: every record
extern bool InfoFlag;     // option i: full names, decimals and the table check
extern bool CsvFlag;      // option c: CSV rows instead of the report
extern bool JsonFlag;     // option j: JSON Lines instead of the report
extern bool SqlFlag;      // option q: SQL instead of the report
extern bool CopyFlag;     // option p: SQL for PostgreSQL (COPY) instead of the report
extern bool MemoFlag;     // option m: memo text instead of block numbers
extern bool BinaryFlag;   // option b: binary fields of Visual FoxPro tables decoded
extern bool TextFlag;     // option e: values converted to UTF-8
extern bool RowFlag;      // option t: one line a record
extern bool DeletedFlag;  // option d: deleted records listed too, with their mark
// The field list of option f as given; empty for every field.
extern ShortString<127> FieldText;
// The tag or index file of option o, empty for none, and the key of option k.
extern ShortString<127> OrderText;
extern bool SeekGiven;
extern ShortString<127> SeekText;
// The records that option n asks for, by number; 1 to the largest number for all.
extern std::uint32_t FirstRecord;
extern std::uint32_t LastRecord;
// The code page that option e names; empty for the table's own.
extern ShortString<127> CodePageName;
// Ends every report line: CR LF, or LF alone after option u.
extern ShortString<2> EolText;
// The file name being processed, as it is shown: in the title, in messages and to the
// suffix test (a found entry or a Listfile line upper-cased).
extern PathName CurName;
// The same file name as it is opened: the bytes it was found, typed or listed with.
extern PathName CurPath;

// The end-of-names marker: one byte 0. No argument, directory entry or ordinary Listfile
// line produces it.
inline constexpr std::string_view ENDNAMES("\0", 1);

}  // namespace karvel
