// SCR.TFD, mutated, beside the sample ledger's other files: TFD's data-file start-up
// on it (the dates screen, the processing date, the counter check), the control
// information screen and the listings and a report that print its texts. Whatever the
// bytes, the programs show them or say what is wrong; a control record that the
// journal contradicts, or one cut short, has nothing written at all.
#include "ledger/data_files.h"
#include "ledger/system_control.h"
#include "reports/reports.h"
#include "store/journal_counters.h"
#include "tests/fuzz/fuzz_machine.h"

namespace tf {
namespace {

// What the start-up must refuse before it writes: no whole record, or counters that
// the sample journal contradicts.
bool RefusedAtStart(std::span<const uint8_t> control) {
  static const std::string journal = SampleFile("TRANJRNL.TFD");
  if (control.size() < ControlRecordSize) return true;
  const JournalExtent j{int64_t(journal.size() / JournalRecordSize),
                        DecodeJournalRecord(std::span(reinterpret_cast<const uint8_t*>(journal.data()), journal.size())
                                                .subspan(journal.size() - JournalRecordSize))
                            .transactionNumber};
  return CheckJournalCounters(DecodeControlRecord(control.first(ControlRecordSize)), j) != CounterFault::None;
}

// Title, drive C, the date proposed, then choice 8: the organisation and printer forms
// as stored, left with Esc, and the control information.
void StartTfd(FuzzFolder& folder, std::span<const uint8_t> control) {
  FuzzMachine m(folder, " {ENTER}{ENTER}81{ESC}2{ESC}3 {ESC}");
  RunInput([&] { RunTfd(m.dos); });
  if (RefusedAtStart(control)) {
    Require(folder.AllWrites() == 0, "a control record the start-up refuses has nothing written");
    return;
  }
  for (const char* kept : {"LEDGER.TFD", "INDEX.TFD", "TRANJRNL.TFD"})
    Require(folder.Writes(kept) == 0, "the start-up writes only SCR.TFD and CONFIG.TFD");
}

// The screen and the printouts that show the record's texts and numbers as stored.
void ShowAndPrint(FuzzFolder& folder) {
  FuzzMachine m(folder, " ");
  LedgerSession session(m.dos);
  Ledger& l = session.ledger;
  Reports r(l);
  RunInput([&] {
    OpenAccountFiles(l);
    ShowControlInformation(l.con, l.control, 'C');
    PrintSystemControl(r);
    PrintTrialBalance(r);
    PrintChartOfAccounts(r);
  });
  CloseAccountFiles(l);
  Require(folder.AllWrites() == 0, "showing and printing the control record writes nothing");
}

}  // namespace
}  // namespace tf

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tf;
  static FuzzFolder folder;
  const std::span<const uint8_t> control(data, size);
  PutSampleLedger(folder, "SCR.TFD", control);
  StartTfd(folder, control);
  PutSampleLedger(folder, "SCR.TFD", control);
  ShowAndPrint(folder);
  return 0;
}
