// Memo files; see memo_file.h. The file is found through the platform's byte files, whose
// open applies the program's name rules.
#include "table/memo_file.h"

#include "common/path_split.h"
#include "platform/byte_file.h"

namespace karvel {

namespace {

bool ISVFP(const TableFile& table) {
  const std::uint8_t version = table.HeaderStart[0];
  return version == 0x30 || version == 0x31 || version == 0x32;
}

bool EXISTS(std::string_view name) {
  ByteFile file;
  if (!BFOPEN(file, name)) return false;
  BFCLOSE(file);
  return true;
}

}  // namespace

bool ISMEMO(const TableFile& table, std::int32_t k) {
  switch (table.Fields[k].FieldType) {
    case 'M':
    case 'G':
    case 'P':
      return true;
    case 'B':
      return !ISVFP(table);
    default:
      return false;
  }
}

void MEMOFIND(const TableFile& table, MemoLookup& lookup) {
  lookup = MemoLookup();
  bool memoFields = false;
  for (std::int32_t k = 0; k < table.FieldCount && !memoFields; ++k) memoFields = ISMEMO(table, k);
  if (!memoFields) return;

  const ShortString<79> dbtName = SIDENAME(table.TableName, ".DBT");
  const ShortString<79> fptName = SIDENAME(table.TableName, ".FPT");
  lookup.Kind = MEMOKIND(table.HeaderStart[0]);
  switch (lookup.Kind) {
    case MemoKind::DbaseIII:
    case MemoKind::DbaseIV:
      lookup.MemoName = dbtName;
      break;
    case MemoKind::FoxPro:
      lookup.MemoName = fptName;
      break;
    case MemoKind::None:
    case MemoKind::Unknown:
      lookup.Kind = MemoKind::Unknown;
      lookup.MemoName = dbtName;
      if (!EXISTS(dbtName) && EXISTS(fptName)) {
        lookup.Kind = MemoKind::FoxPro;
        lookup.MemoName = fptName;
      }
      break;
  }
  lookup.State = EXISTS(lookup.MemoName) ? MemoState::Found : MemoState::Missing;
}

}  // namespace karvel
