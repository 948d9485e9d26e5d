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
// stored, with the accounts counted.
std::string ReadLedgerForReports(Ledger& l, const ReportSelection& selection) {
  if (std::string failure = ReadCheckedControl(l, l.control); !failure.empty()) return failure;
  l.control.accountsUsed = int16_t(UsedRecordCount(l.files.ledger));
  return selection[ChooseJournal] ? CheckJournalAgainstControl(l, l.control) : std::string();
}

void PrintReports(Ledger& l, const ReportSelection& selection) {
  Reports r(l);
  r.selection = selection;
  r.offerJournalClearing = false;
  // The journal, when there is one, was opened with the other files, for reading.
  PrintChosenReports(r, [&r](ReportEntry print) { print(r); });
}

}  // namespace

ReportsRun PrintReportsOfLedger(Dos& dos, const ReportSelection& selection, char driveLetter) {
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
    if (failure.empty()) failure = ReadLedgerForReports(l, selection);
    if (failure.empty()) PrintReports(l, selection);
  } catch (const ProgramEnd&) {
    // The store said why; otherwise the screen says what tfd would have shown.
    if (failure.empty()) failure = "the reports ended: " + LastWords(dos.screen);
  }
  CloseBooksAfterReading(l);
  return run;
}

}  // namespace tf
