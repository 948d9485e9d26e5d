// TFD on full-size ledgers in script mode: from start to the main menu, stepping with N
// through every account of the view screen, and posting 32,000 journal lines through
// the entry screen, with every posting flushed to the disk (DOS_FLUSH on, as tfd runs by
// default) and without. Each time is set against a floor of the raw file operations the
// work cannot do without, measured in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "ledger/account_screen.h"
#include "ledger/data_files.h"
#include "ledger/ledger.h"
#include "ledger/posting.h"
#include "tests/support/test_dos.h"
#include "sample/sample_ledger.h"

namespace tf {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Raw reads of `count` records of `length` bytes, one after the other, from a host file.
double TimeRawReads(const std::string& path, size_t length, int64_t count) {
  const int fd = open(path.c_str(), O_RDONLY);
  std::vector<char> buffer(length);
  const auto start = Clock::now();
  for (int64_t i = 0; i < count; ++i)
    benchmark::DoNotOptimize(pread(fd, buffer.data(), length, off_t(i) * off_t(length)));
  const double s = Seconds(start);
  close(fd);
  return s;
}

double TimeRawWrites(const std::string& path, size_t length, int64_t count, int64_t records) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0644);
  std::vector<char> buffer(length, 'x');
  const auto start = Clock::now();
  for (int64_t i = 0; i < count; ++i)
    benchmark::DoNotOptimize(pwrite(fd, buffer.data(), length, off_t(i % records) * off_t(length)));
  const double s = Seconds(start);
  close(fd);
  return s;
}

// Opening SCR.TFD and reading its record, and opening the two store files: what TFD's
// start-up cannot do without.
double TimeStartUpFloor(TestDos& t) {
  const auto start = Clock::now();
  for (const char* name : {"SCR.TFD", "LEDGER.TFD", "INDEX.TFD"}) {
    const int fd = open(t.File(name).c_str(), O_RDWR);
    char record[199];
    benchmark::DoNotOptimize(pread(fd, record, sizeof record, 0));
    close(fd);
  }
  return Seconds(start);
}

double TimeStartToMenu(TestDos& t) {
  t.Keys(" {ENTER}{ENTER}");  // the keys end at the main menu, as a hang-up would
  const auto start = Clock::now();
  RunToEnd(t.dos, [&] { RunTfd(t.dos); });
  return Seconds(start);
}

void BM_StartToMainMenu(benchmark::State& state) {
  TestDos full, small;
  WriteLargeLedger(full.dos, 32000, 32000, 11);
  WriteLargeLedger(small.dos, 2, 0, 11);
  double run = 0, floor = 0, smallRun = 0;
  uint64_t storeReads = 0;
  for (auto _ : state) {
    full.files->ResetCounts();
    run += TimeStartToMenu(full);
    storeReads += full.files->CountsFor("LEDGER.TFD").reads + full.files->CountsFor("INDEX.TFD").reads;
    smallRun += TimeStartToMenu(small);
    floor += TimeStartUpFloor(full);
  }
  state.counters["ratio"] = run / floor;
  state.counters["full_over_tiny_ledger"] = run / smallRun;
  state.counters["store_reads"] = double(storeReads) / double(state.iterations());
}
BENCHMARK(BM_StartToMainMenu)->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_ViewEveryAccountWithN(benchmark::State& state) {
  TestDos t;
  WriteLargeLedger(t.dos, 32000, 0, 12);
  LedgerSession session(t.dos);
  std::string keys = "100000{ENTER}F";  // the closest account above, then the first
  keys.reserve(keys.size() + 32000);
  keys += "N";  // from the closest account's question: yes
  for (int i = 0; i < 32000; ++i) keys += 'N';
  keys += "{ESC}{ESC}";
  const std::vector<uint8_t> script = ParseKeyScript(keys);
  double run = 0, floor = 0;
  for (auto _ : state) {
    t.keyboard.Append(script);
    const auto start = Clock::now();
    RunToEnd(t.dos, [&] { MaintainAccounts(session.ledger, ViewMode); });
    run += Seconds(start);
    uint64_t pages = 0;
    {
      uint64_t size = 0;
      FileHandle h;
      DosOpen(t.dos, "C:INDEX.TFD", OpenMode::ReadOnly, h);
      DosSize(t.dos, h, size);
      DosClose(t.dos, h);
      pages = size / 725;
    }
    floor += TimeRawReads(t.File("LEDGER.TFD"), 66, 32000) + TimeRawReads(t.File("INDEX.TFD"), 725, int64_t(pages));
  }
  state.counters["ratio"] = run / floor;
  state.counters["seconds"] = run / double(state.iterations());
}
BENCHMARK(BM_ViewEveryAccountWithN)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PostLinesThroughTheEntryScreen(benchmark::State& state) {
  const int lines = int(state.range(0));
  const bool flushing = state.range(1) != 0;
  double run = 0, floor = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TestDos t;
    WriteLargeLedger(t.dos, 40, 0, 13);
    t.posix->SetFlushing(flushing);
    LedgerSession session(t.dos);
    Ledger& l = session.ledger;
    // Account numbers of the ledger, in key order, for the debit and credit lines.
    std::vector<std::string> numbers;
    {
      OpenAccountFiles(l);
      int32_t ref = 0;
      std::string key;
      ResetKeyPosition(l.files.index);
      for (NextKey(l.store, l.files.index, ref, key); l.store.storeOK; NextKey(l.store, l.files.index, ref, key))
        numbers.push_back(key);
      CloseAccountFiles(l);
    }
    std::string keys = "1{ENTER}";
    for (int i = 0; i < lines; ++i) {
      const std::string& debit = numbers[size_t(i) % numbers.size()];
      const std::string& credit = numbers[size_t(i + 7) % numbers.size()];
      const std::string amount = std::to_string(1 + i % 997) + "." + std::to_string(10 + i % 89);
      keys += debit + "{ENTER}" + amount + "{ENTER}{ENTER}" + credit + "{ENTER}" + amount +
              "{ENTER}{ENTER}Line " + std::to_string(i) + "{ENTER}y" + (i + 1 < lines ? "y" : "n");
    }
    keys += "{ESC}";
    t.keyboard.Append(ParseKeyScript(keys));
    state.ResumeTiming();
    const auto start = Clock::now();
    RunToEnd(t.dos, [&] { PostLedgerAccounts(l); });
    run += Seconds(start);
    state.PauseTiming();
    if (l.control.journalEntriesUsed != lines) state.SkipWithError("not every line was posted");
    floor += TimeRawWrites(t.File("FLOOR.JNL"), 96, lines, lines) + TimeRawWrites(t.File("FLOOR.LDG"), 66, 2 * lines, 40);
    state.ResumeTiming();
  }
  state.counters["ratio"] = run / floor;
  state.counters["seconds"] = run / double(state.iterations());
  if (!flushing) state.counters["target_seconds"] = 2.0;
}
BENCHMARK(BM_PostLinesThroughTheEntryScreen)
    ->ArgNames({"lines", "flushing"})
    ->Args({32000, 0})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
// Some fsync calls a posting: on a disk that takes milliseconds for each, one run is enough.
BENCHMARK(BM_PostLinesThroughTheEntryScreen)
    ->ArgNames({"lines", "flushing"})
    ->Args({32000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tf

BENCHMARK_MAIN();
