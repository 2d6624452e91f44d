// The field list of option f: how its argument is split into names, which texts are
// refused, and which fields of a table a list chooses.
#include "cmdline/field_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karvel {
namespace {

using Names = std::vector<std::string>;

Names listed(const FieldList& list) {
  Names names;
  for (std::uint8_t i = 0; i < list.Count; ++i) names.emplace_back(FLDNAME(list, i));
  return names;
}

TEST(FieldListTest, SplitsAtCommasAndKeepsEveryOtherByte) {
  std::string sixtyFour;
  Names sixtyFourNames;
  for (int i = 0; i < 64; ++i) {
    const std::string name(1, static_cast<char>('A' + i % 26));
    sixtyFour += (i > 0 ? "," : "") + name;
    sixtyFourNames.push_back(name);
  }
  struct Case {
    std::string text;
    Names names;
  };
  const Case cases[] = {
      {"NAME", {"NAME"}},
      {"name,city", {"name", "city"}},
      {"Length CM,ID", {"Length CM", "ID"}},
      {" a , b ", {" a ", " b "}},
      {"EMP:NMBR,\x8E"
       "PFEL,\"Q\"",
       {"EMP:NMBR",
        "\x8E"
        "PFEL",
        "\"Q\""}},
      {sixtyFour, sixtyFourNames},
      // Cut to 127 bytes: the last name loses its end.
      {std::string(120, 'x') + ",abcdefghij", {std::string(120, 'x'), "abcdef"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FieldList list;
    ASSERT_TRUE(FLDLIST(c.text, list));
    EXPECT_EQ(listed(list), c.names);
  }
}

TEST(FieldListTest, AnEmptyNameIsRefused) {
  for (const char* text : {"", ",", ",,", "a,", ",a", "a,,b", "a,b,"}) {
    SCOPED_TRACE(text);
    FieldList list;
    EXPECT_FALSE(FLDLIST(text, list));
  }
}

TEST(FieldListTest, PickGivesTheFieldsInTheOrderAskedAndTheNamesMissing) {
  const std::string_view names[] = {"ID",
                                    "NAME",
                                    "CITY",
                                    "Name",
                                    "Length CM",
                                    "EMP:NMBR",
                                    "",
                                    "city",
                                    "\x8E"
                                    "PFEL"};
  struct Case {
    const char* list;
    std::vector<std::int32_t> fields;
    Names missing;
  };
  const Case cases[] = {
      {"ID", {0}, {}},
      {"City,id", {2, 0}, {}},
      // The same bytes first; else the first name that differs only in case.
      {"Name,NAME,nAmE", {3, 1}, {}},
      {"CITY,city", {2, 7}, {}},
      {"length cm,emp:nmbr", {4, 5}, {}},
      // A field is chosen once, at the first name that chooses it.
      {"id,ID,Id", {0}, {}},
      {"ZIP,id,Length", {0}, {"ZIP", "Length"}},
      {"NAMEX,NAM,EMP", {}, {"NAMEX", "NAM", "EMP"}},
      // Only a to z have a second case: an umlaut is matched byte for byte.
      {"\x8E"
       "pfel",
       {8},
       {}},
      {"\x84"
       "PFEL",
       {},
       {"\x84"
        "PFEL"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    FieldList list;
    ASSERT_TRUE(FLDLIST(c.list, list));
    FieldPick pick;
    pick.Count = 99;
    pick.MissingCount = 99;
    FLDPICK(list, names, pick);
    EXPECT_EQ(std::vector<std::int32_t>(pick.Index, pick.Index + pick.Count), c.fields);
    Names missing;
    for (std::uint8_t i = 0; i < pick.MissingCount; ++i)
      missing.emplace_back(FLDNAME(list, pick.Missing[i]));
    EXPECT_EQ(missing, c.missing);
  }
}

TEST(FieldListTest, PickOnATableWithoutFieldsMissesEveryName) {
  FieldList list;
  ASSERT_TRUE(FLDLIST("a,b", list));
  FieldPick pick;
  FLDPICK(list, {}, pick);
  EXPECT_EQ(pick.Count, 0);
  ASSERT_EQ(pick.MissingCount, 2);
  EXPECT_EQ(pick.Missing[0], 0);
  EXPECT_EQ(pick.Missing[1], 1);
}

}  // namespace
}  // namespace karvel
