// Reading the books for the tools that export or print them. Every file is opened for
// reading only, so that a tool can never change the ledger: the store writes neither
// pages nor headers of a read-only file, even when it closes it.
#include <algorithm>
#include <cmath>
#include <memory>
#include <span>

#include "changes/data_lock.h"
#include "console/dates.h"
#include "ledger/data_files.h"
#include "ledger/ledger.h"
#include "store/journal_counters.h"
#include "export/export_books.h"
#include "export/read_books.h"

namespace tf {

namespace {

// Larger than any amount a ledger can hold; keeps every sum of cents far inside 64 bits.
constexpr double MaxAmount = 1e12;

std::string BareName(std::string_view dosName) {
  const size_t colon = dosName.find(':');
  return std::string(colon == std::string_view::npos ? dosName : dosName.substr(colon + 1));
}

std::string Damaged(std::string_view dosName, std::string_view what) {
  return BareName(dosName) + " is damaged: " + std::string(what);
}

std::string OpenFailure(std::string_view dosName, const DosResult& r) {
  if (r.code == DosFileNotFound || r.code == DosPathNotFound) return BareName(dosName) + " is missing";
  if (r.code == DosAccessDenied) return BareName(dosName) + " cannot be read (access denied)";
  const int code = r.code != 0 ? r.code : r.critical + 19;
  return BareName(dosName) + " cannot be opened (DOS error " + std::to_string(code) + ")";
}

}  // namespace

void ReportStoreFailureIn(Store& store, std::string& failure) {
  store.fatalErrorReport = [&failure](int code, const RecordFile* file, int32_t recordNumber) {
    failure = StoreFailureText(code, file, recordNumber);
    return 2;
  };
}

std::string StoreFailureText(int code, const RecordFile* file, int32_t recordNumber) {
  const std::string name = file != nullptr ? BareName(file->name) : "the ledger";
  const std::string at = " (error " + std::to_string(code) + ", record " + std::to_string(recordNumber) + ")";
  switch (code) {
    case StoreRecordLengthMismatch:
    case StoreKeyLengthMismatch: return name + " is damaged: it was made with another record length" + at;
    case StoreDamagedFile: return name + " is damaged" + at;
    case DosReadPastEnd: return name + " is damaged: a record is cut short" + at;
    case StoreNoMemory: return "not enough memory" + at;
    default: return name + " could not be read" + at;
  }
}

namespace {

bool DateOrNone(const CalendarDate& d) {
  return !d.IsSet() || (IsRealDate(d) && d.year >= 1 && d.year <= 9999);
}

bool AmountInRange(Real6 v) { return std::fabs(v.value()) < MaxAmount; }

}  // namespace

std::string OpenBooksForReading(Ledger& l, bool& undone) {
  LedgerFiles& f = l.files;
  Dos& dos = l.con.dos;
  switch (OpenLedgerForReading(l, undone)) {
    case DataAccess::InUse:
      return "the data files are in use by another program or station; try again when it has ended";
    case DataAccess::Busy:
      return DataFilesBusyText();
    case DataAccess::CannotUndo:
      return "the data files were left half changed, and the change cannot be undone on this drive";
    case DataAccess::Missing:
    case DataAccess::Granted:
      break;
  }
  DosResult r = DosOpen(dos, f.controlFileName, OpenMode::ReadOnly, f.controlFile);
  if (!r.ok()) return OpenFailure(f.controlFileName, r);
  OpenRecordFile(l.store, f.ledger, f.ledgerFileName, int(AccountRecordSize), OpenMode::ReadOnly);
  if (!l.store.storeOK) return OpenFailure(f.ledgerFileName, DosResult{l.store.storeError});
  OpenKeyIndex(l.store, f.index, f.indexFileName, MaxKeyLength, OpenMode::ReadOnly);
  if (!l.store.storeOK) return OpenFailure(f.indexFileName, DosResult{l.store.storeError});
  f.accountFilesOpen = true;
  r = DosOpen(dos, f.journalFileName, OpenMode::ReadOnly, f.journal);
  if (!r.ok() && r.code != DosFileNotFound) return OpenFailure(f.journalFileName, r);
  return {};
}

std::string ReadCheckedControl(Ledger& l, ControlRecord& control) {
  ControlBytes bytes{};
  if (ReadPlainRecord(l.con.dos, l.files.controlFile, 0, bytes) != DosOK)
    return Damaged(l.files.controlFileName, "shorter than one control record");
  control = DecodeControlRecord(bytes);
  for (const CalendarDate* d : {&control.lastProcessingDate, &control.fiscalYearStart, &control.periodStart,
                                &control.periodEnd, &control.fiscalYearEnd})
    if (!DateOrNone(*d)) return Damaged(l.files.controlFileName, "a date that cannot be");
  if (control.journalEntriesUsed < 0) return Damaged(l.files.controlFileName, "a negative journal count");
  return {};
}

namespace {

// The account stored in `bytes` as record `ref`, which index key `key` leads to, into
// `a`, checked.
// Numbers are a few characters: compared in place, without a call for each account.
bool SameNumber(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

std::string CheckedAccount(Ledger& l, int32_t ref, std::string_view key, std::span<const uint8_t> bytes,
                           AccountRecord& a) {
  LedgerFiles& f = l.files;
  DecodeAccountRecordInto(bytes, a);
  if (a.recordStatus != 0 || !SameNumber(a.accountNumber, key))
    return Damaged(f.indexFileName, "key " + SafeText(key) + " leads to record " + std::to_string(ref) +
                                        ", which does not hold that account");
  for (Real6 v : {a.yearToDateBalance, a.periodBalance, a.yearlyBudget, a.periodBudget})
    if (!AmountInRange(v)) return Damaged(f.ledgerFileName, "account " + SafeText(key) + " holds an impossible amount");
  return {};
}

// The account of record `ref`, which index key `key` leads to, into `a`, checked.
std::string ReadCheckedAccount(Ledger& l, int32_t ref, const std::string& key, AccountRecord& a) {
  AccountBytes bytes{};
  ReadRecord(l.store, l.files.ledger, ref, bytes);
  return CheckedAccount(l, ref, key, bytes, a);
}

// Records [first, end) of the ledger's file into `run`, in one transfer of the open file:
// record n stands at n times the record's length, and the store counted the whole
// records the file holds. An empty text, else the store's own words for a failed read.
std::string ReadLedgerRun(Ledger& l, size_t first, size_t end, uint8_t* run) {
  RecordFile& f = l.files.ledger;
  const size_t bytes = (end - first) * AccountRecordSize;
  size_t got = 0;
  const DosResult r = DosRead(l.con.dos, f.handle, uint64_t(first) * AccountRecordSize, std::span(run, bytes), got);
  if (!r.ok()) return StoreFailureText(r.code != 0 ? r.code : r.critical + 19, &f, int32_t(first));
  if (got < bytes) return StoreFailureText(DosReadPastEnd, &f, int32_t(first + got / AccountRecordSize));
  return {};
}

}  // namespace

std::string ReadEachAccount(Ledger& l, const EachAccount& each, const WantedAccount& wanted) {
  Store& s = l.store;
  int32_t ref = 0;
  std::string key;
  AccountRecord a;
  ResetKeyPosition(l.files.index);
  for (NextKey(s, l.files.index, ref, key); s.storeOK; NextKey(s, l.files.index, ref, key)) {
    if (wanted && !wanted(key)) continue;
    if (std::string why = ReadCheckedAccount(l, ref, key, a); !why.empty()) return why;
    each(a);
  }
  return {};
}

std::string ReadEachAccountAsStored(Ledger& l, const EachAccount& each) {
  Store& s = l.store;
  LedgerFiles& f = l.files;
  // The key that leads to each record, put at the record's place: a walk of the index,
  // then one of the ledger's file from its start. A key that cannot be put (too long, to
  // a record beyond the file, or to a record another key leads to) is checked at once.
  struct Keyed {
    char key[MaxKeyLength];
    int8_t length = -1;  // none
  };
  std::vector<Keyed> keyOf(size_t(std::max(0, FileRecordCount(f.ledger))));
  int32_t ref = 0;
  std::string key;
  AccountRecord a;
  ResetKeyPosition(f.index);
  for (NextKey(s, f.index, ref, key); s.storeOK; NextKey(s, f.index, ref, key)) {
    const bool fits = ref >= 1 && size_t(ref) < keyOf.size() && key.size() <= size_t(MaxKeyLength);
    if (!fits || keyOf[size_t(ref)].length >= 0) {
      if (std::string why = ReadCheckedAccount(l, ref, key, a); !why.empty()) return why;
      // A second key to one record that holds it: the first is checked too, and should
      // it hold as well (the same key twice), the account is handed twice, as in order.
      if (fits) {
        const Keyed& before = keyOf[size_t(ref)];
        const std::string first(before.key, size_t(before.length));
        if (std::string why = ReadCheckedAccount(l, ref, first, a); !why.empty()) return why;
      }
      each(a);
      continue;
    }
    Keyed& k = keyOf[size_t(ref)];
    key.copy(k.key, key.size());
    k.length = int8_t(key.size());
  }
  // The records in runs of many, each in one transfer into a buffer that stays in the
  // cache, rather than each through the store's blocks.
  constexpr size_t RunRecords = 1024;
  const auto run = std::make_unique_for_overwrite<uint8_t[]>(std::min(RunRecords, keyOf.size()) * AccountRecordSize);
  size_t runFirst = 0, runEnd = 0;
  for (size_t record = 1; record < keyOf.size(); ++record) {
    const Keyed& k = keyOf[record];
    if (k.length < 0) continue;
    if (record >= runEnd) {
      runFirst = record;
      runEnd = std::min(keyOf.size(), record + RunRecords);
      if (std::string why = ReadLedgerRun(l, runFirst, runEnd, run.get()); !why.empty()) return why;
    }
    const std::span<const uint8_t> bytes(run.get() + (record - runFirst) * AccountRecordSize, AccountRecordSize);
    const std::string_view number(k.key, size_t(k.length));
    if (std::string why = CheckedAccount(l, int32_t(record), number, bytes, a); !why.empty()) return why;
    each(a);
  }
  return {};
}

namespace {

std::string ReadAccounts(Ledger& l, std::vector<AccountRecord>& accounts) {
  accounts.reserve(size_t(std::max(0, UsedRecordCount(l.files.ledger))));
  return ReadEachAccount(l, [&accounts](AccountRecord& a) { accounts.push_back(std::move(a)); });
}

// What the last transaction number is trusted for, once the journal's length agrees.
std::string NumberFault(Ledger& l, const ControlRecord& control, const JournalExtent& j) {
  const CounterFault fault = CheckJournalCounters(control, j);
  if (fault == CounterFault::None) return {};
  return Damaged(l.files.controlFileName,
                 CounterFaultText(fault, control, j, BareName(l.files.journalFileName), BareName(l.files.controlFileName)));
}

}  // namespace

std::string CheckJournalAgainstControl(Ledger& l, const ControlRecord& control) {
  LedgerFiles& f = l.files;
  Dos& dos = l.con.dos;
  const int count = control.journalEntriesUsed;
  const int32_t held = f.journal.isOpen() ? PlainRecordCount(dos, f.journal, JournalRecordSize) : 0;
  // Lines past the count would be left out, as TFD's next posting would overwrite
  // them: the books are damaged either way.
  if (held != count)
    return Damaged(f.journalFileName, "it holds " + std::to_string(held) + " lines where SCR.TFD counts " +
                                          std::to_string(count));
  if (held == 0) return NumberFault(l, control, {});
  JournalBytes last{};
  size_t got = 0;
  const DosResult r = DosRead(dos, f.journal, uint64_t(held - 1) * JournalRecordSize, last, got);
  if (!r.ok() || got != last.size()) return Damaged(f.journalFileName, "its last line cannot be read");
  return NumberFault(l, control, {held, DecodeJournalRecord(last).transactionNumber});
}

namespace {

std::string ReadJournal(Ledger& l, const ControlRecord& control, std::vector<JournalRecord>& journal) {
  LedgerFiles& f = l.files;
  Dos& dos = l.con.dos;
  const int count = control.journalEntriesUsed;
  if (std::string why = CheckJournalAgainstControl(l, control); !why.empty()) return why;
  if (count == 0) return {};
  // One transfer for the whole journal; the lines are checked one by one.
  std::vector<uint8_t> bytes(size_t(count) * JournalRecordSize);
  size_t got = 0;
  const DosResult r = DosRead(dos, f.journal, 0, bytes, got);
  if (!r.ok() || got != bytes.size()) return Damaged(f.journalFileName, "its lines cannot be read");
  journal.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    JournalRecord j = DecodeJournalRecord(std::span<const uint8_t>(bytes).subspan(size_t(i) * JournalRecordSize,
                                                                                JournalRecordSize));
    if (std::string fault = JournalLineFault(j); !fault.empty())
      return Damaged(f.journalFileName, "line " + std::to_string(i + 1) + " " + fault);
    journal.push_back(std::move(j));
  }
  return {};
}

// Every history file's lines, and the numbers that neither they nor the journal hold.
std::string ReadHistory(Ledger& l, Books& books) {
  std::vector<int16_t> numbers;
  for (const std::string& name : HistoryFileNames(l)) {
    HistoryJournal& h = books.history.emplace_back(HistoryJournal{name, {}});
    if (std::string failure = ReadJournalFile(l, name, h.lines); !failure.empty()) return failure;
    for (const JournalRecord& j : h.lines) numbers.push_back(j.transactionNumber);
  }
  for (const JournalRecord& j : books.journal) numbers.push_back(j.transactionNumber);
  books.missing = MissingNumbers(numbers, books.control.lastTransactionNumber);
  return {};
}

}  // namespace

void CloseBooksAfterReading(Ledger& l) {
  CloseAccountFiles(l);
  CloseJournal(l);
}

std::string OvertakenReadText() {
  return "the books were changed by another program or station while they were read, " +
         std::to_string(OvertakenReadTries) + " times over (a change waits " +
         std::to_string(ReadHoldLimit.count() / 1000) + " seconds at most for a read); try again";
}

namespace {

// One read; `stands` false when a change overtook it, whatever it found.
std::string ReadOnce(Dos& dos, ControlRecord& control, const BooksRead& more, bool& undone, bool& stands) {
  LedgerSession session(dos);
  Ledger& l = session.ledger;
  std::string failure;
  ReportStoreFailureIn(l.store, failure);
  bool undoneNow = false;
  try {
    failure = OpenBooksForReading(l, undoneNow);
    if (failure.empty()) failure = ReadCheckedControl(l, control);
    if (failure.empty() && more) {
      l.control = control;  // what `more` reads is ordered and counted by it
      failure = more(l);
    }
  } catch (const ProgramEnd&) {
    // The store let its files go; failure says why.
  }
  undone = undone || undoneNow;
  stands = l.files.dataLock.ReadStands();
  CloseBooksAfterReading(l);
  return failure;
}

}  // namespace

std::string ReadStandingBooks(Dos& dos, ControlRecord& control, const BooksRead& more, bool& undone,
                              const std::function<void()>& beforeEachRead) {
  for (int tries = 1;; ++tries) {
    if (beforeEachRead) beforeEachRead();
    bool stands = true;
    std::string failure = ReadOnce(dos, control, more, undone, stands);
    if (stands) return failure;
    if (tries == OvertakenReadTries) return OvertakenReadText();
  }
}

namespace {

// Where the copy of a file of `size` bytes begins: the last whole record of `lastRecord`
// bytes and what follows it, else the whole file.
uint64_t HeldFrom(uint64_t size, size_t lastRecord) {
  if (lastRecord == 0 || size < lastRecord) return 0;
  return (size / lastRecord - 1) * lastRecord;
}

// An open file of the books' folder, whole, or from its last record of `lastRecord`
// bytes on.
std::string CopyOpenFile(FileSystem& fs, FileHandle& h, std::string_view name, std::vector<MemoryFile>& files,
                         size_t lastRecord = 0) {
  uint64_t size = 0;
  DosResult r = fs.Size(h, size);
  MemoryFile copy{h.hostPath.substr(h.hostPath.find_last_of('/') + 1), {}};
  size_t got = 0;
  if (r.ok()) {
    copy.heldFrom = HeldFrom(size, lastRecord);
    copy.bytes.resize(size_t(size - copy.heldFrom));
    r = fs.Read(h, copy.heldFrom, copy.bytes, got);
  }
  if (!r.ok() || got != copy.bytes.size()) return BareName(name) + " could not be read (" + DosResultReason(r) + ")";
  files.push_back(std::move(copy));
  return {};
}

// A file of the books' folder, whole, unless it is not there.
std::string CopyNamedFile(FileSystem& fs, const std::string& name, std::vector<MemoryFile>& files) {
  FileHandle h;
  const DosResult r = fs.Open(name, OpenMode::ReadOnly, h);
  if (r.code == DosFileNotFound) return {};
  if (!r.ok()) return OpenFailure(name, r);
  std::string failure = CopyOpenFile(fs, h, name, files);
  fs.Close(h);
  return failure;
}

// The files OpenBooksForReading opened, through their handles (no name looked up again
// while the lock is held), then the change count and the history files by name.
std::string CopyBooks(Ledger& l, bool withHistory, JournalCopy journal, const std::string& folder,
                      std::vector<MemoryFile>& files) {
  FileSystem& fs = *l.con.dos.files;
  LedgerFiles& f = l.files;
  struct Open {
    FileHandle* handle;
    const std::string* name;
    size_t lastRecord;  // 0: whole
  };
  const Open open[] = {{&f.controlFile, &f.controlFileName, 0},
                       {&f.ledger.handle, &f.ledgerFileName, 0},
                       {&f.index.file.handle, &f.indexFileName, 0},
                       {&f.journal, &f.journalFileName, journal == JournalCopy::LastLine ? JournalRecordSize : 0}};
  for (const Open& o : open)
    if (o.handle->isOpen())
      if (std::string failure = CopyOpenFile(fs, *o.handle, *o.name, files, o.lastRecord); !failure.empty())
        return failure;
  std::vector<std::string> named = {folder + "/" + ChangeCountFileName};
  if (withHistory)
    for (std::string& name : HistoryFileNames(l)) named.push_back(std::move(name));
  for (const std::string& name : named)
    if (std::string failure = CopyNamedFile(fs, name, files); !failure.empty()) return failure;
  return {};
}

}  // namespace

std::string CopyStandingBooks(Dos& dos, bool withHistory, std::string& folder, std::vector<MemoryFile>& files,
                              bool& undone, JournalCopy journal) {
  ControlRecord control;
  return ReadStandingBooks(
      dos, control,
      [&](Ledger& l) {
        const std::string& anchor = l.files.controlFile.hostPath;
        folder = anchor.substr(0, std::max<size_t>(1, anchor.find_last_of('/')));
        return CopyBooks(l, withHistory, journal, folder, files);
      },
      undone, [&files] { files.clear(); });
}

std::string ReadBooks(Dos& dos, Books& books, bool withHistory) {
  books.withHistory = withHistory;
  return ReadStandingBooks(
      dos, books.control,
      [&books, withHistory](Ledger& l) {
        std::string failure = ReadAccounts(l, books.accounts);
        if (failure.empty()) failure = ReadJournal(l, books.control, books.journal);
        if (failure.empty() && withHistory) failure = ReadHistory(l, books);
        return failure;
      },
      books.changeUndone,
      [&books] {
        books.accounts.clear();
        books.journal.clear();
        books.history.clear();
        books.missing.clear();
      });
}

}  // namespace tf
