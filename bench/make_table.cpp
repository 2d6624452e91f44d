// karvel_make_table: writes a large dBase III+ table for the benchmark.
//
// The bytes depend on the options alone: the values come from a fixed-seed splitmix64
// generator of its own, so every run on every machine writes the same file. The table has
// 11 fields of mixed types (character fields with trailing blanks, one long field that is
// mostly blank, numeric, date and logical fields), a record length of 180, a header of
// 33 + 32 x 11 bytes and 0x1A after the last record; with "-f N", N fields, the same 11
// over and over (or the first N of them). With a memo format it has a twelfth
// field, a memo NOTES, and a memo file beside it that holds about 1 KiB of text for every
// record: a dBase III table (0x83) with NAME.DBT, or a FoxPro table (0xF5) with NAME.FPT.
// With "-t cp850" the names, streets and cities are spelled with their umlauts and sharp s
// in code page 850 (bytes above 127), which byte 29 then states. With "-x NAME.NDX" it
// also writes a dBase III index on the NAME field: 512-byte blocks, the leaves full (15
// keys of 24 bytes each), the branches above them built bottom up, equal names in record
// order. Only the C++ standard library is used.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::uint64_t Seed = 0x4B415256454C3031;  // "KARVEL01"
constexpr std::size_t DescriptorSize = 32;
constexpr std::size_t RecordsPerChunk = 4096;

// What a field holds, so that each record is filled by one switch per field.
enum class Content {
  Number,
  Name,
  Initial,
  Street,
  City,
  Zip,
  Remark,
  Amount,
  Quantity,
  Date,
  Flag
};

struct Field {
  std::string_view name;
  char type;
  std::uint8_t length;
  std::uint8_t decimals;
  Content content;
};

constexpr std::array<Field, 11> Fields = {{
    {"ID", 'N', 8, 0, Content::Number},
    {"NAME", 'C', 24, 0, Content::Name},
    {"INITIAL", 'C', 1, 0, Content::Initial},
    {"STREET", 'C', 38, 0, Content::Street},
    {"CITY", 'C', 18, 0, Content::City},
    {"ZIP", 'C', 5, 0, Content::Zip},
    {"REMARKS", 'C', 60, 0, Content::Remark},
    {"AMOUNT", 'N', 12, 2, Content::Amount},
    {"QTY", 'N', 4, 0, Content::Quantity},
    {"BORN", 'D', 8, 0, Content::Date},
    {"ACTIVE", 'L', 1, 0, Content::Flag},
}};

// The fields of a table of count fields: the first count of Fields where they suffice;
// otherwise Fields over and over, named F0001, F0002, ...
struct Column {
  std::string name;
  Field field;
};
std::vector<Column> columns(std::size_t count) {
  std::vector<Column> result;
  for (std::size_t i = 0; i < count; ++i) {
    const Field& field = Fields[i % Fields.size()];
    char name[24];
    std::snprintf(name, sizeof name, "F%04zu", i + 1);
    result.push_back({count <= Fields.size() ? std::string(field.name) : std::string(name), field});
  }
  return result;
}

std::size_t recordLength(const std::vector<Column>& table) {
  std::size_t length = 1;  // the deletion flag
  for (const Column& column : table) length += column.field.length;
  return length;
}

// The memo field that a table with a memo file has after the others.
enum class MemoFormat { None, Dbt, Fpt };
constexpr std::string_view MemoName = "NOTES";
constexpr std::size_t MemoLength = 10;
constexpr std::size_t MemoHeader = 512;
constexpr std::size_t DbtBlock = 512;
constexpr std::size_t FptBlock = 64;
constexpr std::size_t MemoText = 1024;  // about this many bytes of text a memo

constexpr std::array<std::string_view, 24> Words = {
    "order",     "delivered", "invoice", "customer", "called",   "about",    "the",   "late",
    "payment",   "of",        "March",   "agreed",   "discount", "next",     "visit", "planned",
    "warehouse", "returned",  "two",     "items",    "damaged",  "replaced", "free",  "of charge"};

