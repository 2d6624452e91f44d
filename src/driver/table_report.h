// The table report: the title line, the record count, the field structure, the table check
// (option -i) and the listing of every record of CurTable, on ReportOut, each line ended with
// EolText; or, under CsvFlag, CSV rows instead.
#pragma once

#include <cstdint>

#include "table/table_file.h"

namespace karvel {

// The driver's one table, reused for every table in turn.
extern TableFile CurTable;

// Writes the report for CurTable under the name CurName, as the switches ask. A record
// that cannot be read ends the program with "Cannot read record".
void SHOWDBF();

// A record image of CurTable from the heap, with Chunk bytes of blank room after it for the
// routines that work in pieces (value_scan.h); released with HEAPFREE.
std::uint8_t* IMAGEGET();
// Reads the next record of CurTable into image: true for a live record, false for a deleted
// one. A table that ends before it releases image and ends the program with "Cannot read
// record".
bool LIVEREAD(std::uint8_t* image);

}  // namespace karvel
