// Code page 437 helpers the backends share beyond what screen.h offers.
#pragma once
#include <string>

namespace tf {

void AppendUtf8(std::string& out, char32_t codePoint);
// The code page 437 byte that shows this code point, or -1 when none does.
int UnicodeToCp437(char32_t codePoint);

}  // namespace tf
