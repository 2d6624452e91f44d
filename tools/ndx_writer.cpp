// karvel_ndx_writer: builds a dBase III index (.NDX) of an existing table with Debian's
// libxbase64, for the tests that hold KARVEL's reading of indexes against another writer's.
//
//   karvel_ndx_writer TABLE.DBF INDEX.NDX EXPRESSION
//
// The index is created and then filled from the table's records (CreateIndex, ReIndex):
// the library's appends do not work on this platform, so the table itself comes from
// another writer. Only plain field keys are asked of it; its expressions beyond a field
// write indexes that do not match their own expression. Exit status 0 when the index was
// written, 1 otherwise.
#include <xbase64/xbase64.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: karvel_ndx_writer TABLE.DBF INDEX.NDX EXPRESSION\n", stderr);
    return 2;
  }
  std::string table = argv[1];
  std::string index = argv[2];
  std::string expression = argv[3];
  xbXBase base;
  xbDbf dbf(&base);
  if (dbf.OpenDatabase(table.data()) != XB_NO_ERROR) {
    std::fprintf(stderr, "cannot open %s\n", table.c_str());
    return 1;
  }
  xbNdx ndx(&dbf);
  int status = 0;
  if (ndx.CreateIndex(index.data(), expression.data(), XB_NOT_UNIQUE, XB_OVERLAY) != XB_NO_ERROR ||
      ndx.ReIndex() != XB_NO_ERROR) {
    std::fprintf(stderr, "cannot write %s\n", index.c_str());
    status = 1;
  }
  dbf.CloseDatabase();
  return status;
}
