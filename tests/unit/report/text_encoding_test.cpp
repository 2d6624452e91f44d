// The encoders of the outputs for other programs: JSON strings, SQL literals and
// identifiers, well-formed UTF-8 whatever the bytes, and the names of keys and columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/field_names.h"
#include "report/json_text.h"
#include "report/sql_text.h"
#include "report/utf8_text.h"

namespace karvel {
namespace {

struct Case {
  std::string text;
  std::string expected;
};

// Bytes that are not well-formed UTF-8: each byte that starts no character becomes U+FFFD.
#define R "\xEF\xBF\xBD"
const std::vector<Case> Broken = {
    {"\x80", R},                    // a stray continuation byte
    {"\xC3", R},                    // a sequence cut short
    {"\xC0\xAF", R R},              // overlong "/"
    {"\xE0\x80\xAF", R R R},        // overlong, three bytes
    {"\xED\xA0\x80", R R R},        // a surrogate
    {"\xF4\x90\x80\x80", R R R R},  // above U+10FFFF
    {"\xFF", R},
    {"a\xE2\x82", "a" R R},
};
#undef R

std::string Json(const std::string& text) {
  std::string out(JSONROOM(text.size()), '\0');
  out.resize(JSONTEXT(text.data(), text.size(), out.data()));
  return out;
}

std::string Sql(const std::string& text, std::uint32_t& zeros) {
  std::string out(SQLROOM(text.size()), '\0');
  out.resize(SQLTEXT(text.data(), text.size(), out.data(), zeros));
  return out;
}

TEST(Utf8TextTest, WellFormedCharactersAreTakenWhole) {
  const std::vector<std::pair<std::string, std::size_t>> cases = {{"a", 1},
                                                                  {"\xC3\xA4", 2},
                                                                  {"\xE2\x82\xAC", 3},
                                                                  {"\xF0\x9F\x98\x80", 4},
                                                                  {"\xF4\x8F\xBF\xBF", 4},
                                                                  {"\xEF\xBF\xBD", 3},
                                                                  {"\xED\x9F\xBF", 3},
                                                                  {"", 0},
                                                                  {"\xC2", 0},
                                                                  {"\xC1\xBF", 0},
                                                                  {"\xF5\x80\x80\x80", 0}};
  for (const auto& [text, length] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(UTF8LEN(text.data(), text.size()), length);
  }
}

TEST(JsonTextTest, EscapesWhatJsonRequires) {
  const std::vector<Case> cases = {
      {"plain text", "plain text"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"back\\slash", "back\\\\slash"},
      {"\b\f\n\r\t", "\\b\\f\\n\\r\\t"},
      {std::string("a\0b", 3), "a\\u0000b"},
      {"\x01\x1F", "\\u0001\\u001F"},
      {"\x7F/", "\x7F/"},
      {"M\xC3\xBCller \xE2\x82\xAC", "M\xC3\xBCller \xE2\x82\xAC"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Json(c.text), c.expected);
  }
  for (const Case& c : Broken) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Json(c.text), c.expected);
  }
}

TEST(JsonTextTest, TheWorstCaseFitsItsRoom) {
  const std::string controls(100, '\x01');
  EXPECT_EQ(Json(controls).size(), JSONROOM(controls.size()));
}

TEST(SqlTextTest, LiteralsDoubleQuotesAndLeaveOutZeroBytes) {
  struct SqlCase {
    std::string text;
    std::string expected;
    std::uint32_t zeros;
  };
  const std::vector<SqlCase> cases = {
      {"O'Brien", "O''Brien", 0},
      {"''", "''''", 0},
      {"back\\slash \"quoted\"", "back\\slash \"quoted\"", 0},
      {std::string("a\0b\0", 4), "ab", 2},
      {"line\r\nnext\ttab", "line\r\nnext\ttab", 0},
      {"\xC3\xA4", "\xC3\xA4", 0},
  };
  for (const SqlCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::uint32_t zeros = 5;
    EXPECT_EQ(Sql(c.text, zeros), c.expected);
    EXPECT_EQ(zeros, 5 + c.zeros);
  }
  for (const Case& c : Broken) {
    SCOPED_TRACE(c.text);
    std::uint32_t zeros = 0;
    EXPECT_EQ(Sql(c.text, zeros), c.expected);
  }
  const std::string quotes(50, '\'');
  std::uint32_t zeros = 0;
  EXPECT_LE(Sql(quotes, zeros).size(), SQLROOM(quotes.size()));
}

