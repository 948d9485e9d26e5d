// The style sheet, the script and the icon: built into the program, so that no page
// loads anything from anywhere else and no path reaches a file.
#pragma once
#include <string_view>

namespace tf {

extern const std::string_view StyleSheet;
// Tells the reader when the data files changed after the page was drawn; the pages
// work without it.
extern const std::string_view PageScript;
extern const std::string_view IconSvg;

}  // namespace tf
