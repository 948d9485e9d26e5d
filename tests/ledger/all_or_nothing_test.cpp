// Every change to the books is all or nothing. Each operation, on a small ledger, is run
// once to count its writes; then it is stopped at each of them (whole or cut short, and
// for a sample by a real SIGKILL of a child process), and the next start finds the
// store sound, the books in balance and every file byte for byte as before the change
// or as after it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>

#include "changes/rollback.h"
#include "jrnlinfo/jrnlinfo.h"
#include "ledger/account_screen.h"
#include "ledger/book_change.h"
#include "ledger/closes.h"
#include "ledger/data_files.h"
#include "ledger/posting.h"
#include "ledger/system_control.h"
#include "startup/tfdstart.h"
#include "platform/dos/line_console.h"
#include "store/store_check.h"
#include "tests/support/ledger/ledger_contents.h"
#include "tests/support/ledger/ledger_fixture.h"
#include "export/export_books.h"

namespace tf {
namespace {

using Folder = std::map<std::string, std::string>;

// Every file of drive C but the rollback files and the change count (which counts
// every change begun, undone or not), with its bytes (the kept copies in their folder
// have tests of their own).
Folder Snapshot(const LedgerFixture& f) {
  Folder files;
  for (const auto& e : std::filesystem::directory_iterator(f.t.driveC.path())) {
    const std::string name = e.path().filename().string();
    if (name != RollbackFileName && name != SettingsRollbackFileName && name != ChangeCountFileName &&
        !e.is_directory())
      files[name] = ReadHostFile(e.path().string());
  }
  return files;
}

// The state when the first `committed` changes of an operation stand: the files each
// one changes, as they are after the operation, the rest as before it.
Folder Between(const Folder& before, const Folder& after, const std::vector<std::vector<std::string>>& changes,
               size_t committed) {
  Folder state = before;
  for (size_t i = 0; i < committed; ++i) {
    for (const std::string& name : changes[i]) {
      auto found = after.find(name);
      if (found == after.end()) state.erase(name);
      else state[name] = found->second;
    }
  }
  return state;
}

JournalRecord Opening(int16_t number, std::string debit, std::string credit, double amount) {
  JournalRecord r;
  r.transactionDate = {1989, 7, 3};
  r.transactionNumber = number;
  r.debitAccount = std::move(debit);
  r.creditAccount = std::move(credit);
  r.amount = Real6(amount);
  r.memo = "Opening";
  return r;
}

// A balanced ledger whose journal holds its two postings: cash 500.00 (D) against
// payables 200.00 and the fund 300.00 (C).
void BalancedLedger(LedgerFixture& f) {
  f.AddAccount("100100", "Cash", Real6(500.0));
  f.AddAccount("200100", "Payable", Real6(200.0));
  f.AddAccount("300100", "Fund balance", Real6(300.0));
  f.AddAccount("600100", "Rent", Real6(0.0), Real6(1000.0), Real6(100.0));
  f.AddAccount("610100", "Supplies");
  f.WriteJournal({Opening(1, "100100", "200100", 200.0), Opening(2, "100100", "300100", 300.0)});
  ControlRecord control = JulyControlRecord();
  control.journalEntriesUsed = 2;
  control.lastTransactionNumber = 2;
  f.WriteControl(control);
}

// So many accounts that one more splits the index's root page.
void FullRootPage(LedgerFixture& f) {
  BalancedLedger(f);
  f.FillWithAssets(48);
}

int RunAccountsOn(LedgerFixture& f, AccountMode mode, std::string_view keys) {
  f.t.Keys(keys);
  return RunToEnd(f.t.dos, [&] { MaintainAccounts(f.ledger, mode); });
}

// TFDSTART's entry 5 on the balanced ledger: petty cash of 700.00, which the clearing
// account must balance.
void AddOpeningPettyCash(LedgerFixture& f) {
  f.t.Keys("100200{ENTER}Petty cash{ENTER}{ENTER}700{ENTER}yn");
  RunToEnd(f.t.dos, [&] { AddStartupAccounts(f.ledger); });
}

void RemoveDataFiles(LedgerFixture& f) {
  for (const char* name : {"SCR.TFD", "LEDGER.TFD", "INDEX.TFD"}) std::filesystem::remove(f.File(name));
}

struct Operation {
  const char* id;
  std::function<void(LedgerFixture&)> setUp;
  std::function<void(LedgerFixture&)> run;
  // The files of each change the operation commits, in order; empty: one change of all.
  std::vector<std::vector<std::string>> changes;
  bool journalHoldsThePeriod = true;  // false after a clearing: the lines are in the history file
};

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> operations = {
      {"PostingThreeLines", BalancedLedger,
       [](LedgerFixture& f) {
         InstallLedgerHangUpHook(f.ledger);
         f.t.Keys("1{ENTER}600100{ENTER}60{ENTER}610100{ENTER}40{ENTER}{ENTER}100100{ENTER}100{ENTER}{ENTER}"
                  "Bills{ENTER}yn");
         RunToEnd(f.t.dos, [&] { PostLedgerAccounts(f.ledger); });
       },
       {}},
      {"ChangingAJournalMemoInTheBrowser", BalancedLedger,
       [](LedgerFixture& f) {
         f.t.Keys("4{ENTER}C{F2}Paid in full{ENTER}{ESC}{ESC}");
         RunToEnd(f.t.dos, [&] { PostLedgerAccounts(f.ledger); });
       },
       {}},
      {"AddingAnAccountThatSplitsTheRootPage", FullRootPage,
       [](LedgerFixture& f) { RunAccountsOn(f, AddMode, "500100{ENTER}Grants{ENTER}{ENTER}{ENTER}{ENTER}yn"); }, {}},
      {"ChangingAnAccount", BalancedLedger,
       [](LedgerFixture& f) {
         RunAccountsOn(f, ViewMode, "600100{ENTER}C{F2}Rent and utilities{ENTER}{F2}1200{ENTER}{F2}300{ENTER}y");
       },
       {}},
      {"DeletingAnAccount", FullRootPage,
       [](LedgerFixture& f) { RunAccountsOn(f, DeleteMode, "610100{ENTER}yn"); }, {}},
      {"TfdStartUpWritingConfigThenTheProcessingDate", BalancedLedger,
       [](LedgerFixture& f) {
         f.t.Keys(" {ENTER}{F2}07311989{ENTER}");
         RunToEnd(f.t.dos, [&] { RunTfd(f.t.dos); });
       },
       {{"CONFIG.TFD"}, {"SCR.TFD"}}},
      {"ClosingThePeriod", BalancedLedger,
       [](LedgerFixture& f) {
         InstallLedgerHangUpHook(f.ledger);
         f.t.Keys("08311989{ENTER} ");
         RunToEnd(f.t.dos, [&] { ClosePeriod(f.ledger); });
       },
       {}},
      {"ClearingTheJournalOverAnOlderHistoryFile",
       [](LedgerFixture& f) {
         BalancedLedger(f);
         WriteHostFile(f.File("TR00002.TFD"), "an older history file of the same name");
       },
       [](LedgerFixture& f) {
         OpenAccountFiles(f.ledger);
         OpenJournal(f.ledger);
         RunToEnd(f.t.dos, [&] { ClearJournal(f.ledger); });
         CloseJournal(f.ledger);
         CloseAccountFiles(f.ledger);
       },
       {},
       false},
      {"ChangingThePrinterCodesOfTheSystemControl", BalancedLedger,
       [](LedgerFixture& f) {
         f.t.Keys("2{ENTER}{ENTER}{F2}27{ENTER}0{ENTER}15{ENTER}0{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER} {ESC}");
         RunToEnd(f.t.dos, [&] { MaintainSystemControl(f.ledger); });
       },
       {}},
      {"TfdstartAddingAnOpeningAccount", BalancedLedger, AddOpeningPettyCash, {}},
      {"TfdstartDeletingAnOpeningAccount",
       [](LedgerFixture& f) {
         BalancedLedger(f);
         AddOpeningPettyCash(f);
         f.t.Restart();  // that run of TFDSTART ended: its emptied rollback file is gone
       },
       [](LedgerFixture& f) {
         f.t.Keys("100200{ENTER}yn");
         RunToEnd(f.t.dos, [&] { DeleteStartupAccounts(f.ledger); });
       },
       {}},
      {"TfdstartCreatingALedger", RemoveDataFiles,
       [](LedgerFixture& f) {
         f.t.Keys(std::string(" {ENTER}01011989{ENTER}07011989{ENTER}07311989{ENTER}12311989{ENTER} "));
         RunToEnd(f.t.dos, [&] { RunStartup(f.t.dos); });
       },
       {{"SCR.TFD", "LEDGER.TFD", "INDEX.TFD"}, {"CONFIG.TFD"}}},
  };
  return operations;
}

std::unique_ptr<LedgerFixture> Prepared(const Operation& op) {
  auto f = std::make_unique<LedgerFixture>();
  op.setUp(*f);
  return f;
}

std::string DifferingFiles(const Folder& a, const Folder& b) {
  std::string names;
  Folder all = a;
  all.insert(b.begin(), b.end());
  for (const auto& [name, bytes] : all) {
    const auto x = a.find(name), y = b.find(name);
    if (x == a.end() || y == b.end() || x->second != y->second) names += name + " ";
  }
  return names;
}

// What the next start does first, then the checks: the files are one of the states
// allowed, the store is sound, the books balance and the journal agrees with them.
void ExpectWholeAtNextStart(LedgerFixture& f, const std::vector<Folder>& allowed, bool journalHoldsThePeriod) {
  if (HostFileExists(f.File("SCR.TFD"))) {
    HeldLock lock;
    bool undone = false;
    EXPECT_EQ(TakeDataFiles(f.t.dos, "C:SCR.TFD", FileLock::Exclusive, lock, undone), DataAccess::Granted);
    EXPECT_EQ(PlayBackRollback(*f.t.dos.files, "C:SCR.TFD"), PlayBackResult::NothingToDo);  // nothing left to undo
  }
  PlayBackRollback(*f.t.dos.files, "CONFIG.TFD", SettingsRollbackFileName);
  EXPECT_EQ(PlayBackRollback(*f.t.dos.files, "CONFIG.TFD", SettingsRollbackFileName), PlayBackResult::NothingToDo);
  const Folder now = Snapshot(f);
  bool known = false;
  for (const Folder& state : allowed) known |= now == state;
  EXPECT_TRUE(known) << "the files are in none of the states before, between or after the changes; unlike before: "
                     << DifferingFiles(now, allowed.front()) << "; unlike after: " << DifferingFiles(now, allowed.back());
  if (!HostFileExists(f.File("SCR.TFD"))) return;
  EXPECT_EQ(CheckKeyedStore(f.t.dos, "C:LEDGER.TFD", "C:INDEX.TFD"), std::vector<std::string>{});
  const LedgerContents c = ReadLedger(f.t.dos);
  ExpectBooksInBalance(c);
  if (journalHoldsThePeriod) ExpectJournalAgreesWithBalances(c);
  EXPECT_EQ(c.control.journalEntriesUsed, int(c.journal.size()));
}

// Stopped in a child process by SIGKILL at change k; the parent then starts afresh.
void KillChildAt(const Operation& op, uint64_t k, const std::vector<Folder>& allowed) {
  auto f = Prepared(op);
  const pid_t child = ::fork();
  if (child == 0) {
    f->t.files->StopAtChange(k, -1, true);
    try {
      op.run(*f);
    } catch (...) {
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  ExpectWholeAtNextStart(*f, allowed, op.journalHoldsThePeriod);
}

class AllOrNothing : public ::testing::TestWithParam<size_t> {};

TEST_P(AllOrNothing, StoppedAtAnyWriteWholeOrTornTheNextStartFindsTheBooksBeforeOrAfter) {
  const Operation& op = Operations()[GetParam()];
  auto counted = Prepared(op);
  const Folder before = Snapshot(*counted);
  counted->t.files->StopAtChange(0);
  op.run(*counted);
  const uint64_t n = counted->t.files->ChangeCount();
  const Folder after = Snapshot(*counted);
  ASSERT_NE(before, after);
  ASSERT_GT(n, 2u);
  std::vector<Folder> allowed;
  const std::vector<std::vector<std::string>> changes =
      op.changes.empty() ? std::vector<std::vector<std::string>>{{}} : op.changes;
  for (size_t i = 0; i <= changes.size(); ++i) allowed.push_back(Between(before, after, changes, i));
  allowed.push_back(after);

  std::mt19937 random(unsigned(GetParam()) + 1);
  for (uint64_t k = 1; k <= n; ++k) {
    for (bool torn : {false, true}) {
      SCOPED_TRACE("stopped at change " + std::to_string(k) + " of " + std::to_string(n) + (torn ? ", torn" : ""));
      auto f = Prepared(op);
      f->t.files->StopAtChange(k, torn ? long(random() % 300 + 1) : -1);
      EXPECT_THROW(op.run(*f), SimulatedCrash);
      f->t.Restart();
      ExpectWholeAtNextStart(*f, allowed, op.journalHoldsThePeriod);
    }
  }
  for (uint64_t k : {uint64_t(1), n / 3 + 1, n / 2 + 1, n}) {
    SCOPED_TRACE("killed at change " + std::to_string(k) + " of " + std::to_string(n));
    KillChildAt(op, k, allowed);
  }
}

// A posting stopped half way, then one program started: it plays the rollback file back
// before anything else and says so in its one line.
TEST(AllOrNothingAtStart, EveryProgramThatOpensTheLedgerUndoesAnInterruptedChangeFirst) {
  const Operation& posting = Operations()[0];
  struct Start {
    const char* program;
    std::function<std::string(LedgerFixture&)> run;  // what the user saw
  };
  const Start starts[] = {
      {"tfd",
       [](LedgerFixture& f) {
         f.t.Keys(" {ENTER}");
         RunToEnd(f.t.dos, [&] { RunTfd(f.t.dos); });
         return f.t.ScreenText();
       }},
      {"tfdstart",
       [](LedgerFixture& f) {
         f.t.Keys(" {ENTER}");
         RunToEnd(f.t.dos, [&] { RunStartup(f.t.dos); });
         return f.t.ScreenText();
       }},
      {"jrnlinfo",
       [](LedgerFixture& f) {
         TestLineBackend backend;
         LineConsole console{&backend, &f.t.clock};
         const std::vector<std::string> args = {"C:TRANJRNL.TFD"};
         EXPECT_EQ(RunLineProgram(console, [&] { return RunJrnlinfo(args, console, f.t.dos); }), 0);
         EXPECT_NE(backend.output.find("It contains 2 physical records."), std::string::npos) << backend.output;
         return backend.output;
       }},
      {"tfdexport",
       [](LedgerFixture& f) {
         Books books;
         EXPECT_EQ(ReadBooks(f.t.dos, books), "");
         EXPECT_EQ(books.journal.size(), 2u);
         return std::string(books.changeUndone ? ChangeUndoneNotice : "");
       }},
  };
  for (const Start& start : starts) {
    SCOPED_TRACE(start.program);
    auto f = Prepared(posting);
    const Folder before = Snapshot(*f);
    f->t.files->StopAtChange(8);
    EXPECT_THROW(posting.run(*f), SimulatedCrash);
    f->t.Restart();
    ASSERT_TRUE(HostFileExists(f->File(RollbackFileName)));
    ASSERT_NE(Snapshot(*f), before);
    const std::string seen = start.run(*f);
    EXPECT_NE(seen.find(ChangeUndoneNotice), std::string::npos) << seen;
    EXPECT_FALSE(HostFileExists(f->File(RollbackFileName)));
    const Folder now = Snapshot(*f);
    for (const char* name : {"LEDGER.TFD", "INDEX.TFD", "TRANJRNL.TFD"}) EXPECT_EQ(now.at(name), before.at(name)) << name;
  }
}

std::string OperationId(const ::testing::TestParamInfo<size_t>& info) { return Operations()[info.param].id; }

INSTANTIATE_TEST_SUITE_P(Operations, AllOrNothing, ::testing::Range(size_t(0), Operations().size()), OperationId);

}  // namespace
}  // namespace tf
