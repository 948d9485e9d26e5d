// Printed reports of a full-size ledger, printed to a file: each set against the floor
// of reading every account record in key order through the store, in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/account_floor.h"
#include "ledger/data_files.h"
#include "reports/reports.h"
#include "tests/support/test_dos.h"
#include "sample/sample_ledger.h"

namespace tf {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double TimeReports(Ledger& l, void (*print)(Reports&)) {
  Reports r(l);
  const auto start = Clock::now();
  OpenAccountFiles(l);
  print(r);
  CloseAccountFiles(l);
  return Seconds(start);
}

// A large ledger whose printer is a host file, as DOS_LPT1 makes it.
struct PrintingLedger {
  explicit PrintingLedger(uint32_t seed) {
    WriteLargeLedger(t.dos, 32000, 0, seed);
    printer = MakePrinterFromSetting(t.File("REPORT.PRN"), t.driveC.path());
    t.dos.printer = printer.get();
  }
  TestDos t;
  std::unique_ptr<Printer> printer;
  LedgerSession session{t.dos};
};

// The reports' time over the floor's, with the ratio the reports are to stay within.
void MeasureAgainstReading(benchmark::State& state, uint32_t seed, void (*print)(Reports&), double target) {
  PrintingLedger p(seed);
  double run = 0, floor = 0;
  for (auto _ : state) {
    run += TimeReports(p.session.ledger, print);
    floor += TimeEveryAccountInKeyOrder(p.session.ledger, false);
  }
  state.counters["ratio"] = run / floor;
  state.counters["target_ratio"] = target;
  state.counters["seconds"] = run / double(state.iterations());
}

void BM_TrialBalanceOf32000Accounts(benchmark::State& state) { MeasureAgainstReading(state, 21, PrintTrialBalance, 3); }
BENCHMARK(BM_TrialBalanceOf32000Accounts)->Iterations(5)->Unit(benchmark::kMillisecond);

// Every variant of the income statements, then the balance sheet.
void PrintStatementsAndBalanceSheet(Reports& r) {
  for (ReportChoice c : {ChooseIncomeAllAccounts, ChooseIncomeByProgram, ChooseIncomeByFund}) r.selection.Set(c);
  PrintIncomeStatements(r);
  PrintBalanceSheet(r);
}

void BM_IncomeStatementsAndBalanceSheetOf32000Accounts(benchmark::State& state) {
  MeasureAgainstReading(state, 22, PrintStatementsAndBalanceSheet, 4);
}
BENCHMARK(BM_IncomeStatementsAndBalanceSheetOf32000Accounts)->Iterations(3)->Unit(benchmark::kMillisecond);

// The four budget variance reports in one run.
void PrintEveryVarianceReport(Reports& r) {
  for (ReportChoice c : {ChooseVarianceAllAccounts, ChooseVarianceByProgram, ChooseVarianceByFund,
                         ChooseVarianceFunctionalSummary})
    r.selection.Set(c);
  PrintBudgetVariance(r);
}

void BM_BudgetVarianceReportsOf32000Accounts(benchmark::State& state) {
  MeasureAgainstReading(state, 23, PrintEveryVarianceReport, 4);
}
BENCHMARK(BM_BudgetVarianceReportsOf32000Accounts)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tf

BENCHMARK_MAIN();
