// The books kept before each close and clearing, and tfdbooks putting a copy back: the
// books come back byte for byte, a crash or a hang-up at any write leaves the books as
// before or after and every listed copy whole, and a copy that cannot be made stops
// the close before it changes anything.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "changes/data_lock.h"
#include "ledger/closes.h"
#include "ledger/data_files.h"
#include "ledger/end_of_run_notes.h"
#include "ledger/kept_books.h"
#include "reports/year_end_printing.h"
#include "store/store_check.h"
#include "tests/reports/wait_keys_only.h"
#include "tests/support/ledger/ledger_fixture.h"
#include "tfdbooks/books_tool.h"

namespace tf {
namespace {

using Books = std::map<std::string, std::string>;  // data file -> bytes; a missing one absent

const char* const DataFiles[] = {"SCR.TFD", "LEDGER.TFD", "INDEX.TFD", "TRANJRNL.TFD"};

Books BooksIn(const std::string& folder) {
  Books books;
  for (const char* name : DataFiles)
    if (HostFileExists(folder + "/" + name)) books[name] = ReadHostFile(folder + "/" + name);
  return books;
}

// Cash 1,000.00 against grants; rent 400.00 paid from the fund.
struct KeptLedger {
  explicit KeptLedger(const ControlRecord& control) {
    f.t.dos.keyboard = &waitKeys;
    InstallLedgerHangUpHook(f.ledger);
    f.WriteControl(control);
    f.AddAccount("100000", "Cash in bank", Real6(1000.0));
    f.AddAccount("300105", "Fund balance 1-05", Real6(400.0));
    f.AddAccount("510105", "Grants", Real6(1000.0));
    f.AddAccount("610105", "Rent", Real6(400.0));
  }
  std::string Folder() const { return f.t.driveC.path(); }
  std::string Kept() const { return Folder() + "/kept"; }
  std::vector<std::string> Copies() { return KeptCopyNames(*f.t.dos.files, Kept()); }
  Books Copy(const std::string& name) const { return BooksIn(Kept() + "/" + name); }

