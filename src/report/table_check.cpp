// The table check; see table_check.h. The facts come from the table's header as the table
// file reader took it; the records are looked at in the reader's pass over their deletion
// flags and, for a table with memo fields and its memo file, once more for their block
// numbers, so the check costs one or two forward reads of the file in constant memory.
#include "report/table_check.h"

#include <cstdint>

#include "common/path_split.h"
#include "common/upcase.h"
#include "messages/messages.h"
#include "platform/channel.h"
#include "platform/heap.h"
#include "report/field_text.h"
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

// The field names upper-cased, for finding repeated ones.
ShortString<MaxNameLength> UpperNames[MaxFields];
// The line end of the report, and the number of problem lines written for the table.
ShortString<2> LineEnd;
std::uint32_t ProblemCount = 0;
// The memo file of the table, as the facts found it.
MemoLookup Memo;

void CHKPUT(std::string_view text) {
  CHWRITE(ReportOut, text);
}

void CHKEOL() {
  CHWRITE(ReportOut, LineEnd);
}

void PUTNUM(std::int64_t value) {
  CHNUM(ReportOut, value, 0);
}

// A count and its noun, "1 byte" or "2 bytes".
void PUTMANY(std::int64_t count, std::string_view noun) {
  PUTNUM(count);
  CHKPUT(" ");
  CHKPUT(noun);
  if (count != 1) CHKPUT("s");
}

void CHKHEX(std::uint8_t byte) {
  CHWRITE(ReportOut, NUMSTR(byte, 16, 2));
}

