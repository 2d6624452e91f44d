// The report plan: what every writer of a table's report works from, made once a table
// after DBFOPEN and passed down. It holds the table, the options that shape values, one
// row for each field the report shows (in the order shown) and the record source, which
// hands out the records one by one, from where the read buffer holds them or through a
// record image, so that no writer chooses between the two itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/control_text.h"
#include "common/path_split.h"
#include "common/short_string.h"
#include "platform/channel.h"
#include "report/entry_number.h"
#include "report/index_order.h"
#include "report/page_guess.h"
#include "report/typed_value.h"
#include "report/value_scan.h"
#include "table/code_page.h"
#include "table/table_file.h"

namespace karvel {

// The switches and texts that shape a report, as the driver set them.
struct ReportOptions {
  bool count = false;       // option r: the record count
  bool structure = false;   // option s: the field structure
  bool list = false;        // option l: every record
  bool info = false;        // option i: full names, decimals and the table check
  bool csv = false;         // option c: CSV rows instead of the report
  bool json = false;        // option j: JSON Lines instead of the report
  bool sql = false;         // option q or p: SQL instead of the report
  bool copy = false;        // option p: SQL for PostgreSQL, its rows as COPY's text
  bool memo = false;        // option m: memo text instead of block numbers
  bool binary = false;      // option b: binary fields of Visual FoxPro tables decoded
  bool text = false;        // option e: values converted to UTF-8
  bool rows = false;        // option t: one line a record instead of the listing's entries
  bool deleted = false;     // option d: deleted records are handed out too
  ShortString<127> fields;  // option f: the fields shown, by name; empty for all
  ShortString<127> order;   // option o: the tag or index file whose order is used; empty for none
  bool seek = false;        // option k: only the records whose key begins with seekKey
  ShortString<127> seekKey;
  std::uint32_t first = 1;  // option n: the first and last record handed out
  std::uint32_t last = UINT32_MAX;
  // The report goes to a terminal: control bytes of values, memo text (its line ends
  // aside) and file names are written as \xNN (SHOWNAME), and under -e the C1 controls
  // U+0080 to U+009F too. To a file or a pipe every byte goes as stored.
  bool escape = false;
  ShortString<127> codePage;  // the code page that option e names; empty for the table's own
  ShortString<2> eol;         // ends every report line
  char lineEnd[2] = {};       // eol as two bytes, copied whole (EOLPAIR)
  PathName name;              // the table's name as the name source gave it
};

// The longest name as shown: each stored byte of the longest name may show as four bytes
// (\xNN, or one character of UTF-8 under -e).
inline constexpr std::size_t MaxNameText = 4 * MaxNameLength;
// A listing line's start: the name as shown and the blanks after it, in whole pieces.
inline constexpr std::size_t PrefixRoom = (MaxNameText + 1 + Chunk - 1) / Chunk * Chunk;

// One field as the report shows it.
struct FieldRow {
  std::int32_t index = 0;      // the field's number in the table
  std::uint32_t storedAt = 0;  // where its value starts in a record as stored
  std::uint32_t imageAt = 0;   // where its value starts in a record image
  std::uint16_t length = 0;
  char kind = 0;              // the type letter as stored
  std::int32_t nullBit = -1;  // its null bit in Visual FoxPro's null flags, -1 for none
  // Its length bit there (a V or Q value shorter than the field), -1 for none.
  std::int32_t lengthBit = -1;
  bool numeric = false;  // N or F: a number of stored digits
  bool memo = false;     // its value may be a memo's block number (ISMEMO)
  // The name as every writer shows it: the stored bytes without trailing blanks, converted
  // under -e as values are, control bytes as \xNN, "?" for none; and the columns it takes.
  ShortString<MaxNameText> name;
  std::uint8_t nameWidth = 0;
  // The start of its listing lines: the name and blanks to the value column, or one blank
  // after a longer name; prefixLength bytes of it come before the value.
  std::uint8_t prefixLength = 0;
  char linePrefix[PrefixRoom] = {};
};

// A record as the record source hands it out.
struct Record {
  std::uint32_t number = 0;  // 1 for the table's first record
  bool deleted = false;      // handed out only under option d
  // bytes holds the fields as stored, one after the other, where the read buffer holds
  // them, or else a record image (each field's length byte, then its characters); either
  // way Chunk bytes after them may be read (blanks after an image).
  bool stored = false;
  const std::uint8_t* bytes = nullptr;
  std::uint32_t size = 0;  // the bytes of the fields, with the length bytes of an image
};

// The value of row in record.
inline const std::uint8_t* VALUEAT(const Record& record, const FieldRow& row) {
  return record.bytes + (record.stored ? row.storedAt : row.imageAt);
}

// What a record that the file ends inside (or before) does to a run: the listings end it
// with "Cannot read record"; the writers of rows end the table with the records before it,
// and RECDONE warns.
enum class CutRecord : std::uint8_t { Fatal, EndsTable };

struct RecordSource {
  TableFile* table = nullptr;
  std::uint8_t* image = nullptr;  // ImageSize bytes and Chunk blanks, from the heap
  // The number of the next record; wide, so that it never wraps after record 4294967295.
  std::uint64_t next = 1;
  std::uint32_t last = 0;  // the number of the last record handed out
  bool inPlace = false;    // live records may be taken where the read buffer holds them
  bool deleted = false;    // deleted records are handed out too
  CutRecord cut = CutRecord::Fatal;
  std::uint32_t cutAt = 0;  // the record the file ended inside, under CutRecord::EndsTable
  // Under option o, the walk of the tag, from the heap; first and last then count
  // positions in its order.
  IndexOrder* order = nullptr;
  std::uint32_t first = 1;
};

struct ReportPlan {
  TableFile* table = nullptr;
  ReportOptions options;
  // The layout of the table's binary fields, whether they are decoded or not.
  BinaryLayout layout = BinaryLayout::None;
  // The null flags of a Visual FoxPro table: its first _NullFlags field, where that starts in
  // a record image and its length, whether a row shows it or not.
  bool nullFlags = false;
  std::uint32_t nullFlagsAt = 0;
  std::uint32_t nullFlagsLength = 0;
  std::int32_t rowCount = 0;
  // One row for each field of the table, from the heap; the first rowCount are shown.
  FieldRow* rows = nullptr;
  // Under option f, the rows of every field in the table's order, whatever rows shows;
  // null otherwise.
  FieldRow* fieldRows = nullptr;
  RecordSource source;
  // The code page found from the table's text, where the report converts text and nothing
  // states the page (PAGEFIND).
  PageFound found;
};

// Selects the conversion of plan's table into page as CPSELECT does, with the argument of
// option e; where that selects none, the page found from the text is selected, and found is true.
// The result is CPSELECT's, for its warnings.
PageChoice PLANPAGE(const ReportPlan& plan, CodePage& page, ShortString<127>& name, bool& found);

// The rows of every field of plan's table in its order, whichever option f shows: for the
// structure.
inline const FieldRow* ALLROWS(const ReportPlan& plan) {
  return plan.options.fields.empty() ? plan.rows : plan.fieldRows;
}

// The options of a report on out, as the driver's switches set them, for the table of the
// name being processed (CurName): read once a table, where its plan is made.
ReportOptions REPORTOPTS(const OutChannel& out);

// Makes plan for table, open by DBFOPEN, from options: one row for each field, in the
// table's order; under option f one for each field the list names, in the list's order,
// each name the table lacks a warning. No row then: nothing is shown. PLANDONE releases
// the rows; a plan made again releases those it held first.
void PLANMAKE(TableFile& table, const ReportOptions& options, ReportPlan& plan);
void PLANDONE(ReportPlan& plan);

// Starts handing out the live records of plan's table (under option d the deleted ones
// too) from the first of its range on, without reading those before it, and stops after
// the last; inPlace lets the live records that the read buffer holds whole be taken where
// they lie; cut says what a record the file ends inside does. Under option o the records
// come in the tag's order and the range counts positions in it; an index or tag that is not
// there is a warning, and no record comes. RECDONE releases the image and the index and,
// when a cut record ended the table, warns: 'Record N of "T.DBF" cut short by the end of
// the file'.
void RECSTART(ReportPlan& plan, bool inPlace, CutRecord cut = CutRecord::EndsTable);
void RECDONE(ReportPlan& plan);
// Releases what the record source holds, as RECDONE does, without a word: for a run that
// halts while records are handed out.
void RECFREE(RecordSource& source);

// Ends the program with "Cannot read record": the table ends before its record count.
[[noreturn]] void RECMISS(RecordSource& source);

// The next record into record; false after the last one, and at a record the file ends
// inside or before: that ends the program (RECMISS), or the records handed out, as
// source.cut says.
inline bool RECNEXT(RecordSource& source, Record& record) {
  if (source.order != nullptr) return ORDNEXT(source, record);
  TableFile& table = *source.table;
  while (source.next <= source.last) {
    record.number = static_cast<std::uint32_t>(source.next++);
    record.deleted = false;
    if (source.inPlace) {
      if (const std::uint8_t* bytes = DBFPEEK(table, Chunk)) {
        record.stored = true;
        record.bytes = bytes;
        record.size = table.ImageSize - static_cast<std::uint32_t>(table.FieldCount);
        return true;
      }
    }
    // Where records may be taken as stored, those the buffer does not hold whole come as
    // stored too, without an image's length bytes to put in.
    RecordRead result;
    if (source.inPlace) {
      DBFTAKE(table, source.image, result);
    } else {
      DBFREAD(table, source.image, result);
    }
    // Its missing bytes are not data, whether the record would be handed out or not.
    if (result == RecordRead::Missing || result == RecordRead::Cut ||
        result == RecordRead::CutDeleted) {
      if (source.cut == CutRecord::Fatal) RECMISS(source);
      source.cutAt = record.number;
      source.last = 0;
      return false;
    }
    const bool deleted = result == RecordRead::Deleted;
    if (result == RecordRead::Live || (deleted && source.deleted)) {
      record.deleted = deleted;
      record.stored = source.inPlace;
      record.bytes = source.image;
      record.size =
          table.ImageSize - (source.inPlace ? static_cast<std::uint32_t>(table.FieldCount) : 0);
      return true;
    }
  }
  return false;
}

}  // namespace karvel
