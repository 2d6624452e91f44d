// The report plan; see report_plan.h.
#include "report/report_plan.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#include "cmdline/field_list.h"
#include "common/report_state.h"
#include "messages/messages.h"
#include "platform/channel.h"
#include "platform/heap.h"
#include "report/field_text.h"
#include "report/text_columns.h"
#include "table/code_page.h"
#include "table/language_driver.h"
#include "table/memo_file.h"

namespace karvel {

namespace {

// True when some stored name holds a byte above 127, which -e converts.
bool WIDENAME(const TableFile& table) {
  for (std::int32_t k = 0; k < table.FieldCount; ++k)
    for (char byte : std::string_view(table.Fields[k].StoredName))
      if (static_cast<std::uint8_t>(byte) > 0x7F) return true;
  return false;
}

// The name of field as row shows it; converted says the code page selected converts it, and
// its width is then counted in characters, not bytes.
void NAMEROW(const FieldDescriptor& field, CodePage& page, bool converted, FieldRow& row) {
  std::string_view stored = field.StoredName;
  while (!stored.empty() && stored.back() == ' ') stored.remove_suffix(1);
  char text[MaxNameText];
  std::size_t size = stored.size();
  if (converted) {
    size = CPRUN(page, reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size(), true,
                 text, sizeof text)
               .written;
  } else {
    std::memcpy(text, stored.data(), size);
  }
  row.name.clear();
  std::size_t width = 0;
  for (std::size_t i = 0; i < size;) {
    if (ISCONTROL(static_cast<std::uint8_t>(text[i]))) {
      row.name.append(CTRLTEXT(static_cast<std::uint8_t>(text[i++])));
      width += 4;
      continue;
    }
    if (converted && i + 1 < size && ISC1(text + i, 2)) {
      // A C1 control of the converted name, as \xNN of its code point, as values show it.
      row.name.append(CTRLTEXT(static_cast<std::uint8_t>(text[i + 1])));
      width += 4;
      i += 2;
      continue;
    }
    // A converted character takes the columns a terminal gives it (two for Han, kana and
    // Hangul), a stored byte one.
    std::size_t length = 1;
    width += converted ? UTF8COLS1(text + i, size - i, length) : 1;
    row.name.append(std::string_view(text + i, length));
    i += length;
  }
  if (row.name.empty()) {
    row.name = "?";
    width = 1;
  }
  row.nameWidth = static_cast<std::uint8_t>(width);
  // Names of up to 11 columns line up in a column; a longer one keeps one blank after it.
  const std::size_t blanks = width < ValueColumn ? ValueColumn - width : 1;
  std::memset(row.linePrefix, ' ', sizeof row.linePrefix);
  std::memcpy(row.linePrefix, row.name.data(), row.name.size());
  row.prefixLength = static_cast<std::uint8_t>(row.name.size() + blanks);
}

static_assert(MaxNameText + 1 <= PrefixRoom && PrefixRoom <= 255);

// Room for count rows, from the heap, each as a row starts.
FieldRow* ROWSGET(std::size_t count) {
  auto* rows = static_cast<FieldRow*>(HEAPGET(count * sizeof(FieldRow)));
  std::uninitialized_value_construct_n(rows, count);
  return rows;
}

// Keeps the rows of the fields that the list names, in its order, and warns of each name
// the table lacks.
void PICKROWS(ReportPlan& plan) {
  FieldList list;
  const bool listed = FLDLIST(plan.options.fields, list);
  KARVEL_ASSERT(listed);
  // The names of the fields as shown, for the pick.
  const auto count = static_cast<std::size_t>(plan.rowCount);
  auto* names =
      static_cast<std::string_view*>(HEAPGET((count > 0 ? count : 1) * sizeof(std::string_view)));
  for (std::size_t k = 0; k < count; ++k) names[k] = plan.rows[k].name;
  FieldPick pick;
  FLDPICK(list, std::span(names, count), pick);
  HEAPFREE(names);
  for (std::uint8_t i = 0; i < pick.MissingCount; ++i)
    WARNNAME(JOINSTR<127>("Field \"", FLDNAME(list, pick.Missing[i]), "\" not in \""),
             plan.options.name, "\"");
  std::copy(plan.rows, plan.rows + plan.rowCount, plan.fieldRows);
  for (std::uint8_t i = 0; i < pick.Count; ++i) plan.rows[i] = plan.fieldRows[pick.Index[i]];
  plan.rowCount = pick.Count;
}

}  // namespace

ReportOptions REPORTOPTS(const OutChannel& out) {
  ReportOptions options;
  options.count = CountFlag;
  options.structure = StructFlag;
  options.list = ListFlag;
  options.info = InfoFlag;
  options.csv = CsvFlag;
  options.json = JsonFlag;
  options.sql = SqlFlag || CopyFlag;
  options.copy = CopyFlag;
  options.memo = MemoFlag;
  options.binary = BinaryFlag;
  options.text = TextFlag;
  options.escape = out.terminal;
  options.codePage = CodePageName;
  options.rows = RowFlag;
  options.deleted = DeletedFlag;
  options.fields = FieldText;
  options.order = OrderText;
  options.seek = SeekGiven;
  options.seekKey = SeekText;
  options.first = FirstRecord;
  options.last = LastRecord;
  options.eol = EolText;
  EOLPAIR(options.eol, options.lineEnd);
  options.name = CurName;
  return options;
}

void PLANMAKE(TableFile& table, const ReportOptions& options, ReportPlan& plan) {
  PLANDONE(plan);
  plan.table = &table;
  plan.options = options;
  plan.layout = ISVISUAL(table)                       ? BinaryLayout::Visual
                : table.Layout == TableLayout::Dbase7 ? BinaryLayout::Level7
                                                      : BinaryLayout::None;
  // At least one row, so that no table asks the heap for nothing.
  const auto fieldCount = static_cast<std::size_t>(table.FieldCount > 0 ? table.FieldCount : 1);
  plan.rows = ROWSGET(fieldCount);
  if (!options.fields.empty()) plan.fieldRows = ROWSGET(fieldCount);

  // The conversion the names are read by, while the plan is made.
  CodePage page;
  // Where the report converts text, or the table check says how its page is chosen, and
  // nothing states the code page, the text is looked at, once, before any of it is written.
  plan.found = PageFound{};
  if ((TEXTCONVERTS(options) || options.info) && options.codePage.empty()) {
    ShortString<127> name;
    // A .CPG that cannot be used leaves the page to byte 29, where that names one.
    const bool stated = CPSELECT(page, table, "", name) == PageChoice::Selected ||
                        !LDRVPAGE(table.LanguageDriver).empty() ||
                        !LDRVNAME(table.DriverName).empty();
    if (!stated) PAGEFIND(table, plan.found);
    CPCLEAR(page);
  }
  // Names with bytes above 127 are converted as values are; the warnings about the code
  // page come with the values, so it is chosen here without them.
  bool converted = false;
  if (options.text && WIDENAME(table)) {
    ShortString<127> name;
    bool found = false;
    const PageChoice choice = PLANPAGE(plan, page, name, found);
    converted = (choice == PageChoice::Selected || found) && CPACTIVE(page);
  }
  const bool visual = ISVISUAL(table);
  std::uint32_t storedAt = 0;
  plan.rowCount = table.FieldCount;
  plan.nullFlags = false;
  plan.nullFlagsAt = 0;
  plan.nullFlagsLength = 0;
  for (std::int32_t k = 0; k < table.FieldCount; ++k) {
    const FieldDescriptor& field = table.Fields[k];
    FieldRow& row = plan.rows[k];
    row.index = k;
    row.storedAt = storedAt;
    row.imageAt = storedAt + static_cast<std::uint32_t>(k) + 1;
    row.length = field.FieldLength;
    row.kind = field.FieldType;
    row.nullBit = visual ? field.NullBit : -1;
    row.lengthBit = visual ? field.LengthBit : -1;
    if (k == table.NullField) {
      plan.nullFlags = true;
      plan.nullFlagsAt = row.imageAt;
      plan.nullFlagsLength = field.FieldLength;
    }
    row.numeric = field.FieldType == 'N' || field.FieldType == 'F';
    row.memo = ISMEMO(table, k);
    NAMEROW(field, page, converted, row);
    storedAt += field.FieldLength;
  }
  CPCLEAR(page);
  if (!options.fields.empty()) PICKROWS(plan);
  plan.source = RecordSource{};
  plan.source.table = &table;
}

PageChoice PLANPAGE(const ReportPlan& plan, CodePage& page, ShortString<127>& name, bool& found) {
  const PageChoice choice = CPSELECT(page, *plan.table, plan.options.codePage, name);
  found = false;
  if (choice != PageChoice::Selected && plan.found.how != PageFind::Nothing) {
    ShortString<127> guessed;
    found = CPSELECT(page, *plan.table, plan.found.page, guessed) == PageChoice::Selected;
  }
  return choice;
}

void PLANDONE(ReportPlan& plan) {
  HEAPFREE(plan.rows);
  HEAPFREE(plan.fieldRows);
  plan.rows = nullptr;
  plan.fieldRows = nullptr;
  plan.rowCount = 0;
}

void RECSTART(ReportPlan& plan, bool inPlace, CutRecord cut) {
  RecordSource& source = plan.source;
  const TableFile& table = *plan.table;
  // The image with the spare room for the pieces that run past its end; the room is blank,
  // so a piece never reads memory that was not written.
  source.image = static_cast<std::uint8_t*>(HEAPGET(table.ImageSize + Chunk));
  std::memset(source.image, ' ', table.ImageSize + Chunk);
  const ReportOptions& options = plan.options;
  const std::uint32_t count = DBFRECS(table);
  source.next = options.first;
  source.last = options.last < count ? options.last : count;
  source.inPlace = inPlace;
  source.deleted = options.deleted;
  source.cut = cut;
  source.cutAt = 0;
  source.order = nullptr;
  if (!options.order.empty()) {
    source.first = options.first;
    source.last = options.last;
    source.order = new (HEAPGET(sizeof(IndexOrder))) IndexOrder();
    if (!ORDOPEN(plan, *source.order)) {
      HEAPFREE(source.order);
      source.order = nullptr;
      source.last = 0;
    }
    return;
  }
  if (source.next > 1 && source.next <= source.last)
    DBFSEEK(*plan.table, static_cast<std::uint32_t>(source.next));
}

void RECFREE(RecordSource& source) {
  HEAPFREE(source.image);
  source.image = nullptr;
  if (source.order != nullptr) {
    ORDDONE(*source.order);
    HEAPFREE(source.order);
    source.order = nullptr;
  }
}

void RECDONE(ReportPlan& plan) {
  RECFREE(plan.source);
  if (plan.source.cutAt != 0)
    WARNNAME(JOINSTR<127>("Record ", NUMSTR(plan.source.cutAt), " of \""), plan.options.name,
             "\" cut short by the end of the file");
}

void RECMISS(RecordSource& source) {
  RECFREE(source);
  ERRORMSG("Cannot read record");
}

}  // namespace karvel
