// The table report; see table_report.h. It makes the table's report plan, writes the
// title, count and structure itself, and leaves the table check, the listing and the CSV
// rows to their writers; all of it goes to ReportOut without a flush per line.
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

// The CSV rows, the row listing or the listing. Values are decoded only when an option asks for it,
// and only then are the decoding and the memo file set up, for the time of the records alone; the
// plain values keep a fast path.
void SHOWRECS(TableReport& report) {
  const ReportOptions& options = report.plan.options;
  const bool decoded = options.text || options.binary || options.memo || options.escape;
  if (decoded) {
    TEXTOPEN(report.text, report.plan);
    MEMOBEGIN(report.memo, report.plan, report.text, *report.out);
  }
  if (options.csv) {
    SHOWCSV(report, decoded);
  } else if (options.rows) {
    SHOWROWS(report, decoded);
  } else {
    SHOWLIST(report, decoded);
  }
  if (decoded) {
    MEMOEND(report.memo);
    TEXTDONE(report.text);
  }
}

}  // namespace

void REPORTOPEN(TableReport& report, TableFile& table, const ReportOptions& options,
                OutChannel& out) {
  report.out = &out;
  PLANMAKE(table, options, report.plan);
}

void REPORTCLOSE(TableReport& report) {
  PLANDONE(report.plan);
}

void REPORTWRITE(TableReport& report) {
  const ReportOptions& options = report.plan.options;
  // A table without any of the fields that option f asks for is left out.
  if (!options.fields.empty() && report.plan.rowCount == 0) return;
  if (options.csv) {
    SHOWRECS(report);
    return;
  }
  if (options.json) {
    SHOWJSON(report);
    return;
  }
  if (options.sql) {
    SHOWSQL(report);
    return;
  }
  SHOWHEAD(report);
  if (options.count) SHOWCNT(report);
  if (options.structure) SHOWSTRU(report);
  if (options.info) {
    // The structure ends with an empty line; the count alone does not.
    if (options.count && !options.structure) LINEEND(report);
    SHOWCHK(report.plan, *report.out);
  }
  if (options.list || options.rows) SHOWRECS(report);
}

void SHOWDBF(TableFile& table) {
  TableReport report;
  REPORTOPEN(report, table, REPORTOPTS(ReportOut), ReportOut);
  REPORTWRITE(report);
  REPORTCLOSE(report);
}

}  // namespace karvel
