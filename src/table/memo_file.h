// Memo files: the .DBT or .FPT file beside a table that holds the values of its memo fields,
// which the table itself stores only as block numbers.
//
// Which file a table has follows from its version byte (MEMOKIND): NAME.DBT for dBase,
// NAME.FPT for FoxPro and Visual FoxPro, and for any other version whichever of the two
// exists. The name is the table's own with the other extension, found as every name is
// (case-insensitively where nothing matches exactly).
#pragma once

#include <cstdint>

#include "common/short_string.h"
#include "table/table_file.h"

namespace karvel {

enum class MemoState : std::uint8_t {
  None,     // no field of the table keeps its value in a memo file
  Missing,  // the memo file is not there
  Found,    // the memo file is there
};

struct MemoLookup {
  MemoState State = MemoState::None;
  // The format the file is read in: DbaseIII, DbaseIV or FoxPro from the version byte, or
  // Unknown for a .DBT that no version names (each memo then shows which kind it is).
  MemoKind Kind = MemoKind::None;
  ShortString<79> MemoName;  // the file looked for; empty when State is None
};

// True when field k of table keeps its value in the memo file: M, G and P fields, and B
// fields of every table but Visual FoxPro ones, where B is a binary number.
bool ISMEMO(const TableFile& table, std::int32_t k);

// Which memo file table has and whether it is there. For a version that names no format,
// NAME.DBT is looked for first, then NAME.FPT; when neither is there, NAME.DBT is missing.
void MEMOFIND(const TableFile& table, MemoLookup& lookup);

}  // namespace karvel
