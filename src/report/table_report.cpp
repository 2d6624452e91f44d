// The table report; see table_report.h. It makes the table's report plan, chooses its writer
// and drives it over the one record loop; it writes the title, count and structure itself
// and leaves the table check, the records and the other outputs to their writers; all of it
// goes to the report's channel without a flush per line.
#include "report/table_report.h"

#include "common/control_text.h"
#include "common/path_split.h"
#include "messages/messages.h"
#include "platform/channel.h"
#include "report/csv_report.h"
#include "report/field_text.h"
#include "report/json_report.h"
#include "report/listing.h"
#include "report/memo_text.h"
#include "report/range_report.h"
#include "report/report_plan.h"
#include "report/row_listing.h"
#include "report/sql_report.h"
#include "report/table_check.h"

namespace karvel {

namespace {

// A field's name and blanks in the structure take this many columns.
inline constexpr std::size_t StructColumn = 12;

void LINEEND(TableReport& report) {
  CHWRITE(*report.out, report.plan.options.eol);
}

inline constexpr std::string_view TitleRule = " =======================";

// Writes a name of at most Capacity / 4 bytes on *report.out as plan shows it (SHOWNAME);
// its length as shown. A name that needs no escape is written as it is.
template <std::size_t Capacity>
std::size_t PUTNAME(TableReport& report, std::string_view name) {
  if (!report.plan.options.escape) {
    CHWRITE(*report.out, name);
    return name.size();
  }
  const ShortString<Capacity> shown = SHOWNAME<Capacity>(name, true);
  CHWRITE(*report.out, shown);
  return shown.size();
}

// The name and extension parts and the rule, 24 in all; under -i the name as the name
// source delivered it, whole, without its directory part. A name of 20 or more (as shown:
// on a terminal its control bytes escaped) is followed by a blank and three rule signs.
void SHOWHEAD(TableReport& report) {
  const ReportPlan& plan = report.plan;
  const PathName& fullName = plan.options.name;
  // The name and extension parts are 12 bytes at most; a whole name may be a path's.
  const std::size_t size =
      plan.options.info
          ? PUTNAME<ShownName::capacity>(report, BARENAME(fullName))
          : PUTNAME<4 * 12>(report, JOINSTR<12>(NAMEPART(fullName), EXTPART(fullName)));
  CHWRITE(*report.out, TitleRule.substr(0, size < 20 ? 24 - size : 4));
  LINEEND(report);
  LINEEND(report);
}

void SHOWCNT(TableReport& report) {
  CHWRITE(*report.out, "Total: ");
  CHNUM(*report.out, DBFRECS(*report.plan.table), 0);
  CHWRITE(*report.out, " Records");
  LINEEND(report);
}

void SHOWSTRU(TableReport& report) {
  const ReportPlan& plan = report.plan;
  const TableFile& table = *plan.table;
  const bool info = plan.options.info;
  LINEEND(report);
  CHWRITE(*report.out, "File Structure ---------");
  LINEEND(report);
  // Every field, whichever option f shows.
  const FieldRow* const rows = ALLROWS(plan);
  for (std::int32_t k = 0; k < table.FieldCount; ++k) {
    const FieldRow& row = rows[k];
    const FieldDescriptor& field = table.Fields[row.index];
    // A name longer than the column pushes the rest of its line right, one blank after it.
    CHWRITE(*report.out, row.name);
    CHBLANKS(*report.out, row.nameWidth < StructColumn ? StructColumn - row.nameWidth : 1);
    CHNUM(*report.out, field.FieldLength, 6);
    CHCHAR(*report.out, field.FieldType, 6);
    // Under -i the decimal count follows the type.
    if (info) CHNUM(*report.out, field.FieldDecimals, 4);
    LINEEND(report);
  }
  CHWRITE(*report.out, "Total:      ");
  CHNUM(*report.out, table.RecordLength, 6);
  CHWRITE(*report.out, " Bytes");
  LINEEND(report);
  LINEEND(report);
}

// The writers, chosen by the first option that asks for one; the listing where none does.
struct WriterChoice {
  bool ReportOptions::*option;
  const ReportWriter* writer;
};
constexpr WriterChoice Writers[] = {
    {&ReportOptions::csv, &CsvWriter},
    {&ReportOptions::json, &JsonWriter},
    {&ReportOptions::sql, &SqlWriter},
    {&ReportOptions::rows, &RowWriter},
    {nullptr, &ListWriter},
};

const ReportWriter* WRITEROF(const ReportOptions& options) {
  for (const WriterChoice& choice : Writers)
    if (choice.option == nullptr || options.*choice.option) return choice.writer;
  return nullptr;
}

// Sets up the decoding of values as the writer asks, once it takes records: the decoder
// and the memo file, which the writer's steps then find in report.
void DECODEOPEN(TableReport& report) {
  const ReportOptions& options = report.plan.options;
  const bool asked = options.text || options.binary || options.memo || options.escape;
  report.decoded = report.walk && (report.writer->decoding == Decoding::Always || asked);
  if (!report.decoded) return;
  TEXTOPEN(report.text, report.plan);
  MEMOBEGIN(report.memo, report.plan, report.text, *report.out);
}

void DECODEDONE(TableReport& report) {
  if (!report.decoded) return;
  MEMOEND(report.memo);
  TEXTDONE(report.text);
  report.decoded = false;
}

// Releases the writer's state.
void SCRATCHFREE(TableReport& report) {
  if (report.scratch != nullptr && report.writer->drop != nullptr) report.writer->drop(report);
  HEAPFREE(report.scratch);
  report.scratch = nullptr;
}

// True when report's table is left out: it has none of the fields that option f asks for.
bool LEFTOUT(const TableReport& report) {
  return !report.plan.options.fields.empty() && report.plan.rowCount == 0;
}

}  // namespace

void REPORTHEAD(TableReport& report) {
  const ReportOptions& options = report.plan.options;
  SHOWHEAD(report);
  if (options.count) SHOWCNT(report);
  if (options.structure) SHOWSTRU(report);
  if (options.info) {
    // The structure ends with an empty line; the count alone does not.
    if (options.count && !options.structure) LINEEND(report);
    SHOWCHK(report.plan, *report.out);
  }
}

void REPORTOPEN(TableReport& report, TableFile& table, const ReportOptions& options,
                OutChannel& out) {
  report.out = &out;
  PLANMAKE(table, options, report.plan);
  report.writer = WRITEROF(report.plan.options);
}

void REPORTCLOSE(TableReport& report) {
  // The decoder may hold room for long values even where nothing was decoded.
  TEXTDONE(report.text);
  PLANDONE(report.plan);
}

void REPORTBEGIN(TableReport& report) {
  report.walk = !LEFTOUT(report);
  if (!report.walk) return;
  const ReportWriter& writer = *report.writer;
  if (writer.head != nullptr) writer.head(report);
  DECODEOPEN(report);
  if (writer.begin != nullptr) writer.begin(report);
  // A table without records is not read at all.
  report.walk = report.walk && DBFRECS(*report.plan.table) > 0;
  if (report.walk) RECSTART(report.plan, report.inPlace, report.cut);
}

bool REPORTSTEP(TableReport& report) {
  Record record;
  if (!report.walk || !RECNEXT(report.plan.source, record)) return false;
  report.writer->record(report, record);
  return true;
}

void REPORTEND(TableReport& report) {
  if (LEFTOUT(report)) return;
  const ReportWriter& writer = *report.writer;
  if (report.walk) RECDONE(report.plan);
  if (writer.end != nullptr) writer.end(report);
  DECODEDONE(report);
  if (writer.done != nullptr) writer.done(report);
  SCRATCHFREE(report);
}

void REPORTHALT(TableReport& report) {
  SCRATCHFREE(report);
  RECFREE(report.plan.source);
  MEMOEND(report.memo);
  REPORTCLOSE(report);
}

void REPORTWRITE(TableReport& report) {
  REPORTBEGIN(report);
  if (report.walk && !REPORTRANGES(report)) report.writer->walk(report);
  REPORTEND(report);
}

void SHOWDBF(TableFile& table) {
  TableReport report;
  REPORTOPEN(report, table, REPORTOPTS(ReportOut), ReportOut);
  REPORTWRITE(report);
  REPORTCLOSE(report);
}

}  // namespace karvel
