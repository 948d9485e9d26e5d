// The transaction journal: every counted journal record in posting order, each
// transaction with its date and number in the first two lines' prefixes and its memo
// after its last line; after a complete printout the user may clear the journal.
#include <algorithm>
#include <unordered_map>

#include "console/dates.h"
#include "ledger/closes.h"
#include "ledger/data_files.h"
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
    PrintLine(r, AmountEndingAt(text, DebitColumn, j.amount), 1);
  }
  if (!j.creditAccount.empty()) {
    const std::string text = t.NextPrefix(j) + "    " + j.creditAccount + "  " + TitleOf(l, t, j.creditAccount);
    PrintLine(r, AmountEndingAt(text, CreditColumn, j.amount), 1);
  }
  if (j.memo == ContinuationMemo) return;
  PrintLine(r, t.NextPrefix(j) + j.memo, 2);
  t.count = 0;
}

JournalRecord ReadJournalLine(Ledger& l, int32_t recordNumber) {
  JournalBytes bytes{};
  const int code = ReadPlainRecord(l.con.dos, l.files.journal, recordNumber, bytes);
  if (code != DosOK) {
    CloseAccountFiles(l);
    IoErrorFatal(l.con, code, l.files.journalFileName);
  }
  return DecodeJournalRecord(bytes);
}

// Records past the counted ones belong to no posting (an interrupted one left them,
// and the next posting writes over them), so they are not printed.
int32_t CountedRecords(Ledger& l) {
  const int32_t inFile = PlainRecordCount(l.con.dos, l.files.journal, JournalRecordSize);
  return std::min<int32_t>(inFile, std::max<int16_t>(l.control.journalEntriesUsed, 0));
}

}  // namespace

void PrintJournal(Reports& r) {
  Ledger& l = r.ledger;
  ShowPrintingMessage(r, "Printing Transaction Journal");
  const ReportHeader header = BuildReportHeader(r, ReportKind::Journal);
  StartReport(r, [&r, &header] { PrintHeader(r, header); });
  SendCompressOn(r);
  if (l.control.journalEntriesUsed == 0) {
    PrintLine(r, "NO TRANSACTIONS IN JOURNAL", 1);
    EjectPage(r);
  } else {
    const int32_t count = CountedRecords(l);
    TransactionLines t;
    bool stopped = false;
    for (int32_t n = 0; n < count && !stopped; ++n) {
      stopped = CheckStop(r, true);
      if (!stopped) PrintRecord(r, t, ReadJournalLine(l, n));
    }
    EjectPage(r);
    if (!stopped) JournalClearingDialogue(l);
  }
  SendCompressOff(r);
  r.pageHeader = nullptr;
}

}  // namespace tf
