// The encoders of the outputs for other programs: JSON strings, SQL literals and
// identifiers, well-formed UTF-8 whatever the bytes, and the names of keys and columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/field_names.h"
#include "report/json_text.h"
#include "report/sql_text.h"
#include "report/utf8_text.h"
#include "table/table_file.h"

namespace karvel {
namespace {

// Runs the encoders over tables of input and expected output and compares whole strings. Json and
// Sql give an encoder a buffer sized by its own room function, then cut the buffer to the length
// the encoder returns, so a wrong length shows up as a wrong string. The Broken table serves both
// the JSON and the SQL test, which holds the two encoders to the same repair of bad bytes.
// KEYNAMES works differently: it rewrites an array in place, and the result for one name depends
// on the others.
struct Case {
  std::string text;
  std::string expected;
};

// Bytes that are not well-formed UTF-8: each byte that starts no character becomes U+FFFD.
#define R "\xEF\xBF\xBD"
// The number of R counts bad bytes, not broken sequences: E2 82 cut short after "a" gives two
// replacements, not one. Adjacent literals join, so R R is a single string of six bytes.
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

// The buffer has its full size before the call because JSONTEXT writes through a bare pointer and
// is told no capacity.
std::string Json(const std::string& text) {
  std::string out(JSONROOM(text.size()), '\0');
  out.resize(JSONTEXT(text.data(), text.size(), out.data()));
  return out;
}

// SQLTEXT adds to zeros and does not reset it, so the caller must give it a starting value.
std::string Sql(const std::string& text, std::uint32_t& zeros) {
  std::string out(SQLROOM(text.size()), '\0');
  out.resize(SQLTEXT(text.data(), text.size(), out.data(), zeros));
  return out;
}

// A length of 0 means that no well-formed character starts here, which includes empty input. The
// rows stand at the edges: F4 8F BF BF is U+10FFFF, the last character, and ED 9F BF is U+D7FF,
// the last before the surrogates. EF BF BD is U+FFFD itself and counts as an ordinary character
// when it is stored.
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
      // DEL and the C1 controls, which a terminal acts on, wherever the line is read.
      {"\x7F/", "\\u007F/"},
      {"\xC2\x80\xC2\x9B[2J\xC2\x9F\xC2\xA0", "\\u0080\\u009B[2J\\u009F\xC2\xA0"},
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

// The encoder returns the inside of a literal, without the quotes around it. Backslashes and line
// breaks stay as they are.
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
    // Starting at 5 shows that the count is added: the row with two zero bytes must end at 7.
    std::uint32_t zeros = 5;
    EXPECT_EQ(Sql(c.text, zeros), c.expected);
    EXPECT_EQ(zeros, 5 + c.zeros);
  }
  for (const Case& c : Broken) {
    SCOPED_TRACE(c.text);
    std::uint32_t zeros = 0;
    EXPECT_EQ(Sql(c.text, zeros), c.expected);
  }
  // Fifty quotes become 100 bytes. The room may be larger, since a bad byte grows to three.
  const std::string quotes(50, '\'');
  std::uint32_t zeros = 0;
  EXPECT_LE(Sql(quotes, zeros).size(), SQLROOM(quotes.size()));
}