TEST(SqlTextTest, IdentifiersAreQuotedWithDoubleQuotesDoubled) {
  const std::vector<Case> cases = {
      {"name", "\"name\""},
      {"NAME", "\"NAME\""},
      {"a\"b", "\"a\"\"b\""},
      {"select", "\"select\""},
      {"it's", "\"it's\""},
      {"\xC3\x84RA", "\"\xC3\x84RA\""},
      {"bad\xFF", "\"bad\xEF\xBF\xBD\""},
      {std::string("z\0", 2), "\"z\""},
      // A CR that would end a line goes, as sqlite3 would drop it; others stay.
      {"N\r\nR", "\"N\nR\""},
      {std::string("N\r\0\nR", 5), "\"N\nR\""},
      {"N\rR\r", "\"N\rR\r\""},
      {"N\n\rR", "\"N\n\rR\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(std::string(SQLNAME(c.text).view()), c.expected);
  }
  const std::string quotes(300, '"');
  EXPECT_EQ(SQLNAME(quotes).size(), 2 + 2 * 255u);
}

TEST(FieldNamesTest, RepeatedNamesGetNumbers) {
  struct NamesCase {
    std::vector<std::string> names;
    std::vector<std::string> keys;
    std::string reserved = "";
  };
  const std::vector<NamesCase> cases = {
      {{"A", "B", "C"}, {"A", "B", "C"}},
      {{"A", "A", "A"}, {"A", "A_2", "A_3"}},
      {{"NAME", "name", "Name"}, {"NAME", "name_2", "Name_3"}},
      {{"A", "A", "A_2"}, {"A", "A_3", "A_2"}},
      {{"A", "A_2", "A"}, {"A", "A_2", "A_3"}},
      // A suffix refused once is never given later: the search goes on after the last.
      {{"A", "A_3", "A", "A"}, {"A", "A_3", "A_2", "A_4"}},
      {{"a", "A", "a", "A_2"}, {"a", "A_3", "a_4", "A_2"}},
      {{"A", "A", "A_2", "A_2"}, {"A", "A_3", "A_2", "A_2_2"}},
      {{"A", "B", "A", "B", "A"}, {"A", "B", "A_2", "B_2", "A_3"}},
      {{"X", "Y", "X", "Y"}, {"X", "Y", "X_2", "Y_2"}},
      {{"", ""}, {"", "_2"}},
      {{}, {}},
      // Under -d no field takes the name of the writers' own _deleted.
      {{"_DELETED", "A"}, {"_DELETED_2", "A"}, "_deleted"},
      {{"_deleted", "_deleted_2"}, {"_deleted_3", "_deleted_2"}, "_deleted"},
      {{"_deleted", ""}, {"_deleted", ""}},
  };
  for (const NamesCase& c : cases) {
    std::vector<KeyName> names(c.names.begin(), c.names.end());
    KEYNAMES(names.data(), static_cast<std::int32_t>(names.size()), c.reserved);
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      SCOPED_TRACE(c.names.empty() ? "" : c.names[0] + " ... " + std::to_string(i));
      EXPECT_EQ(std::string(names[i].view()), c.keys[i]);
    }
  }
}

// As many fields as a table holds, all of one name: each gets the next number.
TEST(FieldNamesTest, EveryFieldOfOneNameGetsTheNextNumber) {
  std::vector<KeyName> names(MaxFields, KeyName("A"));
  KEYNAMES(names.data(), MaxFields, "");
  EXPECT_EQ(std::string(names[0].view()), "A");
  for (std::int32_t i = 1; i < MaxFields; ++i)
    ASSERT_EQ(std::string(names[i].view()), "A_" + std::to_string(i + 1));
}

TEST(FieldNamesTest, ALongRepeatedNameIsCutForItsNumber) {
  const std::string longest(KeyName::capacity, 'N');
  std::vector<KeyName> names = {KeyName(longest), KeyName(longest)};
  KEYNAMES(names.data(), 2, "");
  EXPECT_EQ(std::string(names[1].view()), longest.substr(0, KeyName::capacity - 2) + "_2");
}

TEST(FieldNamesTest, TheNullFlagsFieldIsNoKey) {
  FieldDescriptor field;
  field.FieldType = '0';
  field.StoredName = "_NullFlags";
  EXPECT_TRUE(NOTAKEY(field));
  for (char type : {'C', 'N', 'I', 'M'}) {
    field.FieldType = type;
    EXPECT_FALSE(NOTAKEY(field));
  }
}

}  // namespace
}  // namespace karvel
