// A machine with the toolkit on it, for driving one editor or dialog with a key script.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "tests/support/test_dos.h"

namespace tf {

using Sound = std::pair<int, int>;  // frequency, milliseconds
inline const Sound Buzz{50, 100};
inline const Sound Beep{456, 200};

struct ConsoleRig {
  explicit ConsoleRig(bool monochrome = false) : t(monochrome), c(t.dos) { SetStandardTerminators(c); }

  // Types the keys into the body: -1 when the body returned by itself, else the
  // status the program ended with (0 when it was still waiting for a key).
  int Run(std::string_view keys, const std::function<void()>& body) {
    t.Keys(keys);
    return RunToEnd(t.dos, body);
  }
  std::vector<Sound> Sounds() const {
    std::vector<Sound> out;
    for (const ToneRecord& r : t.speaker.tones) out.emplace_back(r.frequency, r.milliseconds);
    return out;
  }
  int Buzzes() const {
    auto s = Sounds();
    return int(std::count(s.begin(), s.end(), Buzz));
  }
  // `width` characters of a row from a column.
  std::string Cells(int column, int row, int width) const {
    return t.Row(row).substr(size_t(column - 1), size_t(width));
  }
  std::pair<int, int> Cursor() const { return {t.dos.screen.cursorColumn, t.dos.screen.cursorRow}; }

  TestDos t;
  Console c;
};

}  // namespace tf
