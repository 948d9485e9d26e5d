// Posting a transaction, all or nothing, against the floor of the writes and flushes it
// makes.
//
// PostTransaction is timed on a prepared entry (one debit and one credit, or eight of
// each) with the ledger's files open, through the rollback layer over the plain file
// system with flushing on, as tfd runs it. A run through a recording layer first notes
// every write (file, offset, length) and every flush of a file or folder it makes, the
// rollback file's included; the floor, timed in the same iterations, is those same
// pwrite() and fsync() calls made raw, in the same order. Counters, each a ratio of
// totals over the same iterations:
//   ratio                   the posting with its rollback file over the floor (the limit: 2)
//   writes, fsyncs          what the floor repeats
//   unprotected_over_floor  the posting's writes without the rollback layer (and so
//                           without its flushes) over the same floor
// The label says whether the ratio keeps within the limit.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "ledger/data_files.h"
#include "ledger/transaction_entry.h"
#include "changes/rollback.h"
#include "tests/support/test_dos.h"

namespace tf {
namespace {

constexpr double RatioLimit = 2.0;

// Passes everything on and notes, in order, each write and each flush.
class RecordingFileSystem : public FileSystem {
 public:
  enum class Kind { Write, Sync, SyncFolder };
  struct Step {
    Kind kind;
    std::string path;  // the file's host path, or the folder's
    uint64_t offset = 0;
    size_t length = 0;
  };
  explicit RecordingFileSystem(FileSystem& inner) : inner_(inner) {}
  std::vector<Step> steps;

  DosResult Resolve(std::string_view name, std::string& hostPath) override { return inner_.Resolve(name, hostPath); }
  DosResult Open(std::string_view name, OpenMode mode, FileHandle& h) override { return inner_.Open(name, mode, h); }
  DosResult Create(std::string_view name, FileHandle& h) override { return inner_.Create(name, h); }
  DosResult Read(FileHandle& h, uint64_t offset, std::span<uint8_t> buffer, size_t& got) override {
    return inner_.Read(h, offset, buffer, got);
  }
  DosResult Write(FileHandle& h, uint64_t offset, std::span<const uint8_t> bytes, size_t& put) override {
    steps.push_back({Kind::Write, h.hostPath, offset, bytes.size()});
    return inner_.Write(h, offset, bytes, put);
  }
  DosResult Size(FileHandle& h, uint64_t& size) override { return inner_.Size(h, size); }
  DosResult Truncate(FileHandle& h, uint64_t size) override { return inner_.Truncate(h, size); }
  DosResult Close(FileHandle& h) override { return inner_.Close(h); }
  DosResult Rename(std::string_view from, std::string_view to) override { return inner_.Rename(from, to); }
  DosResult Delete(std::string_view name) override { return inner_.Delete(name); }
  DosResult MakeFolder(std::string_view name) override { return inner_.MakeFolder(name); }
  DosResult RemoveFolder(std::string_view name) override { return inner_.RemoveFolder(name); }
  DosResult ListFolder(std::string_view name, std::vector<std::string>& names) override {
    return inner_.ListFolder(name, names);
  }
  DosResult DiskFree(char driveLetter, uint64_t& bytes) override { return inner_.DiskFree(driveLetter, bytes); }
  char CurrentDrive() override { return inner_.CurrentDrive(); }
  bool IsDirectory(std::string_view name) override { return inner_.IsDirectory(name); }
  DosResult Sync(FileHandle& h) override {
    steps.push_back({Kind::Sync, h.hostPath});
    return inner_.Sync(h);
  }
  DosResult SyncFolder(std::string_view name) override {
    std::string folder;
    FolderOf(inner_, name, folder);
    steps.push_back({Kind::SyncFolder, folder});
    return inner_.SyncFolder(name);
  }
  DosResult Lock(FileHandle& h, FileLock kind, LockRange range, LockWait wait) override {
    return inner_.Lock(h, kind, range, wait);
  }

