// The year-end close of a full-size ledger with room in its journal, the reports before
// and after it printed to a file, against the floor of one read and one write of every
// account record through the store and of the raw copy of the books the close keeps
// first, measured in the same run on the same files.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "bench/account_floor.h"
#include "bench/copy_floor.h"
#include "ledger/closes.h"
#include "ledger/data_files.h"
#include "reports/year_end_printing.h"
#include "tests/reports/wait_keys_only.h"
#include "tests/support/test_dos.h"
#include "sample/sample_ledger.h"

namespace tf {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

const char* const DataFiles[] = {"SCR.TFD", "LEDGER.TFD", "INDEX.TFD", "TRANJRNL.TFD"};

// A 32,000-account ledger with 12,000 journal lines, kept aside so that every run
// closes the same books.
struct ClosingLedger {
  ClosingLedger() {
    WriteLargeLedger(t.dos, 32000, 12000, 31);
    std::filesystem::create_directory(t.File("pristine"));
    for (const char* name : DataFiles)
      std::filesystem::copy_file(t.File(name), t.File("pristine/") + name);
  }
  void Restore() {
    for (const char* name : DataFiles)
      std::filesystem::copy_file(t.File("pristine/") + name, t.File(name),
                                 std::filesystem::copy_options::overwrite_existing);
  }
  TestDos t;
};

// The whole of main-menu choice 4: no journal printed first, the new dates, the last
// chance taken, and the clearing declined after the journal printout. The exit status
// is -1 when it ran to its end.
double TimeYearEndClose(ClosingLedger& c, int& status) {
  std::unique_ptr<Printer> printer = MakePrinterFromSetting(c.t.File("REPORT.PRN"), c.t.driveC.path());
  c.t.dos.printer = printer.get();
  WaitKeysOnly keys(c.t.keyboard);
  c.t.dos.keyboard = &keys;
  c.t.Keys("n01312027{ENTER}12312027{ENTER}  n ");
  LedgerSession session(c.t.dos);
  InstallLedgerHangUpHook(session.ledger);
  c.t.files->ResetCounts();
  const auto start = Clock::now();
  status = RunToEnd(c.t.dos, [&] { CloseYearWithReports(session.ledger); });
  const double s = Seconds(start);
  c.t.dos.keyboard = &c.t.keyboard;
  c.t.dos.printer = &c.t.printer;
  return s;
}

void BM_YearEndCloseOf32000Accounts(benchmark::State& state) {
  ClosingLedger c;
  double run = 0, floor = 0;
  uint64_t ledgerReads = 0, ledgerWrites = 0, journalWrites = 0;
  for (auto _ : state) {
    state.PauseTiming();
    c.Restore();
    state.ResumeTiming();
    int status = 0;
    run += TimeYearEndClose(c, status);
    ledgerReads += c.t.files->CountsFor("LEDGER.TFD").reads;
    ledgerWrites += c.t.files->CountsFor("LEDGER.TFD").writes;
    journalWrites += c.t.files->CountsFor("TRANJRNL.TFD").writes;
    if (status != -1) {
      state.SkipWithError("the close did not run to its end");
      return;
    }
    state.PauseTiming();
    c.Restore();
    state.ResumeTiming();
    LedgerSession session(c.t.dos);
    floor += TimeEveryAccountInKeyOrder(session.ledger, true);  // one read and one write of each
    uint64_t copied = 0;
    floor += TimeRawCopy(c.t.driveC.path(), copied);
    state.PauseTiming();
    std::filesystem::remove_all(c.t.File("kept"));
    state.ResumeTiming();
  }
  state.counters["ratio"] = run / floor;
  state.counters["target_ratio"] = 5;
  state.counters["seconds"] = run / double(state.iterations());
  // Per close: account record transfers (the reports' included) and journal writes.
  state.counters["ledger_reads"] = double(ledgerReads) / double(state.iterations());
  state.counters["ledger_writes"] = double(ledgerWrites) / double(state.iterations());
  state.counters["journal_writes"] = double(journalWrites) / double(state.iterations());
}
BENCHMARK(BM_YearEndCloseOf32000Accounts)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tf

BENCHMARK_MAIN();