constexpr std::array<std::string_view, 16> FirstNames = {
    "Anna", "Bruno", "Clara",  "David", "Elena",      "Felix", "Greta", "Hugo",
    "Ines", "Jonas", "Katrin", "Lukas", "Margarethe", "Nils",  "Olga",  "Paul"};
constexpr std::array<std::string_view, 16> LastNames = {
    "Meier",   "Schmidt", "Huber", "Bauer",   "Wagner",  "Becker",          "Hoffmann", "Koch",
    "Richter", "Klein",   "Wolf",  "Neumann", "Schwarz", "Zimmermann-Lang", "Braun",    "Lange"};
constexpr std::array<std::string_view, 12> Streets = {
    "Hauptstrasse",         "Bahnhofweg",    "Am Markt",  "Lindenallee",    "Kirchgasse",
    "Seestrasse",           "Schillerplatz", "Gartenweg", "Muehlenstrasse", "Ringstrasse",
    "An der alten Bruecke", "Feldweg"};
constexpr std::array<std::string_view, 12> Cities = {
    "Berlin", "Hamburg",  "Muenchen", "Koeln",     "Frankfurt",  "Bonn",
    "Ulm",    "Freiburg", "Kiel",     "Wuppertal", "Regensburg", "Gelsenkirchen"};
// The same in code page 850: 0x81 u umlaut, 0x84 a umlaut, 0x94 o umlaut, 0xE1 sharp s.
constexpr std::array<std::string_view, 16> LastNames850 = {"Meier",
                                                           "Schmidt",
                                                           "Huber",
                                                           "Bauer",
                                                           "Wagner",
                                                           "B\x84"
                                                           "cker",
                                                           "Hoffmann",
                                                           "Koch",
                                                           "Richter",
                                                           "Klein",
                                                           "Wolf",
                                                           "M\x81ller",
                                                           "Schwarz",
                                                           "Zimmermann-L\x94w",
                                                           "Braun",
                                                           "Lange"};
constexpr std::array<std::string_view, 12> Streets850 = {
    "Hauptstra\xE1"
    "e",
    "Bahnhofweg",
    "Am Markt",
    "Lindenallee",
    "Kirchg\x84\xE1"
    "chen",
    "Seestra\xE1"
    "e",
    "Schillerplatz",
    "Gartenweg",
    "M\x81hlenstra\xE1"
    "e",
    "Ringstra\xE1"
    "e",
    "An der alten Br\x81"
    "cke",
    "Feldweg"};
constexpr std::array<std::string_view, 12> Cities850 = {
    "Berlin", "Hamburg",  "M\x81nchen", "K\x94ln",   "Frankfurt",  "Bonn",
    "Ulm",    "Freiburg", "Kiel",       "Wuppertal", "Regensburg", "G\x94ttingen"};
constexpr std::array<std::string_view, 6> Remarks = {
    "call before delivery",
    "prefers e-mail",
    "account on hold until further notice, see letter of March",
    "VIP",
    "moved; new address pending",
    "duplicate of an older customer record"};

// splitmix64: small, fast, and the same sequence everywhere.
struct Random {
  std::uint64_t state = Seed;

  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
  }
  std::uint64_t below(std::uint64_t bound) { return next() % bound; }
  template <typename T, std::size_t N>
  T pick(const std::array<T, N>& choices) {
    return choices[below(N)];
  }
};

void putLittle(unsigned char* at, std::uint64_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// A character value: left-aligned, blank-padded, cut at the field length.
void putText(char* at, std::size_t length, std::string_view text) {
  std::size_t used = text.size() < length ? text.size() : length;
  std::memcpy(at, text.data(), used);
}

// A numeric value: right-aligned in the field, as dBase writes it.
void putNumber(char* at, std::size_t length, std::int64_t value) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  std::size_t used = static_cast<std::size_t>(result.ptr - digits);
  if (used > length) used = length;
  std::memcpy(at + length - used, digits, used);
}

// An amount in cents as a number with two decimals, right-aligned.
void putAmount(char* at, std::size_t length, std::int64_t cents) {
  std::int64_t whole = cents / 100;
  std::int64_t fraction = cents < 0 ? -(cents % 100) : cents % 100;
  putNumber(at, length - 3, whole);
  if (cents < 0 && whole == 0) at[length - 5] = '-';
  at[length - 3] = '.';
  at[length - 2] = static_cast<char>('0' + fraction / 10);
  at[length - 1] = static_cast<char>('0' + fraction % 10);
}

