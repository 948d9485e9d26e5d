// Readers beside the writer, program by program in one process (each lock on a
// description of its own, as in programs of their own): a change waits for the reads
// under way and no longer, a read for the change under way and no longer than its
// limit, neither starves the other, a second writer is still refused, and a change a
// killed writer left is undone only by a program that holds the writer's lock.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "changes/rollback.h"
#include "ledger/book_change.h"
#include "ledger/data_files.h"
#include "tests/support/ledger/ledger_fixture.h"
#include "export/export_books.h"

namespace tf {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using Station = LedgerStation;

constexpr const char* Scr = "C:SCR.TFD";

DataAccess Read(Station& s, HeldLock& lock, std::chrono::milliseconds limit = 2000ms) {
  bool undone = false;
  lock.SetWaitLimit(limit);
  return TakeDataFiles(s.t.dos, Scr, FileLock::Shared, lock, undone);
}

DataAccess Write(Station& s, HeldLock& lock) {
  bool undone = false;
  return TakeDataFiles(s.t.dos, Scr, FileLock::Exclusive, lock, undone);
}

// True when the future is still waiting after `patience`.
template <typename T>
bool StillWaiting(std::future<T>& f, std::chrono::milliseconds patience = 150ms) {
  return f.wait_for(patience) == std::future_status::timeout;
}

class Readers : public ::testing::Test {
 protected:
  LedgerFixture f;
  Station writer{f}, reader{f}, other{f};
};

TEST_F(Readers, ReadBesideEachOtherAndBesideAWriterWhileASecondWriterIsRefused) {
  HeldLock w, r1, r2, w2;
  ASSERT_EQ(Write(writer, w), DataAccess::Granted);
  EXPECT_EQ(Read(reader, r1), DataAccess::Granted);
  EXPECT_EQ(Read(other, r2), DataAccess::Granted);
  EXPECT_EQ(Write(other, w2), DataAccess::InUse);
  w.Release();
  EXPECT_EQ(Write(other, w2), DataAccess::Granted);  // beside the two reads
}

// (Before, a read that happened to hold the files as a writer started refused it.)
TEST_F(Readers, AWriterStartingBesideAReadIsNotRefusedAndItsChangeGoesOnTheMomentTheReadEnds) {
  HeldLock w, r;
  ASSERT_EQ(Read(reader, r), DataAccess::Granted);
  ASSERT_EQ(Write(writer, w), DataAccess::Granted);
  auto change = std::async(std::launch::async, [&] { return w.BeginChange().ok(); });
  EXPECT_TRUE(StillWaiting(change));
  const auto released = Clock::now();
  r.Release();
  EXPECT_TRUE(change.get());
  EXPECT_LT(Clock::now() - released, 100ms);
  w.EndChange();
}

TEST_F(Readers, AReadWaitsForTheChangeUnderWayAndNoLongerThanItsLimit) {
  HeldLock w, r;
  ASSERT_EQ(Write(writer, w), DataAccess::Granted);
  ASSERT_TRUE(w.BeginChange().ok());
  const auto start = Clock::now();
  EXPECT_EQ(Read(reader, r, 200ms), DataAccess::Busy);
  EXPECT_GE(Clock::now() - start, 200ms);
  EXPECT_FALSE(r.held());

  auto read = std::async(std::launch::async, [&] { return Read(reader, r); });
  EXPECT_TRUE(StillWaiting(read));
  w.EndChange();
  EXPECT_EQ(read.get(), DataAccess::Granted);
}

TEST_F(Readers, NestedChangesLetReadersInOnlyWhenTheOutermostEnds) {
  HeldLock w, r;
  ASSERT_EQ(Write(writer, w), DataAccess::Granted);
  ASSERT_TRUE(w.BeginChange().ok());
  ASSERT_TRUE(w.BeginChange().ok());
  w.EndChange();
  EXPECT_EQ(Read(reader, r, 50ms), DataAccess::Busy);
  w.EndChange();
  EXPECT_EQ(Read(reader, r, 50ms), DataAccess::Granted);
}

// Two readers whose reads overlap so that one of them always reads: without the gate
// that stops new reads once a change waits, the change would never start.
TEST_F(Readers, ReadersInTurnNeverKeepAChangeWaitingLongerThanOneRead) {
  HeldLock w;
  ASSERT_EQ(Write(writer, w), DataAccess::Granted);
  std::atomic<bool> stop = false;
  std::atomic<int> reads = 0;
  constexpr auto ReadLength = 30ms;
  auto readLoop = [&](Station& s, std::chrono::milliseconds offset) {
    std::this_thread::sleep_for(offset);
    HeldLock r;
    while (!stop) {
      if (Read(s, r, 5000ms) != DataAccess::Granted) ADD_FAILURE() << "a read failed";
      std::this_thread::sleep_for(ReadLength);
      r.Release();
      ++reads;
    }
  };
  std::thread a(readLoop, std::ref(reader), 0ms), b(readLoop, std::ref(other), ReadLength / 2);
  std::this_thread::sleep_for(100ms);
  for (int i = 0; i < 10; ++i) {
    const auto start = Clock::now();
    ASSERT_TRUE(w.BeginChange().ok());
    const auto waited = Clock::now() - start;
    EXPECT_LT(waited, 2 * ReadLength + 50ms) << "change " << i;  // one read, and the machine's slack
    w.EndChange();
    std::this_thread::sleep_for(10ms);
  }
  stop = true;
  a.join();
  b.join();
  EXPECT_GT(reads.load(), 10);
}

// A writer whose changes follow each other without a pause still lets a waiting reader
// read before its next change.
TEST_F(Readers, AWriterChangingWithoutPauseNeverKeepsAReaderOut) {
  HeldLock w;
  ASSERT_EQ(Write(writer, w), DataAccess::Granted);
  std::atomic<bool> stop = false;
  std::atomic<int> changes = 0;
  std::thread changer([&] {
    while (!stop) {
      if (!w.BeginChange().ok()) ADD_FAILURE() << "a change could not begin";
      std::this_thread::sleep_for(3ms);
      w.EndChange();
      ++changes;
    }
  });
  std::this_thread::sleep_for(20ms);
  for (int i = 0; i < 20; ++i) {
    HeldLock r;
    const auto start = Clock::now();
    EXPECT_EQ(Read(reader, r, 1000ms), DataAccess::Granted) << "read " << i;
    EXPECT_LT(Clock::now() - start, 100ms) << "read " << i;  // about one change
  }
  stop = true;
  changer.join();
  EXPECT_GT(changes.load(), 5);
}

// What another program that took part in the protocol would do, with plain fcntl calls:
// hold bytes of SCR.TFD on a description of its own.
class RawLocks {
 public:
  explicit RawLocks(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {}
  ~RawLocks() { ::close(fd_); }
  bool Lock(uint64_t at, short type) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = off_t(at);
    l.l_len = 1;
    return ::fcntl(fd_, F_OFD_SETLK, &l) == 0;
  }

