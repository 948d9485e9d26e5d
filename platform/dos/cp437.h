// Code page 437 helpers the backends share beyond what screen.h offers.
#pragma once
#include <cstdint>
#include <string>

namespace tf {

void AppendUtf8(std::string& out, char32_t codePoint);
// The code page 437 byte that shows this code point, or -1 when none does.
int UnicodeToCp437(char32_t codePoint);
// What a terminal without UTF-8 shows for a code page 437 byte: the character itself for
// printable ASCII, line-drawing pieces as - = | +, arrows as < > ^ v, else '?'.
char Cp437ToAscii(uint8_t byte);

}  // namespace tf