  LedgerFixture f;
  WaitKeysOnly waitKeys{*f.t.dos.keyboard};
};

ControlRecord InPeriod(CalendarDate start, CalendarDate end, CalendarDate processing) {
  ControlRecord c = JulyControlRecord();
  c.periodStart = start;
  c.periodEnd = end;
  c.lastProcessingDate = processing;
  return c;
}

struct Close {
  const char* what;
  ControlRecord control;
  std::function<void(Ledger&)> run;
  std::string keys;
  std::string copy;  // the name of the copy kept before it
};

const std::vector<Close>& Closes() {
  static const std::vector<Close> closes = {
      // Meant to end August, typed September.
      {"a period close with a wrong date", InPeriod({1989, 7, 1}, {1989, 7, 31}, {1989, 7, 15}), ClosePeriod,
       "09301989{ENTER} ", "1989-07-15 before period close"},
      // Closed in February, the year's second period.
      {"a year-end close in the year's second period", InPeriod({1989, 2, 1}, {1989, 2, 28}, {1989, 2, 15}),
       CloseYearWithReports, "n01311990{ENTER}12311990{ENTER}  n ", "1989-02-15 before year-end close"},
      // The journal printed, then cleared from the report selection's dialogue.
      {"a journal clearing", InPeriod({1989, 7, 1}, {1989, 7, 31}, {1989, 7, 15}),
       [](Ledger& l) {
         OpenAccountFiles(l);
         OpenJournal(l);
         JournalClearingDialogue(l);
         CloseJournal(l);
         CloseAccountFiles(l);
       },
       "yy ", "1989-07-15 before journal clearing"},
  };
  return closes;
}

void RunClose(KeptLedger& k, const Close& c) {
  k.f.t.Keys(c.keys);
  RunToEnd(k.f.t.dos, [&] { c.run(k.f.ledger); });
}

std::unique_ptr<KeptLedger> Prepared(const Close& c) {
  auto k = std::make_unique<KeptLedger>(c.control);
  k->f.WriteJournal({JournalEntry({1989, 1, 3}, 1, "610105", "300105", 400.0, "Rent"),
                     JournalEntry({1989, 1, 5}, 2, "100000", "510105", 1000.0, "Grant")});
  ControlRecord control = c.control;
  control.journalEntriesUsed = 2;
  control.lastTransactionNumber = 2;
  k->f.WriteControl(control);
  return k;
}

// What the next start of any program does first: an interrupted change played back.
void StartAgain(KeptLedger& k) {
  k.f.t.Restart();
  HeldLock lock;
  bool undone = false;
  EXPECT_EQ(TakeDataFiles(k.f.t.dos, "C:SCR.TFD", FileLock::Exclusive, lock, undone), DataAccess::Granted);
}

TEST(KeptBooks, EachCloseKeepsTheBooksAndTfdbooksRestoresThemByteForByte) {
  for (const Close& c : Closes()) {
    SCOPED_TRACE(c.what);
    auto k = Prepared(c);
    const Books before = BooksIn(k->Folder());
    RunClose(*k, c);
    const Books closed = BooksIn(k->Folder());
    ASSERT_NE(closed, before);
    ASSERT_EQ(k->Copies(), std::vector<std::string>{c.copy});
    EXPECT_EQ(k->Copy(c.copy), before);

    const BooksOutcome restored = RestoreKeptCopy(k->f.t.dos, "kept/" + c.copy + "/");
    ASSERT_EQ(restored.status, 0) << restored.error;
    EXPECT_EQ(BooksIn(k->Folder()), before);
    const std::vector<std::string> copies = k->Copies();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(k->Copy(copies[0]), before);  // never written again
    EXPECT_EQ(k->Copy(copies[1]), closed);  // the books as they stood before the restore
    EXPECT_TRUE(CheckKeyedStore(k->f.t.dos, "C:LEDGER.TFD", "C:INDEX.TFD").empty());

    // The same close on the same date again: a copy of its own beside the first.
    RunClose(*k, c);
    EXPECT_EQ(BooksIn(k->Folder()), closed);
    ASSERT_EQ(k->Copies().size(), 3u);
    EXPECT_EQ(k->Copy(c.copy + " 2"), before);
    EXPECT_EQ(k->Copy(c.copy), before);
  }
}

// What a crash or hang-up may leave: the books as before or after, and every copy the
// list shows as the books stood when it was made.
void ExpectBeforeOrAfter(KeptLedger& k, const Books& before, const Books& after,
                         const std::map<std::string, Books>& copies) {
  const Books now = BooksIn(k.Folder());
  EXPECT_TRUE(now == before || now == after);
  EXPECT_TRUE(CheckKeyedStore(k.f.t.dos, "C:LEDGER.TFD", "C:INDEX.TFD").empty());
  for (const std::string& name : k.Copies()) {
    ASSERT_TRUE(copies.count(name)) << "an unknown copy " << name;
    EXPECT_EQ(k.Copy(name), copies.at(name)) << name;
  }
}

struct Step {
  const char* what;
  std::function<void(KeptLedger&)> setUp;
  std::function<void(KeptLedger&)> run;
};

const Close& PeriodClose() { return Closes()[0]; }

const std::vector<Step>& Steps() {
  static const std::vector<Step> steps = {
      {"the period close", [](KeptLedger&) {}, [](KeptLedger& k) { RunClose(k, PeriodClose()); }},
      {"the restore", [](KeptLedger& k) { RunClose(k, PeriodClose()); },
       [](KeptLedger& k) { RestoreKeptCopy(k.f.t.dos, PeriodClose().copy); }},
  };
  return steps;
}

struct Outcome {
  Books before, after;
  std::map<std::string, Books> copies;  // every copy there is once the step has run
  uint64_t changes = 0;
};

Outcome Counted(const Step& s) {
  auto k = Prepared(PeriodClose());
  s.setUp(*k);
  Outcome o;
  o.before = BooksIn(k->Folder());
  k->f.t.files->StopAtChange(0);
  s.run(*k);
  o.changes = k->f.t.files->ChangeCount();
  o.after = BooksIn(k->Folder());
  for (const std::string& name : k->Copies()) o.copies[name] = k->Copy(name);
  return o;
}

TEST(KeptBooks, ACrashAtAnyWriteOfTheCopyOrTheRestoreLeavesTheBooksBeforeOrAfterAndEveryCopyWhole) {
  for (const Step& s : Steps()) {
    const Outcome o = Counted(s);
    ASSERT_NE(o.before, o.after);
    ASSERT_GT(o.changes, 8u);
    for (uint64_t at = 1; at <= o.changes; ++at) {
      for (long torn : {-1L, long(at % 200 + 1)}) {
        SCOPED_TRACE(std::string(s.what) + ", crash at change " + std::to_string(at) + " of " +
                     std::to_string(o.changes) + (torn > 0 ? ", torn" : ""));
        auto k = Prepared(PeriodClose());
        s.setUp(*k);
        k->f.t.files->StopAtChange(at, torn);
        EXPECT_THROW(s.run(*k), SimulatedCrash);
        StartAgain(*k);
        ExpectBeforeOrAfter(*k, o.before, o.after, o.copies);
      }
    }
    for (uint64_t at : {uint64_t(1), o.changes / 3 + 1, o.changes / 2 + 1, o.changes}) {
      SCOPED_TRACE(std::string(s.what) + ", killed at change " + std::to_string(at));
      auto k = Prepared(PeriodClose());
      s.setUp(*k);
      const pid_t child = ::fork();
      if (child == 0) {
        k->f.t.files->StopAtChange(at, -1, true);
        try {
          s.run(*k);
        } catch (...) {
        }
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
      StartAgain(*k);
      ExpectBeforeOrAfter(*k, o.before, o.after, o.copies);
    }
  }
}

// The changes a copy of the books as the step finds them takes.
uint64_t CopysChanges(const Step& s) {
  auto k = Prepared(PeriodClose());
  s.setUp(*k);
  k->f.t.files->StopAtChange(0);
  EXPECT_TRUE(KeepBooks(k->f.ledger, CalendarDate{1989, 8, 1}, BeforeRestore).made);
  return k->f.t.files->ChangeCount();
}

// A hang-up is only noted. The close has no key wait between its copy and its change,
// so it closes; the restore does not begin once a hang-up came while it kept the books.
TEST(KeptBooks, AHangUpAtAnyWriteOfTheCopyOrTheRestoreLeavesTheBooksBeforeOrAfterAndEveryCopyWhole) {
  for (const Step& s : Steps()) {
    const Outcome o = Counted(s);
    const bool restoring = &s == &Steps()[1];
    const uint64_t copying = restoring ? CopysChanges(s) : 0;
    ASSERT_LT(copying, o.changes);
    for (uint64_t at = 1; at <= o.changes; ++at) {
      SCOPED_TRACE(std::string(s.what) + ", hang-up at change " + std::to_string(at));
      auto k = Prepared(PeriodClose());
      s.setUp(*k);
      // The flag a hang-up sets stays set, so each one gets a process of its own.
      const pid_t child = ::fork();
      if (child == 0) {
        InstallHangUpSignals();
        k->f.t.files->CallAtChange(at, [] { ::raise(SIGHUP); });
        try {
          s.run(*k);
        } catch (...) {
          ::_exit(3);
        }
        ::_exit(HangUpPending() ? 0 : 4);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      StartAgain(*k);
      ExpectBeforeOrAfter(*k, o.before, o.after, o.copies);
      EXPECT_EQ(BooksIn(k->Folder()), at <= copying ? o.before : o.after);
      EXPECT_EQ(k->Copies().size(), o.copies.size());  // the copy was made whole all the same
    }
  }
}

struct Refusal {
  const char* what;
  size_t close;  // of Closes()
  FaultInjectingFileSystem::Op op;
  const char* file;
  DosResult fault;
  const char* reason;  // in the end note
  const char* screen;  // on the screen, when the close has a message for it
  const char* keys = nullptr;  // instead of the close's: ending at the message's key wait
};

TEST(KeptBooks, ACloseWhoseCopyCannotBeMadeDoesNotStartAndTheEndOfTheRunSaysWhy) {
  const Refusal refusals[] = {
      {"no permission", 0, FaultInjectingFileSystem::Op::Create, "SCR.TFD", DosResult{DosAccessDenied, -1, EACCES},
       "Permission denied", nullptr},
      {"a full disk", 0, FaultInjectingFileSystem::Op::Write, "LEDGER.TFD",
       DosResult{DosDiskWriteError, -1, ENOSPC}, "No space left on device", nullptr},
      {"a full disk at the year end", 1, FaultInjectingFileSystem::Op::Write, "LEDGER.TFD",
       DosResult{DosDiskWriteError, -1, ENOSPC}, "No space left on device", "THERE IS NOT ENOUGH SPACE ON DRIVE C", "n01311990{ENTER}12311990{ENTER}  "},
      {"no permission at a clearing", 2, FaultInjectingFileSystem::Op::Create, "INDEX.TFD",
       DosResult{DosAccessDenied, -1, EACCES}, "Permission denied", "TRANSACTION JOURNAL NOT CLEARED"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    const Close& c = Closes()[r.close];
    auto k = Prepared(c);
    const Books before = BooksIn(k->Folder());
    k->f.t.files->FailNth(r.op, r.file, 1, r.fault);
    k->f.t.Keys(r.keys ? r.keys : c.keys);
    RunToEnd(k->f.t.dos, [&] { c.run(k->f.ledger); });
    EXPECT_EQ(BooksIn(k->Folder()), before);
    EXPECT_EQ(k->Copies(), std::vector<std::string>{});
    std::vector<std::string> left;
    k->f.t.dos.files->ListFolder(k->Kept(), left);
    EXPECT_EQ(left, std::vector<std::string>{});  // nothing half made stays
    const std::string notes = k->f.t.dos.endNotes.Text("tfd");
    EXPECT_NE(notes.find("did not start, and the books are as they were"), std::string::npos) << notes;
    EXPECT_NE(notes.find(r.reason), std::string::npos) << notes;
    if (r.screen) {
      EXPECT_NE(k->f.t.ScreenText().find(r.screen), std::string::npos) << k->f.t.ScreenText();
    }
  }
}

TEST(KeptBooks, TfdbooksListsTheCopiesAndNeverRemovesTheNewest) {
  auto k = Prepared(PeriodClose());
  RunClose(*k, PeriodClose());
  ASSERT_EQ(RestoreKeptCopy(k->f.t.dos, PeriodClose().copy).status, 0);
  const std::vector<std::string> copies = k->Copies();
  ASSERT_EQ(copies, (std::vector<std::string>{"1989-07-15 before period close", "1989-08-01 before restore"}));

  const BooksOutcome list = ListKeptCopies(k->f.t.dos);
  EXPECT_EQ(list.status, 0);
  EXPECT_NE(list.output.find("1989-07-15 before period close          processed 1989-07-15  period 1989-07-01 to "
                             "1989-07-31"),
            std::string::npos)
      << list.output;
  EXPECT_NE(list.output.find("1989-08-01 before restore               processed 1989-08-01  period 1989-08-01 to "
                             "1989-09-30"),
            std::string::npos)
      << list.output;
  EXPECT_NE(list.output.find("2 copies take "), std::string::npos) << list.output;

  EXPECT_EQ(RemoveKeptCopyNamed(k->f.t.dos, copies[1]).status, BooksRefused);
  EXPECT_EQ(RemoveKeptCopyNamed(k->f.t.dos, "1999-01-01 before nothing").status, BooksRefused);
  EXPECT_EQ(RestoreKeptCopy(k->f.t.dos, "1999-01-01 before nothing").status, BooksRefused);
  EXPECT_EQ(k->Copies(), copies);
  EXPECT_EQ(RemoveKeptCopyNamed(k->f.t.dos, copies[0]).status, 0);
  EXPECT_EQ(k->Copies(), std::vector<std::string>{copies[1]});
}

// Oldest first, as `ls` shows them, except that " 10" comes after " 9": the newest is
// the last, and never removed.
TEST(KeptBooks, CopiesAreInTheOrderTheyWereMadeAndTheLastIsNeverRemoved) {
  KeptLedger k(JulyControlRecord());
  const std::vector<std::string> made = {"1989-07-15 before journal clearing", "1989-07-15 before period close",
                                         "1989-07-15 before period close 2", "1989-07-15 before period close 9",
                                         "1989-07-15 before period close 10", "1989-08-01 before restore"};
  std::filesystem::create_directories(k.Kept() + "/.making 1989-09-01 before period close");
  for (auto at = made.rbegin(); at != made.rend(); ++at) std::filesystem::create_directory(k.Kept() + "/" + *at);
  EXPECT_EQ(k.Copies(), made);
  EXPECT_EQ(RemoveKeptCopyNamed(k.f.t.dos, made.back()).status, BooksRefused);
  EXPECT_EQ(RemoveKeptCopyNamed(k.f.t.dos, made[4]).status, 0);
  EXPECT_EQ(k.Copies().size(), made.size() - 1);
  // The removal, a writer, cleared away what a crash left.
  EXPECT_FALSE(std::filesystem::exists(k.Kept() + "/.making 1989-09-01 before period close"));
}

// A copy is outside input once it lies on the disk: a damaged one is listed as such and
// never restored.
TEST(KeptBooks, ADamagedCopyIsListedAsSuchAndNeverPutInPlaceOfTheBooks) {
  const std::pair<const char*, std::string> damages[] = {
      {"SCR.TFD", "short"}, {"LEDGER.TFD", std::string(700, '\xff')}, {"INDEX.TFD", ""}};
  for (const auto& [file, bytes] : damages) {
    SCOPED_TRACE(file);
    auto k = Prepared(PeriodClose());
    RunClose(*k, PeriodClose());
    const Books closed = BooksIn(k->Folder());
    WriteHostFile(k->Kept() + "/" + PeriodClose().copy + "/" + file, bytes);
    const BooksOutcome list = ListKeptCopies(k->f.t.dos);
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.output.find(PeriodClose().copy + "          cannot be read: "), std::string::npos) << list.output;
    const BooksOutcome restore = RestoreKeptCopy(k->f.t.dos, PeriodClose().copy);
    EXPECT_EQ(restore.status, BooksRefused);
    EXPECT_NE(restore.error.find("cannot be read, so it is not restored"), std::string::npos) << restore.error;
    EXPECT_EQ(BooksIn(k->Folder()), closed);
    EXPECT_EQ(k->Copies().size(), 1u);
  }
}

TEST(KeptBooks, BooksThatAreGoneAreRestoredWithNothingOfThemToKeep) {
  for (const char* gone : {"SCR.TFD", "LEDGER.TFD"}) {
    SCOPED_TRACE(gone);
    auto k = Prepared(PeriodClose());
    const Books before = BooksIn(k->Folder());
    RunClose(*k, PeriodClose());
    std::filesystem::remove(k->f.File(gone));
    const BooksOutcome restored = RestoreKeptCopy(k->f.t.dos, PeriodClose().copy);
    EXPECT_EQ(restored.status, 0) << restored.error;
    EXPECT_NE(restored.output.find("nothing of them to keep"), std::string::npos) << restored.output;
    EXPECT_EQ(BooksIn(k->Folder()), before);
    EXPECT_EQ(k->Copies(), std::vector<std::string>{PeriodClose().copy});
  }
}

TEST(KeptBooks, RestoreAndRemoveAreRefusedWhileAnotherProgramChangesTheBooks) {
  auto k = Prepared(PeriodClose());
  RunClose(*k, PeriodClose());
  RunClose(*k, Closes()[2]);
  const Books books = BooksIn(k->Folder());
  HeldLock tfd;
  bool undone = false;
  ASSERT_EQ(TakeDataFiles(k->f.t.dos, "C:SCR.TFD", FileLock::Exclusive, tfd, undone), DataAccess::Granted);
  const BooksOutcome restore = RestoreKeptCopy(k->f.t.dos, PeriodClose().copy);
  EXPECT_EQ(restore.status, BooksRefused);
  EXPECT_NE(restore.error.find("in use by another program"), std::string::npos) << restore.error;
  EXPECT_EQ(RemoveKeptCopyNamed(k->f.t.dos, PeriodClose().copy).status, BooksRefused);
  EXPECT_EQ(BooksIn(k->Folder()), books);
  EXPECT_EQ(k->Copies().size(), 2u);
}

}  // namespace
}  // namespace tf