 private:
  int fd_;
};

TEST_F(Readers, AWriterThatStartsWhileAReaderUndoesAKilledChangeWaitsForItInsteadOfBeingRefused) {
  RawLocks standIn(f.File("SCR.TFD"));
  ASSERT_TRUE(standIn.Lock(DataLockBytes::PlayBack, F_WRLCK));
  ASSERT_TRUE(standIn.Lock(DataLockBytes::Writer, F_WRLCK));
  HeldLock w;
  auto start = std::async(std::launch::async, [&] { return Write(writer, w); });
  EXPECT_TRUE(StillWaiting(start));
  standIn.Lock(DataLockBytes::Writer, F_UNLCK);
  standIn.Lock(DataLockBytes::PlayBack, F_UNLCK);
  EXPECT_EQ(start.get(), DataAccess::Granted);

  // Writer alone, without PlayBack, is another writer: refused at once.
  RawLocks second(f.File("SCR.TFD"));
  w.Release();
  ASSERT_TRUE(second.Lock(DataLockBytes::Writer, F_WRLCK));
  const auto refused = Clock::now();
  EXPECT_EQ(Write(writer, w), DataAccess::InUse);
  EXPECT_LT(Clock::now() - refused, 100ms);
}

// A posting of 25.00 from cash to rent stopped at change `stop` (counting the rollback
// file's creation and records), as a killed writer leaves it: a rollback file with
// records beside half-written files.
void LeaveHalfAPosting(LedgerFixture& f, uint64_t stop) {
  f.AddAccount("100100", "Cash", Real6(500.0));
  f.AddAccount("300100", "Fund balance", Real6(500.0));
  f.AddAccount("610100", "Rent");
  f.WriteJournal({});
  OpenAccountFiles(f.ledger);
  auto post = [&](const char* number, double yearToDate) {
    int32_t ref = 0;
    FindKey(f.store, f.ledger.files.index, ref, number);
    AccountBytes bytes{};
    ReadRecord(f.store, f.ledger.files.ledger, ref, bytes);
    AccountRecord a = DecodeAccountRecord(bytes);
    a.yearToDateBalance = Real6(yearToDate);
    WriteRecord(f.store, f.ledger.files.ledger, ref, EncodeAccountRecord(a));
  };
  f.t.files->StopAtChange(stop);
  try {
    BookChange change(f.ledger);
    post("610100", 25.0);
    post("100100", 475.0);
    change.Commit();
    ADD_FAILURE() << "the change was not stopped";
  } catch (const SimulatedCrash&) {
  }
  CloseAccountFiles(f.ledger);
  f.t.Restart();
}

TEST_F(Readers, AKilledChangeBesideALiveWriterIsLeftToItAndAReaderWithNoWriterUndoesItAndSaysSo) {
  LeaveHalfAPosting(f, 4);  // made, the rent kept, the rent written, stopped keeping the cash
  ASSERT_GT(ReadHostFile(f.File(RollbackFileName)).size(), 0u);
  ASSERT_DOUBLE_EQ(f.ReadAccount("610100").yearToDateBalance.value(), 25.0);
  const std::string rollback = ReadHostFile(f.File(RollbackFileName));
  const std::string ledger = ReadHostFile(f.File("LEDGER.TFD"));

  // A writer that holds its lock but has not yet played the file back, as one that has
  // just started: the reader waits, touches nothing and gives up at its limit.
  HeldLock w, r;
  ASSERT_TRUE(w.Take(writer.t.dos, Scr, FileLock::Exclusive).ok());
  EXPECT_EQ(Read(reader, r, 200ms), DataAccess::Busy);
  EXPECT_EQ(ReadHostFile(f.File(RollbackFileName)), rollback);
  EXPECT_EQ(ReadHostFile(f.File("LEDGER.TFD")), ledger);

  // With no writer, the reader plays it back first and says so.
  w.Release();
  bool undone = false;
  EXPECT_EQ(TakeDataFiles(reader.t.dos, Scr, FileLock::Shared, r, undone), DataAccess::Granted);
  EXPECT_TRUE(undone);
  EXPECT_FALSE(HostFileExists(f.File(RollbackFileName)));
  EXPECT_DOUBLE_EQ(f.ReadAccount("610100").yearToDateBalance.value(), 0.0);
  EXPECT_DOUBLE_EQ(f.ReadAccount("100100").yearToDateBalance.value(), 500.0);
  EXPECT_TRUE(f.BooksProblems().empty());
}

TEST_F(Readers, AWriterUndoesAKilledChangeWhileTheReadersWait) {
  LeaveHalfAPosting(f, 4);
  HeldLock w, r;
  bool undone = false;
  ASSERT_EQ(TakeDataFiles(writer.t.dos, Scr, FileLock::Exclusive, w, undone), DataAccess::Granted);
  EXPECT_TRUE(undone);
  EXPECT_FALSE(HostFileExists(f.File(RollbackFileName)));
  EXPECT_EQ(TakeDataFiles(reader.t.dos, Scr, FileLock::Shared, r, undone), DataAccess::Granted);
  EXPECT_FALSE(undone);  // nothing left for the reader
  EXPECT_DOUBLE_EQ(f.ReadAccount("610100").yearToDateBalance.value(), 0.0);
}

// A writer killed while it wrote the first record of its rollback file changed nothing.
// With no change holding the file, readers read at once, as the writer takes it, and
// say what they found; a file that a live change holds is still waited for.
TEST_F(Readers, AHalfWrittenRollbackFileThatNoChangeHoldsLetsReadersInAtOnce) {
  // Stopped before anything but the rollback file was written, and that file cut
  // inside its first record, as a kill while it was written leaves it.
  LeaveHalfAPosting(f, 3);
  ASSERT_DOUBLE_EQ(f.ReadAccount("610100").yearToDateBalance.value(), 0.0);
  const std::string rollback = ReadHostFile(f.File(RollbackFileName)).substr(0, 20);
  WriteHostFile(f.File(RollbackFileName), rollback);
  const std::string ledger = ReadHostFile(f.File("LEDGER.TFD"));

  HeldLock w, r, r2;
  ASSERT_TRUE(w.Take(writer.t.dos, Scr, FileLock::Exclusive).ok());  // tfd at its drive question
  for (HeldLock* lock : {&r, &r2}) {
    const auto start = Clock::now();
    EXPECT_EQ(Read(reader, *lock, 2000ms), DataAccess::Granted);
    EXPECT_LT(Clock::now() - start, 500ms);
    lock->Release();
    w.Release();  // and with no writer at all
  }
  EXPECT_TRUE(reader.t.dos.endNotes.Has(ChangeNeverBeganNoteKind));
  EXPECT_EQ(ReadHostFile(f.File(RollbackFileName)), rollback);
  EXPECT_EQ(ReadHostFile(f.File("LEDGER.TFD")), ledger);

  // The same bytes held by a live change, still writing them: waited for.
  FileHandle live;
  ASSERT_TRUE(writer.t.files->Open(f.File(RollbackFileName), OpenMode::ReadWrite, live).ok());
  ASSERT_TRUE(LockWholeFile(*writer.t.files, live, FileLock::Exclusive).ok());
  EXPECT_EQ(Read(other, r, 200ms), DataAccess::Busy);
  writer.t.files->Close(live);
}

// A reader that stops in the middle of its read (a stopped process, a share that hangs)
// holds a change up only as long as the writer's limit; the change goes ahead, a read
// that starts meanwhile waits for it, and the stopped read, once it goes on, finds that
// it was overtaken. The writer's end note says why its change waited.
TEST_F(Readers, AStoppedReadHoldsAChangeNoLongerThanTheLimitAndFindsItselfOvertaken) {
  HeldLock w, stopped, late;
  ASSERT_EQ(Write(writer, w), DataAccess::Granted);
  w.SetReadHoldLimit(300ms);
  ASSERT_EQ(Read(reader, stopped), DataAccess::Granted);
  auto change = std::async(std::launch::async, [&] {
    const auto start = Clock::now();
    const bool begun = w.BeginChange().ok();
    return std::make_pair(begun, Clock::now() - start);
  });
  if (change.wait_for(5s) != std::future_status::ready) {
    ADD_FAILURE() << "the change waits for the stopped read";
    stopped.Release();
  }
  const auto [begun, waited] = change.get();
  EXPECT_TRUE(begun);
  EXPECT_GE(waited, 300ms);
  auto read = std::async(std::launch::async, [&] { return Read(other, late, 2000ms); });
  EXPECT_TRUE(StillWaiting(read));
  w.EndChange();
  EXPECT_EQ(read.get(), DataAccess::Granted);
  EXPECT_TRUE(late.ReadStands());
  EXPECT_FALSE(stopped.ReadStands());
  EXPECT_TRUE(writer.t.dos.endNotes.Has(ReadOvertakenNoteKind));

  // A read that no change overtook stands.
  HeldLock calm;
  ASSERT_EQ(Read(reader, calm), DataAccess::Granted);
  EXPECT_TRUE(calm.ReadStands());
}

// tfdexport's reading under a change that does not end: its message says what to do.
TEST_F(Readers, TheExportBesideAChangeThatDoesNotEndSaysTheFilesAreBeingChanged) {
  EXPECT_NE(DataFilesBusyText().find("being changed by another program or station"), std::string::npos);
  EXPECT_NE(DataFilesBusyText().find("within 60 seconds; try again"), std::string::npos);
  HeldLock w;
  ASSERT_EQ(Write(writer, w), DataAccess::Granted);
  Books books;
  EXPECT_EQ(ReadBooks(reader.t.dos, books), "");  // between changes: read at once
  EXPECT_EQ(books.accounts.size(), 1u);
}

}  // namespace
}  // namespace tf
