// The shared report state; see report_state.h.
#include "common/report_state.h"

namespace karvel {

bool CountFlag = false;
bool StructFlag = false;
bool ListFlag = false;
bool InfoFlag = false;
bool CsvFlag = false;
bool JsonFlag = false;
bool SqlFlag = false;
bool CopyFlag = false;
bool MemoFlag = false;
bool BinaryFlag = false;
bool TextFlag = false;
bool RowFlag = false;
bool DeletedFlag = false;
ShortString<127> CodePageName;
ShortString<127> FieldText;
ShortString<127> OrderText;
// Kept apart from SeekText, whose empty value cannot tell an empty key from none.
bool SeekGiven = false;
ShortString<127> SeekText;
// Both defaults equal those of RecordRange, so an open end means the same with or without option
// n.
std::uint32_t FirstRecord = 1;
std::uint32_t LastRecord = UINT32_MAX;
// CR LF fills the capacity; a longer ending would be cut silently.
ShortString<2> EolText("\r\n");
PathName CurName;
PathName CurPath;

}  // namespace karvel
