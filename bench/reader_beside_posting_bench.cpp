// Posting beside a reader: 1,000 postings of the sample ledger (rent against the bank,
// as tfd posts them: all or nothing, flushing on, under the writer's lock) while a
// reader reads the books without a pause beside them (tfdexport's ReadBooks, on a
// machine of its own, each read waiting for the posting under way and each posting for
// the read under way), against the floor of the same 1,000 postings with no reader,
// timed in the same iterations. Counters, ratios of totals over the same iterations:
//   ratio            the postings beside the reader over the postings alone (limit 1.5)
//   reads_per_post   how many whole reads the reader made for each posting
//   read_over_post   one read alone over one posting alone (what a posting beside a
//                    reader can expect to wait, at most)
// The label says whether the ratio keeps within the limit.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <thread>

#include <unistd.h>

#include "ledger/book_change.h"
#include "ledger/data_files.h"
#include "ledger/transaction_entry.h"
#include "tests/support/test_dos.h"
#include "export/export_books.h"
#include "sample/sample_ledger.h"
#include "platform/host/tool_machine.h"

namespace tf {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double RatioLimit = 1.5;
constexpr int Postings = 1000;
const DosDateTime Start{1989, 7, 20, 9, 30, 0, 0, 0};

// tfd at its general journal: the writer's lock held, the files open, one entry ready.
struct PostingWriter {
  explicit PostingWriter(const std::string& dir) : folder(dir), machine(dir, Start), session(machine.dos) {
    Ledger& l = session.ledger;
    bool undone = false;
    if (TakeDataFiles(machine.dos, l.files.controlFileName, FileLock::Exclusive, l.files.dataLock, undone) !=
        DataAccess::Granted)
      std::abort();
    OpenAccountFiles(l);
    OpenJournal(l);
    Fill(1, "602001");                   // rent
    Fill(LinesPerColumn + 1, "100001");  // the bank
  }
  ~PostingWriter() {
    CloseAccountFiles(session.ledger);
    CloseJournal(session.ledger);
  }
  void Fill(int n, const char* number) {
    EntryLine& line = Line(entry, n);
    line.accountNumber = number;
    line.amount = Real6(12.5);
    int32_t recordNumber = 0;
    AccountBytes stored{};
    if (!FindAccount(session.ledger, number, stored, recordNumber)) std::abort();
    SetLineAccount(line, stored);
  }
  // Back to where the journal stood at the start, on the disk too, so that every run
  // writes the same lines and a reader always finds SCR.TFD counting the journal.
  void Rewind() {
    Ledger& l = session.ledger;
    l.control.journalEntriesUsed = int16_t(journalStart);
    l.control.lastTransactionNumber = int16_t(lastStart);
    l.files.journalPosition = journalStart;
    if (::truncate((folder + "/TRANJRNL.TFD").c_str(), off_t(journalStart) * off_t(JournalRecordSize)) != 0)
      std::abort();
    SaveControlRecord(l);
  }
  // The postings from where the journal stood at the start (Rewind first).
  double Post() {
    Ledger& l = session.ledger;
    const auto start = Clock::now();
    for (int i = 0; i < Postings; ++i) {
      entry.transactionNumber = int16_t(l.control.lastTransactionNumber % 32767 + 1);
      PostTransaction(l, entry);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
  std::string folder;
  ToolMachine machine;
  LedgerSession session;
  TransactionEntry entry;
  int journalStart = session.ledger.control.journalEntriesUsed;
  int lastStart = session.ledger.control.lastTransactionNumber;
};

// One whole read of the books; a read that fails ends the benchmark, saying why.
void ReadTheBooks(Dos& dos) {
  Books books;
  if (const std::string why = ReadBooks(dos, books); !why.empty()) {
    std::fprintf(stderr, "a read failed: %s\n", why.c_str());
    std::abort();
  }
}

// Reads of the books, on a machine of their own.
double TimeReads(const std::string& dir, int count) {
  ToolMachine machine(dir, Start);
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) ReadTheBooks(machine.dos);
  return std::chrono::duration<double>(Clock::now() - start).count() / count;
}

// Reads the books until told to stop; counts the reads.
class LoopingReader {
 public:
  explicit LoopingReader(const std::string& dir) : machine_(dir, Start) {
    thread_ = std::thread([this] {
      while (!stop_) {
        ReadTheBooks(machine_.dos);
        ++reads_;
      }
    });
  }
  int Stop() {
    stop_ = true;
    thread_.join();
    return reads_;
  }

 private:
  ToolMachine machine_;
  std::atomic<bool> stop_ = false;
  int reads_ = 0;
  std::thread thread_;
};

void PostingBesideALoopingReader(benchmark::State& state) {
  TempDir dir;
  {
    ToolMachine maker(dir.path(), Start);
    WriteSampleLedger(maker.dos);
  }
  PostingWriter writer(dir.path());
  writer.journalStart = writer.session.ledger.control.journalEntriesUsed;
  writer.lastStart = writer.session.ledger.control.lastTransactionNumber;
  writer.Rewind();
  writer.Post();  // the index pages reach the cache
  writer.Rewind();
  double alone = 0, beside = 0, read = 0;
  int reads = 0;
  for (auto _ : state) {
    read += TimeReads(dir.path(), 200);
    alone += writer.Post();
    writer.Rewind();
    LoopingReader reader(dir.path());
    const double once = writer.Post();
    reads += reader.Stop();
    writer.Rewind();  // with no reader there: the rewind is no change a reader could see
    beside += once;
    state.SetIterationTime(once);
  }
  if (alone <= 0) return;
  const double ratio = beside / alone;
  state.counters["ratio"] = ratio;
  state.counters["target"] = RatioLimit;
  state.counters["reads_per_post"] = double(reads) / (double(state.iterations()) * Postings);
  state.counters["read_over_post"] = read / (alone / Postings);
  state.SetLabel(ratio <= RatioLimit ? "within the limit of 1.5" : "ABOVE the limit of 1.5");
}

BENCHMARK(PostingBesideALoopingReader)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tf

BENCHMARK_MAIN();
