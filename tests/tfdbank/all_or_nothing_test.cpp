// The posting of a statement is one change: stopped by a crash at any of its writes
// (whole or torn, or by a real SIGKILL), or hung up at any of them, the next start finds
// the books and the register as before the posting or as after it, never between.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <random>

#include "changes/data_lock.h"
#include "store/store_check.h"
#include "tests/support/ledger/ledger_contents.h"
#include "tests/tfdbank/bank_books.h"

namespace tf {
namespace {

const char* const Rules = "bank 100000\ndate 1 MM/DD/YYYY\ndescription 2\namount 3\ncheck 4\nskip 1\n";
const char* const July =
    "Date,Description,Amount,Check\n"
    "07/03/1989,GRANT CITY,1250.00,\n"
    "07/05/1989,RENT JULY,-120.50,101\n"
    "07/10/1989,OFFICE SUPPLIES,-75.25,\n"
    "07/12/1989,STAMPS,-12.00,\n";

struct Prepared {
  Prepared() {
    BankLedger(f);
    EXPECT_EQ(ReadCsvStatement(July, "july.csv", rules, statement), "");
  }
  LedgerFixture f;
  BankRules rules = ParsedRules(std::string(Rules) + JulyRulesEnd);
  Statement statement;
  BankRun Post() { return RunBankImport(f.t.dos, {statement, rules, true}); }
};

// The next start (the writer's lock plays back what was left), then the checks.
void ExpectBeforeOrAfter(Prepared& p, const Folder& before, const Folder& after) {
  HeldLock lock;
  bool undone = false;
  EXPECT_EQ(TakeDataFiles(p.f.t.dos, "C:SCR.TFD", FileLock::Exclusive, lock, undone), DataAccess::Granted);
  lock.Release();
  const Folder now = Snapshot(p.f.t.driveC.path());
  EXPECT_TRUE(now == before || now == after) << "the books or the register are between before and after";
  EXPECT_EQ(CheckKeyedStore(p.f.t.dos, "C:LEDGER.TFD", "C:INDEX.TFD"), std::vector<std::string>{});
  ExpectBooksInBalance(ReadLedger(p.f.t.dos));
}

// A disk on which the k-th write raises SIGHUP just before it is made.
class HangUpAtWrite : public FaultInjectingFileSystem {
 public:
  HangUpAtWrite(FileSystem& inner, uint64_t k) : FaultInjectingFileSystem(inner), k_(k) {}
  DosResult Write(FileHandle& h, uint64_t offset, std::span<const uint8_t> bytes, size_t& put) override {
    if (++writes == k_) ::raise(SIGHUP);
    return FaultInjectingFileSystem::Write(h, offset, bytes, put);
  }
  uint64_t writes = 0;

 private:
  uint64_t k_;
};

void OnHangUpDisk(Prepared& p, uint64_t k) {
  p.f.t.files = std::make_unique<HangUpAtWrite>(*p.f.t.posix, k);
  p.f.t.Restart();
}

struct States {
  Folder before, after;
  uint64_t changes = 0, writes = 0;
};

States Measured() {
  States s;
  Prepared p;
  s.before = Snapshot(p.f.t.driveC.path());
  OnHangUpDisk(p, 0);
  p.f.t.files->StopAtChange(0);
  EXPECT_EQ(p.Post().status, 0);
  s.changes = p.f.t.files->ChangeCount();
  s.writes = static_cast<HangUpAtWrite&>(*p.f.t.files).writes;
  s.after = Snapshot(p.f.t.driveC.path());
  EXPECT_NE(s.before, s.after);
  EXPECT_TRUE(s.after.count("BANKREG.TFD"));
  return s;
}

TEST(PostingAllOrNothing, ACrashAtAnyWriteLeavesTheBooksAndTheRegisterBeforeOrAfter) {
  const States s = Measured();
  ASSERT_GT(s.changes, 10u);
  std::mt19937 random(7);
  for (uint64_t k = 1; k <= s.changes; ++k) {
    for (bool torn : {false, true}) {
      SCOPED_TRACE("stopped at change " + std::to_string(k) + " of " + std::to_string(s.changes) + (torn ? ", torn" : ""));
      Prepared p;
      p.f.t.files->StopAtChange(k, torn ? long(random() % 200 + 1) : -1);
      EXPECT_THROW(p.Post(), SimulatedCrash);
      p.f.t.Restart();
      ExpectBeforeOrAfter(p, s.before, s.after);
    }
  }
  for (uint64_t k : {uint64_t(1), s.changes / 2, s.changes}) {
    SCOPED_TRACE("killed at change " + std::to_string(k));
    Prepared p;
    const pid_t child = ::fork();
    if (child == 0) {
      p.f.t.files->StopAtChange(k, -1, true);
      try {
        p.Post();
      } catch (...) {
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ExpectBeforeOrAfter(p, s.before, s.after);
  }
}

TEST(PostingAllOrNothing, AHangUpAtAnyWriteLeavesTheBooksAndTheRegisterBeforeOrAfterAndNothingToUndo) {
  const States s = Measured();
  for (uint64_t k = 1; k <= s.writes; ++k) {
    SCOPED_TRACE("hung up at write " + std::to_string(k) + " of " + std::to_string(s.writes));
    Prepared p;
    const pid_t child = ::fork();
    if (child == 0) {
      InstallHangUpSignals();
      OnHangUpDisk(p, k);
      const BankRun run = p.Post();
      ::_exit(run.status == 0 && HangUpPending() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The run ended between changes: its rollback file, if left, holds nothing to undo.
    EXPECT_EQ(PlayBackRollback(*p.f.t.dos.files, "C:SCR.TFD"), PlayBackResult::NothingToDo);
    ExpectBeforeOrAfter(p, s.before, s.after);
  }
}

}  // namespace
}  // namespace tf