// A coded literal: every "~", backslash and CR as "~" and a digit, quotes doubled; the
// replace() calls around it turn them back in an order that never makes a new code.
TEST(SqlTextTest, CodedLiteralsWriteTheirMarksAsCodesThatTurnBackOneWay) {
  const std::vector<Case> cases = {
      {"C:\\DOS\\", "C:~1DOS~1"}, {"~1", "~01"},     {"\\~", "~1~0"},
      {"a\r\nb\r", "a~2\nb~2"},   {"it's", "it''s"}, {std::string("z\0~", 3), "z~0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::uint32_t zeros = 0;
    std::string out(SQLROOM(c.text.size()), '\0');
    out.resize(SQLCODED(c.text.data(), c.text.size(), out.data(), zeros));
    EXPECT_EQ(out, c.expected);
  }
  struct MarkCase {
    std::string text;
    std::string open;
    std::string close;
  };
  const std::vector<MarkCase> marks = {
      {"plain ~ text", "", ""},
      {"C:\\", "replace(", ",'~1',substr('\\\\',1,1))"},
      {"a\r\n", "replace(", ",'~2','\r')"},
      {"~\\\r", "replace(replace(replace(", ",'~1',substr('\\\\',1,1)),'~2','\r'),'~0','~')"},
  };
  for (const MarkCase& c : marks) {
    SCOPED_TRACE(c.text);
    const std::uint8_t found = SQLMARKS(reinterpret_cast<const std::uint8_t*>(c.text.data()),
                                        c.text.size(), c.text.size());
    EXPECT_EQ(std::string(SQLOPEN(found)), c.open);
    EXPECT_EQ(std::string(SQLCLOSE(found)), c.close);
  }
}

TEST(SqlTextTest, CopyTextEscapesWhatItsFormatReads) {
  const std::vector<Case> cases = {
      {"plain 'text'", "plain 'text'"}, {"back\\slash", "back\\\\slash"},
      {"a\tb\nc\rd", "a\\tb\\nc\\rd"},  {"\\N", "\\\\N"},
      {std::string("a\0b", 3), "ab"},   {"bad\xFF", "bad\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::uint32_t zeros = 0;
    std::string out(SQLROOM(c.text.size()), '\0');
    out.resize(COPYTEXT(c.text.data(), c.text.size(), out.data(), zeros));
    EXPECT_EQ(out, c.expected);
  }
}

// Column names as PostgreSQL folds unquoted ones where they are plain, control bytes as "_",
// and a name past 63 bytes cut to end in a digest of the whole.
TEST(SqlTextTest, ColumnNamesAreFoldedWhenPlainAndCutWithADigest) {
  const std::vector<Case> cases = {
      {"NAME", "name"}, {"Point_ID2", "point_id2"}, {"ÄRA", "ÄRA"},
      {"A-B", "A-B"},   {"A\r\nB", "A__B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(std::string(SQLCOLUMN(c.text).view()), c.expected);
  }
  const std::string longer(70, 'x');
  const std::string cut(SQLCOLUMN(longer + "1").view());
  EXPECT_EQ(cut.size(), SqlNameLimit);
  EXPECT_EQ(cut.substr(0, 55), std::string(54, 'x') + "_");
  EXPECT_NE(cut, std::string(SQLCOLUMN(longer + "2").view()));
  // Cut at a character's start: 30 characters of three bytes leave 18 whole before the digest.
  std::string euros;
  for (int i = 0; i < 30; ++i) euros += "\xE2\x82\xAC";
  EXPECT_EQ(std::string(SQLSHORT(euros).view()).substr(0, 55), euros.substr(0, 54) + "_");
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
      {"a\rb\x1F", "\"a_b_\""},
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
    bool deleted = false;  // the name of option d's own column is reserved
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
      {{"_DELETED", "A"}, {"_DELETED_2", "A"}, true},
      {{"_deleted", "_deleted_2"}, {"_deleted_3", "_deleted_2"}, true},
      {{"_deleted", ""}, {"_deleted", ""}},
  };
  for (const NamesCase& c : cases) {
    std::vector<KeyName> names(c.names.begin(), c.names.end());
    KEYNAMES(names.data(), static_cast<std::int32_t>(names.size()),
             c.deleted ? ReservedNames{SystemColumns + SystemCount, 1} : ReservedNames{});
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      SCOPED_TRACE(c.names.empty() ? "" : c.names[0] + " ... " + std::to_string(i));
      EXPECT_EQ(std::string(names[i].view()), c.keys[i]);
    }
  }
}

// As many fields as a table holds, all of one name: each gets the next number.
TEST(FieldNamesTest, EveryFieldOfOneNameGetsTheNextNumber) {
  std::vector<KeyName> names(MaxFields, KeyName("A"));
  KEYNAMES(names.data(), MaxFields);
  EXPECT_EQ(std::string(names[0].view()), "A");
  for (std::int32_t i = 1; i < MaxFields; ++i)
    ASSERT_EQ(std::string(names[i].view()), "A_" + std::to_string(i + 1));
}

// Reserved names are taken before any field's: PostgreSQL's system columns and _deleted in
// SQL, whatever their case.
TEST(FieldNamesTest, AFieldNamedAsAReservedNameGetsANumber) {
  std::vector<KeyName> names = {"XMIN", "_Deleted", "ctid", "xmin_2", "name"};
  KEYNAMES(names.data(), static_cast<std::int32_t>(names.size()), {SystemColumns, SystemCount + 1},
           SqlNameLimit);
  const std::vector<std::string> expected = {"XMIN_3", "_Deleted_2", "ctid_2", "xmin_2", "name"};
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(std::string(names[i].view()), expected[i]);
}

// Many of one name: each goes on from the number the one before took, cut within the limit.
TEST(FieldNamesTest, ManyOfOneNameGetNumbersInTurnWithinTheLimit) {
  std::vector<KeyName> names(MaxFields, KeyName(std::string(63, 'n')));
  KEYNAMES(names.data(), MaxFields, {}, SqlNameLimit);
  EXPECT_EQ(std::string(names[1].view()), std::string(61, 'n') + "_2");
  EXPECT_EQ(std::string(names[MaxFields - 1].view()),
            std::string(58, 'n') + "_" + std::to_string(MaxFields));
}

// The name gives up its last two characters to "_2", so the result is again exactly as long as the
// capacity.
TEST(FieldNamesTest, ALongRepeatedNameIsCutForItsNumber) {
  const std::string longest(KeyName::capacity, 'N');
  std::vector<KeyName> names = {KeyName(longest), KeyName(longest)};
  KEYNAMES(names.data(), 2);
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
