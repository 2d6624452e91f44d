// Text of double-byte code pages and of wide characters under -e: a lead byte that a
// writer's cut left alone at the end of a value, and the columns of -t's rows and of the
// names, counted as a terminal shows them.
#include <gtest/gtest.h>

#include <string>

#include "e2e_support.h"

namespace karvel::test {
namespace {

// "设计编号" in GBK: four characters of two bytes, each two columns wide.
const std::string Design = "\xC9\xE8\xBC\xC6\xB1\xE0\xBA\xC5";
const std::string DesignText = "设计编号";
const std::string Bad = "\xEF\xBF\xBD";

TEST(WideTextTest, ALeadByteCutAloneGivesOneReplacementAndKeepsThePadding) {
  TempDir dir;
  // Cut at 7 bytes by the field's width, and at 5 by a writer, blanks after it.
  TableBuilder()
      .LanguageDriver(0x4D)
      .Field("NAME", 'C', 7)
      .Field("B", 'C', 1)
      .Record({Design.substr(0, 7), "x"})
      .Record({Design.substr(0, 5), "y"})
      .Write(dir, "CUT.DBF");
  CheckAll(dir, {
                    {{"-j", "CUT.DBF"},
                     "{\"NAME\":\"设计编" + Bad + "\",\"B\":\"x\"}\n{\"NAME\":\"设计" + Bad +
                         "\",\"B\":\"y\"}\n",
                     "",
                     0},
                    {{"-ce", "CUT.DBF"},
                     Lines({"NAME,B", "设计编" + Bad + ",x", "设计" + Bad + ",y"}),
                     "",
                     0},
                    // U+FFFD is one column: the second column starts where it should.
                    {{"-te", "CUT.DBF"},
                     Lines({"CUT.DBF ================", "", "  NAME    B", "1 设计编" + Bad + " x",
                            "2 设计" + Bad + "   y"}),
                     "",
                     0},
                });
}

TEST(WideTextTest, RowsAndNamesLineUpByTheColumnsATerminalGives) {
  TempDir dir;
  TableBuilder()
      .LanguageDriver(0x4D)
      .Field(Design, 'C', 8)
      .Field("B", 'C', 1)
      .Record({Design, "x"})
      .Record({"abc", "y"})
      .Record({"\xB1\xB1\xBE\xA9", "z"})  // "北京"
      .Write(dir, "WIDE.DBF");
  // "José" with its accent as a combining mark, in UTF-8 as the .CPG says.
  TableBuilder()
      .Field("NAME", 'C', 6)
      .Field("B", 'C', 1)
      .Record({"Jose\xCC\x81", "x"})
      .Record({"Jose", "y"})
      .Write(dir, "MARK.DBF");
  dir.write("MARK.CPG", "UTF-8");
  CheckAll(dir, {
                    {{"-te", "WIDE.DBF"},
                     Lines({"WIDE.DBF ===============", "", "  " + DesignText + " B",
                            "1 " + DesignText + " x", "2 abc      y", "3 北京     z"}),
                     "",
                     0},
                    {{"-te", "MARK.DBF"},
                     Lines({"MARK.DBF ===============", "", "  NAME   B", "1 Jose\xCC\x81   x",
                            "2 Jose   y"}),
                     "",
                     0},
                    // The structure's and the listing's name columns.
                    {{"-se", "WIDE.DBF"},
                     Lines({"WIDE.DBF ===============", "", "", "File Structure ---------",
                            DesignText + "         8     C", "B                1     C",
                            "Total:          10 Bytes", ""}),
                     "",
                     0},
                });
}

}  // namespace
}  // namespace karvel::test
