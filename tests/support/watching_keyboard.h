// A keyboard in front of a test's keys that notes the screen at every read and runs an
// action before a chosen read: a fault put right while a window waits for its key.
#pragma once
#include <functional>
#include <map>
#include <vector>

#include "platform/dos/dos.h"

namespace tf {

class WatchingKeyboard : public Keyboard {
 public:
  WatchingKeyboard(Dos& dos, Keyboard& inner) : dos_(dos), inner_(inner) {}
  int ReadKeyByte() override {
    if (auto action = actions_.find(seen.size()); action != actions_.end()) action->second();
    seen.push_back(dos_.screen);
    return inner_.ReadKeyByte();
  }
  bool KeyWaiting() override { return inner_.KeyWaiting(); }
  void Before(size_t read, std::function<void()> action) { actions_[read] = std::move(action); }
  std::vector<Screen> seen;  // the screen at each read, in order

 private:
  Dos& dos_;
  Keyboard& inner_;
  std::map<size_t, std::function<void()>> actions_;
};

}  // namespace tf
