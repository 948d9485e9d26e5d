// The transaction journal: every counted journal record in posting order, each
// transaction with its date and number in the first two lines' prefixes and its memo
// after its last line; once the printer has taken a complete printout the user may
// clear the journal.
#include <algorithm>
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
struct TransactionLines {
  int16_t count = 0;
  std::unordered_map<std::string, std::string> titles;
  std::string NextPrefix(const JournalRecord& j) {
    ++count;
    if (count == 1) return FormatDate(j.transactionDate) + "  ";
    if (count == 2) return "  TN " + FixedText(j.transactionNumber, 5, 0) + "  ";
    return std::string(12, ' ');
  }
};

const std::string& TitleOf(Ledger& l, TransactionLines& t, const std::string& number) {
  const auto known = t.titles.find(number);
  if (known != t.titles.end()) return known->second;
  int32_t recordNumber = 0;
  FindKey(l.store, l.files.index, recordNumber, number);
  std::string title = "(Account deleted)";
  if (l.store.storeOK) {
    AccountBytes bytes{};
    ReadRecord(l.store, l.files.ledger, recordNumber, bytes);
    title = DecodeAccountRecord(bytes).title;
  }
  return t.titles.emplace(number, std::move(title)).first->second;
}

void PrintRecord(Reports& r, TransactionLines& t, const JournalRecord& j) {
  Ledger& l = r.ledger;
  if (!j.debitAccount.empty()) {
    const std::string text = t.NextPrefix(j) + j.debitAccount + "  " + TitleOf(l, t, j.debitAccount);
    PrintLine(r, AmountEndingAt({text}, DebitColumn, j.amount).text, 1);
  }
  if (!j.creditAccount.empty()) {
    const std::string text = t.NextPrefix(j) + "    " + j.creditAccount + "  " + TitleOf(l, t, j.creditAccount);
    PrintLine(r, AmountEndingAt({text}, CreditColumn, j.amount).text, 1);
  }
  if (j.memo == ContinuationMemo) return;
  PrintLine(r, t.NextPrefix(j) + j.memo, 2);
  t.count = 0;
}

// Records past the counted ones belong to no posting (an interrupted one left them,
// and the next posting writes over them), so they are not printed.
int32_t CountedRecords(Ledger& l) {
  const int32_t inFile = PlainRecordCount(l.con.dos, l.files.journal, JournalRecordSize);
  return std::min<int32_t>(inFile, std::max<int16_t>(l.control.journalEntriesUsed, 0));
}

// The counted records in one transfer (a full journal is 3 MB).
std::vector<JournalRecord> ReadCountedJournal(Ledger& l) {
  std::vector<uint8_t> bytes(size_t(CountedRecords(l)) * JournalRecordSize);
  size_t got = 0;
  const DosResult r = DosRead(l.con.dos, l.files.journal, 0, bytes, got);
  const int code = !r.ok() ? r.code : got != bytes.size() ? DosReadPastEnd : DosOK;
  if (code != DosOK) {
    CloseAccountFiles(l);
    IoErrorFatal(l.con, code, l.files.journalFileName);
  }
  std::vector<JournalRecord> lines;
  lines.reserve(bytes.size() / JournalRecordSize);
  for (size_t at = 0; at < bytes.size(); at += JournalRecordSize)
    lines.push_back(DecodeJournalRecord(std::span<const uint8_t>(bytes).subspan(at, JournalRecordSize)));
  return lines;
}

// Every title the journal names, looked up in account-number order, where neighbouring
// numbers share the index pages already read.
// An account number of a journal line (six characters at most) as a number that sorts
// as the text does: its bytes, zeros after them, then its length. A full journal's
// 64,000 numbers then sort in a few milliseconds.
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

void LookUpTitles(Ledger& l, TransactionLines& t, const std::vector<JournalRecord>& lines) {
  std::vector<uint64_t> keys;
  keys.reserve(2 * lines.size());
  for (const JournalRecord& j : lines) {
    for (const std::string* number : {&j.debitAccount, &j.creditAccount})
      if (!number->empty() && number->size() <= SortedNumberLength) keys.push_back(SortingKey(*number));
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  for (uint64_t key : keys) TitleOf(l, t, NumberOfKey(key));
}

}  // namespace

namespace {

// The report's pages: every line given, or the note of an empty journal; false when
// the user stopped it.
bool PrintJournalLines(Reports& r, const ReportHeader& header, bool empty, const std::vector<JournalRecord>& lines) {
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
  const bool complete = PrintJournalLines(r, header, empty, empty ? std::vector<JournalRecord>() : ReadCountedJournal(l));
  // The dialogue asks about a printout that the printer has taken whole, its last
  // codes included; a job the printer failed never leads to a clearing.
  if (complete && EndPrintJob(r) && r.offerJournalClearing) JournalClearingDialogue(l);
}

void PrintHistoryJournal(Reports& r, const HistoryJournal& history) {
  ShowPrintingMessage(r, "Printing Transaction Journal " + BareFileName(history.fileName));
  const ReportHeader header = BuildReportHeader(r, ReportKind::HistoryJournal, BareFileName(history.fileName));
  PrintJournalLines(r, header, history.lines.empty(), history.lines);
}

}  // namespace tf
