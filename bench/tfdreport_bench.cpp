// tfdreport's trial balance of a full-size ledger (32,000 accounts, 32,000 journal
// lines) against tfd's own, both the built programs, measured in the same run. tfd's
// trial balance time is a run of tfd that prints it from the selection less a run that
// only starts up and ends at the main menu (the same key script without the
// selection); tfdreport's is its whole run, start-up included. The three run in turn
// for a few rounds, and their medians are compared. Counters:
//   ratio            tfdreport's time over tfd's trial balance time (target 2)
//   tfdreport_ms     tfdreport --trial-balance, the whole run
//   tfd_report_ms    tfd's run with the trial balance less its run without
//   tfd_startup_ms   tfd's run without the report
// Both print to a file (tfdreport with --output); tfd's printout and tfdreport's output are checked to be the
// same bytes.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/binary_run.h"
#include "tests/support/test_dos.h"
#include "sample/sample_ledger.h"
#include "platform/host/tool_machine.h"

namespace tf {
namespace {

using SteadyClock = std::chrono::steady_clock;
const std::pair<std::string, std::string> Clock{"DOS_CLOCK", "2026-12-22T10:15:00"};
constexpr int Rounds = 5;

std::string ProgramDirectory() {
  std::vector<char> path(4096);
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  std::string self(path.data(), n > 0 ? size_t(n) : 0);
  return self.substr(0, self.find_last_of('/'));
}

// Runs a built program in `dir` with extra settings; its seconds, or a failure that
// ends the benchmark.
double TimeRun(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
               const std::vector<std::pair<std::string, std::string>>& settings) {
  BinaryRun run;
  run.program = program;
  run.args = args;
  run.directory = dir;
  run.environment = settings;
  const auto start = SteadyClock::now();
  const BinaryOutcome o = RunBinary(run);
  const double seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
  if (o.status != 0) {
    std::fprintf(stderr, "%s failed (status %d): %s\n", program.c_str(), o.status, o.errors.c_str());
    std::abort();
  }
  return seconds;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_TrialBalanceOf32000AccountsAgainstTfd(benchmark::State& state) {
  TempDir scratch;
  const std::string ledger = scratch.File("ledger");
  ::mkdir(ledger.c_str(), 0777);
  {
    ToolMachine writer(ledger, DosDateTime{2026, 12, 18, 5, 17, 0, 0, 0});
    WriteLargeLedger(writer.dos, 32000, 32000, 1);
  }
  // Drive C, the processing date kept; then the trial balance alone from the selection.
  WriteHostFile(scratch.File("start.keys"), " {ENTER}{ENTER}");
  std::string report = " {ENTER}{ENTER}2{ENTER}y";
  for (int field = 2; field <= 13; ++field) report += "{ENTER}";
  WriteHostFile(scratch.File("report.keys"), report + " ");

  const std::string bin = ProgramDirectory();
  const std::string tfdPrinted = scratch.File("tfd.prn"), toolPrinted = scratch.File("tfdreport.prn");
  std::vector<double> startup, withReport, tool;
  for (auto _ : state) {
    for (int round = 0; round < Rounds; ++round) {
      std::remove(tfdPrinted.c_str());
      startup.push_back(TimeRun(bin + "/tfd", {}, ledger,
                                {Clock, {"DOS_KEYS", scratch.File("start.keys")}, {"DOS_LPT1", tfdPrinted}}));
      withReport.push_back(TimeRun(bin + "/tfd", {}, ledger,
                                   {Clock, {"DOS_KEYS", scratch.File("report.keys")}, {"DOS_LPT1", tfdPrinted}}));
      tool.push_back(TimeRun(bin + "/tfdreport", {"--trial-balance", "--output", toolPrinted, ledger}, scratch.path(),
                             {Clock}));
    }
  }
  if (ReadHostFile(tfdPrinted) != ReadHostFile(toolPrinted) || ReadHostFile(toolPrinted).empty()) {
    std::fprintf(stderr, "tfdreport and tfd printed different trial balances\n");
    std::abort();
  }
  const double tfdReport = Median(withReport) - Median(startup);
  state.counters["ratio"] = Median(tool) / tfdReport;
  state.counters["target_ratio"] = 2;
  state.counters["tfdreport_ms"] = Median(tool) * 1000;
  state.counters["tfd_report_ms"] = tfdReport * 1000;
  state.counters["tfd_startup_ms"] = Median(startup) * 1000;
}
BENCHMARK(BM_TrialBalanceOf32000AccountsAgainstTfd)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tf

BENCHMARK_MAIN();
