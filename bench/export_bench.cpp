// tfdexport on a full-size ledger (32,000 accounts, 32,000 journal lines): reading the
// books through the store and writing them as a journal or as CSV, against the floor
// of reading its three files with the transfers the export cannot do without (each
// account record and index page singly, as the store reads them; the journal in one
// transfer), measured in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/test_dos.h"
#include "tools/export_books.h"
#include "tools/sample_ledger.h"
#include "tools/tool_machine.h"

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
    TimeExport(t, ExportJournal, out, journal);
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

}  // namespace
}  // namespace tf

BENCHMARK_MAIN();
