// IOPROBE run in process: the test machine, a file system that notes every transfer,
// and screen access by the program's own 0-based rows and columns.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "ioprobe/ioprobe.h"
#include "tests/support/test_dos.h"

namespace tf {

struct Transfer {
  bool write;
  uint64_t offset;
  size_t size;
};

class NotingFileSystem : public FaultInjectingFileSystem {
 public:
  using FaultInjectingFileSystem::FaultInjectingFileSystem;
  DosResult Read(FileHandle& h, uint64_t offset, std::span<uint8_t> buffer, size_t& got) override {
    Note(h, false, offset, buffer.size());
    return FaultInjectingFileSystem::Read(h, offset, buffer, got);
  }
  DosResult Write(FileHandle& h, uint64_t offset, std::span<const uint8_t> bytes, size_t& put) override {
    Note(h, true, offset, bytes.size());
    return FaultInjectingFileSystem::Write(h, offset, bytes, put);
  }
  std::vector<Transfer> transfers;  // on the test files only
  std::function<void()> onTransfer;

 private:
  void Note(const FileHandle& h, bool write, uint64_t offset, size_t size) {
    if (FileKey(h.name).rfind("TESTFILE.0", 0) != 0) return;
    transfers.push_back({write, offset, size});
    if (onTransfer) onTransfer();
  }
};

// A run that takes `totalNs`: the fast clock climbs evenly from its first reading (the
// run's start) to reading `readings` (a run of n transfers reads it n + 2 times).
class SteadyRunClock : public Clock {
 public:
  SteadyRunClock(Clock& inner, int64_t totalNs, int64_t readings) : inner_(inner), total_(totalNs), readings_(readings) {}
  DosDateTime Now() override { return inner_.Now(); }
  uint32_t Ticks() override { return inner_.Ticks(); }
  void Delay(int ms) override { inner_.Delay(ms); }
  int64_t ElapsedNanoseconds() override {
    const int64_t i = calls_ < readings_ ? calls_ : readings_ - 1;
    ++calls_;
    return 5'000'000'000 + i * total_ / (readings_ - 1);
  }

 private:
  Clock& inner_;
  int64_t total_, readings_, calls_ = 0;
};

struct ProbeRig {
  explicit ProbeRig(bool monochrome = false) : t(monochrome), files(*t.posix) { t.dos.files = &files; }

  // Runs IOPROBE with the keys until it ends; the exit status (0 after a hang-up).
  int Run(std::string_view keys) {
    t.Keys(keys);
    // Runs before IOPROBE's own hang-up hook, so it sees what was left before
    // anything is cleaned away.
    t.dos.hangUpHooks.push_back([this] { AtHangUp(); });
    return RunToEnd(t.dos, [this] { RunIoprobe(t.dos); });
  }

  std::string Text(int row, int column, size_t length) const { return t.Row(row + 1).substr(column, length); }
  std::string RowText(int row) const { return t.RowText(row + 1); }
  // What the program leaves for standard error once it has ended.
  std::string Notes() const { return t.dos.endNotes.Text("ioprobe"); }
  uint8_t Attr(int row, int column) const { return t.AttrAt(column + 1, row + 1); }
  static uint8_t Colour(int foreground, int background) { return uint8_t(foreground | (background & 7) << 4); }

  bool HostFile(const std::string& name) const { return HostFileExists(t.File(name)); }
  long HostSize(const std::string& name) const {
    struct stat st {};
    return ::stat(t.File(name).c_str(), &st) == 0 ? long(st.st_size) : -1;
  }
  int Tones(int milliseconds) const {
    int n = 0;
    for (const ToneRecord& tone : t.speaker.tones) n += tone.frequency == 500 && tone.milliseconds == milliseconds;
    return n;
  }
  std::vector<size_t> Sizes(bool write) const {
    std::vector<size_t> out;
    for (const Transfer& x : files.transfers) {
      if (x.write == write) out.push_back(x.size);
    }
    return out;
  }

  void AtHangUp() {
    testFileSizeAtEnd = HostSize("TESTFILE.001");
    queueAtEnd = HostFile("TESTFILE.QUE");
  }

  TestDos t;
  NotingFileSystem files;
  long testFileSizeAtEnd = -1;
  bool queueAtEnd = false;
};

// 9 and 2 ticks of the PC timer, as the alert and the buzz last.
constexpr int AlertMs = 494;
constexpr int BuzzMs = 109;

}  // namespace tf
