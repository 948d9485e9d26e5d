#include "tfdreport/tfdreport_run.h"

#include "platform/dos/screen.h"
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

void PrintReports(Ledger& l, const ReportSelection& selection) {
  Reports r(l);
  r.selection = selection;
  r.offerJournalClearing = false;
  // The journal, when there is one, was opened with the other files, for reading.
  PrintChosenReports(r, [&r](ReportEntry print) { print(r); });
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

// One run of the reports into `printed`; `stands` false when a change overtook the read.
void PrintReportsOnce(Dos& dos, const ReportSelection& selection, char driveLetter, MemoryPrinter& printed,
                      ReportsRun& run, bool& stands) {
  PrinterScope printer(dos, printed);
  LedgerSession session(dos, driveLetter);
  Ledger& l = session.ledger;
  std::string& failure = run.failure;
  l.store.fatalErrorReport = [&failure](int code, const RecordFile* file, int32_t recordNumber) {
    failure = StoreFailureText(code, file, recordNumber);
    return 2;
  };
  bool undone = false;
  try {
    failure = OpenBooksForReading(l, undone);
    if (failure.empty()) failure = ReadLedgerForReports(l);
    if (failure.empty()) PrintReports(l, selection);
  } catch (const ProgramEnd&) {
    // The store said why; otherwise the screen says what tfd would have shown.
    if (failure.empty()) failure = "the reports ended: " + LastWords(dos.screen);
  }
  run.changeUndone = run.changeUndone || undone;
  stands = l.files.dataLock.ReadStands();
  CloseBooksAfterReading(l);
}

// The jobs of a run that stood, to the machine's own printer as they were printed.
void PassOn(const MemoryPrinter& printed, Printer& printer) {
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

}  // namespace

ReportsRun PrintReportsOfLedger(Dos& dos, const ReportSelection& selection, char driveLetter) {
  ReportsRun run;
  // The printing polls see no key; a wait for one ends the run.
  ScriptKeyboard nobody{{}};
  KeyboardScope keyboard(dos, nobody);
  for (int tries = 1;; ++tries) {
    MemoryPrinter printed;
    bool stands = true;
    run.failure.clear();
    PrintReportsOnce(dos, selection, driveLetter, printed, run, stands);
    if (stands) {
      if (run.failure.empty() && dos.printer) PassOn(printed, *dos.printer);
      return run;
    }
    if (tries == OvertakenReadTries) {
      run.failure = OvertakenReadText();
      return run;
    }
  }
}

}  // namespace tf
