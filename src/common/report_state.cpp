// The shared report state; see report_state.h.
#include "common/report_state.h"

namespace karvel {

bool CountFlag = false;
bool StructFlag = false;
bool ListFlag = false;
ShortString<2> EolText("\r\n");
ShortString<79> CurName;

}  // namespace karvel
