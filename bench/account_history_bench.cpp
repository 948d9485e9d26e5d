// The account history of a full-size ledger (32,000 accounts, 32,000 journal lines),
// printed to a file, for one account and for all of them, against the floor of reading
// the journal in one transfer and every account record in key order through the store,
// in the same run. Counters:
//   ratio         the history's time over the floor's
//   target_ratio  the ratio it is to stay within
//   seconds       the history's time a run
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/account_floor.h"
#include "ledger/data_files.h"
#include "reports/account_history.h"
#include "reports/printer_output.h"
#include "tests/support/test_dos.h"
#include "sample/sample_ledger.h"

namespace tf {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct PrintingLedger {
  PrintingLedger() {
    WriteLargeLedger(t.dos, 32000, 32000, 31);
    printer = MakePrinterFromSetting(t.File("HISTORY.PRN"), t.driveC.path());
    t.dos.printer = printer.get();
  }
  TestDos t;
  std::unique_ptr<Printer> printer;
  LedgerSession session{t.dos};
};

double TimeHistories(Ledger& l, const std::vector<AccountRange>& ranges) {
  const auto start = Clock::now();
  OpenAccountFiles(l);
  OpenJournal(l);
  AccountHistories histories;
  if (const std::string failure = ReadAccountHistories(l, ranges, histories); !failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    std::abort();
  }
  Reports r(l);
  PrintAccountHistories(r, histories);
  EndPrintJob(r);
  CloseJournal(l);
  CloseAccountFiles(l);
  return Seconds(start);
}

// The journal in one transfer, then every account record in key order.
double TimeFloor(Ledger& l) {
  const auto start = Clock::now();
  OpenJournal(l);
  std::vector<uint8_t> bytes(size_t(PlainRecordCount(l.con.dos, l.files.journal, JournalRecordSize)) *
                             JournalRecordSize);
  size_t got = 0;
  DosRead(l.con.dos, l.files.journal, 0, bytes, got);
  benchmark::DoNotOptimize(bytes.data());
  CloseJournal(l);
  return Seconds(start) + TimeEveryAccountInKeyOrder(l, false);
}

void MeasureAgainstReading(benchmark::State& state, const std::vector<AccountRange>& ranges, double target) {
  PrintingLedger p;
  double run = 0, floor = 0;
  for (auto _ : state) {
    run += TimeHistories(p.session.ledger, ranges);
    floor += TimeFloor(p.session.ledger);
  }
  state.counters["ratio"] = run / floor;
  state.counters["target_ratio"] = target;
  state.counters["seconds"] = run / double(state.iterations());
}

void BM_AccountHistoryOfOneAccountOf32000(benchmark::State& state) {
  MeasureAgainstReading(state, {{"100001", "100001"}}, 1);
}
BENCHMARK(BM_AccountHistoryOfOneAccountOf32000)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_AccountHistoryOfAll32000Accounts(benchmark::State& state) {
  MeasureAgainstReading(state, {{"000000", "999999"}}, 3);
}
BENCHMARK(BM_AccountHistoryOfAll32000Accounts)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tf

BENCHMARK_MAIN();
