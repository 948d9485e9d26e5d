// The small device interfaces of the platform layer: display, keyboard, clock,
// speaker and printer. Each has a real backend and a test backend.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/files.h"
#include "platform/dos/screen.h"

namespace tf {

// Shows the screen cells somewhere (a terminal) or nowhere (headless).
class Display {
 public:
  virtual ~Display() = default;
  virtual void Present(const Screen& screen) = 0;  // called before every wait
  virtual bool IsMonochrome() const = 0;
  // Leaves the terminal as it was found, with the text of the last screen down to the
  // cursor written to it.
  virtual void Restore() {}
};

class HeadlessDisplay : public Display {
 public:
  explicit HeadlessDisplay(bool monochrome = false) : monochrome_(monochrome) {}
  void Present(const Screen&) override { ++presents; }
  bool IsMonochrome() const override { return monochrome_; }
  int presents = 0;

 private:
  bool monochrome_;
};

// Key codes as the PC BIOS gives them, one byte at a time: a character key as its
// code, an extended key as 0 followed by its scan code.
constexpr int KeyEnd = -1;  // no key can come any more (script ran out, hang-up)

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual int ReadKeyByte() = 0;  // blocks; KeyEnd when no key can come
  virtual bool KeyWaiting() = 0;  // never blocks
  // A terminal's interrupt key sends SIGINT while on, and is a key again when off
  // (InterruptKeyScope, platform/dos/dos.h); nothing for keys that come from elsewhere.
  virtual void SetInterruptKey(bool) {}
};

// Keys from a script text (the DOS_KEYS format). A hold (a {WAIT} of the script) is a
// place the keys are not typed ahead of: a poll sees no key there, and the program's
// next wait for a key passes it. So a printout, whose polls throw typed keys away,
// runs to its end before the keys after it are typed.
class ScriptKeyboard : public Keyboard {
 public:
  explicit ScriptKeyboard(std::vector<uint8_t> keys, std::vector<size_t> holds = {})
      : keys_(std::move(keys)), holds_(std::move(holds)) {}
  int ReadKeyByte() override {
    while (nextHold_ < holds_.size() && holds_[nextHold_] <= pos_) ++nextHold_;
    return pos_ < keys_.size() ? keys_[pos_++] : KeyEnd;
  }
  bool KeyWaiting() override { return pos_ < keys_.size() && !(nextHold_ < holds_.size() && holds_[nextHold_] <= pos_); }
  // `holds` count from the start of `more`.
  void Append(const std::vector<uint8_t>& more, const std::vector<size_t>& holds = {}) {
    for (size_t h : holds) holds_.push_back(keys_.size() + h);
    keys_.insert(keys_.end(), more.begin(), more.end());
  }
  size_t Remaining() const { return keys_.size() - pos_; }

 private:
  std::vector<uint8_t> keys_;
  std::vector<size_t> holds_;  // key positions, ascending
  size_t pos_ = 0;
  size_t nextHold_ = 0;
};

// Parses the key-script text: characters as themselves, {NAME} for named keys, {{ for
// a brace, {WAIT} for a hold (its key position goes to `holds`, when given), line ends
// ignored, lines starting with '#' are comments. On a bad name the error text is set
// and the keys parsed so far are returned.
std::vector<uint8_t> ParseKeyScript(std::string_view text, std::string* error = nullptr,
                                    std::vector<size_t>* holds = nullptr);
// The keys of a DOS_KEYS file; null, and the message for the user, when it cannot be
// read or parsed.
std::unique_ptr<ScriptKeyboard> LoadKeyScript(const std::string& path, std::string& error);

struct DosDateTime {
  int year = 1980, month = 1, day = 1, dayOfWeek = 2;  // 0 = Sunday
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DosDateTime Now() = 0;
  virtual uint32_t Ticks() = 0;  // BIOS ticks since midnight, wrapping at 0x1800B0
  virtual void Delay(int milliseconds) = 0;
  // Time from a fixed start at the clock's full resolution, for timing what a program
  // does; cheap enough to read after every transfer. By default the tick count's time.
  virtual int64_t ElapsedNanoseconds();
};

