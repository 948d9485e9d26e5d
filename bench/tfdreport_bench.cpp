// tfdreport on a full-size ledger (32,000 accounts, 32,000 journal lines, as makeledger
// writes it), the built programs timed as whole processes, medians of a few rounds.
//
// Its trial balance against tfd's own: tfd's trial balance time is a run of tfd that
// prints it from the selection less a run that only starts up and ends at the main menu
// (the same key script without the selection); tfdreport's is its whole run, start-up
// included. Counters:
//   ratio            tfdreport's time over tfd's trial balance time (target 2)
//   tfdreport_ms     tfdreport --trial-balance, the whole run
//   tfd_report_ms    tfd's run with the trial balance less its run without
//   tfd_startup_ms   tfd's run without the report
// Both print to a file (tfdreport with --output); tfd's printout and tfdreport's output
// are checked to be the same bytes.
//
// Each report alone against its floor: cat of the data files that report needs (to
// /dev/null, a whole process too) plus writing the report's bytes as an output file is
// written (a new file, flushed, renamed over the old). Counters: ratio (target 3),
// tfdreport_ms, floor_ms, cat_ms, write_ms.
//
// tfdreport --version against tfd --version: ratio (target 1.2), both in ms.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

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
// Runs of a few milliseconds: more of them, so that a neighbour's burst moves no median.
constexpr int ShortRounds = 9;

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

// The full-size ledger in a scratch folder, written once for all the benchmarks.
struct FullLedger {
  FullLedger() {
    ::mkdir(ledger.c_str(), 0777);
    ToolMachine writer(ledger, DosDateTime{2026, 12, 18, 5, 17, 0, 0, 0});
    WriteLargeLedger(writer.dos, 32000, 32000, 1);
  }
  TempDir scratch;
  const std::string ledger = scratch.File("ledger");
};

FullLedger& SharedLedger() {
  static FullLedger shared;
  return shared;
}

void BM_TrialBalanceOf32000AccountsAgainstTfd(benchmark::State& state) {
  TempDir& scratch = SharedLedger().scratch;
  const std::string& ledger = SharedLedger().ledger;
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

// A report and the data files it reads.
struct ReportRead {
  const char* option;
  std::vector<std::string> files;
};
const std::vector<std::string> AccountFiles{"SCR.TFD", "LEDGER.TFD", "INDEX.TFD"};
const ReportRead ReportReads[] = {
    {"--trial-balance", AccountFiles},
    {"--budget-listing", AccountFiles},
    {"--budget-variance", AccountFiles},
    {"--variance-by-program", AccountFiles},
    {"--variance-by-fund", AccountFiles},
    {"--functional-summary", AccountFiles},
    {"--income-statement", AccountFiles},
    {"--income-by-program", AccountFiles},
    {"--income-by-fund", AccountFiles},
    {"--balance-sheet", AccountFiles},
    {"--system-control", {"SCR.TFD"}},
    {"--chart-of-accounts", AccountFiles},
    {"--journal", {"SCR.TFD", "LEDGER.TFD", "INDEX.TFD", "TRANJRNL.TFD"}},
};

// Seconds to put `bytes` in the place of the file at `path` as an output file takes it:
// a new file beside it, flushed to the disk, renamed over it, and the folder flushed.
double TimeWriting(const std::string& bytes, const std::string& path) {
  const auto start = SteadyClock::now();
  const std::string temporary = path + ".new";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  size_t put = 0;
  while (fd >= 0 && put < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
    if (n <= 0) break;
    put += size_t(n);
  }
  const bool written = fd >= 0 && put == bytes.size() && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  const int folder = ::open(path.substr(0, path.find_last_of('/')).c_str(), O_RDONLY | O_DIRECTORY);
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0 || folder < 0 || ::fsync(folder) != 0) {
    std::fprintf(stderr, "%s could not be written\n", path.c_str());
    std::abort();
  }
  ::close(folder);
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

void BM_ReportAgainstTheCatFloor(benchmark::State& state) {
  const ReportRead& report = ReportReads[state.range(0)];
  state.SetLabel(report.option);
  const std::string& ledger = SharedLedger().ledger;
  TempDir out;
  const std::string printed = out.File("report.prn"), copy = out.File("copy.prn");
  std::vector<std::string> data;
  for (const std::string& name : report.files) data.push_back(ledger + "/" + name);
  const std::string bin = ProgramDirectory();
  std::vector<double> tool, cat, write;
  for (auto _ : state) {
    for (int round = 0; round < ShortRounds; ++round) {
      tool.push_back(TimeRun(bin + "/tfdreport", {report.option, "--output", printed, ledger}, out.path(), {Clock}));
      BinaryRun run;
      run.program = "/bin/cat";
      run.args = data;
      run.outputTo = "/dev/null";
      const auto start = SteadyClock::now();
      if (RunBinary(run).status != 0) std::abort();
      cat.push_back(std::chrono::duration<double>(SteadyClock::now() - start).count());
      write.push_back(TimeWriting(ReadHostFile(printed), copy));
    }
  }
  const double floor = Median(cat) + Median(write);
  state.counters["ratio"] = Median(tool) / floor;
  state.counters["target_ratio"] = 3;
  state.counters["tfdreport_ms"] = Median(tool) * 1000;
  state.counters["floor_ms"] = floor * 1000;
  state.counters["cat_ms"] = Median(cat) * 1000;
  state.counters["write_ms"] = Median(write) * 1000;
}
BENCHMARK(BM_ReportAgainstTheCatFloor)
    ->DenseRange(0, int(std::size(ReportReads)) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_VersionAgainstTfd(benchmark::State& state) {
  const std::string bin = ProgramDirectory();
  TempDir here;
  std::vector<double> tool, tfd;
  for (auto _ : state) {
    for (int round = 0; round < 3 * ShortRounds; ++round) {
      tool.push_back(TimeRun(bin + "/tfdreport", {"--version"}, here.path(), {}));
      tfd.push_back(TimeRun(bin + "/tfd", {"--version"}, here.path(), {}));
    }
  }
  state.counters["ratio"] = Median(tool) / Median(tfd);
  state.counters["target_ratio"] = 1.2;
  state.counters["tfdreport_ms"] = Median(tool) * 1000;
  state.counters["tfd_ms"] = Median(tfd) * 1000;
}
BENCHMARK(BM_VersionAgainstTfd)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tf

BENCHMARK_MAIN();