void fillRecord(const std::vector<Column>& table, std::size_t length, char* record,
                std::uint64_t number, bool deleted, bool cp850, Random& random) {
  std::memset(record, ' ', length);
  record[0] = deleted ? '*' : ' ';
  char* at = record + 1;
  char text[96];
  int size = 0;

  for (const Column& column : table) {
    const Field& field = column.field;
    switch (field.content) {
      case Content::Number:
        putNumber(at, field.length, static_cast<std::int64_t>(number));
        break;
      case Content::Name: {
        std::string_view first = random.pick(FirstNames);
        std::string_view last = cp850 ? random.pick(LastNames850) : random.pick(LastNames);
        size = std::snprintf(text, sizeof text, "%.*s %.*s", static_cast<int>(first.size()),
                             first.data(), static_cast<int>(last.size()), last.data());
        putText(at, field.length, std::string_view(text, static_cast<std::size_t>(size)));
        break;
      }
      case Content::Initial:
        at[0] = static_cast<char>('A' + random.below(26));
        break;
      case Content::Street: {
        std::string_view street = cp850 ? random.pick(Streets850) : random.pick(Streets);
        size = std::snprintf(text, sizeof text, "%.*s %u", static_cast<int>(street.size()),
                             street.data(), static_cast<unsigned>(1 + random.below(240)));
        putText(at, field.length, std::string_view(text, static_cast<std::size_t>(size)));
        break;
      }
      case Content::City:
        putText(at, field.length, cp850 ? random.pick(Cities850) : random.pick(Cities));
        break;
      case Content::Zip:
        size =
            std::snprintf(text, sizeof text, "%05u", static_cast<unsigned>(random.below(100000)));
        putText(at, field.length, std::string_view(text, static_cast<std::size_t>(size)));
        break;
      case Content::Remark:
        // Mostly blank: one record in twelve has a remark.
        if (random.below(12) == 0) putText(at, field.length, random.pick(Remarks));
        break;
      case Content::Amount:
        putAmount(at, field.length, static_cast<std::int64_t>(random.below(200000000)) - 10000000);
        break;
      case Content::Quantity:
        putNumber(at, field.length, static_cast<std::int64_t>(random.below(1000)));
        break;
      case Content::Date:
        size = std::snprintf(text, sizeof text, "%04u%02u%02u",
                             static_cast<unsigned>(1930 + random.below(80)),
                             static_cast<unsigned>(1 + random.below(12)),
                             static_cast<unsigned>(1 + random.below(28)));
        putText(at, field.length, std::string_view(text, static_cast<std::size_t>(size)));
        break;
      case Content::Flag:
        at[0] = random.below(4) == 0 ? 'F' : 'T';
        break;
    }
    at += field.length;
  }
}

// A memo's text: lines of words of about 60 bytes, each ended with CR LF, some with a
// trailing blank, until the text holds about MemoText bytes.
void fillMemo(std::string& text, Random& random) {
  text.clear();
  std::size_t lineStart = 0;
  while (text.size() < MemoText) {
    if (text.size() > lineStart) text += ' ';
    text += random.pick(Words);
    if (text.size() - lineStart >= 60) {
      if (random.below(8) == 0) text += ' ';
      text += "\r\n";
      lineStart = text.size();
    }
  }
}

void putBig(unsigned char* at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * (3 - i)));
}

std::size_t blockSize(MemoFormat format) {
  return format == MemoFormat::Dbt ? DbtBlock : FptBlock;
}

// Appends one memo as its format stores it, padded to whole blocks; the blocks it takes.
std::size_t addMemo(std::vector<unsigned char>& memo, MemoFormat format, const std::string& text) {
  const std::size_t block = blockSize(format);
  const std::size_t before = memo.size();
  if (format == MemoFormat::Fpt) {
    unsigned char head[8];
    putBig(head, 1);  // text
    putBig(head + 4, static_cast<std::uint32_t>(text.size()));
    memo.insert(memo.end(), head, head + 8);
  }
  memo.insert(memo.end(), text.begin(), text.end());
  if (format == MemoFormat::Dbt) memo.insert(memo.end(), {0x1A, 0x1A});
  memo.resize((memo.size() + block - 1) / block * block, 0);
  return (memo.size() - before) / block;
}