 private:
  FileSystem& inner_;
};

// The recorded steps as raw calls. Files are opened before the clock starts; the
// rollback file, gone after each posting, has a stand-in of its own.
class RawReplay {
 public:
  explicit RawReplay(const std::vector<RecordingFileSystem::Step>& steps) : steps_(steps) {
    for (const auto& step : steps_) {
      if (fds_.count(step.path)) continue;
      const bool folder = step.kind == RecordingFileSystem::Kind::SyncFolder;
      const bool rollback = step.path.size() >= std::string(RollbackFileName).size() &&
                            step.path.ends_with(std::string("/") + RollbackFileName);
      const std::string path = rollback ? step.path + ".floor" : step.path;
      fds_[step.path] = folder ? ::open(path.c_str(), O_RDONLY | O_DIRECTORY) : ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
      longest_ = std::max(longest_, step.length);
    }
    bytes_.assign(longest_, 0x5A);
  }
  ~RawReplay() {
    for (const auto& [path, fd] : fds_) ::close(fd);
  }
  double Time() {
    const auto start = std::chrono::steady_clock::now();
    for (const auto& step : steps_) {
      const int fd = fds_[step.path];
      if (step.kind == RecordingFileSystem::Kind::Write)
        benchmark::DoNotOptimize(::pwrite(fd, bytes_.data(), step.length, off_t(step.offset)));
      else
        benchmark::DoNotOptimize(::fsync(fd));
    }
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
  }

 private:
  const std::vector<RecordingFileSystem::Step>& steps_;
  std::map<std::string, int> fds_;
  std::vector<uint8_t> bytes_;
  size_t longest_ = 0;
};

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
  }
  ~PostingRig() {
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
  // records; the counters of the ControlRecord are put back each time. `rollback` null:
  // the posting's writes go straight to `files`.
  double TimePosting(FileSystem& files, RollbackFileSystem* rollback) {
    ledger.control.journalEntriesUsed = 0;
    ledger.files.journalPosition = 0;
    t.dos.files = &files;
    t.dos.rollback = rollback;
    const auto start = std::chrono::steady_clock::now();
    PostTransaction(ledger, entry);
    const auto end = std::chrono::steady_clock::now();
    t.dos.files = t.rollback.get();
    t.dos.rollback = t.rollback.get();
    return std::chrono::duration<double>(end - start).count();
  }

  TestDos t;
  Console con{t.dos};
  Store store{con.dos};
  Ledger ledger{con, store};
  TransactionEntry entry;
  std::vector<int32_t> accountRecords;
};

uint64_t WritesTo(const std::vector<RecordingFileSystem::Step>& steps, std::string_view name) {
  uint64_t n = 0;
  for (const auto& step : steps)
    n += step.kind == RecordingFileSystem::Kind::Write && FileKey(step.path) == name;
  return n;
}

void PostTransactionAgainstWriteFloor(benchmark::State& state) {
  const int linesPerSide = int(state.range(0));
  PostingRig rig(linesPerSide);
  std::vector<RecordingFileSystem::Step> steps;
  {
    // (A layer holds its rollback file between changes, so one at a time.)
    RecordingFileSystem recording(*rig.t.posix);
    RollbackFileSystem recorded(recording);
    rig.TimePosting(recorded, &recorded);  // the journal reaches its size, the index pages the cache
    recording.steps.clear();
    rig.TimePosting(recorded, &recorded);
    steps = recording.steps;
  }
  RollbackFileSystem rollback(*rig.t.posix);
  const uint64_t expectedJournal = linesPerSide == 1 ? 1 : uint64_t(2 * linesPerSide);
  if (WritesTo(steps, "LEDGER.TFD") != uint64_t(2 * linesPerSide) || WritesTo(steps, "TRANJRNL.TFD") != expectedJournal) {
    state.SkipWithError("the posting did not make the writes expected of it");
    return;
  }
  uint64_t writes = 0;
  for (const auto& step : steps) writes += step.kind == RecordingFileSystem::Kind::Write;
  RawReplay replay(steps);
  double posting = 0, unprotected = 0, floor = 0;
  for (auto _ : state) {
    const double once = rig.TimePosting(rollback, &rollback);
    posting += once;
    unprotected += rig.TimePosting(*rig.t.posix, nullptr);
    floor += replay.Time();
    state.SetIterationTime(once);
  }
  if (floor <= 0) return;
  const double ratio = posting / floor;
  state.counters["writes"] = double(writes);
  state.counters["fsyncs"] = double(steps.size() - writes);
  state.counters["ratio"] = ratio;
  state.counters["target"] = RatioLimit;
  state.counters["unprotected_over_floor"] = unprotected / floor;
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
