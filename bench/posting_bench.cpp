// Posting a transaction against the floor of the writes it makes.
//
// PostTransaction is timed on a prepared entry (one debit and one credit, or eight
// of each) with the ledger's files open, through the fault-injecting file system that
// counts its writes. The floor, timed in the same iterations, is that many raw
// pwrite() calls of 66-byte account records to LEDGER.TFD and 96-byte journal records
// to TRANJRNL.TFD. Counters, each a ratio of totals over the same iterations:
//   ratio                  the posting on the plain file system, as tfd runs it (the
//                          limit: 2)
//   counting_fs_over_floor the same posting through the counting file system
//   doswrite_over_floor    the posting's writes alone through DosWrite and the counting
//                          file system: the share of the layer below the posting
// The label says whether the ratio keeps within the limit.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "ledger/data_files.h"
#include "ledger/transaction_entry.h"
#include "tests/support/test_dos.h"

namespace tf {
namespace {

constexpr double RatioLimit = 2.0;

struct PostingRig {
  explicit PostingRig(int linesPerSide) {
    InitStore(store);
    SetStandardTerminators(con);
    SetDataFileNames(ledger.files, 'C');
    CreateLedger(linesPerSide);
    OpenAccountFiles(ledger);
    OpenJournal(ledger);
    for (int i = 0; i < linesPerSide; ++i) {
      Fill(i + 1, Debit(i));
      Fill(LinesPerColumn + 1 + i, Credit(i));
    }
    ledgerFd = ::open(t.File("LEDGER.TFD").c_str(), O_RDWR);
    journalFd = ::open(t.File("TRANJRNL.TFD").c_str(), O_RDWR);
  }
  ~PostingRig() {
    ::close(ledgerFd);
    ::close(journalFd);
    CloseAccountFiles(ledger);
    CloseJournal(ledger);
  }

  static std::string Debit(int i) { return "6" + std::to_string(10 + i) + "001"; }
  static std::string Credit(int i) { return "1" + std::to_string(10 + i) + "001"; }

  void CreateLedger(int linesPerSide) {
    RecordFile file;
    KeyIndex index;
    CreateRecordFile(store, file, "C:LEDGER.TFD", int(AccountRecordSize));
    CreateKeyIndex(store, index, "C:INDEX.TFD", 6);
    std::vector<std::string> numbers = {ClearingAccountNumber};
    for (int i = 0; i < linesPerSide; ++i) {
      numbers.push_back(Debit(i));
      numbers.push_back(Credit(i));
    }
    for (const std::string& number : numbers) {
      AccountRecord a = number == ClearingAccountNumber ? ClearingAccountRecord() : AccountRecord{};
      a.accountNumber = number;
      a.debitCredit = DefaultDebitCredit(number);
      int32_t recordNumber = 0;
      const AccountBytes bytes = EncodeAccountRecord(a);
      AddRecord(store, file, recordNumber, bytes);
      AddKey(store, index, recordNumber, number);
    }
    CloseKeyIndex(store, index);
    CloseRecordFile(store, file);
    FileHandle h;
    DosCreate(t.dos, "C:SCR.TFD", h);
    ControlRecord control;
    control.lastProcessingDate = {1989, 7, 15};
    WritePlainRecord(t.dos, h, 0, EncodeControlRecord(control));
    DosClose(t.dos, h);
  }

  void Fill(int n, const std::string& number) {
    EntryLine& line = Line(entry, n);
    line.accountNumber = number;
    line.amount = Real6(12.5);
    int32_t recordNumber = 0;
    AccountBytes stored{};
    FindAccount(ledger, number, stored, recordNumber);
    SetLineAccount(line, stored);
    accountRecords.push_back(recordNumber);
  }

