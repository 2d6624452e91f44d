// Settings of the program's maker: the copyright holder of the banner's second line and
// the contents of the author block. Kept here, and only here, so that a distributor
// changes them in one place; the layout that shows them is fixed in messages.cpp.
#pragma once

#include <string_view>

namespace karvel {

inline constexpr std::string_view CopyrightHolder = "The KARVEL Authors";

inline constexpr std::string_view AuthorName = "The KARVEL Authors";
inline constexpr std::string_view AuthorMail1 = "KARVEL Project";
inline constexpr std::string_view AuthorMail2 = "Example Street 1";
inline constexpr std::string_view AuthorMail3 = "00000 Example City";
inline constexpr std::string_view AuthorPhone = "+00 000 000000";
inline constexpr std::string_view AuthorFax = "+00 000 000001";
inline constexpr std::string_view AuthorEmail = "karvel@example.invalid";

}  // namespace karvel
