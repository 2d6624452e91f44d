// Tables written by other tools (python3-dbf, shapelib, ogr2ogr): the real program lists
// each with -rsl, and every field and value of its report must agree with python3-dbfread's
// reading of the same table, stored beside it as NAME.expected by
// tools/make_foreign_tables.sh.
//
// Values are compared as raw bytes with trailing blanks removed; names as the program reads
// them (up to the first byte that is not a digit, a letter or "_", at most 11). The program
// runs in the tables' directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dbfread_reading.h"
#include "e2e_support.h"
#include "run_karvel.h"
#include "support/csv_reader.h"

namespace {

namespace fs = std::filesystem;
using karvel::test::CsvRows;
using karvel::test::Expected;
using karvel::test::ExpectedField;
using karvel::test::ExpectedMemo;
using karvel::test::ExpectedRecord;
using karvel::test::ReadCsv;
using karvel::test::readExpected;
using karvel::test::Title;

const fs::path TableDir = fs::path(KARVEL_SOURCE_DIR) / "tests/e2e/foreign";

// The program's name rule.
// A name as the report shows it: its bytes up to the first zero, trailing blanks dropped,
// control bytes as \xNN, "?" for none.
std::string nameAsRead(const std::string& stored) {
  std::string name = stored.substr(0, stored.find('\0'));
  name.erase(name.find_last_not_of(' ') + 1);
  std::string shown;
  for (char byte : name) {
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x20 || code == 0x7F) {
      const char* digits = "0123456789ABCDEF";
      shown += std::string("\\x") + digits[code >> 4] + digits[code & 15];
    } else {
      shown.push_back(byte);
    }
  }
  return shown.empty() ? "?" : shown;
}

std::vector<std::string> splitLines(const std::string& text, bool& endsWithEol) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  endsWithEol = start == text.size();
  return lines;
}

std::string trimRight(const std::string& text) {
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The characters of a UTF-8 text, each as its bytes.
std::vector<std::string> characters(const std::string& text) {
  std::vector<std::string> split;
  for (unsigned char byte : text) {
    if ((byte & 0xC0) == 0x80 && !split.empty()) {
      split.back() += static_cast<char>(byte);
    } else {
      split.emplace_back(1, static_cast<char>(byte));
    }
  }
  return split;
}

// A memo's text as the listing shows it, from the bytes dbfread reads: split at CR LF, LF,
// CR and 0x8D LF, each line without its trailing blanks, the empty lines at the end dropped,
// the lines after the first indented to the value column unless they are empty. With decoded, each
// byte of a line is shown as the character dbfread decodes it to (the tables' code pages have one
// byte a character), while the lines are found in the stored bytes.
// Bytes in upper-case hexadecimal: a binary memo under -cm.
// Bytes of ISO 8859-1 in UTF-8: each byte is the code point of its character.
std::string latin1Utf8(const std::string& bytes) {
  std::string text;
  for (char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x80) {
      text += byte;
    } else {
      text += static_cast<char>(0xC0 | code >> 6);
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return text;
}

std::string hexOf(const std::string& bytes) {
  const char* digits = "0123456789ABCDEF";
  std::string hex;
  for (char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    hex += digits[code >> 4];
    hex += digits[code & 15];
  }
  return hex;
}

std::string memoShown(const ExpectedMemo& memo, std::size_t indent = 13, bool decoded = false) {
  if (memo.binary) {
    if (memo.bytes.empty()) return "";
    return "(binary memo, " + std::to_string(memo.bytes.size()) + " bytes)";
  }
  const std::string& text = memo.bytes;
  std::vector<std::string> shown;
  if (decoded) {
    shown = characters(memo.text);
    EXPECT_EQ(shown.size(), text.size()) << "not one byte a character";
    shown.resize(text.size());
  } else {
    for (char byte : text) shown.emplace_back(1, byte);
  }
  // Each line as the indices of its bytes; trailing blanks are bytes 32.
  std::vector<std::vector<std::size_t>> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char byte = text[i];
    bool next = i + 1 < text.size() && text[i + 1] == '\n';
    if (byte == '\n' || byte == '\r' || (byte == '\x8D' && next)) {
      if (byte != '\n' && next) ++i;
      lines.emplace_back();
    } else {
      lines.back().push_back(i);
    }
  }
  for (auto& line : lines)
    while (!line.empty() && text[line.back()] == ' ') line.pop_back();
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  std::string all;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (n > 0) all += "\r\n" + std::string(lines[n].empty() ? 0 : indent, ' ');
    for (std::size_t i : lines[n]) all += shown[i];
  }
  return all;
}

