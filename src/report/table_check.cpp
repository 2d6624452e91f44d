// The table check; see table_check.h. The facts come from the table's header as the table
// file reader took it; the records are looked at in the reader's pass over their deletion
// flags and, for a table with memo fields and its memo file, once more for their block
// numbers, so the check costs one or two forward reads of the file in constant memory.
#include "report/table_check.h"

#include <cstdint>
#include <memory>

#include "common/path_split.h"
#include "common/upcase.h"
#include "messages/messages.h"
#include "platform/channel.h"
#include "platform/heap.h"
#include "report/field_text.h"
#include "report/field_types.h"
#include "report/index_check.h"
#include "report/page_guess.h"
#include "table/code_page.h"
#include "table/language_driver.h"
#include "table/memo_file.h"
#include "table/table_file.h"

namespace karvel {

namespace {

// Values start after the longest label, "Header length", its colon and a blank.
inline constexpr std::size_t FactColumn = 15;
// The header length that the 263-byte block of Visual FoxPro after the descriptors adds.
inline constexpr std::int64_t VisualFoxProBlock = 263;

// What the check of one table writes with and keeps while it runs.
struct TableCheck {
  OutChannel* out = nullptr;
  // The line end of the report, and the number of problem lines written for the table.
  ShortString<2> lineEnd;
  std::uint32_t problemCount = 0;
  // The memo file of the table, as the facts found it.
  MemoLookup memo;
};

void CHKPUT(TableCheck& check, std::string_view text) {
  CHWRITE(*check.out, text);
}

void CHKEOL(TableCheck& check) {
  CHWRITE(*check.out, check.lineEnd);
}

void PUTNUM(TableCheck& check, std::int64_t value) {
  CHNUM(*check.out, value, 0);
}

// A count and its noun, "1 byte" or "2 bytes".
void PUTMANY(TableCheck& check, std::int64_t count, std::string_view noun) {
  PUTNUM(check, count);
  CHKPUT(check, " ");
  CHKPUT(check, noun);
  if (count != 1) CHKPUT(check, "s");
}

void CHKHEX(TableCheck& check, std::uint8_t byte) {
  CHWRITE(*check.out, NUMSTR(byte, 16, 2));
}

// What the report says no writer of the kind defines a type.
std::string_view TYPEKIND(TableLayout layout) {
  switch (layout) {
    case TableLayout::DbaseII:
      return "dBase II";
    case TableLayout::Dbase7:
      return "dBase 7";
    case TableLayout::Common:
      break;
  }
  return "none of dBase III and IV, FoxPro and Visual FoxPro";
}

// The kind of table the version byte names. Other writers have put 02 and 04, FoxBASE's
// and dBase IV's bytes, on tables of the common layout, which are read as such.
std::string_view KINDNAME(const TableFile& table) {
  const std::uint8_t version = table.HeaderStart[0];
  if (table.Layout == TableLayout::Common && version == 0x02) return "FoxBASE";
  if (table.Layout == TableLayout::Common && version == 0x04) return "dBase IV";
  const std::string_view kind = DBFKIND(version);
  return kind.empty() ? "unknown" : kind;
}

// The memo file's name as every name is shown: under escape its control bytes as \xNN.
void PUTMEMONAME(TableCheck& check, bool escape) {
  CHKPUT(check, SHOWNAME(BARENAME(check.memo.MemoName), escape));
}

void SHOWFACT(TableCheck& check, const TableFile& table, const PageFound& found, bool escape) {
  const std::uint8_t version = table.HeaderStart[0];
  CHKLABEL(*check.out, "Version");
  CHKHEX(check, version);
  CHKPUT(check, " (");
  CHKPUT(check, KINDNAME(table));
  CHKPUT(check, ")");
  CHKEOL(check);

  // The year counts from 1900; a byte below 80 is a year of two digits, as the FoxPro
  // family writes it: no table was written before 1980.
  CHKLABEL(*check.out, "Last update");
  const std::uint8_t year = table.HeaderStart[1];
  PUTNUM(check, year < 80 ? 2000 + year : 1900 + year);
  CHKPUT(check, "-");
  CHKPUT(check, NUMSTR(table.HeaderStart[2], 10, 2));
  CHKPUT(check, "-");
  CHKPUT(check, NUMSTR(table.HeaderStart[3], 10, 2));
  CHKEOL(check);

  CHKLABEL(*check.out, "Header length");
  PUTNUM(check, table.HeaderLength);
  CHKEOL(check);
  CHKLABEL(*check.out, "Record length");
  PUTNUM(check, table.RecordLength);
  CHKEOL(check);
  CHKLABEL(*check.out, "Records");
  PUTNUM(check, table.RecordCount);
  CHKEOL(check);
  CHKLABEL(*check.out, "File size");
  PUTNUM(check, table.Reader.FileLength);
  CHKEOL(check);

  CHKLABEL(*check.out, "Code page");
  if (table.LanguageDriver == 0) {
    CHKPUT(check, "not stated");
  } else {
    CHKHEX(check, table.LanguageDriver);
    std::string_view page = LDRVPAGE(table.LanguageDriver);
    CHKPUT(check, " ");
    CHKPUT(check, page.empty() ? "(no code page known)" : page);
  }
  ShortString<127> cpgLine;
  switch (CPGREAD(table.TablePath, cpgLine)) {
    case CpgFile::Absent:
      break;
    case CpgFile::Unreadable:
      CHKPUT(check, ", .CPG cannot be read");
      break;
    case CpgFile::Read:
      CHKPUT(check, ", .CPG ");
      CHKQUOTE(*check.out, cpgLine);
      break;
  }
  // Where nothing states a page that the program converts, what the text showed.
  if (found.how == PageFind::Utf8) CHKPUT(check, "; UTF-8 found in the values");
  if (found.how == PageFind::Guessed) {
    CHKPUT(check, "; ");
    CHKPUT(check, PAGESHOWN(found.page));
    CHKPUT(check, " guessed from the values");
  }
  CHKEOL(check);

  // The memo file that option m reads: none for a table without memo fields.
  CHKLABEL(*check.out, "Memo file");
  MemoLookup& memo = check.memo;
  MEMOFIND(table, memo);
  if (memo.State == MemoState::None) {
    CHKPUT(check, "none");
  } else {
    PUTMEMONAME(check, escape);
    CHKPUT(check, memo.State == MemoState::Found     ? " found"
                  : memo.State == MemoState::Missing ? " missing"
                                                     : " cannot be read");
  }
  CHKEOL(check);
}

// Every problem line starts with NEWPROB and ends with CHKEOL.
void NEWPROB(TableCheck& check) {
  ++check.problemCount;
}

// The start of a length's problem line: "Header length 102 is 5 bytes more than 33 + 32 * 2
// = 97", the length against the formula that gives the one expected.
void PUTLEN(TableCheck& check, std::string_view what, std::int64_t length, std::int64_t expected,
            std::string_view formula) {
  NEWPROB(check);
  CHKPUT(check, what);
  CHKPUT(check, " ");
  PUTNUM(check, length);
  CHKPUT(check, " is ");
  PUTMANY(check, length > expected ? length - expected : expected - length, "byte");
  CHKPUT(check, length > expected ? " more than " : " less than ");
  CHKPUT(check, formula);
  CHKPUT(check, " = ");
  PUTNUM(check, expected);
}

// The header length against the least one the table's descriptors allow: 33 + 32 * n for
// the common layout, 69 + 48 * n for dBase 7's, the header length itself where it bounds
// descriptors that no terminator ends. dBase II stores none.
void CHKHEAD(TableCheck& check, const TableFile& table) {
  if (table.Layout == TableLayout::DbaseII) return;
  const bool level7 = table.Layout == TableLayout::Dbase7;
  const std::int64_t expected = table.DescriptorEnd;
  const std::int64_t length = table.HeaderLength;
  if (length == expected) return;
  PUTLEN(check, "Header length", length, expected,
         JOINSTR<20>(level7 ? "69 + 48 * " : "33 + 32 * ", NUMSTR(table.FieldCount)));
  if (table.RecordStart != length) {
    // Too short for the descriptors, or past the end of the file: the reader does not
    // believe it.
    if (length > expected) CHKPUT(check, " and past the end of the file");
    CHKPUT(check, ": the records are read from ");
    PUTNUM(check, table.RecordStart);
  } else if (level7) {
    CHKPUT(check, ": room for field properties (harmless)");
  } else if (length - expected == VisualFoxProBlock) {
    CHKPUT(check, ISVISUAL(table) ? ": the Visual FoxPro block (harmless)"
                                  : ": room for a Visual FoxPro block (harmless)");
  }
  CHKEOL(check);
}

void CHKREC(TableCheck& check, const TableFile& table) {
  const std::int64_t expected =
      1 + static_cast<std::int64_t>(table.ImageSize) - static_cast<std::int64_t>(table.FieldCount);
  const std::int64_t length = table.RecordLength;
  if (length == expected) return;
  PUTLEN(check, "Record length", length, expected, "1 + the field lengths");
  if (length > expected) {
    CHKPUT(check, ": padding after the fields");
  } else {
    MARKDAMAGE();
    CHKPUT(check, ": fields longer than the record, records read ");
    PUTNUM(check, expected);
    CHKPUT(check, " bytes apart");
  }
  CHKEOL(check);
}

// "File holds 5 whole records of 8, 39 bytes missing".
void PUTHELD(TableCheck& check, const TableFile& table, const RecordScan& scan, std::int64_t bytes,
             std::string_view what) {
  NEWPROB(check);
  CHKPUT(check, "File holds ");
  PUTNUM(check, scan.Whole);
  CHKPUT(check, " whole records of ");
  PUTNUM(check, table.RecordCount);
  CHKPUT(check, ", ");
  PUTMANY(check, bytes, "byte");
  CHKPUT(check, what);
  CHKEOL(check);
}

void CHKSIZE(TableCheck& check, const TableFile& table, const RecordScan& scan) {
  const std::int64_t size = table.Reader.FileLength;
  if (size < scan.End) {
    MARKDAMAGE();
    PUTHELD(check, table, scan, scan.End - size, " missing");
    return;
  }
  if (!scan.EndMarker) {
    NEWPROB(check);
    CHKPUT(check, table.RecordCount == 0 ? "No 0x1A after the header (harmless)"
                                         : "No 0x1A after the last record (harmless)");
    CHKEOL(check);
  }
  const std::int64_t extra = size - scan.End - (scan.EndMarker ? 1 : 0);
  if (extra > 0)
    PUTHELD(check, table, scan, extra, scan.EndMarker ? " left over after the 0x1A" : " left over");
}

void CHKDEL(TableCheck& check, const RecordScan& scan) {
  if (scan.Deleted == 0) return;
  NEWPROB(check);
  PUTMANY(check, scan.Deleted, "record");
  CHKPUT(check, " deleted");
  CHKEOL(check);
}

// True when every byte of a stored name is one its kind's writers put in names: letters,
// digits and "_"; bytes above 127, the letters of the table's code page; ":" in dBase II,
// blanks in dBase 7.
bool NAMEOK(TableLayout layout, std::string_view name) {
  for (char ch : name) {
    const auto byte = static_cast<std::uint8_t>(ch);
    const bool ok = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                    (byte >= 'a' && byte <= 'z') || byte == '_' || byte > 0x7F ||
                    (layout == TableLayout::DbaseII && byte == ':') ||
                    (layout == TableLayout::Dbase7 && byte == ' ');
    if (!ok) return false;
  }
  return true;
}

void CHKNAMES(TableCheck& check, const TableFile& table) {
  // The field names upper-cased, for finding repeated ones.
  using UpperName = ShortString<MaxNameLength>;
  const auto count = static_cast<std::size_t>(table.FieldCount > 0 ? table.FieldCount : 1);
  auto* upper = static_cast<UpperName*>(HEAPGET(count * sizeof(UpperName)));
  std::uninitialized_value_construct_n(upper, count);
  for (std::int32_t k = 0; k < table.FieldCount; ++k) {
    const FieldDescriptor& field = table.Fields[k];
    upper[k] = field.StoredName;
    UPSTR(upper[k]);
    if (field.StoredName.empty()) {
      NEWPROB(check);
      CHKPUT(check, "Field ");
      PUTNUM(check, k + 1);
      CHKPUT(check, " has no name");
      CHKEOL(check);
    } else if (!NAMEOK(table.Layout, field.StoredName)) {
      NEWPROB(check);
      CHKPUT(check, "Field ");
      PUTNUM(check, k + 1);
      CHKPUT(check, " name ");
      CHKQUOTE(*check.out, field.StoredName);
      CHKPUT(check, " holds bytes other than letters, digits and \"_\"");
      CHKEOL(check);
    }
  }
  for (std::int32_t k = 0; k < table.FieldCount; ++k) {
    const ShortString<MaxNameLength>& name = upper[k];
    if (name.empty()) continue;
    bool first = true;
    for (std::int32_t j = 0; j < k && first; ++j) first = !(upper[j] == name);
    if (!first) continue;
    bool repeated = false;
    for (std::int32_t j = k + 1; j < table.FieldCount; ++j) {
      if (!(upper[j] == name)) continue;
      if (!repeated) {
        NEWPROB(check);
        CHKPUT(check, "Field name ");
        CHKQUOTE(*check.out, table.Fields[k].StoredName);
        CHKPUT(check, " repeated: fields ");
        PUTNUM(check, k + 1);
        repeated = true;
      }
      CHKPUT(check, ", ");
      PUTNUM(check, j + 1);
    }
    if (repeated) CHKEOL(check);
  }
  HEAPFREE(upper);
}

void CHKTYPES(TableCheck& check, const TableFile& table) {
  for (std::int32_t k = 0; k < table.FieldCount; ++k) {
    const FieldDescriptor& field = table.Fields[k];
    if (TYPEKNOWN(table.Layout, field.FieldType)) continue;
    MARKDAMAGE();
    NEWPROB(check);
    CHKPUT(check, "Field ");
    PUTNUM(check, k + 1);
    CHKPUT(check, " ");
    CHKQUOTE(*check.out, field.StoredName);
    CHKPUT(check, " has type ");
    CHKQUOTE(*check.out, std::string_view(&field.FieldType, 1));
    CHKPUT(check, ", which ");
    CHKPUT(check, TYPEKIND(table.Layout));
    CHKPUT(check, table.Layout == TableLayout::Common ? " defines" : " does not define");
    CHKEOL(check);
  }
}

// The memo fields' values are in no file the program can read.
void CHKMEMO(TableCheck& check, bool escape) {
  if (check.memo.State != MemoState::Missing && check.memo.State != MemoState::Unreadable) return;
  MARKDAMAGE();
  NEWPROB(check);
  CHKPUT(check, "Memo file ");
  PUTMEMONAME(check, escape);
  CHKPUT(check, check.memo.State == MemoState::Missing ? " missing: the memo fields cannot be read"
                                                       : " cannot be read");
  CHKEOL(check);
}

// The read buffer of the memo file while its blocks are checked: a block's start is all that
// is read of it, so a fill takes little more than a few blocks.
inline constexpr std::uint16_t BlockCheckBuffer = 4096;

// The memo blocks of one kind of fault: how many, and the record of the first.
struct BlockFaults {
  std::uint32_t count = 0;
  std::uint32_t first = 0;
};

void PUTBLOCKS(TableCheck& check, const BlockFaults& faults, std::string_view what,
               std::string_view memoName) {
  if (faults.count == 0) return;
  MARKDAMAGE();
  NEWPROB(check);
  PUTMANY(check, faults.count, "memo block number");
  CHKPUT(check, what);
  CHKPUT(check, memoName);
  CHKPUT(check, ", the first in record ");
  PUTNUM(check, faults.first);
  CHKEOL(check);
}

// Follows the block number of every memo field of every record the file holds whole,
// deleted ones too, to the start of its block in the memo file; then puts the table back
// on its first record.
void CHKBLOCKS(TableCheck& check, ReportPlan& plan, bool escape) {
  if (check.memo.State != MemoState::Found) return;
  TableFile& table = *plan.table;
  MemoFile memo;
  bool ok = false;
  MEMOOPEN(check.memo, memo, ok, BlockCheckBuffer);
  if (!ok) return;
  const FieldRow* rows = ALLROWS(plan);
  auto* image = static_cast<std::uint8_t*>(HEAPGET(table.ImageSize + Chunk));
  BlockFaults past;
  BlockFaults notMemo;
  BlockFaults cut;
  const std::uint32_t count = DBFRECS(table);
  for (std::uint64_t number = 1; number <= count; ++number) {
    RecordRead result;
    DBFREAD(table, image, result);
    if (result != RecordRead::Live && result != RecordRead::Deleted) break;
    const auto record = static_cast<std::uint32_t>(number);
    for (std::int32_t k = 0; k < table.FieldCount; ++k) {
      if (!rows[k].memo) continue;
      std::uint64_t block;
      if (MEMOREF(table, image + rows[k].imageAt, rows[k].length, block) != MemoRef::Block)
        continue;
      BlockFaults* faults = nullptr;
      switch (MEMOTEST(memo, block)) {
        case MemoBlock::Fine:
          break;
        case MemoBlock::PastEnd:
          faults = &past;
          break;
        case MemoBlock::NotAMemo:
          faults = &notMemo;
          break;
        case MemoBlock::CutShort:
          faults = &cut;
          break;
      }
      if (faults != nullptr && faults->count++ == 0) faults->first = record;
    }
  }
  HEAPFREE(image);
  MEMOCLOSE(memo);
  DBFSEEK(table, 1);
  const ShownName name = SHOWNAME(BARENAME(check.memo.MemoName), escape);
  PUTBLOCKS(check, past, " past the end of ", name);
  PUTBLOCKS(check, notMemo, " starting no memo of the kind of ", name);
  PUTBLOCKS(check, cut, " starting a memo cut short by the end of ", name);
}

}  // namespace

void CHKTEXT(OutChannel& out, std::string_view bytes) {
  for (char ch : bytes) {
    const auto byte = static_cast<std::uint8_t>(ch);
    if (byte < 0x20 || byte > 0x7E || byte == '\\') {
      CHWRITE(out, CTRLTEXT(byte));
    } else {
      CHWRITE(out, &ch, 1);
    }
  }
}

void CHKQUOTE(OutChannel& out, std::string_view bytes) {
  CHWRITE(out, "\"");
  CHKTEXT(out, bytes);
  CHWRITE(out, "\"");
}

void CHKLABEL(OutChannel& out, std::string_view label) {
  CHWRITE(out, label);
  CHWRITE(out, ":");
  CHBLANKS(out, FactColumn - label.size() - 1);
}

void SHOWCHK(ReportPlan& plan, OutChannel& out) {
  TableFile& table = *plan.table;
  TableCheck check;
  check.out = &out;
  check.lineEnd = plan.options.eol;
  CHKPUT(check, "Table Check ------------");
  CHKEOL(check);
  SHOWFACT(check, table, plan.found, plan.options.escape);
  IndexReport indexes;
  INDFACTS(plan, out, indexes);

  RecordScan scan;
  DBFSCAN(table, scan);
  CHKHEAD(check, table);
  CHKREC(check, table);
  CHKSIZE(check, table, scan);
  CHKDEL(check, scan);
  CHKNAMES(check, table);
  CHKTYPES(check, table);
  CHKMEMO(check, plan.options.escape);
  CHKBLOCKS(check, plan, plan.options.escape);
  check.problemCount += INDPROBS(plan, indexes);
  if (check.problemCount == 0) {
    CHKPUT(check, "No problems found");
    CHKEOL(check);
  }
  CHKEOL(check);
}

}  // namespace karvel
