// The index part of the table check; see index_check.h. Each tag is walked once, leaf by
// leaf; the record of each key is reached by DBFSEEK, and which records were seen is kept
// in one bit a record.
#include "report/index_check.h"

#include <cmath>
#include <cstring>
#include <new>

#include "messages/messages.h"
#include "platform/channel.h"
#include "platform/heap.h"
#include "report/table_check.h"

namespace karvel {

namespace {

void PUT(OutChannel& out, std::string_view text) {
  CHWRITE(out, text);
}

void PUTEOL(OutChannel& out, const ReportPlan& plan) {
  CHWRITE(out, plan.options.eol);
}

// Notes the first finding of a kind and counts every one.
void FOUND(TagFinding& finding, std::uint32_t record, std::string_view key, std::string_view held) {
  if (finding.Count++ > 0) return;
  finding.Record = record;
  finding.Key.assign(key);
  finding.Held.assign(held);
}

// Two keys of the same value: the same bytes, or for doubles the same number but for the
// last bits, which the writer's conversion of the field's digits may round otherwise; a
// BCD key the same number, however its writer fills the bits beside the digit count.
bool SAMEKEY(const IndexTag& tag, const std::uint8_t* stored, const std::uint8_t* made) {
  if (tag.Coding == KeyCoding::Bcd) return BCDOF(stored) == BCDOF(made);
  if (tag.Coding != KeyCoding::Double) return std::memcmp(stored, made, tag.KeyLength) == 0;
  double left;
  double right;
  std::memcpy(&left, stored, sizeof left);
  std::memcpy(&right, made, sizeof right);
  return std::fabs(left - right) <= 1e-9 * std::fmax(1.0, std::fabs(right));
}

// The records of the keys the batch holds, read in file order, against their keys, in
// index order; the batch is then emptied, and grown while it was full.
void CHECKKEYS(TableFile& table, const IndexTag& tag, const KeyExpr& expr, KeyBatch& batch,
               TagCheck& check) {
  BATCHREAD(table, batch);
  std::uint8_t made[MaxKeyLength];
  for (std::uint32_t slot = 0; slot < batch.Count; ++slot) {
    if (batch.Results[slot] == RecordRead::Missing) continue;
    const std::uint8_t* stored = batch.Keys + std::size_t{slot} * batch.KeyLength;
    const std::uint8_t* image = batch.Images + std::size_t{slot} * batch.ImageRoom;
    if (!KEYMAKE(table, tag, expr, image, true, made) || !SAMEKEY(tag, stored, made))
      FOUND(check.Findings[static_cast<int>(FindingKind::Mismatch)], batch.Records[slot],
            KEYTEXT(tag, stored), KEYTEXT(tag, made));
  }
  if (BATCHFULL(batch)) BATCHGROW(batch);
  batch.Count = 0;
}

// Walks tag and checks each key against the table.
void CHECKTAG(TableFile& table, IndexFile& index, IndexTag& tag, TagCheck& check,
              std::uint8_t* image, std::uint8_t* seen) {
  KeyExpr expr;
  KEYBIND(table, tag, index.Format, expr);
  check.Computed = expr.Computable;
  const std::uint32_t count = DBFRECS(table);
  std::memset(seen, 0, count / 8 + 1);
  std::uint8_t previous[MaxKeyLength];
  bool first = true;
  KeyBatch batch;
  BATCHMAKE(table, tag.KeyLength, batch);
  IndexWalk walk;
  WALKOPEN(index, tag, walk);
  IndexKey key;
  // A descending tag's keys held against ascending order as well: whether such a tag keeps
  // its keys in descending order or in ascending order, for a reader to walk backwards, is
  // not recorded in the file, so the order its keys keep is taken.
  TagFinding ascending;
  while (WALKNEXT(walk, key)) {
    ++check.Keys;
    const int order = first ? 0 : KEYCMP(tag, key.Bytes, previous, tag.KeyLength);
    if (order < 0)
      FOUND(check.Findings[static_cast<int>(FindingKind::Order)], key.Record,
            KEYTEXT(tag, key.Bytes), KEYTEXT(tag, previous));
    if (order > 0 && tag.Descending)
      FOUND(ascending, key.Record, KEYTEXT(tag, key.Bytes), KEYTEXT(tag, previous));
    std::memcpy(previous, key.Bytes, tag.KeyLength);
    first = false;
    if (key.Record == 0 || key.Record > count) {
      FOUND(check.Findings[static_cast<int>(FindingKind::Range)], key.Record, "", "");
      continue;
    }
    const std::uint32_t bit = key.Record - 1;
    if ((seen[bit / 8] >> (bit % 8) & 1) != 0)
      FOUND(check.Findings[static_cast<int>(FindingKind::Twice)], key.Record, "", "");
    seen[bit / 8] = static_cast<std::uint8_t>(seen[bit / 8] | 1u << (bit % 8));
    if (!expr.Computable) continue;
    BATCHPUT(batch, key);
    if (BATCHFULL(batch)) CHECKKEYS(table, tag, expr, batch, check);
  }
  CHECKKEYS(table, tag, expr, batch, check);
  BATCHFREE(batch);
  TagFinding& disorder = check.Findings[static_cast<int>(FindingKind::Order)];
  if (tag.Descending && ascending.Count < disorder.Count) disorder = ascending;
  check.Fault = walk.Fault;
  check.FaultAt = walk.FaultAt;
  WALKDONE(walk);
  // Every live record belongs in an index without a FOR clause that keeps every key; a
  // damaged tree was not walked whole.
  if (!tag.ForExpression.empty() || tag.Unique || check.Fault != IndexFault::None) return;
  for (std::uint32_t bit = 0; bit < count; ++bit) {
    if ((seen[bit / 8] >> (bit % 8) & 1) != 0) continue;
    DBFSEEK(table, bit + 1);
    RecordRead result;
    DBFREAD(table, image, result);
    if (result == RecordRead::Live || result == RecordRead::Cut)
      FOUND(check.Findings[static_cast<int>(FindingKind::Missing)], bit + 1, "", "");
  }
}

void PUTTAG(OutChannel& out, const ReportPlan& plan, const IndexTag& tag, const TagCheck& check) {
  PUT(out, "Tag ");
  PUT(out, tag.TagName);
  // The expressions as stored, which may hold commas and quotes: the parts of the line are
  // set apart by semicolons.
  PUT(out, ": key ");
  CHKTEXT(out, tag.KeyExpression);
  if (!tag.ForExpression.empty()) {
    PUT(out, "; for ");
    CHKTEXT(out, tag.ForExpression);
  }
  PUT(out, "; type ");
  CHWRITE(out, &tag.KeyType, 1);
  PUT(out, ", length ");
  CHNUM(out, tag.KeyLength, 0);
  if (tag.Unique) PUT(out, ", unique");
  if (tag.Descending) PUT(out, ", descending");
  PUT(out, "; ");
  CHNUM(out, static_cast<std::int64_t>(check.Keys), 0);
  PUT(out, check.Keys == 1 ? " key" : " keys");
  if (!check.Computed) PUT(out, "; the key expression is not one the check computes");
  PUTEOL(out, plan);
}

// "Tag NAME: 3 keys do not match their records (first: record 17, key "SMITH", record
// holds "JONES")", and its like for each kind.
void PUTFIND(OutChannel& out, const ReportPlan& plan, const IndexTag& tag, FindingKind kind,
             const TagFinding& finding) {
  PUT(out, "Tag ");
  PUT(out, tag.TagName);
  PUT(out, ": ");
  CHNUM(out, static_cast<std::int64_t>(finding.Count), 0);
  const bool one = finding.Count == 1;
  switch (kind) {
    case FindingKind::Order:
      PUT(out, one ? " key out of order" : " keys out of order");
      break;
    case FindingKind::Range:
      PUT(out, one ? " key points to no record" : " keys point to no record");
      break;
    case FindingKind::Twice:
      PUT(out, one ? " record indexed more than once" : " records indexed more than once");
      break;
    case FindingKind::Missing:
      PUT(out, one ? " live record not indexed" : " live records not indexed");
      break;
    case FindingKind::Mismatch:
      PUT(out, one ? " key does not match its record" : " keys do not match their records");
      break;
  }
  PUT(out, " (first: record ");
  CHNUM(out, finding.Record, 0);
  if (kind == FindingKind::Order) {
    PUT(out, ", key ");
    CHKQUOTE(out, finding.Key);
    PUT(out, " after ");
    CHKQUOTE(out, finding.Held);
  } else if (kind == FindingKind::Mismatch) {
    PUT(out, ", key ");
    CHKQUOTE(out, finding.Key);
    PUT(out, ", record holds ");
    CHKQUOTE(out, finding.Held);
  } else if (kind == FindingKind::Range) {
    PUT(out, " of ");
    CHNUM(out, DBFRECS(*plan.table), 0);
  }
  PUT(out, ")");
  PUTEOL(out, plan);
}

}  // namespace

void INDFACTS(ReportPlan& plan, OutChannel& out, IndexReport& report) {
  TableFile& table = *plan.table;
  report = IndexReport{};
  report.out = &out;
  report.PlaceCount = INDLOOK(table, plan.options.order, report.Places);
  if (report.PlaceCount == 0) return;
  const std::uint32_t count = DBFRECS(table);
  auto* seen = static_cast<std::uint8_t*>(HEAPGET(count / 8 + 1));
  auto* image = static_cast<std::uint8_t*>(HEAPGET(table.ImageSize + 1));
  for (std::uint32_t p = 0; p < report.PlaceCount; ++p) {
    const IndexPlace& place = report.Places[p];
    CHKLABEL(out, "Index file");
    PUT(out, SHOWNAME(BARENAME(place.Name), plan.options.escape));
    if (!place.Found) {
      PUT(out, " missing");
      PUTEOL(out, plan);
      continue;
    }
    IndexFile& index = *new (HEAPGET(sizeof(IndexFile))) IndexFile();
    report.Files[p] = &index;
    bool ok = INDREADS(place.Format);
    if (ok) INDOPEN(place.Name, place.Path, place.Format, index, ok);
    report.Opened[p] = ok;
    if (!ok) {
      if (place.Format == IndexFormat::None) {
        PUT(out, " is of no format the program reads");
      } else {
        PUT(out, " cannot be read: ");
        PUT(out, FAULTTXT(index.Fault));
      }
      PUTEOL(out, plan);
      continue;
    }
    PUT(out, ", ");
    PUT(out, INDNAME(index.Format));
    PUT(out, ", ");
    CHNUM(out, index.TagCount, 0);
    PUT(out, index.TagCount == 1 ? " tag" : " tags");
    PUTEOL(out, plan);
    report.Checks[p] = static_cast<TagCheck*>(HEAPGET(sizeof(TagCheck) * index.TagCount));
    for (std::uint32_t t = 0; t < index.TagCount; ++t) {
      TagCheck& check = *new (report.Checks[p] + t) TagCheck();
      CHECKTAG(table, index, index.Tags[t], check, image, seen);
      PUTTAG(out, plan, index.Tags[t], check);
    }
  }
  HEAPFREE(image);
  HEAPFREE(seen);
  DBFSEEK(table, 1);
}

std::uint32_t INDPROBS(ReportPlan& plan, IndexReport& report) {
  OutChannel& out = *report.out;
  std::uint32_t lines = 0;
  for (std::uint32_t p = 0; p < report.PlaceCount; ++p) {
    const IndexPlace& place = report.Places[p];
    if (!place.Found || !report.Opened[p]) {
      MARKDAMAGE();
      ++lines;
      PUT(out, "Index file ");
      PUT(out, SHOWNAME(BARENAME(place.Name), plan.options.escape));
      PUT(out, !place.Found ? " missing" : " cannot be read");
      PUTEOL(out, plan);
    }
    if (report.Files[p] == nullptr) continue;
    IndexFile& index = *report.Files[p];
    for (std::uint32_t t = 0; report.Opened[p] && t < index.TagCount; ++t) {
      const TagCheck& check = report.Checks[p][t];
      const IndexTag& tag = index.Tags[t];
      if (check.Fault != IndexFault::None) {
        MARKDAMAGE();
        ++lines;
        PUT(out, "Tag ");
        PUT(out, tag.TagName);
        PUT(out, ": the index is damaged: ");
        PUT(out, FAULTTXT(check.Fault));
        PUT(out, " (node at ");
        CHNUM(out, check.FaultAt, 0);
        PUT(out, ")");
        PUTEOL(out, plan);
      }
      for (std::size_t k = 0; k < FindingKinds; ++k) {
        if (check.Findings[k].Count == 0) continue;
        MARKDAMAGE();
        ++lines;
        PUTFIND(out, plan, tag, static_cast<FindingKind>(k), check.Findings[k]);
      }
    }
    if (report.Opened[p]) {
      INDCLOSE(index);
      HEAPFREE(report.Checks[p]);
    }
    HEAPFREE(report.Files[p]);
    report.Files[p] = nullptr;
  }
  return lines;
}

}  // namespace karvel
