// The table check; see table_check.h. The facts come from CurTable's header as the table
// file reader took it; the records are looked at only in the reader's pass over their
// deletion flags, so the check costs one forward read of the file in constant memory.
#include "driver/table_check.h"

#include <cstdint>

#include "common/path_split.h"
#include "common/report_state.h"
#include "common/upcase.h"
#include "driver/field_text.h"
#include "driver/table_report.h"
#include "messages/messages.h"
#include "platform/channel.h"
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
ShortString<11> UpperNames[MaxFields];
// The line end of the report, and the number of problem lines written for the table.
ShortString<2> LineEnd;
std::uint32_t ProblemCount = 0;
// The memo file of the table, as the facts found it.
MemoLookup Memo;

void PUT(std::string_view text) {
  CHWRITE(ReportOut, text);
}

void ENDLINE() {
  CHWRITE(ReportOut, LineEnd);
}

void PUTNUM(std::int64_t value) {
  CHNUM(ReportOut, value, 0);
}

// A count and its noun, "1 byte" or "2 bytes".
void PUTMANY(std::int64_t count, std::string_view noun) {
  PUTNUM(count);
  PUT(" ");
  PUT(noun);
  if (count != 1) PUT("s");
}

void PUTHEX(std::uint8_t byte) {
  CHWRITE(ReportOut, NUMSTR(byte, 16, 2));
}

// Bytes between double quotes, every byte that would not show as itself (control bytes,
// bytes above 126, and the backslash that starts the escape) written as \xNN.
void PUTQUOTE(std::string_view bytes) {
  PUT("\"");
  for (char ch : bytes) {
    const auto byte = static_cast<std::uint8_t>(ch);
    if (byte < 0x20 || byte > 0x7E || byte == '\\') {
      PUT(CTRLTEXT(byte));
    } else {
      CHWRITE(ReportOut, &ch, 1);
    }
  }
  PUT("\"");
}

void PUTLABEL(std::string_view label) {
  PUT(label);
  PUT(":");
  CHBLANKS(ReportOut, FactColumn - label.size() - 1);
}

// What the version byte says about the table's format.
std::string_view VERSNAME(std::uint8_t version) {
  switch (version) {
    case 0x02:
      return "FoxBASE";
    case 0x03:
      return "dBase III";
    case 0x04:
      return "dBase IV";
    case 0x05:
      return "dBase V";
    case 0x30:
      return "Visual FoxPro";
    case 0x31:
      return "Visual FoxPro with autoincrement";
    case 0x32:
      return "Visual FoxPro with varchar or varbinary";
    case 0x43:
      return "dBase IV SQL table";
    case 0x63:
      return "dBase IV SQL system file";
    case 0x7B:
      return "dBase IV with memo";
    case 0x83:
      return "dBase III with memo";
    case 0x8B:
      return "dBase IV with memo";
    case 0xCB:
      return "dBase IV SQL table with memo";
    case 0xF5:
      return "FoxPro with memo";
    default:
      return "unknown";
  }
}

// The field types that dBase III and IV, FoxPro and Visual FoxPro define between them;
// "0" is the system field of Visual FoxPro's null flags.
bool KNOWNTYP(char type) {
  return type != 0 && std::string_view("BCDFGILMNPQTVWY0").find(type) != std::string_view::npos;
}

