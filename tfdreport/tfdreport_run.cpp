#include "tfdreport/tfdreport_run.h"

#include <functional>

#include "ledger/journal_history.h"
#include "platform/dos/screen.h"
#include "reports/printer_output.h"
#include "export/read_books.h"

namespace tf {

namespace {

std::string TrimmedRow(const Screen& s, int row) {
  std::string text = RowUtf8(s, row);
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The last words on the screen: where tfd shows why it ends.
std::string LastWords(const Screen& s) {
  for (int row = ScreenRows; row >= 1; --row)
    if (std::string text = TrimmedRow(s, row); !text.empty()) return text;
  return {};
}

// The keyboard of `dos` for as long as it lives.
class KeyboardScope {
 public:
  KeyboardScope(Dos& dos, Keyboard& keys) : dos_(dos), before_(dos.keyboard) { dos.keyboard = &keys; }
  ~KeyboardScope() { dos_.keyboard = before_; }
  KeyboardScope(const KeyboardScope&) = delete;
  KeyboardScope& operator=(const KeyboardScope&) = delete;

 private:
  Dos& dos_;
  Keyboard* before_;
};

bool PrintsTheJournal(const ReportsRequest& request) {
  return request.selection[ChooseJournal] && request.journalFile.empty();
}

// What the selection reads once the data files are open: the control record as
// stored, with the accounts counted.
std::string ReadLedgerForReports(Ledger& l, const ReportsRequest& request) {
  if (std::string failure = ReadCheckedControl(l, l.control); !failure.empty()) return failure;
  l.control.accountsUsed = int16_t(UsedRecordCount(l.files.ledger));
  const bool readsJournal = PrintsTheJournal(request) || !request.accounts.empty();
  return readsJournal ? CheckJournalAgainstControl(l, l.control) : std::string();
}

// A name without a folder is one of the data folder's.
std::string JournalFileName(const Ledger& l, const std::string& name) {
  if (name.find_first_of("/:\\") != std::string::npos) return name;
  return l.files.dataDrive + ":" + name;
}

std::string MissingNote(const std::vector<MissingTransactions>& missing, std::string_view what) {
  return MissingText(missing) + " are in no journal of the folder (a history file is missing)" + std::string(what);
}

// Every history file, then the journal itself; the numbers no journal holds noted.
std::string PrintEveryJournal(Reports& r, ReportEntry printJournal, ReportsRun& run) {
  Ledger& l = r.ledger;
  std::vector<int16_t> numbers;
  for (const std::string& name : HistoryFileNames(l)) {
    HistoryJournal history{name, {}};
    if (std::string failure = ReadJournalFile(l, name, history.lines); !failure.empty()) return failure;
    for (const JournalRecord& j : history.lines) numbers.push_back(j.transactionNumber);
    PrintHistoryJournal(r, history);
    EndPrintJob(r);
  }
  std::vector<JournalRecord> journal;
  if (std::string failure = ReadCountedJournalLines(l, journal); !failure.empty()) return failure;
  for (const JournalRecord& j : journal) numbers.push_back(j.transactionNumber);
  printJournal(r);
  const std::vector<MissingTransactions> missing = MissingNumbers(numbers, l.control.lastTransactionNumber);
  if (!missing.empty()) run.notes.push_back(MissingNote(missing, ""));
  return {};
}

std::string PrintJournalReports(Reports& r, const ReportsRequest& request, ReportEntry printJournal, ReportsRun& run) {
  if (request.history) return PrintEveryJournal(r, printJournal, run);
  if (request.journalFile.empty()) {
    printJournal(r);
    return {};
  }
  HistoryJournal history{JournalFileName(r.ledger, request.journalFile), {}};
  if (std::string failure = ReadJournalFile(r.ledger, history.fileName, history.lines); !failure.empty())
    return failure;
  PrintHistoryJournal(r, history);
  EndPrintJob(r);
  return {};
}

std::string PrintAccounts(Reports& r, const ReportsRequest& request, ReportsRun& run) {
  AccountHistories histories;
  if (std::string failure = ReadAccountHistories(r.ledger, request.accounts, histories); !failure.empty())
    return failure;
  PrintAccountHistories(r, histories);
  EndPrintJob(r);
  if (!histories.BalancesKnown())
    run.notes.push_back(MissingNote(histories.missing, ", so the account histories show no balances but the year's last"));
  return {};
}

std::string PrintReports(Ledger& l, const ReportsRequest& request, ReportsRun& run) {
  Reports r(l);
  r.selection = request.selection;
  r.offerJournalClearing = false;
  std::string failure;
  // The journal, when there is one, was opened with the other files, for reading.
  PrintChosenReports(r, [&](ReportEntry print) { failure = PrintJournalReports(r, request, print, run); });
  if (failure.empty() && !request.accounts.empty()) failure = PrintAccounts(r, request, run);
  return failure;
}

}  // namespace

ReportsRun PrintReportsOfLedger(Dos& dos, const ReportSelection& selection, char driveLetter) {
  ReportsRequest request;
  request.selection = selection;
  return PrintReportsOfLedger(dos, request, driveLetter);
}

namespace {

// `read` on the books of drive `driveLetter` opened for reading, the control record
// read and the accounts counted; the books closed again whatever happens.
ReportsRun WithBooksOpen(Dos& dos, char driveLetter, const ReportsRequest& request,
                         const std::function<std::string(Ledger&, ReportsRun&)>& read) {
  ReportsRun run;
  // The printing polls see no key; a wait for one ends the run.
  ScriptKeyboard nobody{{}};
  KeyboardScope keyboard(dos, nobody);
  LedgerSession session(dos, driveLetter);
  Ledger& l = session.ledger;
  std::string& failure = run.failure;
  l.store.fatalErrorReport = [&failure](int code, const RecordFile* file, int32_t recordNumber) {
    failure = StoreFailureText(code, file, recordNumber);
    return 2;
  };
  try {
    failure = OpenBooksForReading(l, run.changeUndone);
    if (failure.empty()) failure = ReadLedgerForReports(l, request);
    if (failure.empty()) failure = read(l, run);
  } catch (const ProgramEnd&) {
    // The store said why; otherwise the screen says what tfd would have shown.
    if (failure.empty()) failure = "the reports ended: " + LastWords(dos.screen);
  }
  CloseBooksAfterReading(l);
  return run;
}

}  // namespace

ReportsRun PrintReportsOfLedger(Dos& dos, const ReportsRequest& request, char driveLetter) {
  return WithBooksOpen(dos, driveLetter, request,
                       [&request](Ledger& l, ReportsRun& run) { return PrintReports(l, request, run); });
}

ReportsRun ReadAccountHistoriesOfLedger(Dos& dos, const std::vector<AccountRange>& ranges,
                                        AccountHistories& histories, char driveLetter) {
  ReportsRequest request;
  request.accounts = ranges;
  return WithBooksOpen(dos, driveLetter, request, [&](Ledger& l, ReportsRun&) {
    return ReadAccountHistories(l, ranges, histories);
  });
}

}  // namespace tf
