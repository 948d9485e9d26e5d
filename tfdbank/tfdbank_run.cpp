/*
 * Runs the bank import and the bank reconciliation against the ledger on one drive and hands back
 * a BankRun with a status, output and failure text. Both entry points pass a body to WithBooks,
 * which takes the exclusive lock on the data files, opens the account files, runs the body and
 * closes them again. Each body reads the bank register, finds the bank account, gathers its lines
 * from the history files and then the journal, works out the result, and only then writes. A
 * refusal sets status 2, and a ProgramEnd thrown by the ledger's code becomes a status with a
 * failure text.
 */
#include "tfdbank/tfdbank_run.h"

#include <algorithm>
#include <functional>

#include "ledger/journal_history.h"
#include "ledger/book_change.h"
#include "ledger/data_files.h"
#include "ledger/transaction_entry.h"
#include "platform/dos/screen.h"
#include "reports/printer_output.h"
#include "tfdbank/bank_import.h"
#include "tfdbank/reconcile.h"
#include "tfdbank/reconciliation_report.h"
#include "export/read_books.h"

namespace tf {

namespace {

// What the screen says when the ledger's code ended the run: its rows, run together.
std::string ScreenWords(const Screen& s) {
  std::string words;
  for (int row = 1; row <= ScreenRows; ++row) {
    std::string text = RowUtf8(s, row);
    // A row of blanks gives npos and is skipped before substr could use it. Otherwise both ends
    // are trimmed: in "  DISK FULL  " the first letter is at 2 and the last at 10, so 9 characters
    // stay.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    // Progress messages may still stand on the screen when the run ends; they do not say why it
    // ended.
    if (text.starts_with("Verifying") || text.starts_with("Posting") || text == "POSTED") continue;
    words += (words.empty() ? "" : " ") + text;
  }
  return words;
}

// Leaves run.output as it is, so an import refused after its preview still shows the preview.
int Refuse(BankRun& run, std::string why) {
  run.status = 2;
  run.failure = std::move(why);
  return 2;
}

// The books held for writing, the account files and the journal open, for `body`.
BankRun WithBooks(Dos& dos, char letter, const std::function<void(Ledger&, BankRun&)>& body) {
  BankRun run;
  // An empty key script takes the keyboard's place while the ledger's code runs, since nobody is
  // there to answer it.
  ScriptKeyboard nobody{{}};
  KeyboardScope keyboard(dos, nobody);
  LedgerSession session(dos, letter);
  Ledger& l = session.ledger;
  std::string storeFailure;
  // Keeps the store's own account of a fatal error, which the catch below prefers to the words on
  // the screen.
  l.store.fatalErrorReport = [&storeFailure](int code, const RecordFile* file, int32_t recordNumber) {
    storeFailure = StoreFailureText(code, file, recordNumber);
    return 2;
  };
  try {
    switch (TakeDataFiles(dos, l.files.controlFileName, FileLock::Exclusive, l.files.dataLock, run.changeUndone)) {
      case DataAccess::InUse:
      case DataAccess::Busy:
        Refuse(run, DataFilesInUseText(l) + ": another program or station is working with them; run tfdbank again "
                    "when that one has ended");
        return run;
      case DataAccess::CannotUndo:
        Refuse(run, "the data files on drive " + l.files.dataDrive +
                        " were left half changed and the drive takes no writes; make it writable and try again");
        return run;
      // Missing is no refusal yet: DataFilesExist below finds the same gap and names the drive.
      case DataAccess::Missing:
      case DataAccess::Granted: break;
    }
    if (!DataFilesExist(l)) {
      Refuse(run, "DATA FILES NOT FOUND ON DRIVE " + l.files.dataDrive);
      return run;
    }
    OpenAccountFiles(l);
    // Must come before the body, which relies on the control record's counts, such as
    // journalEntriesUsed as the limit for reading the journal.
    RefuseDamagedCounters(l);
    body(l, run);
  } catch (const ProgramEnd& end) {
    // A ProgramEnd with code 0 would pass for success, so it becomes 2; other codes go through
    // unchanged. The output is dropped so that a half-done run shows no result.
    run.status = end.code == 0 ? 2 : end.code;
    run.output.clear();
    run.failure = !storeFailure.empty() ? storeFailure : ScreenWords(dos.screen);
  }
  CloseJournal(l);
  CloseAccountFiles(l);
  return run;
}

// Fills `bank` only when it returns true. On false the refusal is already in `run`, so the caller
// just returns.
bool BankAccountOf(Ledger& l, const BankRules& rules, AccountRecord& bank, BankRun& run) {
  AccountBytes stored{};
  int32_t record = 0;
  if (FindAccount(l, rules.bankAccount, stored, record)) {
    bank = DecodeAccountRecord(stored);
    return true;
  }
  Refuse(run, "the rules file's bank account " + rules.bankAccount + " is not in the chart of accounts");
  return false;
}

// Appends the file's records to `journal` and returns an empty string, or returns the reason it
// could not. A file that does not exist counts as an empty journal, not as a failure.
std::string ReadJournalFile(Dos& dos, const std::string& name, int64_t most, std::vector<JournalRecord>& journal) {
  FileHandle h;
  const DosResult opened = DosOpen(dos, name, OpenMode::ReadOnly, h);
  if (opened.code == DosFileNotFound) return {};
  if (!opened.ok()) return name + ": cannot be opened: " + DosResultReason(opened);
  uint64_t size = 0;
  DosSize(dos, h, size);
  // The division drops an incomplete record at the end, and `most` caps the rest: a file of 100
  // records with `most` at 40 gives 40.
  const int64_t records = std::min<int64_t>(int64_t(size / JournalRecordSize), most);
  std::vector<uint8_t> bytes(size_t(records) * JournalRecordSize);
  size_t got = 0;
  const DosResult read = DosRead(dos, h, 0, bytes, got);
  DosClose(dos, h);
  if (!read.ok() || got != bytes.size()) return name + ": cannot be read";
  for (size_t at = 0; at < bytes.size(); at += JournalRecordSize)
    journal.push_back(DecodeJournalRecord(std::span(bytes).subspan(at, JournalRecordSize)));
  return {};
}

// The bank account's lines of the history files, oldest first in the order they were
// cleared (numbers wrap after 32767), then of the journal.
std::string ReadBankLines(Ledger& l, const std::string& bankAccount, std::vector<BankLine>& lines) {
  for (const std::string& name : HistoryFileNames(l)) {
    std::vector<JournalRecord> journal;
    if (std::string failure = ReadJournalFile(l.con.dos, name, INT64_MAX, journal); !failure.empty()) return failure;
    AddBankLines(journal, bankAccount, lines);
  }
  std::vector<JournalRecord> journal;
  // Only the entries in use are read; records beyond that count are not part of the journal.
  if (std::string failure = ReadJournalFile(l.con.dos, l.files.journalFileName, l.control.journalEntriesUsed, journal);
      !failure.empty())
    return failure;
  AddBankLines(journal, bankAccount, lines);
  return {};
}

void Import(Ledger& l, BankRun& run, const ImportRequest& q) {
  BankRegister reg;
  if (std::string failure = ReadBankRegister(l, reg); !failure.empty()) return void(Refuse(run, failure));
  AccountRecord bank;
  if (!BankAccountOf(l, q.rules, bank, run)) return;
  std::vector<BankLine> lines;
  if (std::string failure = ReadBankLines(l, q.rules.bankAccount, lines); !failure.empty())
    return void(Refuse(run, failure));
  // The callback tells the planner whether an account number is in the chart; the record it finds
  // is thrown away.
  const ImportPlan plan = PlanImport(q.statement, q.rules, l.control, reg, lines, [&l](const std::string& number) {
    AccountBytes stored{};
    int32_t record = 0;
    return FindAccount(l, number, stored, record);
  });
  run.output = PreviewText(plan, q.rules, bank.title);
  if (!q.post) {
    run.output += plan.toPost == 0 ? "Nothing to post.\n"
                                   : "Nothing was posted; with --post the rows to post above are posted.\n";
    return;
  }
  if (plan.toPost == 0) return void(run.output += "Nothing to post.\n");
  // All rows are posted or none: with a capacity of 500 and 498 entries used, 2 are free and a
  // plan of 3 rows is refused whole.
  const int free = std::max(0, l.control.journalCapacity - l.control.journalEntriesUsed);
  if (free < plan.toPost)
    return void(Refuse(run, "not enough room in the journal: " + std::to_string(plan.toPost) + " entries wanted, " +
                                std::to_string(free) +
                                " free; nothing was posted. The journal report's clearing (tfd, choice 2) makes room."));
  if (DiskFreeBytes(l.con.dos, l.files.dataDrive[0]).value() < double(MinimumFreeBytes))
    return void(Refuse(run, "not enough room on drive " + l.files.dataDrive + "; nothing was posted"));
  // A hang-up ends the run before the change; once begun, the change is finished.
  if (HangUpPending()) return void(run.output += "Hung up: nothing was posted.\n");
  const int16_t first = PostPlan(l, plan, q.rules, reg);
  // The last number is read from the control record after posting, because first + toPost - 1
  // fails at the wrap: 3 rows from 32766 would give 32768, past the highest number, 32767.
  run.output += plan.toPost == 1 ? "Posted 1 row as transaction " + std::to_string(first) + ".\n"
                                 : "Posted " + std::to_string(plan.toPost) + " rows as transactions " +
                                       std::to_string(first) + " to " + std::to_string(l.control.lastTransactionNumber) +
                                       ".\n";
}

void ReconcileBooks(Ledger& l, BankRun& run, const ReconcileRequest& q) {
  BankRegister reg;
  if (std::string failure = ReadBankRegister(l, reg); !failure.empty()) return void(Refuse(run, failure));
  AccountRecord bank;
  if (!BankAccountOf(l, q.rules, bank, run)) return;
  // The test is for presence, not value, so an ending balance of 0 in the request still overrides
  // the statement's.
  const std::optional<int64_t> ending = q.endingBalance ? q.endingBalance : q.statement.endingBalance;
  if (!ending) return void(Refuse(run, q.statementName + ": the statement gives no ending balance; give it with --ending-balance"));
  std::vector<BankLine> lines;
  if (std::string failure = ReadBankLines(l, q.rules.bankAccount, lines); !failure.empty())
    return void(Refuse(run, failure));
  // The balance of a credit account changes sign: 1,250.00 on a "C" account enters the
  // reconciliation as -1,250.00.
  const Real6 books = bank.debitCredit == "C" ? -bank.yearToDateBalance : bank.yearToDateBalance;
  const Reconciliation rec = Reconcile(q.statement, q.rules, lines, reg, books, *ending);
  // With nothing newly cleared, no change to the books is begun. The commit comes before the
  // report, so trouble in printing does not take the clearing back.
  if (!rec.newlyCleared.empty()) {
    BookChange change(l);
    AppendToBankRegister(l, reg, rec.newlyCleared);
    change.Commit();
  }
  Reports r(l);
  PrintBankReconciliation(r, {rec, lines, q.rules.bankAccount, bank.title, q.statementName});
  EndPrintJob(r);
  int matched = 0, unmatched = 0;
  for (const RowOutcome& o : rec.rows) (o.clearedBefore || o.line >= 0 ? matched : unmatched)++;
  run.output = std::to_string(matched) + " statement rows matched (" + std::to_string(rec.newlyCleared.size()) +
               " cleared now), " + std::to_string(unmatched) + " with no journal line; difference " +
               FormatThousands(rec.difference.amount(), 1, 2) + "\n";
}

}  // namespace

BankRun RunBankImport(Dos& dos, const ImportRequest& request, char driveLetter) {
  return WithBooks(dos, driveLetter, [&request](Ledger& l, BankRun& run) { Import(l, run, request); });
}

BankRun RunBankReconcile(Dos& dos, const ReconcileRequest& request, char driveLetter) {
  return WithBooks(dos, driveLetter, [&request](Ledger& l, BankRun& run) { ReconcileBooks(l, run, request); });
}

}  // namespace tf
