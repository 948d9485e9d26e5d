#include <gtest/gtest.h>

#include <set>

#include "platform/dos/cp437.h"
#include "platform/dos/screen.h"

namespace tf {
namespace {

TEST(Cp437Test, GlyphsOfTheCodesTheProgramsDraw) {
  struct Case {
    uint8_t code;
    char32_t unicode;
  } cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x11, U'◄'}, {0x10, U'►'}, {0x1D, U'↔'}, {0x18, U'↑'},
      {0x41, U'A'}, {0x7E, U'~'}, {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x9B, U'¢'}, {0xB0, U'░'},
      {0xB3, U'│'}, {0xBA, U'║'}, {0xBB, U'╗'}, {0xBC, U'╝'}, {0xC4, U'─'}, {0xC8, U'╚'},
      {0xC9, U'╔'}, {0xCD, U'═'}, {0xD9, U'┘'}, {0xDA, U'┌'}, {0xDB, U'█'}, {0xE1, U'ß'},
      {0xE6, U'µ'}, {0xF8, U'°'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<uint32_t>(Cp437ToUnicode(c.code)), static_cast<uint32_t>(c.unicode))
        << "code " << int(c.code);
  }
}

TEST(Cp437Test, EveryCodeHasItsOwnGlyphAndTypedGlyphsMapBack) {
  std::set<char32_t> seen;
  // The set drops duplicates, so 255 entries prove that no two codes from 1 to 255 share a glyph.
  for (int b = 1; b < 256; ++b) seen.insert(Cp437ToUnicode(static_cast<uint8_t>(b)));
  EXPECT_EQ(seen.size(), 255u);  // code 0 shares the blank with the space
  // The way back is checked from the space upwards, without 0x7F; nothing is claimed here for the
  // control codes.
  for (int b = 0x20; b < 256; ++b) {
    if (b == 0x7F) continue;
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b))), b);
  }
  EXPECT_EQ(UnicodeToCp437(U'€'), -1);
}

TEST(Cp437Test, TerminalsWithoutUtf8GetAsciiStandIns) {
  struct Case { uint8_t byte; char shown; };
  for (const Case& c : {Case{'A', 'A'}, Case{'~', '~'}, Case{0xc4, '-'}, Case{0xcd, '='}, Case{0xb3, '|'},
                        Case{0xba, '|'}, Case{0xc9, '+'}, Case{0xd9, '+'}, Case{0xbc, '+'}, Case{0x11, '<'},
                        Case{0xdb, '#'}, Case{0x00, ' '}, Case{0x82, '?'}, Case{0x07, '?'}}) {
    EXPECT_EQ(Cp437ToAscii(c.byte), c.shown) << int(c.byte);
  }
}

TEST(Cp437Test, Utf8OfAText) {
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD A\x82\xFE"), "╔═ Aé■");
  EXPECT_EQ(Cp437ToUtf8("\xFF"), "\xC2\xA0");
}

}  // namespace
}  // namespace tf
