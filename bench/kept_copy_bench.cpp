// The copy of the books a close keeps first (kept/), on a full-size ledger, against the
// floor of the same copy made with raw POSIX calls in the same run: each file read and
// written in 1 MiB transfers and flushed, the folder made, flushed and renamed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "bench/copy_floor.h"
#include "ledger/kept_books.h"
#include "sample/sample_ledger.h"
#include "tests/support/test_dos.h"

namespace tf {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void BM_KeptCopyOf32000Accounts(benchmark::State& state) {
  TestDos t;
  WriteLargeLedger(t.dos, 32000, 12000, 31);
  const std::string books = t.driveC.path();
  double run = 0, floor = 0;
  uint64_t bytes = 0;
  for (auto _ : state) {
    LedgerSession session(t.dos);
    const auto start = Clock::now();
    const KeptCopy copy = KeepBooks(session.ledger, CalendarDate{2026, 12, 31}, BeforeYearEndClose);
    run += Seconds(start);
    if (!copy.made) {
      state.SkipWithError(copy.problem.c_str());
      return;
    }
    state.PauseTiming();
    std::filesystem::remove_all(books + "/kept");
    state.ResumeTiming();
    floor += TimeRawCopy(books, bytes);
    state.PauseTiming();
    std::filesystem::remove_all(books + "/kept");
    state.ResumeTiming();
  }
  state.counters["ratio"] = run / floor;
  state.counters["target_ratio"] = 1.5;
  state.counters["seconds"] = run / double(state.iterations());
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_KeptCopyOf32000Accounts)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tf

BENCHMARK_MAIN();
