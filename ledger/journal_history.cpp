/*
 * Finds the history files that lie beside the journal, reads journal files whole or only at their
 * two ends, and works out which transaction numbers are absent from a sequence. The readers hand
 * back text: empty means success, anything else says what went wrong. A file is opened, its whole
 * records are counted, and the wanted ones are read in one block, then decoded and checked in turn
 * before they join the caller's vector. File ages and number gaps both treat transaction numbers
 * as a ring from 1 to 32767.
 */
#include "ledger/journal_history.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "console/dates.h"
#include "ledger/data_files.h"

namespace tf {

namespace {

constexpr int16_t LastNumber = 32767;

// Larger than any amount a ledger can hold.
constexpr double MaxAmount = 1e12;

// "TR" + five digits + ".TFD", any case; the number, or -1 for another name.
int HistoryNumber(std::string_view name) {
  // The length is tested first because substr(7) throws on a name shorter than seven characters.
  if (name.size() != 11 || UpperText(name.substr(0, 2)) != "TR" || UpperText(name.substr(7)) != ".TFD") return -1;
  int number = 0;
  for (const char digit : name.substr(2, 5)) {
    if (digit < '0' || digit > '9') return -1;
    number = number * 10 + (digit - '0');
  }
  // Five digits reach 99999, beyond what a transaction number can hold, so TR40000.TFD is not
  // taken for a history file.
  return number <= LastNumber ? number : -1;
}

// How many clearings back a file of that number was made: numbers count down from
// the last transaction and go round past 1 to 32767; 0 (a clearing before the first
// posting) is the oldest of all.
int ClearingsBack(int number, int lastTransaction) {
  // One more than the largest remainder below, so number 0 sorts as the oldest.
  if (number == 0) return LastNumber;
  // A remainder in C++ can be negative, hence the second round. With last transaction 5, file 3
  // gives 2, and file 32760 gives -32755, then 12.
  return ((lastTransaction - number) % LastNumber + LastNumber) % LastNumber;
}

std::string OpenFailure(const std::string& dosName, const DosResult& r) {
  const std::string name = BareFileName(dosName);
  if (r.code == DosFileNotFound || r.code == DosPathNotFound) return name + " is missing";
  if (r.code == DosAccessDenied) return name + " cannot be read (access denied)";
  return name + " cannot be read: " + DosResultReason(r);
}

// Opens a journal file for reading and counts its whole records.
std::string OpenJournalFile(Ledger& l, const std::string& fileName, FileHandle& h, int32_t& records) {
  Dos& dos = l.con.dos;
  if (const DosResult r = DosOpen(dos, fileName, OpenMode::ReadOnly, h); !r.ok()) return OpenFailure(fileName, r);
  uint64_t size = 0;
  if (const DosResult r = DosSize(dos, h, size); !r.ok()) {
    DosClose(dos, h);
    return OpenFailure(fileName, r);
  }
  // A partial record at the end is not counted. The cap keeps the byte length of the counted
  // records within an int32_t.
  records = int32_t(std::min<uint64_t>(size / JournalRecordSize, uint64_t(INT32_MAX / JournalRecordSize)));
  return {};
}

std::string Damaged(const std::string& fileName, int32_t line, const std::string& fault) {
  return BareFileName(fileName) + " is damaged: line " + std::to_string(line) + " " + fault;
}

// Records `first` to `first + count - 1` in one transfer.
std::string ReadRecords(Ledger& l, FileHandle& h, const std::string& fileName, int32_t first, int32_t count,
                        std::vector<JournalRecord>& lines) {
  std::vector<uint8_t> bytes(size_t(count) * JournalRecordSize);
  size_t got = 0;
  const DosResult r = DosRead(l.con.dos, h, uint64_t(first) * JournalRecordSize, bytes, got);
  if (!r.ok()) return OpenFailure(fileName, r);
  // The count came from the file's size, so a short read means the size has changed since.
  if (got != bytes.size()) return BareFileName(fileName) + " grew shorter while it was read";
  lines.reserve(lines.size() + size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    JournalRecord j = DecodeJournalRecord(std::span<const uint8_t>(bytes).subspan(size_t(i) * JournalRecordSize,
                                                                                JournalRecordSize));
    // Line numbers in messages count from 1 within the file. Lines decoded before the fault stay
    // in the vector, so a caller must look at the returned text before using them.
    if (std::string fault = JournalLineFault(j); !fault.empty()) return Damaged(fileName, first + i + 1, fault);
    lines.push_back(std::move(j));
  }
  return {};
}

}  // namespace

std::string BareFileName(const std::string& dosName) {
  const size_t cut = dosName.find_last_of(":\\/");
  return cut == std::string::npos ? dosName : dosName.substr(cut + 1);
}

std::string JournalLineFault(const JournalRecord& j) {
  const CalendarDate& d = j.transactionDate;
  if (!IsRealDate(d) || d.year < 1 || d.year > 9999) return "has a date that cannot be";
  // Written as a negated comparison so that a value that is not a number is refused too.
  if (!(std::fabs(j.amount.value()) < MaxAmount)) return "holds an impossible amount";
  return {};
}

std::vector<std::string> HistoryFileNames(Ledger& l) {
  const std::string& journal = l.files.journalFileName;
  const size_t at = UpperText(journal).rfind("TRANJRNL.TFD");
  const std::string place = at == std::string::npos ? std::string() : journal.substr(0, at);
  FileSystem& files = *l.con.dos.files;
  std::string hostJournal;
  // A folder that cannot be resolved or listed gives the same empty list as one without history
  // files.
  if (!files.Resolve(journal, hostJournal).ok()) return {};
  // Listed through the file layer, so that a copy of the books in memory lists its own.
  const std::string folder = std::filesystem::path(hostJournal).parent_path().string();
  std::vector<std::string> entries;
  if (!files.ListFolder(folder, entries).ok()) return {};
  std::vector<std::pair<int, std::string>> found;
  for (const std::string& name : entries) {
    const int number = HistoryNumber(name);
    if (number >= 0 && !files.IsDirectory(folder + "/" + name))
      found.emplace_back(ClearingsBack(number, l.control.lastTransactionNumber), place + UpperText(name));
  }
  // Descending distance puts the oldest file first, so the names come in the order the files were
  // made.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string> names;
  for (auto& [back, name] : found) names.push_back(std::move(name));
  return names;
}

std::string ReadJournalFile(Ledger& l, const std::string& fileName, std::vector<JournalRecord>& lines) {
  FileHandle h;
  int32_t records = 0;
  if (std::string failure = OpenJournalFile(l, fileName, h, records); !failure.empty()) return failure;
  std::string failure = ReadRecords(l, h, fileName, 0, records, lines);
  DosClose(l.con.dos, h);
  return failure;
}

// Uses the journal handle that is already open and leaves it open; a closed journal yields success
// with no lines. The smaller of the two counts wins: 120 records held and 100 counted gives 100
// lines, and a negative counter gives none.
std::string ReadCountedJournalLines(Ledger& l, std::vector<JournalRecord>& lines) {
  LedgerFiles& f = l.files;
  if (!f.journal.isOpen()) return {};
  const int32_t held = PlainRecordCount(l.con.dos, f.journal, JournalRecordSize);
  const int32_t counted = std::min<int32_t>(held, std::max<int16_t>(l.control.journalEntriesUsed, 0));
  return ReadRecords(l, f.journal, f.journalFileName, 0, counted, lines);
}

std::string ReadJournalEnds(Ledger& l, const std::string& fileName, JournalEnds& ends) {
  FileHandle h;
  if (std::string failure = OpenJournalFile(l, fileName, h, ends.lines); !failure.empty()) return failure;
  std::vector<JournalRecord> both;
  std::string failure;
  if (ends.lines > 0) failure = ReadRecords(l, h, fileName, 0, 1, both);
  // In a file of one line this reads record 0 again, so first and last are equal. An empty file
  // leaves both as the caller passed them.
  if (ends.lines > 0 && failure.empty()) failure = ReadRecords(l, h, fileName, ends.lines - 1, 1, both);
  DosClose(l.con.dos, h);
  if (failure.empty() && both.size() == 2) {
    ends.first = both[0];
    ends.last = both[1];
  }
  return failure;
}

std::vector<MissingTransactions> MissingNumbers(const std::vector<int16_t>& numbers, int16_t lastTransactionNumber,
                                                int16_t from) {
  std::vector<MissingTransactions> missing;
  // The numbers from `from` up to the one before `to`, going round past 32767.
  auto gap = [&missing](int16_t from, int16_t to) {
    // A range that does not wrap is one entry. From 32766 to 3 it becomes two, 32766 to 32767 and
    // 1 to 2.
    if (from < to) {
      missing.push_back({from, int16_t(to - 1)});
      return;
    }
    missing.push_back({from, LastNumber});
    if (to > 1) missing.push_back({1, int16_t(to - 1)});
  };
  // Example: from 1, with numbers 1, 1, 4 and last transaction 6, the repeat is skipped, 4 arrives
  // where 2 was expected and gives 2 to 3, and the check after the loop adds 5 to 6.
  int16_t expected = from, previous = 0;
  for (const int16_t n : numbers) {
    // No posting writes a number below 1; such a line says nothing of the order.
    if (n < 1 || n == previous) continue;
    if (n != expected) gap(expected, n);
    previous = n;
    expected = NextTransactionNumber(n);
  }
  if (lastTransactionNumber >= 1 && previous != lastTransactionNumber)
    gap(expected, NextTransactionNumber(lastTransactionNumber));
  return missing;
}

std::string MissingText(const std::vector<MissingTransactions>& missing) {
  std::string text;
  const bool one = missing.size() == 1 && missing[0].first == missing[0].last;
  for (const MissingTransactions& m : missing) {
    if (!text.empty()) text += ", ";
    text += std::to_string(m.first);
    if (m.last != m.first) text += " to " + std::to_string(m.last);
  }
  // The singular is used just for one lone number; 2 to 3 and 5 to 6 read "transactions 2 to 3, 5
  // to 6". An empty list would leave the bare word, so callers test for that first.
  return (one ? "transaction " : "transactions ") + text;
}

}  // namespace tf
