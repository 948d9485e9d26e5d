#include "jrnlinfo/jrnlinfo.h"

#include "changes/data_lock.h"
#include "changes/rollback.h"
#include "platform/dos/dos_names.h"
#include "store/journal_counters.h"

namespace tf {

namespace {

// The SCR.TFD beside a ledger's live journal; empty for any other file.
std::string ControlFileBeside(const std::string& name) {
  const size_t cut = name.find_last_of("/\\:");
  const std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
  if (!EqualsCaseBlind(base, "TRANJRNL.TFD")) return {};
  return (cut == std::string::npos ? std::string() : name.substr(0, cut + 1)) + "SCR.TFD";
}

// A ledger's live journal is read as a reader of the ledger whose SCR.TFD is beside it,
// so that it is read as the last whole change left it, never in the middle of one.
// History files are written once, inside the journal's clearing, and stay free to read.
bool HoldLedgerOfJournal(LineConsole& console, Dos& dos, const std::string& anchor, HeldLock& lock) {
  if (anchor.empty()) return true;
  bool undone = false;
  switch (TakeDataFiles(dos, anchor, FileLock::Shared, lock, undone)) {
    case DataAccess::InUse:
    case DataAccess::Busy:
      LineWriteLn(console, "TRANJRNL.TFD IS BEING CHANGED BY ANOTHER PROGRAM OR STATION; TRY AGAIN.");
      return false;
    case DataAccess::CannotUndo:
      LineWriteLn(console, "TRANJRNL.TFD WAS LEFT HALF CHANGED AND CANNOT BE MENDED ON THIS DRIVE.");
      return false;
    case DataAccess::Missing:
    case DataAccess::Granted:
      break;
  }
  if (undone) LineWriteLn(console, ChangeUndoneNotice);
  return true;
}

// What the counters of the SCR.TFD beside a live journal say against it; empty when
// they agree, or when there is no SCR.TFD to read.
std::string CounterDamage(Dos& dos, const std::string& anchor, const std::string& name,
                          const JournalSummary& summary) {
  if (anchor.empty()) return {};
  FileHandle h;
  if (!DosOpen(dos, anchor, OpenMode::ReadOnly, h).ok()) return {};
  ControlBytes bytes{};
  size_t got = 0;
  const bool read = DosRead(dos, h, 0, bytes, got).ok() && got == bytes.size();
  DosClose(dos, h);
  if (!read) return {};
  const ControlRecord control = DecodeControlRecord(bytes);
  const JournalExtent j{int64_t(summary.recordCount), summary.last.transactionNumber};
  const CounterFault fault = CheckJournalCounters(control, j);
  if (fault == CounterFault::None) return {};
  return CounterFaultText(fault, control, j, name, anchor) +
         ": the books are damaged; tallyfold(5) says how to mend them";
}

}  // namespace

int RunJrnlinfo(std::span<const std::string> args, LineConsole& console, Dos& dos, std::string* damage) {
  LineLowVideo(console);
  LineWriteLn(console, "This displays information about a Tallyfold ");
  LineWriteLn(console, "Transaction Journal file.");

  std::string candidate = args.empty() ? std::string() : args[0];
  std::string name;
  if (FindJournalFile(console, dos, candidate, name) == NameStatus::InputEnded) {
    return InputEndedStatus;
  }
  // The name as given opens the file (a host path is case-sensitive); only the
  // report shows it upper-cased.
  const std::string upperName = UpperCaseName(name);
  const std::string anchor = ControlFileBeside(name);
  HeldLock ledgerLock;
  JournalSummary summary;
  DosResult read;
  std::string counterDamage;
  // A read that a change overtook may hold a first and a last record, or counters, of
  // different journals: it is made again.
  for (int tries = 1;; ++tries) {
    if (!HoldLedgerOfJournal(console, dos, anchor, ledgerLock)) return 0;
    read = ReadJournalSummary(dos, name, summary);
    if (read.ok()) counterDamage = CounterDamage(dos, anchor, name, summary);
    if (ledgerLock.ReadStands()) break;
    ledgerLock.Release();
    if (tries == OvertakenReadTries) {
      LineWriteLn(console, "TRANJRNL.TFD WAS CHANGED WHILE IT WAS READ, " + std::to_string(OvertakenReadTries) +
                               " TIMES OVER; TRY AGAIN.");
      return OvertakenStatus;
    }
  }
  if (!read.ok()) {
    WriteRunTimeError(console, read, upperName);
    return RunTimeErrorStatus(read.code);
  }
  WriteJournalReport(console, upperName, summary);
  if (damage != nullptr) *damage = counterDamage;
  return 0;
}

std::string UpperCaseName(std::string_view name) {
  std::string upper(name);
  for (char& ch : upper) {
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
  }
  return upper;
}

}  // namespace tf