// The field types that the table's kind defines: dBase II's three; dBase 7's; and for the
// others those that dBase III and IV, FoxPro and Visual FoxPro define between them, "0"
// being the system field of Visual FoxPro's null flags.
std::string_view KNOWNTYP(TableLayout layout) {
  switch (layout) {
    case TableLayout::DbaseII:
      return "CNL";
    case TableLayout::Dbase7:
      return "CNFLDMBGI+O@";
    case TableLayout::Common:
      break;
  }
  return "BCDFGILMNPQTVWY0";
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
void PUTMEMONAME(bool escape) {
  CHKPUT(SHOWNAME(BARENAME(Memo.MemoName), escape));
}

void SHOWFACT(const TableFile& table, const PageFound& found, bool escape) {
  const std::uint8_t version = table.HeaderStart[0];
  CHKLABEL("Version");
  CHKHEX(version);
  CHKPUT(" (");
  CHKPUT(KINDNAME(table));
  CHKPUT(")");
  CHKEOL();

  // The year counts from 1900; a byte below 80 is a year of two digits, as the FoxPro
  // family writes it: no table was written before 1980.
  CHKLABEL("Last update");
  const std::uint8_t year = table.HeaderStart[1];
  PUTNUM(year < 80 ? 2000 + year : 1900 + year);
  CHKPUT("-");
  CHKPUT(NUMSTR(table.HeaderStart[2], 10, 2));
  CHKPUT("-");
  CHKPUT(NUMSTR(table.HeaderStart[3], 10, 2));
  CHKEOL();

  CHKLABEL("Header length");
  PUTNUM(table.HeaderLength);
  CHKEOL();
  CHKLABEL("Record length");
  PUTNUM(table.RecordLength);
  CHKEOL();
  CHKLABEL("Records");
  PUTNUM(table.RecordCount);
  CHKEOL();
  CHKLABEL("File size");
  PUTNUM(table.Reader.FileLength);
  CHKEOL();

  CHKLABEL("Code page");
  if (table.LanguageDriver == 0) {
    CHKPUT("not stated");
  } else {
    CHKHEX(table.LanguageDriver);
    std::string_view page = LDRVPAGE(table.LanguageDriver);
    CHKPUT(" ");
    CHKPUT(page.empty() ? "(no code page known)" : page);
  }
  ShortString<127> cpgLine;
  switch (CPGREAD(table.TablePath, cpgLine)) {
    case CpgFile::Absent:
      break;
    case CpgFile::Unreadable:
      CHKPUT(", .CPG cannot be read");
      break;
    case CpgFile::Read:
      CHKPUT(", .CPG ");
      CHKQUOTE(cpgLine);
      break;
  }
  // Where nothing states a page that the program converts, what the text showed.
  if (found.how == PageFind::Utf8) CHKPUT("; UTF-8 found in the values");
  if (found.how == PageFind::Guessed) {
    CHKPUT("; ");
    CHKPUT(PAGESHOWN(found.page));
    CHKPUT(" guessed from the values");
  }
  CHKEOL();

  // The memo file that option m reads: none for a table without memo fields.
  CHKLABEL("Memo file");
  MemoLookup& memo = Memo;
  MEMOFIND(table, memo);
  if (memo.State == MemoState::None) {
    CHKPUT("none");
  } else {
    PUTMEMONAME(escape);
    CHKPUT(memo.State == MemoState::Found     ? " found"
           : memo.State == MemoState::Missing ? " missing"
                                              : " cannot be read");
  }
  CHKEOL();
}

// Every problem line starts with NEWPROB and ends with CHKEOL.
void NEWPROB() {
  ++ProblemCount;
}

// The start of a length's problem line: "Header length 102 is 5 bytes more than 33 + 32 * 2
// = 97", the length against the formula that gives the one expected.
void PUTLEN(std::string_view what, std::int64_t length, std::int64_t expected,
            std::string_view formula) {
  NEWPROB();
  CHKPUT(what);
  CHKPUT(" ");
  PUTNUM(length);
  CHKPUT(" is ");
  PUTMANY(length > expected ? length - expected : expected - length, "byte");
  CHKPUT(length > expected ? " more than " : " less than ");
  CHKPUT(formula);
  CHKPUT(" = ");
  PUTNUM(expected);
}

// The header length against the least one the table's descriptors allow: 33 + 32 * n for
// the common layout, 69 + 48 * n for dBase 7's, the header length itself where it bounds
// descriptors that no terminator ends. dBase II stores none.
void CHKHEAD(const TableFile& table) {
  if (table.Layout == TableLayout::DbaseII) return;
  const bool level7 = table.Layout == TableLayout::Dbase7;
  const std::int64_t expected = table.DescriptorEnd;
  const std::int64_t length = table.HeaderLength;
  if (length == expected) return;
  PUTLEN("Header length", length, expected,
         JOINSTR<20>(level7 ? "69 + 48 * " : "33 + 32 * ", NUMSTR(table.FieldCount)));
  if (table.RecordStart != length) {
    // Too short for the descriptors, or past the end of the file: the reader does not
    // believe it.
    if (length > expected) CHKPUT(" and past the end of the file");
    CHKPUT(": the records are read from ");
    PUTNUM(table.RecordStart);
  } else if (level7) {
    CHKPUT(": room for field properties (harmless)");
  } else if (length - expected == VisualFoxProBlock) {
    CHKPUT(ISVISUAL(table) ? ": the Visual FoxPro block (harmless)"
                           : ": room for a Visual FoxPro block (harmless)");
  }
  CHKEOL();
}

void CHKREC(const TableFile& table) {
  const std::int64_t expected =
      1 + static_cast<std::int64_t>(table.ImageSize) - static_cast<std::int64_t>(table.FieldCount);
  const std::int64_t length = table.RecordLength;
  if (length == expected) return;
  PUTLEN("Record length", length, expected, "1 + the field lengths");
  if (length > expected) {
    CHKPUT(": padding after the fields");
  } else {
    MARKDAMAGE();
    CHKPUT(": fields longer than the record, records read ");
    PUTNUM(expected);
    CHKPUT(" bytes apart");
  }
  CHKEOL();
}

// "File holds 5 whole records of 8, 39 bytes missing".
void PUTHELD(const TableFile& table, const RecordScan& scan, std::int64_t bytes,
             std::string_view what) {
  NEWPROB();
  CHKPUT("File holds ");
  PUTNUM(scan.Whole);
  CHKPUT(" whole records of ");
  PUTNUM(table.RecordCount);
  CHKPUT(", ");
  PUTMANY(bytes, "byte");
  CHKPUT(what);
  CHKEOL();
}

void CHKSIZE(const TableFile& table, const RecordScan& scan) {
  const std::int64_t size = table.Reader.FileLength;
  if (size < scan.End) {
    MARKDAMAGE();
    PUTHELD(table, scan, scan.End - size, " missing");
    return;
  }
  if (!scan.EndMarker) {
    NEWPROB();
    CHKPUT(table.RecordCount == 0 ? "No 0x1A after the header (harmless)"
                                  : "No 0x1A after the last record (harmless)");
    CHKEOL();
  }
  const std::int64_t extra = size - scan.End - (scan.EndMarker ? 1 : 0);
  if (extra > 0)
    PUTHELD(table, scan, extra, scan.EndMarker ? " left over after the 0x1A" : " left over");
}

void CHKDEL(const RecordScan& scan) {
  if (scan.Deleted == 0) return;
  NEWPROB();
  PUTMANY(scan.Deleted, "record");
  CHKPUT(" deleted");
  CHKEOL();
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

void CHKNAMES(const TableFile& table) {
  for (std::int32_t k = 0; k < table.FieldCount; ++k) {
    const FieldDescriptor& field = table.Fields[k];
    UpperNames[k] = field.StoredName;
    UPSTR(UpperNames[k]);
    if (field.StoredName.empty()) {
      NEWPROB();
      CHKPUT("Field ");
      PUTNUM(k + 1);
      CHKPUT(" has no name");
      CHKEOL();
    } else if (!NAMEOK(table.Layout, field.StoredName)) {
      NEWPROB();
      CHKPUT("Field ");
      PUTNUM(k + 1);
      CHKPUT(" name ");
      CHKQUOTE(field.StoredName);
      CHKPUT(" holds bytes other than letters, digits and \"_\"");
      CHKEOL();
    }
  }
  for (std::int32_t k = 0; k < table.FieldCount; ++k) {
    const ShortString<MaxNameLength>& name = UpperNames[k];
    if (name.empty()) continue;
    bool first = true;
    for (std::int32_t j = 0; j < k && first; ++j) first = !(UpperNames[j] == name);
    if (!first) continue;
    bool repeated = false;
    for (std::int32_t j = k + 1; j < table.FieldCount; ++j) {
      if (!(UpperNames[j] == name)) continue;
      if (!repeated) {
        NEWPROB();
        CHKPUT("Field name ");
        CHKQUOTE(table.Fields[k].StoredName);
        CHKPUT(" repeated: fields ");
        PUTNUM(k + 1);
        repeated = true;
      }
      CHKPUT(", ");
      PUTNUM(j + 1);
    }
    if (repeated) CHKEOL();
  }
}

void CHKTYPES(const TableFile& table) {
  for (std::int32_t k = 0; k < table.FieldCount; ++k) {
    const FieldDescriptor& field = table.Fields[k];
    if (field.FieldType != 0 &&
        KNOWNTYP(table.Layout).find(field.FieldType) != std::string_view::npos)
      continue;
    MARKDAMAGE();
    NEWPROB();
    CHKPUT("Field ");
    PUTNUM(k + 1);
    CHKPUT(" ");
    CHKQUOTE(field.StoredName);
    CHKPUT(" has type ");
    CHKQUOTE(std::string_view(&field.FieldType, 1));
    CHKPUT(", which ");
    CHKPUT(TYPEKIND(table.Layout));
    CHKPUT(table.Layout == TableLayout::Common ? " defines" : " does not define");
    CHKEOL();
  }
}

// The memo fields' values are in no file the program can read.
void CHKMEMO(bool escape) {
  if (Memo.State != MemoState::Missing && Memo.State != MemoState::Unreadable) return;
  MARKDAMAGE();
  NEWPROB();
  CHKPUT("Memo file ");
  PUTMEMONAME(escape);
  CHKPUT(Memo.State == MemoState::Missing ? " missing: the memo fields cannot be read"
                                          : " cannot be read");
  CHKEOL();
}

// The read buffer of the memo file while its blocks are checked: a block's start is all that
// is read of it, so a fill takes little more than a few blocks.
inline constexpr std::uint16_t BlockCheckBuffer = 4096;

// The memo blocks of one kind of fault: how many, and the record of the first.
struct BlockFaults {
  std::uint32_t count = 0;
  std::uint32_t first = 0;
};

void PUTBLOCKS(const BlockFaults& faults, std::string_view what, std::string_view memoName) {
  if (faults.count == 0) return;
  MARKDAMAGE();
  NEWPROB();
  PUTMANY(faults.count, "memo block number");
  CHKPUT(what);
  CHKPUT(memoName);
  CHKPUT(", the first in record ");
  PUTNUM(faults.first);
  CHKEOL();
}

// Follows the block number of every memo field of every record the file holds whole,
// deleted ones too, to the start of its block in the memo file; then puts the table back
// on its first record.
void CHKBLOCKS(ReportPlan& plan, bool escape) {
  if (Memo.State != MemoState::Found) return;
  TableFile& table = *plan.table;
  MemoFile memo;
  bool ok = false;
  MEMOOPEN(Memo, memo, ok, BlockCheckBuffer);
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
  const ShownName name = SHOWNAME(BARENAME(Memo.MemoName), escape);
  PUTBLOCKS(past, " past the end of ", name);
  PUTBLOCKS(notMemo, " starting no memo of the kind of ", name);
  PUTBLOCKS(cut, " starting a memo cut short by the end of ", name);
}

}  // namespace

void CHKTEXT(std::string_view bytes) {
  for (char ch : bytes) {
    const auto byte = static_cast<std::uint8_t>(ch);
    if (byte < 0x20 || byte > 0x7E || byte == '\\') {
      CHWRITE(ReportOut, CTRLTEXT(byte));
    } else {
      CHWRITE(ReportOut, &ch, 1);
    }
  }
}

void CHKQUOTE(std::string_view bytes) {
  CHWRITE(ReportOut, "\"");
  CHKTEXT(bytes);
  CHWRITE(ReportOut, "\"");
}

void CHKLABEL(std::string_view label) {
  CHWRITE(ReportOut, label);
  CHWRITE(ReportOut, ":");
  CHBLANKS(ReportOut, FactColumn - label.size() - 1);
}

void SHOWCHK(ReportPlan& plan) {
  TableFile& table = *plan.table;
  LineEnd = plan.options.eol;
  ProblemCount = 0;
  CHKPUT("Table Check ------------");
  CHKEOL();
  SHOWFACT(table, plan.found, plan.options.escape);
  IndexReport indexes;
  INDFACTS(plan, indexes);

  RecordScan scan;
  DBFSCAN(table, scan);
  CHKHEAD(table);
  CHKREC(table);
  CHKSIZE(table, scan);
  CHKDEL(scan);
  CHKNAMES(table);
  CHKTYPES(table);
  CHKMEMO(plan.options.escape);
  CHKBLOCKS(plan, plan.options.escape);
  ProblemCount += INDPROBS(plan, indexes);
  if (ProblemCount == 0) {
    CHKPUT("No problems found");
    CHKEOL();
  }
  CHKEOL();
}

}  // namespace karvel
