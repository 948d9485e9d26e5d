// What the TFDSTART tests share: running the program on a test machine, the keys of
// the dates screen, and expected file bytes built from the documented offsets.
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "startup/tfdstart.h"
#include "tests/support/ledger/ledger_fixture.h"
#include "tests/support/test_dos.h"

namespace tf {

inline int RunStartupWith(TestDos& t, std::string_view keys) {
  t.Keys(keys);
  return RunToEnd(t.dos, [&] { RunStartup(t.dos); });
}

// Fiscal year 1989 with a July period, typed on the dates screen, then the pause.
constexpr std::string_view JulyDateKeys = "01011989{ENTER}07011989{ENTER}07311989{ENTER}12311989{ENTER} ";
// Title, the current drive, the dates: a first run that reaches the menu.
inline std::string FirstRunKeys() { return std::string(" {ENTER}") + std::string(JulyDateKeys); }

// A file image written field by field, little-endian.
struct Bytes {
  explicit Bytes(size_t size) : b(size, '\0') {}
  std::string b;
  Bytes& U8(size_t at, unsigned v) { b[at] = char(v & 0xff); return *this; }
  Bytes& I16(size_t at, int v) { return U8(at, unsigned(v)).U8(at + 1, unsigned(v) >> 8); }
  Bytes& I32(size_t at, int32_t v) {
    const uint32_t u = uint32_t(v);
    return I16(at, int(u & 0xffff)).I16(at + 2, int(u >> 16));
  }
  Bytes& Text(size_t at, std::string_view text) {
    U8(at, unsigned(text.size()));
    b.replace(at + 1, text.size(), text);
    return *this;
  }
  Bytes& Date(size_t at, int year, int month, int day) { return I16(at, year).I16(at + 2, month).I16(at + 4, day); }
};

// Bytes after a counted text's length mean nothing; they are cleared before comparing.
using TextSlots = std::initializer_list<std::pair<size_t, size_t>>;  // offset, capacity
inline std::string WithoutTextTails(std::string bytes, TextSlots slots) {
  for (const auto& [at, capacity] : slots) {
    if (at >= bytes.size()) continue;
    const size_t length = uint8_t(bytes[at]);
    for (size_t i = at + 1 + length; i <= at + capacity && i < bytes.size(); ++i) bytes[i] = '\0';
  }
  return bytes;
}
constexpr TextSlots ControlTexts = {{43, 4}, {48, 4}, {53, 30}, {84, 30}, {115, 30}, {146, 30}, {177, 9}, {187, 11}};
constexpr TextSlots AccountTexts = {{4, 6}, {11, 28}, {40, 1}};
inline std::string ControlBytesOf(const std::string& file) { return WithoutTextTails(file, ControlTexts); }

// A new ledger's ControlRecord after the dates screen with the July dates; its one
// account, the clearing account, is counted in accountsUsed (offset 34).
inline Bytes SeededJulyControl() {
  Bytes r(199);
  r.Date(0, 1989, 7, 1).Date(6, 1989, 1, 1).Date(12, 1989, 7, 1).Date(18, 1989, 7, 31).Date(24, 1989, 12, 31);
  r.U8(30, 1).I16(32, 32000).I16(34, 1).I16(36, 32000).U8(42, 1).Text(43, "\x0f").Text(48, "\x12");
  return r;
}

// The fixture's ledger (JulyControlRecord) as SCR.TFD holds it.
inline Bytes FixtureControl() {
  Bytes r = SeededJulyControl();
  // The fixture writes SCR.TFD itself and leaves accountsUsed at 0.
  r.Date(0, 1989, 7, 15).I16(34, 0).Text(53, "Hillside Community Services");
  return r;
}

inline std::string ConfigFile(int background, int text, char drive) {
  return Bytes(128).I16(0, background).I16(2, text).Text(4, std::string(1, drive)).b;
}

// File times, for "nothing was written": files are dated back first.
inline void DateBack(const std::string& path) {
  struct timespec times[2] = {{946684800, 0}, {946684800, 0}};  // 2000-01-01
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}
inline int64_t ModifiedNs(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

inline int CountTones(const TestDos& t, int frequency) {
  int n = 0;
  for (const ToneRecord& tone : t.speaker.tones) n += tone.frequency == frequency;
  return n;
}

// ShowError puts a message centred on row 23.
inline std::string ErrorRow(std::string_view message) {
  return ScreenLine({{int(80 - message.size()) / 2, std::string(message)}});
}

}  // namespace tf
