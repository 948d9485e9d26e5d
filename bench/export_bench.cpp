// tfdexport on a full-size ledger (32,000 accounts, 32,000 journal lines): reading the
// books through the store and writing them as a journal or as CSV, against the floor
// of reading its three files with the transfers the export cannot do without (each
// account record and index page singly, as the store reads them; the journal in one
// transfer), measured in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_dos.h"
#include "export/export_books.h"
#include "sample/sample_ledger.h"
#include "platform/host/tool_machine.h"

namespace tf {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Reads a host file as `length`-byte records, one transfer each.
void ReadRecordsSingly(const std::string& path, size_t length) {
  const int fd = open(path.c_str(), O_RDONLY);
  const off_t size = lseek(fd, 0, SEEK_END);
  std::vector<char> buffer(length);
  for (off_t at = 0; at + off_t(length) <= size; at += off_t(length))
    benchmark::DoNotOptimize(pread(fd, buffer.data(), length, at));
  close(fd);
}

void ReadWhole(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  const off_t size = lseek(fd, 0, SEEK_END);
  std::vector<char> buffer(static_cast<size_t>(size));
  benchmark::DoNotOptimize(pread(fd, buffer.data(), buffer.size(), 0));
  close(fd);
}

double TimeFloor(ToolMachine& t) {
  const auto start = Clock::now();
  const std::string& dir = t.files.drives().roots.at('C');
  ReadRecordsSingly(dir + "/LEDGER.TFD", AccountRecordSize);
  ReadRecordsSingly(dir + "/INDEX.TFD", 725);
  ReadWhole(dir + "/TRANJRNL.TFD");
  return Seconds(start);
}

// For comparison only: the three files each in one transfer, as no store reads them.
double TimeWholeReads(ToolMachine& t) {
  const auto start = Clock::now();
  const std::string& dir = t.files.drives().roots.at('C');
  for (const char* name : {"/LEDGER.TFD", "/INDEX.TFD", "/TRANJRNL.TFD"}) ReadWhole(dir + name);
  return Seconds(start);
}

struct ExportTimes {
  double read = 0, write = 0;
};

// `out` stands for standard output: its memory is used again from run to run.
template <typename Write>
void TimeExport(ToolMachine& t, Write write, std::string& out, ExportTimes& times) {
  const auto start = Clock::now();
  Books books;
  const std::string failure = ReadBooks(t.dos, books);
  const auto read = Clock::now();
  out.clear();
  write(books, out);
  benchmark::DoNotOptimize(out.data());
  times.read += std::chrono::duration<double>(read - start).count();
  times.write += Seconds(read);
  if (!failure.empty() || out.empty()) std::abort();
}

void BM_ExportFullSizeLedger(benchmark::State& state) {
  TempDir dir;
  {
    ToolMachine writer(dir.path(), DosDateTime{2026, 12, 18, 5, 17, 0, 0, 0});
    WriteLargeLedger(writer.dos, 32000, 32000, 21);
  }
  // The machine tfdexport runs on: the files straight through the POSIX backend.
  ToolMachine t(dir.path(), DosDateTime{2026, 12, 18, 5, 17, 0, 0, 0});
  ExportTimes journal, chart, lines;
  double floor = 0, wholeReads = 0;
  std::string out;
  for (auto _ : state) {
    floor += TimeFloor(t);
    wholeReads += TimeWholeReads(t);
    TimeExport(t, [](const Books& b, std::string& o) { return ExportJournal(b, o); }, out, journal);
    const size_t journalBytes = out.size();
    TimeExport(t, ExportChartCsv, out, chart);
    TimeExport(t, ExportJournalCsv, out, lines);
    state.counters["journal_MB"] = double(journalBytes) / 1e6;
  }
  state.counters["ratio"] = (journal.read + journal.write) / floor;
  state.counters["read_ratio"] = journal.read / floor;
  state.counters["ratio_to_whole_reads"] = (journal.read + journal.write) / wholeReads;
  state.counters["csv_ratio"] = (chart.read + chart.write) / floor;
  state.counters["csv_journal_ratio"] = (lines.read + lines.write) / floor;
}
BENCHMARK(BM_ExportFullSizeLedger)->Iterations(8)->Unit(benchmark::kMillisecond);

// hledger's statements on the export of a full-size ledger, against its plain balance of
// the same file in the same run: the account types declared once, on the classes, keep
// the statements from growing with the square of the accounts.
// The processor time the command took (its own and its children's), which other work on
// the machine changes less than the time on the clock.
double TimeCommand(const std::string& command) {
  auto used = [] {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  };
  const double before = used();
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) return -1;
  return used() - before;
}

void BM_HledgerStatementsOnTheExport(benchmark::State& state) {
  if (std::system("command -v hledger >/dev/null 2>&1") != 0) {
    state.SkipWithError("hledger is not installed");
    return;
  }
  TempDir dir;
  {
    ToolMachine writer(dir.path(), DosDateTime{2026, 12, 18, 5, 17, 0, 0, 0});
    WriteLargeLedger(writer.dos, 32000, 32000, 21);
  }
  ToolMachine t(dir.path(), DosDateTime{2026, 12, 18, 5, 17, 0, 0, 0});
  Books books;
  std::string out;
  if (!ReadBooks(t.dos, books).empty() || !ExportJournal(books, out).empty()) std::abort();
  const std::string file = dir.File("books.journal");
  WriteHostFile(file, out);
  // Each command's best of three rounds, taken in turn: a busy machine slows a run of
  // hledger by up to four times, never speeds one up.
  double balance = 1e9, incomeStatement = 1e9, balanceSheet = 1e9;
  for (auto _ : state) {
    for (int round = 0; round < 3; ++round) {
      balance = std::min(balance, TimeCommand("hledger -f '" + file + "' balance"));
      incomeStatement = std::min(incomeStatement, TimeCommand("hledger -f '" + file + "' incomestatement"));
      balanceSheet = std::min(balanceSheet, TimeCommand("hledger -f '" + file + "' balancesheet"));
    }
  }
  if (balance <= 0 || incomeStatement <= 0 || balanceSheet <= 0) {
    state.SkipWithError("an hledger command failed");
    return;
  }
  state.counters["balance_cpu_s"] = balance;
  state.counters["incomestatement_ratio"] = incomeStatement / balance;  // target: 2
  state.counters["balancesheet_ratio"] = balanceSheet / balance;        // target: 2
}
BENCHMARK(BM_HledgerStatementsOnTheExport)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tf

BENCHMARK_MAIN();