std::vector<unsigned char> header(const std::vector<Column>& table, std::uint32_t recordCount,
                                  MemoFormat memo, bool cp850) {
  const bool memoField = memo != MemoFormat::None;
  const std::size_t headerLength = 33 + DescriptorSize * (table.size() + (memoField ? 1 : 0));
  std::vector<unsigned char> bytes(headerLength, 0);
  // dBase III without memo file, dBase III with one, FoxPro with one.
  bytes[0] = memo == MemoFormat::None ? 0x03 : memo == MemoFormat::Dbt ? 0x83 : 0xF5;
  bytes[1] = 126;  // last update 2026-01-01, years counted from 1900
  bytes[2] = 1;
  bytes[3] = 1;
  putLittle(&bytes[4], recordCount, 4);
  putLittle(&bytes[8], headerLength, 2);
  putLittle(&bytes[10], recordLength(table) + (memoField ? MemoLength : 0), 2);
  if (cp850) bytes[29] = 0x02;  // the language driver of code page 850
  unsigned char* descriptor = &bytes[32];
  for (const Column& column : table) {
    const Field& field = column.field;
    std::memcpy(descriptor, column.name.data(), column.name.size());
    descriptor[11] = static_cast<unsigned char>(field.type);
    descriptor[16] = field.length;
    descriptor[17] = field.decimals;
    descriptor += DescriptorSize;
  }
  if (memoField) {
    std::memcpy(descriptor, MemoName.data(), MemoName.size());
    descriptor[11] = 'M';
    descriptor[16] = MemoLength;
    descriptor += DescriptorSize;
  }
  *descriptor = 0x0D;
  return bytes;
}

// The dBase III index on NAME: one key a record, in the order of the names.
constexpr std::size_t NdxBlock = 512;
constexpr std::size_t NdxKey = 24;
constexpr std::size_t NdxEntry = NdxKey + 8;
constexpr std::size_t NdxPerBlock = (NdxBlock - 8) / NdxEntry;
constexpr std::size_t NameAt = 1 + 8;  // after the deletion flag and ID

struct NdxKeyOf {
  std::array<char, NdxKey> key;
  std::uint32_t record;
};

bool writeNdx(const char* path, std::vector<NdxKeyOf>& keys) {
  std::stable_sort(keys.begin(), keys.end(),
                   [](const NdxKeyOf& a, const NdxKeyOf& b) { return a.key < b.key; });
  std::vector<unsigned char> file(NdxBlock, 0);
  // Each node: its block and its greatest key, which the branch above it holds.
  struct Node {
    std::uint32_t block;
    std::array<char, NdxKey> last;
  };
  std::vector<Node> level;
  for (std::size_t at = 0; at < keys.size() || level.empty(); at += NdxPerBlock) {
    const std::size_t count = std::min(NdxPerBlock, keys.size() - std::min(at, keys.size()));
    const std::size_t start = file.size();
    file.resize(start + NdxBlock, 0);
    putLittle(&file[start], count, 4);
    for (std::size_t i = 0; i < count; ++i) {
      unsigned char* entry = &file[start + 4 + i * NdxEntry];
      putLittle(entry + 4, keys[at + i].record, 4);
      std::memcpy(entry + 8, keys[at + i].key.data(), NdxKey);
    }
    level.push_back({static_cast<std::uint32_t>(start / NdxBlock),
                     count > 0 ? keys[at + count - 1].key : std::array<char, NdxKey>{}});
  }
  // A branch of n + 1 children holds n entries, each a child and its greatest key, and the
  // last child after them. The children are shared out evenly, so that no branch has a
  // single child (a count of 0, which readers take for an empty leaf).
  while (level.size() > 1) {
    std::vector<Node> above;
    const std::size_t branches = (level.size() + NdxPerBlock) / (NdxPerBlock + 1);
    for (std::size_t b = 0, at = 0; b < branches; ++b) {
      const std::size_t children = (level.size() - at) / (branches - b);
      std::size_t next = at + children;
      const std::size_t start = file.size();
      file.resize(start + NdxBlock, 0);
      putLittle(&file[start], children - 1, 4);
      for (std::size_t i = 0; i + 1 < children; ++i) {
        unsigned char* entry = &file[start + 4 + i * NdxEntry];
        putLittle(entry, level[at + i].block, 4);
        std::memcpy(entry + 8, level[at + i].last.data(), NdxKey);
      }
      putLittle(&file[start + 4 + (children - 1) * NdxEntry], level[at + children - 1].block, 4);
      above.push_back(
          {static_cast<std::uint32_t>(start / NdxBlock), level[at + children - 1].last});
      at = next;
    }
    level = above;
  }
  putLittle(&file[0], level[0].block, 4);
  putLittle(&file[4], file.size() / NdxBlock, 4);
  putLittle(&file[12], NdxKey, 2);
  putLittle(&file[14], NdxPerBlock, 2);
  putLittle(&file[16], 0, 2);  // character keys
  putLittle(&file[18], NdxEntry, 2);
  std::memcpy(&file[24], "NAME", 4);
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return false;
  const bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  return std::fclose(out) == 0 && ok;
}