class ForeignTableTest : public testing::TestWithParam<const char*> {};

TEST_P(ForeignTableTest, ReportAgreesWithDbfread) {
  std::string table = std::string(GetParam()) + ".DBF";
  Expected expected = readExpected(TableDir / (std::string(GetParam()) + ".expected"));
  ASSERT_FALSE(expected.fields.empty()) << "no reading for " << table;

  karvel::test::Run command;
  command.args = {"-rsl", table};
  command.workDir = TableDir.string();
  karvel::test::Outcome run = karvel::test::RunKarvel(command);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  bool endsWithEol = false;
  std::vector<std::string> lines = splitLines(run.out, endsWithEol);
  EXPECT_TRUE(endsWithEol) << "the report does not end with CR LF";

  const std::string title = Title(table);
  std::vector<std::string> head = {title, "",
                                   "Total: " + std::to_string(expected.recordCount) + " Records",
                                   "", "File Structure ---------"};
  ASSERT_GE(lines.size(), head.size() + expected.fields.size() + 2);
  for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(lines[i], head[i]);

  std::size_t at = head.size();
  std::vector<std::string> names;
  for (const ExpectedField& field : expected.fields) {
    const std::string& line = lines[at++];
    SCOPED_TRACE("structure line: " + line);
    names.push_back(nameAsRead(field.name));
    ASSERT_EQ(line.size(), 24U);
    EXPECT_EQ(trimRight(line.substr(0, 12)), names.back());
    EXPECT_EQ(std::stoi(line.substr(12, 6)), field.length);
    EXPECT_EQ(line.substr(18), std::string(5, ' ') + field.type);
  }
  std::string lengthText = std::to_string(expected.recordLength);
  EXPECT_EQ(lines[at++],
            "Total:      " + std::string(6 - lengthText.size(), ' ') + lengthText + " Bytes");
  EXPECT_EQ(lines[at++], "");

  // Each listed entry is its number line and one line per field; deleted records have none.
  std::size_t entryLines = 1 + expected.fields.size();
  ASSERT_EQ(lines.size() - at, expected.records.size() * entryLines);
  for (const ExpectedRecord& record : expected.records) {
    SCOPED_TRACE("record " + std::to_string(record.number));
    EXPECT_EQ(lines[at++], "--------- " + std::to_string(record.number));
    for (std::size_t f = 0; f < expected.fields.size(); ++f) {
      const std::string& line = lines[at++];
      std::string label = names[f];
      label.resize(13, ' ');
      SCOPED_TRACE("field " + label);
      ASSERT_GE(line.size(), 13U);
      EXPECT_EQ(line.substr(0, 13), label);
      EXPECT_EQ(line.substr(13), record.values[f]);
    }
  }
}

// Under -m each memo field shows the text dbfread reads from the memo file, every other
// field its stored bytes as -l shows them. The fixtures have no dBase B fields, so the memo
// fields are those of type M, G and P.
class ForeignMemoTest : public testing::TestWithParam<const char*> {};

// The listing under -m, and under -me for the tables whose memos dbfread decodes in the
// code page of their language-driver byte.
TEST_P(ForeignMemoTest, MemoTextAgreesWithDbfread) {
  std::string table = std::string(GetParam()) + ".DBF";
  Expected expected = readExpected(TableDir / (std::string(GetParam()) + ".expected"));
  ASSERT_FALSE(expected.records.empty()) << "no reading for " << table;
  bool decodable = false;
  for (const ExpectedRecord& record : expected.records)
    for (const ExpectedMemo& memo : record.memos) decodable = decodable || memo.decoded;

  for (bool decoded : {false, true}) {
    if (decoded && !decodable) continue;
    SCOPED_TRACE(decoded ? "-lme" : "-lm");
    const std::string title = Title(table);
    std::string listing = title + "\r\n\r\n";
    std::size_t memoCount = 0;
    for (const ExpectedRecord& record : expected.records) {
      listing += "--------- " + std::to_string(record.number) + "\r\n";
      for (std::size_t f = 0; f < expected.fields.size(); ++f) {
        const ExpectedField& field = expected.fields[f];
        std::string line = nameAsRead(field.name);
        line.resize(13, ' ');
        if (std::string("MGP").find(field.type) == std::string::npos) {
          // The other fields hold ASCII alone: -e leaves them as they are.
          line += record.values[f];
        } else {
          for (const ExpectedMemo& memo : record.memos)
            if (memo.field == field.name) {
              line += memoShown(memo, 13, decoded && !memo.binary);
              ++memoCount;
            }
        }
        listing += line + "\r\n";
      }
    }
    ASSERT_GT(memoCount, 0u) << "dbfread read no memo of " << table;

    karvel::test::Run command;
    command.args = {decoded ? "-lme" : "-lm", table};
    command.workDir = TableDir.string();
    karvel::test::Outcome run = karvel::test::RunKarvel(command);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, listing);
  }
}