class RealClock : public Clock {
 public:
  DosDateTime Now() override;
  uint32_t Ticks() override;
  void Delay(int milliseconds) override;
  int64_t ElapsedNanoseconds() override;  // the monotonic clock
};

// Starts at a given local moment; delays return at once and move it on.
class VirtualClock : public Clock {
 public:
  explicit VirtualClock(DosDateTime start);
  DosDateTime Now() override;
  uint32_t Ticks() override;
  void Delay(int milliseconds) override { elapsedMs_ += milliseconds > 0 ? milliseconds : 0; }
  void Advance(int64_t milliseconds) { elapsedMs_ += milliseconds; }
  // Stands still as the rest of the clock does: only delays and Advance move it.
  int64_t ElapsedNanoseconds() override { return elapsedMs_ * 1'000'000; }

 private:
  int64_t startEpochMs_;  // start as milliseconds of a proleptic local calendar
  int64_t elapsedMs_ = 0;
};

// The years the DOS clock can hold (its set-date service takes no others).
constexpr int ClockFirstYear = 1980, ClockLastYear = 2099;

// "YYYY-MM-DDTHH:MM:SS", a moment the DOS clock can hold; false when the text is not
// of that form, names no such date or time, or falls outside the clock's years, with
// what is wrong in `problem` when given.
bool ParseClockSetting(std::string_view text, DosDateTime& out, std::string* problem = nullptr);

struct ToneRecord { int frequency; int milliseconds; };

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void Tone(int frequency, int milliseconds) = 0;  // the caller's clock times it
};

class RecordingSpeaker : public Speaker {
 public:
  void Tone(int frequency, int milliseconds) override { tones.push_back({frequency, milliseconds}); }
  std::vector<ToneRecord> tones;
};

// Rings the terminal bell, not more than once a tenth of a second.
class TerminalBellSpeaker : public Speaker {
 public:
  TerminalBellSpeaker(Clock& clock, bool silent) : clock_(clock), silent_(silent) {}
  void Tone(int frequency, int milliseconds) override;

 private:
  Clock& clock_;
  bool silent_;
  uint32_t lastTicks_ = 0;
  bool rang_ = false;
};

// The printer stream, in jobs (one report each). Write takes bytes for the job in
// progress and says in `taken` how many the device accepted, a failed write too, so
// that a retry sends only the rest. EndJob ends the job; a job counts as printed only
// when EndJob succeeds, and after a failure the device still has the whole job, so a
// retry (of Write or EndJob) prints it whole: no byte is lost or printed twice in part.
class Printer {
 public:
  virtual ~Printer() = default;
  virtual DosResult Write(std::span<const uint8_t> bytes, size_t& taken) = 0;
  virtual DosResult EndJob() { return {}; }
  // The end of the run: a job still open goes out as it stands.
  virtual void Close() {}
  // After Close: where the bytes of the run went and how to look at them, one line
  // for the user; empty when nothing was printed.
  virtual std::string WherePrinted() const { return {}; }
  // After Close: what a printer command wrote on its standard output and error during
  // the run (the first CommandOutputKept bytes), which never reaches the screen.
  virtual std::string CommandOutput() const { return {}; }
};
inline constexpr size_t CommandOutputKept = 64 * 1024;

// Keeps every byte, and where each job ended.
class MemoryPrinter : public Printer {
 public:
  DosResult Write(std::span<const uint8_t> bytes, size_t& taken) override {
    data.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    taken = bytes.size();
    return {};
  }
  DosResult EndJob() override {
    if (data.size() > (jobEnds.empty() ? 0 : jobEnds.back())) jobEnds.push_back(data.size());
    return {};
  }
  std::string data;
  std::vector<size_t> jobEnds;
};

// Appends to a host file (opened on the first byte), or feeds a command when the
// setting starts with '|': each job goes to a run of its own of the command, and is
// printed once the command has read all of it and ended with status 0.
std::unique_ptr<Printer> MakePrinterFromSetting(const std::string& setting,
                                                const std::string& workingDirectory);

}  // namespace tf