  // One posting from the start of the journal, so that every iteration writes the same
  // records; the counters of the ControlRecord are put back each time.
  double TimePosting(FileSystem& files) {
    ledger.control.journalEntriesUsed = 0;
    ledger.files.journalPosition = 0;
    t.files->ResetCounts();
    t.dos.files = &files;
    const auto start = std::chrono::steady_clock::now();
    PostTransaction(ledger, entry);
    const auto end = std::chrono::steady_clock::now();
    t.dos.files = t.files.get();
    return std::chrono::duration<double>(end - start).count();
  }

  double TimeFloor(uint64_t ledgerWrites, uint64_t journalWrites) {
    const AccountBytes account{};
    const JournalBytes journal{};
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t i = 0; i < ledgerWrites; ++i) {
      const off_t at = off_t(accountRecords[i % accountRecords.size()]) * off_t(AccountRecordSize);
      benchmark::DoNotOptimize(::pwrite(ledgerFd, account.data(), account.size(), at));
    }
    for (uint64_t i = 0; i < journalWrites; ++i)
      benchmark::DoNotOptimize(::pwrite(journalFd, journal.data(), journal.size(), off_t(i * JournalRecordSize)));
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
  }

  // The same writes through the platform's DosWrite and the counting file system: what
  // the layer below the posting costs by itself.
  double TimeThroughDos(uint64_t ledgerWrites, uint64_t journalWrites) {
    const AccountBytes account{};
    const JournalBytes journal{};
    FileHandle& ledgerFile = ledger.files.ledger.handle;
    size_t put = 0;
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t i = 0; i < ledgerWrites; ++i) {
      const uint64_t at = uint64_t(accountRecords[i % accountRecords.size()]) * AccountRecordSize;
      DosWrite(t.dos, ledgerFile, at, account, put);
    }
    for (uint64_t i = 0; i < journalWrites; ++i)
      DosWrite(t.dos, ledger.files.journal, i * JournalRecordSize, journal, put);
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
  }

  TestDos t;
  Console con{t.dos};
  Store store{con};
  Ledger ledger{con, store};
  TransactionEntry entry;
  std::vector<int32_t> accountRecords;
  int ledgerFd = -1, journalFd = -1;
};

void PostTransactionAgainstWriteFloor(benchmark::State& state) {
  const int linesPerSide = int(state.range(0));
  PostingRig rig(linesPerSide);
  rig.TimePosting(*rig.t.files);  // the journal reaches its size, the index pages the cache
  const uint64_t ledgerWrites = rig.t.files->CountsFor("LEDGER.TFD").writes;
  const uint64_t journalWrites = rig.t.files->CountsFor("TRANJRNL.TFD").writes;
  const uint64_t expectedJournal = linesPerSide == 1 ? 1 : uint64_t(2 * linesPerSide);
  if (ledgerWrites != uint64_t(2 * linesPerSide) || journalWrites != expectedJournal) {
    state.SkipWithError("the posting did not make the writes expected of it");
    return;
  }
  double posting = 0, plain = 0, floor = 0, layer = 0;
  for (auto _ : state) {
    posting += rig.TimePosting(*rig.t.files);
    const double once = rig.TimePosting(*rig.t.posix);
    plain += once;
    floor += rig.TimeFloor(ledgerWrites, journalWrites);
    layer += rig.TimeThroughDos(ledgerWrites, journalWrites);
    state.SetIterationTime(once);
  }
  if (floor <= 0) return;
  const double ratio = plain / floor;
  state.counters["ledger_writes"] = double(ledgerWrites);
  state.counters["journal_writes"] = double(journalWrites);
  state.counters["ratio"] = ratio;
  state.counters["target"] = RatioLimit;
  state.counters["counting_fs_over_floor"] = posting / floor;
  state.counters["doswrite_over_floor"] = layer / floor;
  state.SetLabel(ratio <= RatioLimit ? "within the limit of 2" : "ABOVE the limit of 2");
}

BENCHMARK(PostTransactionAgainstWriteFloor)
    ->ArgName("lines_per_side")
    ->Arg(1)
    ->Arg(8)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tf

BENCHMARK_MAIN();
