#include "tfdreport/tfdreport_run.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <typeinfo>

#include "export/read_books.h"
#include "ledger/journal_history.h"
#include "platform/dos/screen.h"
#include "reports/printer_output.h"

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

// What the selection reads once the data files are open: the control record as
// stored, with the accounts counted. Counters that contradict the journal are refused
// whatever is chosen, as tfd refuses them at its start: the balances were posted by
// the same changes as the lines.
std::string ReadLedgerForReports(Ledger& l) {
  if (std::string failure = ReadCheckedControl(l, l.control); !failure.empty()) return failure;
  l.control.accountsUsed = int16_t(UsedRecordCount(l.files.ledger));
  if (std::string damage = CheckJournalAgainstControl(l, l.control); !damage.empty())
    return damage + "; tallyfold(5) says how to mend the books";
  return {};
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

// The printer of `dos` for as long as it lives.
class PrinterScope {
 public:
  PrinterScope(Dos& dos, Printer& printer) : dos_(dos), before_(dos.printer) { dos.printer = &printer; }
  ~PrinterScope() { dos_.printer = before_; }
  PrinterScope(const PrinterScope&) = delete;
  PrinterScope& operator=(const PrinterScope&) = delete;

 private:
  Dos& dos_;
  Printer* before_;
};

// One run of `read` on the books of drive `driveLetter`, opened for reading with the
// control record read and the accounts counted, its printing into `printed`; `stands`
// false when a change overtook the read. The books are closed again whatever happens.
using BooksReading = std::function<std::string(Ledger&, ReportsRun&)>;
void ReadOnce(Dos& dos, char driveLetter, const BooksReading& read, Printer& printed, ReportsRun& run,
              bool& stands) {
  PrinterScope printer(dos, printed);
  LedgerSession session(dos, driveLetter);
  Ledger& l = session.ledger;
  std::string& failure = run.failure;
  ReportStoreFailureIn(l.store, failure);
  bool undone = false;
  try {
    failure = OpenBooksForReading(l, undone);
    if (failure.empty()) failure = ReadLedgerForReports(l);
    if (failure.empty()) failure = read(l, run);
  } catch (const ProgramEnd&) {
    // The store said why; otherwise the screen says what tfd would have shown.
    if (failure.empty()) failure = "the reports ended: " + LastWords(dos.screen);
  }
  run.changeUndone = run.changeUndone || undone;
  stands = l.files.dataLock.ReadStands();
  CloseBooksAfterReading(l);
}

// The jobs of a run that stood, to the machine's own printer as they were printed. A
// memory printer that holds nothing yet (a tool machine's) takes them whole: a copy of
// a long printout costs a page fault for every page of it.
void PassOn(MemoryPrinter& printed, Printer& printer) {
  auto* memory = typeid(printer) == typeid(MemoryPrinter) ? static_cast<MemoryPrinter*>(&printer) : nullptr;
  if (memory != nullptr && memory->data.empty() && memory->jobEnds.empty()) {
    memory->data = std::move(printed.data);
    memory->jobEnds = std::move(printed.jobEnds);
    return;
  }
  size_t from = 0;
  for (size_t end : printed.jobEnds) {
    size_t taken = 0;
    printer.Write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(printed.data.data()) + from, end - from),
                  taken);
    printer.EndJob();
    from = end;
  }
  if (from < printed.data.size()) {
    size_t taken = 0;
    printer.Write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(printed.data.data()) + from,
                                           printed.data.size() - from),
                  taken);
  }
}

// `read` until a read stands (or the tries run out); what it printed then goes to the
// machine's printer, or went to `streamed` as it was printed.
ReportsRun ReadUntilItStands(Dos& dos, char driveLetter, const BooksReading& read,
                             StreamedPrintout* streamed = nullptr) {
  ReportsRun run;
  // The printing polls see no key; a wait for one ends the run.
  ScriptKeyboard nobody{{}};
  KeyboardScope keyboard(dos, nobody);
  for (int tries = 1;; ++tries) {
    MemoryPrinter printed;
    bool stands = true;
    run.failure.clear();
    run.notes.clear();
    ReadOnce(dos, driveLetter, read, streamed ? static_cast<Printer&>(*streamed) : printed, run, stands);
    if (stands) {
      if (run.failure.empty() && dos.printer && !streamed) PassOn(printed, *dos.printer);
      return run;
    }
    if (tries == OvertakenReadTries) {
      run.failure = OvertakenReadText();
      return run;
    }
    if (streamed && !streamed->StartAgain()) {
      run.failure = std::string("the printout could not start again: ") + std::strerror(errno);
      return run;
    }
  }
}

}  // namespace

ReportsRun PrintReportsOfLedger(Dos& dos, const ReportSelection& selection, char driveLetter) {
  ReportsRequest request;
  request.selection = selection;
  return PrintReportsOfLedger(dos, request, driveLetter);
}

ReportsRun PrintReportsOfLedger(Dos& dos, const ReportsRequest& request, char driveLetter) {
  return ReadUntilItStands(dos, driveLetter,
                           [&request](Ledger& l, ReportsRun& run) { return PrintReports(l, request, run); });
}

ReportsRun PrintReportsOfLedger(Dos& dos, const ReportsRequest& request, char driveLetter, StreamedPrintout& printout) {
  return ReadUntilItStands(
      dos, driveLetter, [&request](Ledger& l, ReportsRun& run) { return PrintReports(l, request, run); }, &printout);
}

ReportsRun ReadAccountHistoriesOfLedger(Dos& dos, const std::vector<AccountRange>& ranges,
                                        AccountHistories& histories, char driveLetter) {
  return ReadUntilItStands(dos, driveLetter, [&](Ledger& l, ReportsRun&) {
    return ReadAccountHistories(l, ranges, histories);
  });
}

}  // namespace tf
