// Text inside a quoted CSV value; see csv_text.h.
#include "report/csv_text.h"

#include "messages/messages.h"
#include "platform/channel.h"

namespace karvel {

void CSVPIECE(std::string_view text) {
  for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos;) {
    // The quote is written with the bytes before it, and once more on its own.
    CHWRITE(ReportOut, text.substr(0, quote + 1));
    CHWRITE(ReportOut, "\"");
    text.remove_prefix(quote + 1);
  }
  CHWRITE(ReportOut, text);
}

void CSVQUOTE(std::string_view text) {
  CHWRITE(ReportOut, "\"");
  CSVPIECE(text);
  CHWRITE(ReportOut, "\"");
}

}  // namespace karvel
