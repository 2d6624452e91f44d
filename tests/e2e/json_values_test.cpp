// Values of JSON Lines and SQL that a reader can trust: a number field's overflow is null, not
// text; zero bytes that pad a text are no part of it; an O field of 8 bytes is dBase 7's double
// in any kind of table; and the last record of the largest count is written once.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "e2e_support.h"
#include "outside_programs.h"

namespace karvel::test {
namespace {

using JsonValuesTest = KarvelRun;

TEST_F(JsonValuesTest, ANumberFieldsOverflowIsNullSoThatAFilterMeetsNoText) {
  KARVEL_NEED_PROGRAM(FindProgram("jq"), "jq (package jq)");
  TableBuilder()
      .Field("TOWN", 'C', 6)
      .Field("POP", 'N', 10)
      .Record({"Big", "  98765432"})
      .Record({"Huge", "**********"})
      .Record({"Max", " 123456789"})
      .Record({"Odd", "12abc     "})
      .Write(dir, "POP.DBF");
  const Outcome json = Karvel({"-j", "POP.DBF"});
  EXPECT_EQ(json.status, 2);
  EXPECT_EQ(json.err, Lines({"KARVEL: Warning: Field \"POP\" of \"POP.DBF\": 2 values not of its "
                             "type written as ",
                             "                 null, the first in record 2!"}));
  const Outcome big = Jq("select(.POP > 100000000) | .TOWN", json.out);
  EXPECT_EQ(big.err, "");
  EXPECT_EQ(big.out, "\"Max\"\n");
  const Outcome nulls = Jq("select(.POP == null) | .TOWN", json.out);
  EXPECT_EQ(nulls.out, "\"Huge\"\n\"Odd\"\n");
}

// Zero bytes after a text pad it as blanks do: a value of only zero bytes is "", with no
// warning. A zero byte inside is kept in JSON as \u0000 and left out, and counted, in SQL.
TEST_F(JsonValuesTest, ZeroBytesAfterATextArePaddingAndAZeroByteInsideIsKeptOrCounted) {
  KARVEL_NEED_PROGRAM(FindProgram("sqlite3"), "sqlite3 (package sqlite3)");
  const std::string zeros(5, '\0');
  TableBuilder()
      .Field("NAME", 'C', 5)
      .Field("NOTE", 'C', 4)
      .Record({std::string("ab\0\0\0", 5), std::string("x\0 \0", 4)})
      .Record({zeros, std::string(4, '\0')})
      .Record({std::string("a\0b  ", 5), "    "})
      .Write(dir, "ZERO.DBF");
  const Outcome json = Karvel({"-j", "ZERO.DBF"});
  EXPECT_EQ(json.err, "");
  EXPECT_EQ(json.status, 0);
  const Outcome read = PythonJsonLines(json.out);
  EXPECT_EQ(read.err, "");
  EXPECT_EQ(read.out, "NAME='ab'\nNOTE='x'\n\nNAME=''\nNOTE=''\n\nNAME='a\\x00b'\nNOTE=''\n\n");

  const Outcome sql = Karvel({"-q", "ZERO.DBF"});
  EXPECT_EQ(sql.status, 2);
  EXPECT_EQ(sql.err, Lines({"KARVEL: Warning: Field \"NAME\" of \"ZERO.DBF\": 1 zero byte left "
                            "out of its text, ",
                            "                 the first in record 3!"}));
  const Outcome loaded =
      Sqlite(dir.at("zero.db"), sql.out + "SELECT name || '|' || note || '.' FROM zero;\n");
  EXPECT_EQ(loaded.err, "");
  EXPECT_EQ(loaded.out, "ab|x.\n|.\nab|.\n");
}

// dBase 7's double: big-endian, the sign bit set for a value of 0 or more, every bit inverted
// for one below.
std::string Level7Double(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  bits = value >= 0 ? bits | 0x8000000000000000u : ~bits;
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[7 - i] = static_cast<char>(bits >> (8 * i));
  return out;
}

// A Visual FoxPro table and a dBase III one with an O field, as other writers make them.
TEST_F(JsonValuesTest, AnOFieldOfEightBytesIsDbase7sDoubleInEveryKindOfTable) {
  for (const int version : {0x03, 0x30}) {
    SCOPED_TRACE(version);
    TableBuilder table;
    table.Version(static_cast<std::uint8_t>(version)).Field("DOUBLE2", 'O', 8).Field("N", 'N', 2);
    if (version == 0x30) table.AfterTerminator(std::string(263, '\0'));
    table.RawRecord(" " + Level7Double(1) + " 1")
        .RawRecord(" " + Level7Double(-2.5) + " 2")
        .RawRecord(" " + Level7Double(193786) + " 3")
        .RawRecord(" " + std::string(8, '\0') + " 4")
        .Write(dir, "O.DBF");
    CheckAll(dir, {{{"-j", "O.DBF"},
                    "{\"DOUBLE2\":1,\"N\":1}\n{\"DOUBLE2\":-2.5,\"N\":2}\n"
                    "{\"DOUBLE2\":193786,\"N\":3}\n{\"DOUBLE2\":null,\"N\":4}\n",
                    "",
                    0}});
    const Outcome sql = Karvel({"-q", "O.DBF"});
    EXPECT_NE(sql.out.find("\"double2\" DOUBLE PRECISION"), std::string::npos) << sql.out;
  }
  // The listing decodes it under -b in the Visual FoxPro table, as it does in a dBase 7 one.
  const Outcome listed = Karvel({"-lbu", "-n3", "O.DBF"});
  EXPECT_EQ(
      listed.out,
      Lines({Title("O.DBF"), "", "--------- 3", "DOUBLE2      193786", "N             3"}, "\n"));
}

// A header that counts 4,294,967,295 records over a sparse file of 8 GiB that holds only the
// last one: the range of that record alone reads it, writes it once and stops.
TEST_F(JsonValuesTest, TheLastRecordOfTheLargestCountIsWrittenOnceAndTheRunStops) {
  const std::string path =
      TableBuilder().Field("A", 'C', 1).Count(0xFFFFFFFF).Write(dir, "BIG.DBF");
  const std::uintmax_t header = std::filesystem::file_size(path);
  const std::uintmax_t last = header + 2 * std::uintmax_t{0xFFFFFFFE};
  std::filesystem::resize_file(path, last);
  std::ofstream(path, std::ios::binary | std::ios::app) << " z";
  ASSERT_EQ(std::filesystem::file_size(path), last + 2);
  CheckAll(dir, {
                    {{"-j", "-n4294967295", "BIG.DBF"}, "{\"A\":\"z\"}\n", "", 0},
                    {{"-cu", "-n4294967295-", "BIG.DBF"}, "A\nz\n", "", 0},
                    {{"-lu", "-n4294967295", "BIG.DBF"},
                     Lines({Title("BIG.DBF"), "", "--------- 4294967295", "A            z"}, "\n"),
                     "",
                     0},
                });
}

}  // namespace
}  // namespace karvel::test
