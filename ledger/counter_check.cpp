// SCR.TFD's journal counters against the journal they count, at the start of a run.
#include "ledger/data_files.h"
#include "store/journal_counters.h"

namespace tf {

namespace {

// The journal's whole records and its last transaction number; a journal that is not
// there is empty. False, with nothing read, when it is there but cannot be opened (the
// dialogs that open it say why); a read error ends the program.
bool ReadJournalExtent(Ledger& l, JournalExtent& j) {
  Dos& dos = l.con.dos;
  const std::string& name = l.files.journalFileName;
  j = {};
  FileHandle h;
  const DosResult opened = DosOpen(dos, name, OpenMode::ReadOnly, h);
  if (opened.code == DosFileNotFound) return true;
  if (!opened.ok()) return false;
  uint64_t size = 0;
  const DosResult sized = DosSize(dos, h, size);
  int code = sized.code;
  j.records = int64_t(size / JournalRecordSize);
  if (sized.ok() && j.records > 0) {
    JournalBytes last{};
    size_t got = 0;
    const DosResult read = DosRead(dos, h, uint64_t(j.records - 1) * JournalRecordSize, last, got);
    code = !read.ok() ? read.code : got == last.size() ? DosOK : DosReadPastEnd;
    j.lastNumber = DecodeJournalRecord(last).transactionNumber;
  }
  DosClose(dos, h);
  if (code != DosOK) IoErrorFatal(l.con, code, name);
  return true;
}

}  // namespace

void RefuseDamagedCounters(Ledger& l) {
  JournalExtent j;
  if (!ReadJournalExtent(l, j)) return;
  const CounterFault fault = CheckJournalCounters(l.control, j);
  if (fault == CounterFault::None) return;
  CloseControlFile(l);
  RefuseDataFiles(l, UpperText(CounterFaultText(fault, l.control, j, l.files.journalFileName, l.files.controlFileName)),
                  "The journal and the system control file disagree: the books are",
                  "damaged.  Nothing was changed; tallyfold(5) says how to mend them.");
}

}  // namespace tf
