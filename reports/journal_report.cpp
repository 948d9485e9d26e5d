// The transaction journal: every counted journal record in posting order, each
// transaction with its date and number in the first two lines' prefixes and its memo
// after its last line; once the printer has taken a complete printout the user may
// clear the journal.
#include <algorithm>
#include <bit>
#include <unordered_map>
#include <vector>

#include "console/dates.h"
#include "ledger/closes.h"
#include "ledger/data_files.h"
#include "ledger/journal_history.h"
#include "reports/printer_output.h"
#include "reports/report_header.h"

namespace tf {

namespace {

constexpr int DebitColumn = 81;
constexpr int CreditColumn = 99;
const char* const ColumnHeading =
    "Date        Acct #    Acct title                                            dr                cr";

void PrintHeader(Reports& r, const ReportHeader& h) { PrintPageHeader(r, {h.line1, h.line2, h.line3, "", ColumnHeading, ""}); }

// The transaction's lines so far, and the twelve characters that start the next; and
// the titles looked up so far, since a journal names the same accounts again and again
// and nothing changes an account while it prints.
// An account number of a journal line (six characters at most) as a number that sorts
// as the text does: its bytes, zeros after them, then its length. A full journal's
// 64,000 numbers then sort in a few milliseconds, and its titles are found by number.
constexpr size_t SortedNumberLength = 6;
uint64_t SortingKey(std::string_view number) {
  uint64_t key = 0;
  for (size_t i = 0; i < SortedNumberLength; ++i) key = key << 8 | (i < number.size() ? uint8_t(number[i]) : 0u);
  return key << 8 | number.size();
}
std::string NumberOfKey(uint64_t key) {
  std::string number(SortedNumberLength, '\0');
  for (size_t i = SortedNumberLength; i > 0; --i) number[i - 1] = char(key >> (8 * (SortedNumberLength - i + 1)));
  number.resize(key & 0xFF);
  return number;
}

// The transaction's lines so far, and the twelve characters that start the next; and
// the titles looked up so far, since a journal names the same accounts again and again
// and nothing changes an account while it prints: by sorting key in `titleKeys`, each
// title at the same place in `titles`, in the order they were looked up (which is the
// keys' order), any other in `otherTitles`. The keys apart are searched in memory the
// processor keeps at hand (a full journal's are 200 KB, with their titles five times
// that), and a title is a line of the cache in one table, not a string of its own
// somewhere on the heap: each line printed would otherwise wait for memory.
struct TitleSlot {
  uint8_t length = 0;
  char text[31] = {};  // an account's title is 28 characters at most
  explicit TitleSlot(std::string_view title) : length(uint8_t(std::min(title.size(), sizeof text))) {
    std::copy_n(title.data(), length, text);
  }
  std::string_view view() const { return {text, length}; }
};
static_assert(sizeof(TitleSlot) == 32);

// Where the keys of each first three digits lie among the sorted keys, so that a
// search starts among a few dozen of them rather than all; empty until the titles are
// all looked up (and again once a title joins out of order).
constexpr uint64_t PrefixStep = uint64_t(1) << 32;  // a key's last three characters and length
struct KeyRanges {
  std::vector<std::pair<uint32_t, uint32_t>> ofPrefix;  // [000] to [999]: first, end
  static int PrefixOf(uint64_t key) {
    int prefix = 0;
    for (int shift = 48; shift >= 32; shift -= 8) {
      const int c = int((key >> shift) & 0xFF);
      if (c < '0' || c > '9') return -1;
      prefix = prefix * 10 + (c - '0');
    }
    return prefix;
  }
  static uint64_t FirstKeyOf(int prefix) {
    return uint64_t('0' + prefix / 100) << 48 | uint64_t('0' + prefix / 10 % 10) << 40 |
           uint64_t('0' + prefix % 10) << 32;
  }
  void Build(const std::vector<uint64_t>& keys) {
    ofPrefix.resize(1000);
    for (int prefix = 0; prefix < 1000; ++prefix) {
      const uint64_t first = FirstKeyOf(prefix);
      const auto from = std::lower_bound(keys.begin(), keys.end(), first);
      const auto to = std::lower_bound(from, keys.end(), first + PrefixStep);
      ofPrefix[size_t(prefix)] = {uint32_t(from - keys.begin()), uint32_t(to - keys.begin())};
    }
  }
};

struct TransactionLines {
  int16_t count = 0;
  std::vector<uint64_t> titleKeys;
  std::vector<TitleSlot> titles;
  KeyRanges ranges;
  std::unordered_map<std::string, std::string> otherTitles;
  AccountRecord account;  // the last one read for its title, its strings' room kept
  FigureLine line;        // the line being built, its room kept from line to line
  void PutNextPrefix(std::string& text, const JournalRecord& j) {
    ++count;
    if (count == 1) {
      text += FormatDate(j.transactionDate);
      text += "  ";
    } else if (count == 2) {
      text += "  TN ";
      text += FixedText(j.transactionNumber, 5, 0);
      text += "  ";
    } else {
      text.append(12, ' ');
    }
  }
};

const TitleSlot* KnownTitle(TransactionLines& t, uint64_t key) {
  auto from = t.titleKeys.begin(), to = t.titleKeys.end();
  if (const int prefix = KeyRanges::PrefixOf(key); prefix >= 0 && !t.ranges.ofPrefix.empty()) {
    const auto [first, end] = t.ranges.ofPrefix[size_t(prefix)];
    from = t.titleKeys.begin() + first;
    to = t.titleKeys.begin() + end;
  }
  const auto at = std::lower_bound(from, to, key);
  return at != to && *at == key ? &t.titles[size_t(at - t.titleKeys.begin())] : nullptr;
}

// The title until the next look-up.
std::string_view LookUpTitle(Ledger& l, TransactionLines& t, const std::string& number) {
  int32_t recordNumber = 0;
  FindKey(l.store, l.files.index, recordNumber, number);
  if (!l.store.storeOK) return "(Account deleted)";
  AccountBytes bytes;  // ReadRecord fills it whole: the ledger's records are this long
  ReadRecord(l.store, l.files.ledger, recordNumber, bytes);
  DecodeAccountRecordInto(bytes, t.account);
  return t.account.title;
}

std::string_view TitleOf(Ledger& l, TransactionLines& t, const std::string& number) {
  const bool sortable = number.size() <= SortedNumberLength;
  const uint64_t key = sortable ? SortingKey(number) : 0;
  if (sortable) {
    if (const TitleSlot* known = KnownTitle(t, key)) return known->view();
  } else if (const auto known = t.otherTitles.find(number); known != t.otherTitles.end()) {
    return known->second;
  }
  const std::string_view title = LookUpTitle(l, t, number);
  if (!sortable) return t.otherTitles.emplace(number, std::string(title)).first->second;
  // Looked up in key order, a title joins the end; out of order, it takes its place.
  const auto at = std::lower_bound(t.titleKeys.begin(), t.titleKeys.end(), key);
  const ptrdiff_t place = at - t.titleKeys.begin();
  if (at != t.titleKeys.end()) t.ranges.ofPrefix.clear();
  t.titleKeys.insert(at, key);
  return t.titles.insert(t.titles.begin() + place, TitleSlot(title))->view();
}

// Room for a whole line of the 132-column page and its figure, so that it is built in
// one allocation.
constexpr size_t LineRoom = 160;

void PrintRecord(Reports& r, TransactionLines& t, const JournalRecord& j) {
  Ledger& l = r.ledger;
  FigureLine& line = t.line;
  line.text.clear();
  line.shift = 0;
  line.text.reserve(LineRoom);
  if (!j.debitAccount.empty()) {
    t.PutNextPrefix(line.text, j);
    line.text.append(j.debitAccount).append("  ").append(TitleOf(l, t, j.debitAccount));
    line = AmountEndingAt(std::move(line), DebitColumn, j.amount);
    PrintLine(r, line.text, 1);
    line.text.clear();
    line.shift = 0;
  }
  if (!j.creditAccount.empty()) {
    t.PutNextPrefix(line.text, j);
    line.text.append("    ").append(j.creditAccount).append("  ").append(TitleOf(l, t, j.creditAccount));
    line = AmountEndingAt(std::move(line), CreditColumn, j.amount);
    PrintLine(r, line.text, 1);
    line.text.clear();
  }
  if (j.memo == ContinuationMemo) return;
  t.PutNextPrefix(line.text, j);
  line.text += j.memo;
  PrintLine(r, line.text, 2);
  t.count = 0;
}

// Records past the counted ones belong to no posting (an interrupted one left them,
// and the next posting writes over them), so they are not printed.
int32_t CountedRecords(Ledger& l) {
  const int32_t inFile = PlainRecordCount(l.con.dos, l.files.journal, JournalRecordSize);
  return std::min<int32_t>(inFile, std::max<int16_t>(l.control.journalEntriesUsed, 0));
}

// The journal's lines, or a history file's: the journal's are decoded one at a time
// from its bytes as they are wanted, into a record whose strings keep their room, since
// a full journal's 32,000 lines held decoded would be many megabytes more to touch.
class JournalLines {
 public:
  explicit JournalLines(const std::vector<JournalRecord>& lines) : lines_(&lines) {}
  JournalLines(ReadRoom bytes, size_t count) : bytes_(std::move(bytes)), count_(count) {}
  size_t size() const { return lines_ ? lines_->size() : count_; }
  const JournalRecord& operator[](size_t n) {
    if (lines_) return (*lines_)[n];
    DecodeJournalRecordInto(std::span<const uint8_t>(bytes_.Bytes() + n * JournalRecordSize, JournalRecordSize), line_);
    return line_;
  }