// In CSV each memo is one value, its bytes as dbfread reads them, converted to UTF-8 from
// the code page -e names (a binary memo in hexadecimal); the other values are those of JSON
// Lines (csv_test.cpp).
TEST_P(ForeignMemoTest, MemoCsvAgreesWithDbfread) {
  std::string table = std::string(GetParam()) + ".DBF";
  Expected expected = readExpected(TableDir / (std::string(GetParam()) + ".expected"));
  ASSERT_FALSE(expected.records.empty()) << "no reading for " << table;
  std::vector<std::size_t> memoFields;
  for (std::size_t f = 0; f < expected.fields.size(); ++f)
    if (std::string("MGP").find(expected.fields[f].type) != std::string::npos)
      memoFields.push_back(f);
  ASSERT_FALSE(memoFields.empty());
  CsvRows wanted(1);
  for (const std::size_t f : memoFields) wanted[0].push_back(expected.fields[f].name);
  for (const ExpectedRecord& record : expected.records) {
    std::vector<std::string>& row = wanted.emplace_back();
    for (const std::size_t f : memoFields) {
      std::string value;
      for (const ExpectedMemo& memo : record.memos)
        if (memo.field == expected.fields[f].name)
          value = memo.binary ? hexOf(memo.bytes) : latin1Utf8(memo.bytes);
      row.push_back(value);
    }
  }

  karvel::test::Run command;
  command.args = {"-ceISO-8859-1", table};
  command.workDir = TableDir.string();
  karvel::test::Outcome run = karvel::test::RunKarvel(command);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  CsvRows rows;
  EXPECT_TRUE(ReadCsv(run.out, "\r\n", rows));
  CsvRows memos;
  for (const std::vector<std::string>& row : rows) {
    std::vector<std::string>& kept = memos.emplace_back();
    for (const std::size_t f : memoFields) kept.push_back(f < row.size() ? row[f] : "");
  }
  EXPECT_EQ(memos, wanted);
}

// python3-dbf: dBase III, FoxPro and Visual FoxPro memos of the same texts (every line end,
// trailing blanks and empty lines, a long memo), with pictures and objects in FoxPro; the
// test builders: a dBase IV memo file, which no writer at hand makes.
INSTANTIATE_TEST_SUITE_P(Writers, ForeignMemoTest,
                         testing::Values("MEMO", "FOXPRO", "VISUAL", "MEMOLINE", "FOXMEMO",
                                         "VFPMEMO", "DBASE4"),
                         karvel::test::ParamName);

// python3-dbf: dBase III with deleted records first, in the middle and last; without
// records; 254-byte character fields; code page 437 bytes above 127; a dBase III memo
// table; FoxPro and Visual FoxPro tables with the 263-byte block after the terminator;
// numeric fields with decimals in code page 850; more tables with memos of each format.
// shapelib: 150 fields in mixed case, and a table without records. ogr2ogr from a CSV: 300
// fields, lower-case, laundered and Latin-1 names.
INSTANTIATE_TEST_SUITE_P(Writers, ForeignTableTest,
                         testing::Values("DELETED", "EMPTY", "LONGCHAR", "HIGHBYTE", "MEMO",
                                         "FOXPRO", "VISUAL", "WIDE", "SHAPEEMP", "OGR", "DECIMALS",
                                         "MEMOLINE", "FOXMEMO", "VFPMEMO", "DBASE4"),
                         karvel::test::ParamName);

}  // namespace
