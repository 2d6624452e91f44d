// The report on a table the test wrote: the switches are the caller's to set first.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/report_state.h"
#include "driver/driver.h"
#include "messages/messages.h"
#include "report/report_plan.h"
#include "report/table_check.h"
#include "report/table_report.h"
#include "table/table_builder.h"

namespace karvel::test {

// Opens the table at path as CurTable and returns what show writes on ReportOut then;
// empty, with a failure, when the table cannot be opened. ReportOut is standard output
// again afterwards.
template <typename Show>
std::string ReportOn(const std::string& path, Show show) {
  std::string report;
  OPENMEM(ReportOut, &report);
  CurName.assign(path);
  bool ok = false;
  DBFOPEN(CurName, CurTable, ok);
  EXPECT_TRUE(ok);
  if (ok) {
    show();
    DBFCLOSE(CurTable);
    CHFLUSH(ReportOut);
  }
  // The string dies with this call: the channel goes back to standard output.
  OPENOUT(ReportOut, "");
  return report;
}

// What SHOWDBF reports on builder's table, written into dir under name, with eol as the
// line end.
inline std::string ReportOf(const TableBuilder& builder, const TempDir& dir, std::string_view name,
                            std::string_view eol) {
  EolText = eol;
  return ReportOn(builder.Write(dir, name), [] { SHOWDBF(CurTable); });
}

// SHOWCHK on CurTable, whose plan is made with eol as its line end; EolText stays as it was.
inline void CheckOn(std::string_view eol) {
  ReportPlan plan;
  const ShortString<2> kept = EolText;
  EolText = eol;
  PLANMAKE(CurTable, REPORTOPTS(ReportOut), plan);
  EolText = kept;
  SHOWCHK(plan, ReportOut);
  PLANDONE(plan);
}

}  // namespace karvel::test