void SHOWFACT() {
  const TableFile& table = CurTable;
  const std::uint8_t version = table.HeaderStart[0];
  PUTLABEL("Version");
  PUTHEX(version);
  PUT(" (");
  PUT(VERSNAME(version));
  PUT(")");
  ENDLINE();

  // The year counts from 1900; a byte below 80 is a year of two digits, as the FoxPro
  // family writes it: no table was written before 1980.
  PUTLABEL("Last update");
  const std::uint8_t year = table.HeaderStart[1];
  PUTNUM(year < 80 ? 2000 + year : 1900 + year);
  PUT("-");
  PUT(NUMSTR(table.HeaderStart[2], 10, 2));
  PUT("-");
  PUT(NUMSTR(table.HeaderStart[3], 10, 2));
  ENDLINE();

  PUTLABEL("Header length");
  PUTNUM(table.HeaderLength);
  ENDLINE();
  PUTLABEL("Record length");
  PUTNUM(table.RecordLength);
  ENDLINE();
  PUTLABEL("Records");
  PUTNUM(table.RecordCount);
  ENDLINE();
  PUTLABEL("File size");
  PUTNUM(table.Reader.FileLength);
  ENDLINE();

  PUTLABEL("Code page");
  if (table.LanguageDriver == 0) {
    PUT("not stated");
  } else {
    PUTHEX(table.LanguageDriver);
    std::string_view page = LDRVPAGE(table.LanguageDriver);
    PUT(" ");
    PUT(page.empty() ? "(no code page known)" : page);
  }
  ShortString<127> cpgLine;
  switch (CPGREAD(table.TablePath, cpgLine)) {
    case CpgFile::Absent:
      break;
    case CpgFile::Unreadable:
      PUT(", .CPG cannot be read");
      break;
    case CpgFile::Read:
      PUT(", .CPG ");
      PUTQUOTE(cpgLine);
      break;
  }
  ENDLINE();

  // The memo file that option m reads: none for a table without memo fields.
  PUTLABEL("Memo file");
  MemoLookup& memo = Memo;
  MEMOFIND(table, memo);
  if (memo.State == MemoState::None) {
    PUT("none");
  } else {
    PUT(BARENAME(memo.MemoName));
    PUT(memo.State == MemoState::Found     ? " found"
        : memo.State == MemoState::Missing ? " missing"
                                           : " cannot be read");
  }
  ENDLINE();
}

// Every problem line starts with NEWPROB and ends with ENDLINE.
void NEWPROB() {
  ++ProblemCount;
}

// The start of a length's problem line: "Header length 102 is 5 bytes more than 33 + 32 * 2
// = 97", the length against the formula that gives the one expected.
void PUTLEN(std::string_view what, std::int64_t length, std::int64_t expected,
            std::string_view formula) {
  NEWPROB();
  PUT(what);
  PUT(" ");
  PUTNUM(length);
  PUT(" is ");
  PUTMANY(length > expected ? length - expected : expected - length, "byte");
  PUT(length > expected ? " more than " : " less than ");
  PUT(formula);
  PUT(" = ");
  PUTNUM(expected);
}

void CHKHEAD() {
  const TableFile& table = CurTable;
  const std::int64_t expected = 33 + 32 * static_cast<std::int64_t>(table.FieldCount);
  const std::int64_t length = table.HeaderLength;
  if (length == expected) return;
  PUTLEN("Header length", length, expected, JOINSTR<20>("33 + 32 * ", NUMSTR(table.FieldCount)));
  if (table.RecordStart != length) {
    // Too short for the descriptors, or past the end of the file: the reader does not
    // believe it.
    if (length > expected) PUT(" and past the end of the file");
    PUT(": the records are read from ");
    PUTNUM(table.RecordStart);
  } else if (length - expected == VisualFoxProBlock) {
    PUT(ISVISUAL(table) ? ": the Visual FoxPro block (harmless)"
                        : ": room for a Visual FoxPro block (harmless)");
  }
  ENDLINE();
}

void CHKREC() {
  const TableFile& table = CurTable;
  const std::int64_t expected =
      1 + static_cast<std::int64_t>(table.ImageSize) - static_cast<std::int64_t>(table.FieldCount);
  const std::int64_t length = table.RecordLength;
  if (length == expected) return;
  PUTLEN("Record length", length, expected, "1 + the field lengths");
  if (length > expected) {
    PUT(": padding after the fields");
  } else {
    MARKDAMAGE();
    PUT(": fields longer than the record, records read ");
    PUTNUM(expected);
    PUT(" bytes apart");
  }
  ENDLINE();
}

// "File holds 5 whole records of 8, 39 bytes missing".
void PUTHELD(const RecordScan& scan, std::int64_t bytes, std::string_view what) {
  NEWPROB();
  PUT("File holds ");
  PUTNUM(scan.Whole);
  PUT(" whole records of ");
  PUTNUM(CurTable.RecordCount);
  PUT(", ");
  PUTMANY(bytes, "byte");
  PUT(what);
  ENDLINE();
}

