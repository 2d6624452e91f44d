// Text inside a quoted CSV value; see csv_text.h.
#include "report/csv_text.h"

#include "platform/channel.h"

namespace karvel {

void CSVPIECE(OutChannel& out, std::string_view text) {
  for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos;) {
    // The quote is written with the bytes before it, and once more on its own.
    CHWRITE(out, text.substr(0, quote + 1));
    CHWRITE(out, "\"");
    text.remove_prefix(quote + 1);
  }
  CHWRITE(out, text);
}

void CSVQUOTE(OutChannel& out, std::string_view text) {
  CHWRITE(out, "\"");
  CSVPIECE(out, text);
  CHWRITE(out, "\"");
}

}  // namespace karvel