bool parseCount(const char* text, std::uint64_t& value) {
  std::string_view view(text);
  auto result = std::from_chars(view.data(), view.data() + view.size(), value);
  return result.ec == std::errc() && result.ptr == view.data() + view.size();
}

int usage() {
  std::fputs(
      "usage: karvel_make_table [-n RECORDS] [-f FIELDS] [-d K] [-m dbt|fpt] [-t TEXT] [-x PATH]\n"
      "                         -o PATH\n"
      "  -n, --records RECORDS    number of records (default 1000000)\n"
      "  -f, --fields FIELDS      number of fields, 1 to 2000 (default 11)\n"
      "  -d, --deleted-every K    mark every K-th record deleted (default 0: none)\n"
      "  -m, --memo dbt|fpt       a memo field, its texts in PATH's .DBT or .FPT\n"
      "  -t, --text TEXT          ascii (default), or cp850: umlauts in code page 850\n"
      "  -o, --output PATH        the table to write\n"
      "  -x, --index PATH         a dBase III index on NAME as well (PATH.NDX)\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t records = 1000000;
  std::uint64_t deletedEvery = 0;
  std::uint64_t fieldCount = Fields.size();
  const char* output = nullptr;
  const char* indexPath = nullptr;
  bool cp850 = false;
  MemoFormat memoFormat = MemoFormat::None;

  for (int i = 1; i < argc; ++i) {
    std::string_view option = argv[i];
    if (i + 1 >= argc) return usage();
    const char* value = argv[++i];
    if (option == "-n" || option == "--records") {
      if (!parseCount(value, records) || records > UINT32_MAX) return usage();
    } else if (option == "-f" || option == "--fields") {
      // A header of 2,000 descriptors is 64,033 bytes, within its 16-bit length.
      if (!parseCount(value, fieldCount) || fieldCount == 0 || fieldCount > 2000) return usage();
    } else if (option == "-d" || option == "--deleted-every") {
      if (!parseCount(value, deletedEvery)) return usage();
    } else if (option == "-m" || option == "--memo") {
      std::string_view format = value;
      if (format == "dbt") {
        memoFormat = MemoFormat::Dbt;
      } else if (format == "fpt") {
        memoFormat = MemoFormat::Fpt;
      } else {
        return usage();
      }
    } else if (option == "-t" || option == "--text") {
      if (std::string_view(value) != "ascii" && std::string_view(value) != "cp850") return usage();
      cp850 = std::string_view(value) == "cp850";
    } else if (option == "-o" || option == "--output") {
      output = value;
    } else if (option == "-x" || option == "--index") {
      indexPath = value;
    } else {
      return usage();
    }
  }
  if (output == nullptr) return usage();

  std::FILE* file = std::fopen(output, "wb");
  if (file == nullptr) {
    std::perror(output);
    return 1;
  }
  const std::vector<Column> table = columns(fieldCount);
  const std::size_t fieldsLength = recordLength(table);
  if (fieldsLength + MemoLength > 65535) return usage();
  std::vector<unsigned char> head =
      header(table, static_cast<std::uint32_t>(records), memoFormat, cp850);
  bool ok = std::fwrite(head.data(), 1, head.size(), file) == head.size();

  // The memo file: its path is the table's with the other extension, its header the next
  // free block, and for FoxPro the block size.
  std::string memoPath;
  std::FILE* memoFile = nullptr;
  std::vector<unsigned char> memo;
  if (memoFormat != MemoFormat::None) {
    memoPath = output;
    std::size_t dot = memoPath.find_last_of('.');
    if (dot == std::string::npos || memoPath.find('/', dot) != std::string::npos)
      dot = memoPath.size();
    memoPath = memoPath.substr(0, dot) + (memoFormat == MemoFormat::Dbt ? ".DBT" : ".FPT");
    memoFile = std::fopen(memoPath.c_str(), "wb");
    if (memoFile == nullptr) {
      std::perror(memoPath.c_str());
      return 1;
    }
    memo.assign(MemoHeader, 0);
  }
  // Blocks are counted from the start of the file; memo holds only a chunk's memos.
  std::uint64_t memoBlocks = MemoHeader / blockSize(memoFormat);

  Random random;
  Random memoRandom;
  memoRandom.state = ~Seed;
  const std::size_t length = fieldsLength + (memoFile ? MemoLength : 0);
  std::vector<char> chunk(RecordsPerChunk * length);
  std::string text;
  std::vector<NdxKeyOf> keys;
  if (indexPath != nullptr) keys.reserve(static_cast<std::size_t>(records));
  // The header goes first, written again at the end with the number of the next free block.
  if (memoFile) ok = ok && std::fwrite(memo.data(), 1, memo.size(), memoFile) == memo.size();
  for (std::uint64_t done = 0; ok && done < records;) {
    std::uint64_t count = records - done < RecordsPerChunk ? records - done : RecordsPerChunk;
    memo.clear();
    for (std::uint64_t i = 0; i < count; ++i) {
      std::uint64_t number = done + i + 1;
      bool deleted = deletedEvery != 0 && number % deletedEvery == 0;
      char* record = &chunk[i * length];
      fillRecord(table, fieldsLength, record, number, deleted, cp850, random);
      if (indexPath != nullptr) {
        NdxKeyOf& key = keys.emplace_back();
        std::memcpy(key.key.data(), record + NameAt, NdxKey);
        key.record = static_cast<std::uint32_t>(number);
      }
      if (memoFile) {
        fillMemo(text, memoRandom);
        std::memset(record + fieldsLength, ' ', MemoLength);
        putNumber(record + fieldsLength, MemoLength, static_cast<std::int64_t>(memoBlocks));
        memoBlocks += addMemo(memo, memoFormat, text);
      }
    }
    std::size_t bytes = static_cast<std::size_t>(count) * length;
    ok = std::fwrite(chunk.data(), 1, bytes, file) == bytes;
    if (memoFile) ok = ok && std::fwrite(memo.data(), 1, memo.size(), memoFile) == memo.size();
    done += count;
  }
  ok = ok && std::fputc(0x1A, file) != EOF;
  ok = std::fclose(file) == 0 && ok;
  if (memoFile) {
    unsigned char next[4];
    if (memoFormat == MemoFormat::Dbt) {
      putLittle(next, memoBlocks, 4);
    } else {
      putBig(next, static_cast<std::uint32_t>(memoBlocks));
    }
    ok = ok && std::fseek(memoFile, 0, SEEK_SET) == 0 && std::fwrite(next, 1, 4, memoFile) == 4;
    if (memoFormat == MemoFormat::Fpt) {
      const unsigned char size[2] = {0, FptBlock};
      ok = ok && std::fseek(memoFile, 6, SEEK_SET) == 0 && std::fwrite(size, 1, 2, memoFile) == 2;
    }
    ok = std::fclose(memoFile) == 0 && ok;
  }
  if (!ok) {
    std::perror(output);
    return 1;
  }
  if (indexPath != nullptr && !writeNdx(indexPath, keys)) {
    std::perror(indexPath);
    return 1;
  }
  return 0;
}
