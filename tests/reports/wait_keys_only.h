// A keyboard for dialogues that come after printing: the keys go to the waits only,
// and the printing polls see none, as when the user types nothing until asked.
#pragma once
#include "platform/dos/devices.h"

namespace tf {

class WaitKeysOnly : public Keyboard {
 public:
  explicit WaitKeysOnly(Keyboard& inner) : inner_(inner) {}
  int ReadKeyByte() override { return inner_.ReadKeyByte(); }
  bool KeyWaiting() override { return false; }

 private:
  Keyboard& inner_;
};

}  // namespace tf
