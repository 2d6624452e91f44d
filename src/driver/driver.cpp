// The program driver: start-up, the options acted on, and the loop over all name
// arguments, each expanded by the name sources and every table found reported in turn.
#include "driver/driver.h"

#include <cstdint>

#include "cmdline/field_list.h"
#include "cmdline/options.h"
#include "cmdline/record_range.h"
#include "cmdline/tokenizer.h"
#include "common/report_state.h"
#include "driver/screens.h"
#include "messages/debug.h"
#include "messages/messages.h"
#include "messages/runtime_error.h"
#include "names/name_source.h"
#include "platform/process.h"
#include "report/table_report.h"
#include "table/code_page.h"
#include "table/table_file.h"

namespace karvel {

TableFile CurTable;

namespace {

std::uint8_t OptionCount = 0;
std::uint8_t NameCount = 0;

// A file name passes when its first ".DBF" (exact, upper case) ends at its last byte.
bool hasTableSuffix(std::string_view name) {
  std::size_t first = name.find(".DBF");
  return first != std::string_view::npos && first + 4 == name.size();
}

// Why a name is no table, in the words of the line that follows the warning under -i.
ShortString<79> faultText(OpenFault fault) {
  switch (fault) {
    case OpenFault::NotOpened:
      return "It cannot be opened as a file";
    case OpenFault::TooShort:
      return "It is too short for a header: a table has at least 33 bytes";
    case OpenFault::NoTerminator:
      return "It ends before the terminator of its field descriptors";
    case OpenFault::TooManyFields:
      return JOINSTR<79>("It holds more field descriptors than a header can (",
                         NUMSTR(DESCMAX(CurTable.Layout)), ")");
    case OpenFault::NotATable:
      return JOINSTR<79>("Version 0x", NUMSTR(CurTable.HeaderStart[0], 16, 2),
                         " is not a kind of table this program reads");
    case OpenFault::None:
      break;
  }
  return "";
}

// The warning; under -i followed by a line, lined up under the warning's text, that says why.
void warnInvalid(std::string_view reason) {
  WARNNAME("\"", CurName, "\" is no valid dBase III+ file");
  if (!InfoFlag) return;
  const std::uint8_t indent = ProgNameLen + 11;
  CONPARA(indent, JOINSTR<255>(std::string_view("                   ").substr(0, indent), reason));
}

std::string_view suffixText(std::string_view name) {
  std::size_t last = name.rfind(".DBF");
  return last != std::string_view::npos && last + 4 == name.size()
             ? "Its name holds .DBF before the end"
             : "Its name does not end in .DBF";
}

// Reports every file name that the source opened for the current name argument delivers.
void processSource() {
  for (;;) {
    NEXTNAM(CurName, CurPath);
    if (CurName.empty()) {
      WARNMSG("Input from stdin not allowed");
    } else if (CurName == ENDNAMES) {
      return;
    } else if (!hasTableSuffix(CurName)) {
      warnInvalid(suffixText(CurName));
    } else {
      bool ok = false;
      DBFOPEN(CurPath, CurTable, ok);
      if (!ok) {
        warnInvalid(faultText(CurTable.Fault));
      } else {
        // Opened by the bytes it was found with, the table is known by the name shown.
        CurTable.TableName.assign(CurName);
        SHOWDBF(CurTable);
        DBFCLOSE(CurTable);
      }
    }
  }
}

}  // namespace

void STARTUP(int argc, char** argv) {
  PLATINIT(argc, argv);
  MSGINIT();
  DEBUGINIT();
  TOKINIT();
  CONINIT();
  NAMEINIT();
  RTINIT();
  // Every file is opened read-only from here on: the byte files know no other mode.
}

void SETOPTS() {
  SCANOPTS(ScanLetters, OptionCount, NameCount);
  if (OptionCount + NameCount == 0) SHOWHELP(ScreenStatus);
  CountFlag = false;
  ListFlag = false;
  StructFlag = false;
  InfoFlag = false;
  CsvFlag = false;
  JsonFlag = false;
  SqlFlag = false;
  CopyFlag = false;
  MemoFlag = false;
  BinaryFlag = false;
  TextFlag = false;
  RowFlag = false;
  DeletedFlag = false;
  CodePageName.clear();
  FieldText.clear();
  OrderText.clear();
  SeekGiven = false;
  SeekText.clear();
  // Only the last -f and -n count, and each is judged once the options are shown.
  bool fieldsGiven = false;
  ShortString<127> rangeText;
  bool rangeGiven = false;
  EolText.assign("\r\n");
  for (std::uint8_t i = 1; i <= OptionCount; ++i) {
    switch (GETOPT(i)) {
      case 'h':
        SHOWHELP(OPTLONG ? AskedStatus : ScreenStatus);
      case 'H':
        SHOWHLP2();
      case 'l':
        ListFlag = true;
        break;
      case 'r':
        CountFlag = true;
        break;
      case 's':
        StructFlag = true;
        break;
      case 'u':
        EolText.assign("\n");
        break;
      case 'v':
        SHOWVERS(OPTLONG ? AskedStatus : ScreenStatus);
      case '*':
        DEBUGON();
        break;
      case 'i':
        InfoFlag = true;
        break;
      case 'c':
        CsvFlag = true;
        break;
      case 'j':
        JsonFlag = true;
        break;
      case 'q':
        SqlFlag = true;
        break;
      case 'p':
        CopyFlag = true;
        break;
      case 'm':
        MemoFlag = true;
        break;
      case 'b':
        BinaryFlag = true;
        break;
      case 'e':
        TextFlag = true;
        CodePageName = OPTARG;
        break;
      case 't':
        RowFlag = true;
        break;
      case 'd':
        DeletedFlag = true;
        break;
      case 'f':
        fieldsGiven = true;
        FieldText = OPTARG;
        break;
      case 'o':
        OrderText = OPTARG;
        break;
      case 'k':
        SeekGiven = true;
        SeekText = OPTARG;
        break;
      case 'n':
        rangeGiven = true;
        rangeText = OPTARG;
        break;
      default:
        break;
    }
  }
  SHOWOPTS();
  if (CsvFlag + JsonFlag + SqlFlag + CopyFlag > 1)
    ERRORMSG("Options c, j, p, q exclude each other");
  if (TextFlag && !CodePageName.empty() && !CPKNOWN(CodePageName))
    ERRORMSG(JOINSTR<127>("Unknown code page \"", CodePageName, "\""));
  if (SeekGiven && OrderText.empty()) ERRORMSG("Option k needs option o");
  FieldList fields;
  if (fieldsGiven && !FLDLIST(FieldText, fields))
    ERRORMSG(JOINSTR<127>("Bad field list \"", FieldText, "\""));
  RecordRange range;
  if (rangeGiven && !RECRANGE(rangeText, range))
    ERRORMSG(JOINSTR<127>("Bad record range \"", rangeText, "\""));
  FirstRecord = range.First;
  LastRecord = range.Last;
  if (!CountFlag && !ListFlag && !StructFlag && !RowFlag) {
    CountFlag = true;
    StructFlag = true;
  }
}

void RUNMAIN(int argc, char** argv) {
  STARTUP(argc, argv);
  SETOPTS();
  for (std::uint8_t index = 1; index <= NameCount; ++index) {
    CurName.assign(GETNAM(index));
    if (!FIRSTNAM(CurName)) {
      WARNNAME("Cannot process \"", CurName, "\"");
      continue;
    }
    processSource();
  }
  CHFLUSH(ReportOut);
  CHFLUSH(ConsoleOut);
  HALT(RunTroubled ? TroubleStatus : 0);
}

}  // namespace karvel