 private:
  const std::vector<JournalRecord>* lines_ = nullptr;
  ReadRoom bytes_;
  size_t count_ = 0;
  JournalRecord line_;
};

// DOS's code for memory refused, should even that room not be had.
constexpr int DosInsufficientMemory = 8;

// The counted records in one transfer (a full journal is 3 MB), into memory that is
// neither cleared first nor faulted in page by page as the read fills it.
JournalLines ReadCountedJournal(Ledger& l) {
  const size_t count = size_t(std::max(CountedRecords(l), 0));
  const size_t length = count * JournalRecordSize;
  ReadRoom bytes;
  if (length == 0) return JournalLines(std::move(bytes), 0);
  size_t got = 0;
  int code = DosInsufficientMemory;
  if (bytes.Take(length)) {
    bytes.MakePresent(0, length);
    const DosResult r = DosRead(l.con.dos, l.files.journal, 0, std::span<uint8_t>(bytes.Bytes(), length), got);
    code = !r.ok() ? r.code : got != length ? DosReadPastEnd : DosOK;
  }
  if (code != DosOK) {
    CloseAccountFiles(l);
    IoErrorFatal(l.con, code, l.files.journalFileName);
  }
  return JournalLines(std::move(bytes), count);
}

// The sorting keys of every account number the lines name, ascending, each once. The
// numbers of six digits (all of a sound ledger's) are marked in a table of a million
// bits and read back in order, several times faster than sorting a full journal's
// 64,000 keys; any other is sorted and joins them in its place.
constexpr uint32_t SixDigitNumbers = 1000000;
bool SixDigits(const std::string& number, uint32_t& value) {
  if (number.size() != SortedNumberLength) return false;
  value = 0;
  for (char c : number) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + uint32_t(c - '0');
  }
  return true;
}

std::vector<uint64_t> NamedKeys(JournalLines& lines) {
  std::vector<uint64_t> marked((SixDigitNumbers + 63) / 64), others;
  for (size_t n = 0; n < lines.size(); ++n) {
    const JournalRecord& j = lines[n];
    for (const std::string* number : {&j.debitAccount, &j.creditAccount}) {
      uint32_t value = 0;
      if (SixDigits(*number, value))
        marked[value / 64] |= uint64_t(1) << (value % 64);
      else if (!number->empty() && number->size() <= SortedNumberLength)
        others.push_back(SortingKey(*number));
    }
  }
  std::sort(others.begin(), others.end());
  others.erase(std::unique(others.begin(), others.end()), others.end());
  std::vector<uint64_t> sixes;
  for (size_t word = 0; word < marked.size(); ++word) {
    for (uint64_t bits = marked[word]; bits != 0; bits &= bits - 1) {
      uint32_t value = uint32_t(word * 64 + size_t(std::countr_zero(bits)));
      char digits[SortedNumberLength];
      for (size_t i = SortedNumberLength; i > 0; --i, value /= 10) digits[i - 1] = char('0' + value % 10);
      sixes.push_back(SortingKey(std::string_view(digits, SortedNumberLength)));
    }
  }
  std::vector<uint64_t> keys(sixes.size() + others.size());
  std::merge(sixes.begin(), sixes.end(), others.begin(), others.end(), keys.begin());
  return keys;
}

// Every title the journal names, looked up in account-number order, where neighbouring
// numbers share the index pages already read.
void LookUpTitles(Ledger& l, TransactionLines& t, JournalLines& lines) {
  const std::vector<uint64_t> keys = NamedKeys(lines);
  t.titleKeys.reserve(keys.size());
  t.titles.reserve(keys.size());
  for (uint64_t key : keys) TitleOf(l, t, NumberOfKey(key));
  t.ranges.Build(t.titleKeys);
}

}  // namespace

