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

// The plan of the table being reported, made afresh for each.
ReportPlan Plan;

// A field's name and blanks in the structure take this many columns.
inline constexpr std::size_t StructColumn = 12;

void LINEEND(const ReportPlan& plan) {
  CHWRITE(ReportOut, plan.options.eol);
}

inline constexpr std::string_view TitleRule = " =======================";

// Writes a name of at most Capacity / 4 bytes on ReportOut as plan shows it (SHOWNAME);
// its length as shown. A name that needs no escape is written as it is.
template <std::size_t Capacity>
std::size_t PUTNAME(const ReportPlan& plan, std::string_view name) {
  if (!plan.options.escape) {
    CHWRITE(ReportOut, name);
    return name.size();
  }
  const ShortString<Capacity> shown = SHOWNAME<Capacity>(name, true);
  CHWRITE(ReportOut, shown);
  return shown.size();
}

// The name and extension parts and the rule, 24 in all; under -i the name as the name
// source delivered it, whole, without its directory part. A name of 20 or more (as shown:
// on a terminal its control bytes escaped) is followed by a blank and three rule signs.
void SHOWHEAD(const ReportPlan& plan) {
  const PathName& fullName = plan.options.name;
  // The name and extension parts are 12 bytes at most; a whole name may be a path's.
  const std::size_t size =
      plan.options.info ? PUTNAME<ShownName::capacity>(plan, BARENAME(fullName))
                        : PUTNAME<4 * 12>(plan, JOINSTR<12>(NAMEPART(fullName), EXTPART(fullName)));
  CHWRITE(ReportOut, TitleRule.substr(0, size < 20 ? 24 - size : 4));
  LINEEND(plan);
  LINEEND(plan);
}

void SHOWCNT(const ReportPlan& plan) {
  CHWRITE(ReportOut, "Total: ");
  CHNUM(ReportOut, DBFRECS(*plan.table), 0);
  CHWRITE(ReportOut, " Records");
  LINEEND(plan);
}

void SHOWSTRU(const ReportPlan& plan) {
  const TableFile& table = *plan.table;
  const bool info = plan.options.info;
  LINEEND(plan);
  CHWRITE(ReportOut, "File Structure ---------");
  LINEEND(plan);
  // Every field, whichever option f shows.
  const FieldRow* const rows = ALLROWS(plan);
  for (std::int32_t k = 0; k < table.FieldCount; ++k) {
    const FieldRow& row = rows[k];
    const FieldDescriptor& field = table.Fields[row.index];
    // A name longer than the column pushes the rest of its line right, one blank after it.
    CHWRITE(ReportOut, row.name);
    CHBLANKS(ReportOut, row.nameWidth < StructColumn ? StructColumn - row.nameWidth : 1);
    CHNUM(ReportOut, field.FieldLength, 6);
    CHCHAR(ReportOut, field.FieldType, 6);
    // Under -i the decimal count follows the type.
    if (info) CHNUM(ReportOut, field.FieldDecimals, 4);
    LINEEND(plan);
  }
  CHWRITE(ReportOut, "Total:      ");
  CHNUM(ReportOut, table.RecordLength, 6);
  CHWRITE(ReportOut, " Bytes");
  LINEEND(plan);
  LINEEND(plan);
}

// The row listing or the listing. Values are decoded only when an option asks for it, and only
// then are the decoding and the memo file set up, for the time of the records alone; the plain
// values keep a fast path.
void SHOWRECS(ReportPlan& plan) {
  const ReportOptions& options = plan.options;
  const bool decoded = options.text || options.binary || options.memo || options.escape;
  if (decoded) {
    TEXTOPEN(plan);
    MEMOBEGIN(plan);
  }
  if (options.rows) {
    SHOWROWS(plan, decoded);
  } else {
    SHOWLIST(plan, decoded);
  }
  if (decoded) {
    MEMOEND();
    TEXTDONE();
  }
}

}  // namespace

void SHOWDBF(TableFile& table) {
  PLANMAKE(table, Plan);
  const ReportOptions& options = Plan.options;
  // A table without any of the fields that option f asks for is left out.
  if (!options.fields.empty() && Plan.rowCount == 0) return;
  if (options.csv) {
    SHOWCSV(Plan);
    return;
  }
  if (options.json) {
    SHOWJSON(Plan);
    return;
  }
  if (options.sql) {
    SHOWSQL(Plan);
    return;
  }
  SHOWHEAD(Plan);
  if (options.count) SHOWCNT(Plan);
  if (options.structure) SHOWSTRU(Plan);
  if (options.info) {
    // The structure ends with an empty line; the count alone does not.
    if (options.count && !options.structure) LINEEND(Plan);
    SHOWCHK(Plan);
  }
  if (options.list || options.rows) SHOWRECS(Plan);
}

}  // namespace karvel
