// The speaker signals of the ledger programs.
#include "console/console.h"

namespace tf {

void Tone(Console& c, int frequency, int milliseconds) { SoundTone(c.dos, frequency, milliseconds); }

void ErrorBeep(Console& c) { Tone(c, 456, 200); }

void InvalidKeyBuzz(Console& c) { Tone(c, 50, 100); }

void AttentionChirp(Console& c, int times) {
  for (int i = 0; i < times; ++i) {
    Tone(c, 800, 50);
    Tone(c, 500, 50);
  }
}

// The teletype bell of the PC BIOS: 896 Hz (timer divisor 1331) for 31/64 second.
void Bell(Console& c) { Tone(c, 896, 484); }

}  // namespace tf