void CHKSIZE(const RecordScan& scan) {
  const TableFile& table = CurTable;
  const std::int64_t size = table.Reader.FileLength;
  if (size < scan.End) {
    MARKDAMAGE();
    PUTHELD(scan, scan.End - size, " missing");
    return;
  }
  if (!scan.EndMarker) {
    NEWPROB();
    PUT(table.RecordCount == 0 ? "No 0x1A after the header (harmless)"
                               : "No 0x1A after the last record (harmless)");
    ENDLINE();
  }
  const std::int64_t extra = size - scan.End - (scan.EndMarker ? 1 : 0);
  if (extra > 0) PUTHELD(scan, extra, scan.EndMarker ? " left over after the 0x1A" : " left over");
}

void CHKDEL(const RecordScan& scan) {
  if (scan.Deleted == 0) return;
  NEWPROB();
  PUTMANY(scan.Deleted, "record");
  PUT(" deleted");
  ENDLINE();
}

void CHKNAMES() {
  const TableFile& table = CurTable;
  for (std::int32_t k = 0; k < table.FieldCount; ++k) {
    const FieldDescriptor& field = table.Fields[k];
    UpperNames[k] = field.StoredName;
    UPSTR(UpperNames[k]);
    // The name rule stops at the first byte outside the name characters, so it keeps the
    // whole stored name exactly when there is none.
    if (field.StoredName.empty()) {
      NEWPROB();
      PUT("Field ");
      PUTNUM(k + 1);
      PUT(" has no name");
      ENDLINE();
    } else if (!(field.FieldName == field.StoredName)) {
      NEWPROB();
      PUT("Field ");
      PUTNUM(k + 1);
      PUT(" name ");
      PUTQUOTE(field.StoredName);
      PUT(" holds bytes other than letters, digits and \"_\"");
      ENDLINE();
    }
  }
  for (std::int32_t k = 0; k < table.FieldCount; ++k) {
    const ShortString<11>& name = UpperNames[k];
    if (name.empty()) continue;
    bool first = true;
    for (std::int32_t j = 0; j < k && first; ++j) first = !(UpperNames[j] == name);
    if (!first) continue;
    bool repeated = false;
    for (std::int32_t j = k + 1; j < table.FieldCount; ++j) {
      if (!(UpperNames[j] == name)) continue;
      if (!repeated) {
        NEWPROB();
        PUT("Field name ");
        PUTQUOTE(table.Fields[k].StoredName);
        PUT(" repeated: fields ");
        PUTNUM(k + 1);
        repeated = true;
      }
      PUT(", ");
      PUTNUM(j + 1);
    }
    if (repeated) ENDLINE();
  }
}

void CHKTYPES() {
  const TableFile& table = CurTable;
  for (std::int32_t k = 0; k < table.FieldCount; ++k) {
    const FieldDescriptor& field = table.Fields[k];
    if (KNOWNTYP(field.FieldType)) continue;
    MARKDAMAGE();
    NEWPROB();
    PUT("Field ");
    PUTNUM(k + 1);
    PUT(" ");
    PUTQUOTE(field.StoredName);
    PUT(" has type ");
    PUTQUOTE(std::string_view(&field.FieldType, 1));
    PUT(", which none of dBase III and IV, FoxPro and Visual FoxPro defines");
    ENDLINE();
  }
}

// The memo fields' values are in no file the program can read.
void CHKMEMO() {
  if (Memo.State != MemoState::Missing && Memo.State != MemoState::Unreadable) return;
  MARKDAMAGE();
  NEWPROB();
  PUT("Memo file ");
  PUT(BARENAME(Memo.MemoName));
  PUT(Memo.State == MemoState::Missing ? " missing: the memo fields cannot be read"
                                       : " cannot be read");
  ENDLINE();
}

}  // namespace

void SHOWCHK(std::string_view eol) {
  LineEnd = eol;
  ProblemCount = 0;
  PUT("Table Check ------------");
  ENDLINE();
  SHOWFACT();

  RecordScan scan;
  DBFSCAN(CurTable, scan);
  CHKHEAD();
  CHKREC();
  CHKSIZE(scan);
  CHKDEL(scan);
  CHKNAMES();
  CHKTYPES();
  CHKMEMO();
  if (ProblemCount == 0) {
    PUT("No problems found");
    ENDLINE();
  }
  ENDLINE();
}

}  // namespace karvel