namespace {

// The report's pages: every line given, or the note of an empty journal; false when
// the user stopped it.
bool PrintJournalLines(Reports& r, const ReportHeader& header, bool empty, JournalLines lines) {
  StartReport(r, [&r, &header] { PrintHeader(r, header); });
  SendCompressOn(r);
  bool complete = false;
  if (empty) {
    PrintLine(r, "NO TRANSACTIONS IN JOURNAL", 1);
    EjectPage(r);
  } else {
    TransactionLines t;
    LookUpTitles(r.ledger, t, lines);
    bool stopped = false;
    for (size_t n = 0; n < lines.size() && !stopped; ++n) {
      stopped = CheckStop(r, true);
      if (!stopped) PrintRecord(r, t, lines[n]);
    }
    EjectPage(r);
    complete = !stopped;
  }
  SendCompressOff(r);
  r.pageHeader = nullptr;
  return complete;
}

}  // namespace

void PrintJournal(Reports& r) {
  Ledger& l = r.ledger;
  ShowPrintingMessage(r, "Printing Transaction Journal");
  const ReportHeader header = BuildReportHeader(r, ReportKind::Journal);
  const bool empty = l.control.journalEntriesUsed == 0;
  const bool complete =
      PrintJournalLines(r, header, empty, empty ? JournalLines(ReadRoom{}, 0) : ReadCountedJournal(l));
  // The dialogue asks about a printout that the printer has taken whole, its last
  // codes included; a job the printer failed never leads to a clearing.
  if (complete && EndPrintJob(r) && r.offerJournalClearing) JournalClearingDialogue(l);
}

void PrintHistoryJournal(Reports& r, const HistoryJournal& history) {
  ShowPrintingMessage(r, "Printing Transaction Journal " + BareFileName(history.fileName));
  const ReportHeader header = BuildReportHeader(r, ReportKind::HistoryJournal, BareFileName(history.fileName));
  PrintJournalLines(r, header, history.lines.empty(), JournalLines(history.lines));
}

}  // namespace tf
