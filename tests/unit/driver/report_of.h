// The report of a table the test wrote: the switches are the caller's to set first.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/report_state.h"
#include "driver/table_report.h"
#include "messages/messages.h"
#include "table/table_builder.h"

namespace karvel::test {

// Writes builder's table into dir under name and returns what SHOWDBF reports on it, with
// eol as the line end; empty, with a failure, when the table cannot be opened.
inline std::string ReportOf(const TableBuilder& builder, const TempDir& dir, std::string_view name,
                            std::string_view eol) {
  std::string report;
  OPENMEM(ReportOut, &report);
  EolText = eol;
  CurName.assign(builder.Write(dir, name));
  bool ok = false;
  DBFOPEN(CurName, CurTable, ok);
  EXPECT_TRUE(ok);
  if (!ok) return "";
  SHOWDBF();
  DBFCLOSE(CurTable);
  CHFLUSH(ReportOut);
  return report;
}

}  // namespace karvel::test
