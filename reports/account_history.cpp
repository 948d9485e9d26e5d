// The account history: for each account asked for, its number and title, its balance
// at the start of the fiscal year, each line of the year that touches it with the
// balance after it, and the year-to-date balance at the end.
#include "reports/account_history.h"

#include <algorithm>
#include <unordered_map>

#include "console/dates.h"
#include "reports/account_scan.h"
#include "reports/printer_output.h"
#include "reports/report_header.h"

namespace tf {

namespace {

constexpr int NumberColumn = 17;  // the transaction number ends here
constexpr int MemoColumn = 20;
constexpr int StartLabelColumn = 72;
constexpr int DebitColumn = 101;
constexpr int CreditColumn = 116;
constexpr int BalanceColumn = 132;
constexpr size_t MissingTextWidth = 100;

bool SixDigitText(std::string_view text) {
  return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool BeforeYear(const JournalRecord& j, const CalendarDate& yearStart) {
  return CompareDates(j.transactionDate, yearStart) == 2;
}

// The lines of the year in the history files and the journal, oldest first, and the
// numbers missing after the last line of an earlier year.
struct YearLines {
  std::vector<JournalRecord> lines;
  std::vector<MissingTransactions> missing;
  std::vector<std::string> files;
};

// Every journal's numbers in order (a file of earlier years only by its first and last
// lines, since numbers run on within a file), and where the last line dated before the
// year stands among them.
struct NumberChain {
  std::vector<int16_t> numbers;
  size_t lastOfEarlierYear = 0;
  bool anyOfEarlierYear = false;
  void Add(const JournalRecord& j, const CalendarDate& yearStart) {
    numbers.push_back(j.transactionNumber);
    if (!BeforeYear(j, yearStart)) return;
    anyOfEarlierYear = true;
    lastOfEarlierYear = numbers.size() - 1;
  }
  // Numbers missing before a line of an earlier year belong to earlier years.
  std::vector<MissingTransactions> MissingOfTheYear(int16_t lastTransactionNumber) const {
    if (!anyOfEarlierYear) return MissingNumbers(numbers, lastTransactionNumber);
    const std::vector<int16_t> since(numbers.begin() + std::ptrdiff_t(lastOfEarlierYear), numbers.end());
    return MissingNumbers(since, lastTransactionNumber, numbers[lastOfEarlierYear]);
  }
};

std::string ReadYearLines(Ledger& l, YearLines& y) {
  const CalendarDate& start = l.control.fiscalYearStart;
  NumberChain chain;
  auto take = [&](std::vector<JournalRecord>& lines) {
    for (JournalRecord& j : lines) {
      chain.Add(j, start);
      if (!BeforeYear(j, start)) y.lines.push_back(std::move(j));
    }
  };
  for (const std::string& name : HistoryFileNames(l)) {
    JournalEnds ends;
    if (std::string failure = ReadJournalEnds(l, name, ends); !failure.empty()) return failure;
    if (ends.lines == 0) continue;
    if (BeforeYear(ends.last, start)) {
      chain.Add(ends.first, start);
      chain.Add(ends.last, start);
      continue;
    }
    std::vector<JournalRecord> lines;
    if (std::string failure = ReadJournalFile(l, name, lines); !failure.empty()) return failure;
    y.files.push_back(name);
    take(lines);
  }
  std::vector<JournalRecord> journal;
  if (std::string failure = ReadCountedJournalLines(l, journal); !failure.empty()) return failure;
  take(journal);
  y.missing = chain.MissingOfTheYear(l.control.lastTransactionNumber);
  return {};
}

std::string NoAccountText(const AccountRange& r) {
  return r.first == r.last ? "no account numbered " + r.first : "no account from " + r.first + " to " + r.last;
}

// The accounts of the ranges in key order, each once.
std::string ReadChosenAccounts(Ledger& l, std::vector<AccountRange> ranges, std::vector<AccountHistory>& accounts) {
  std::sort(ranges.begin(), ranges.end(), [](const AccountRange& a, const AccountRange& b) { return a.first < b.first; });
  for (const AccountRange& range : ranges) {
    bool any = false;
    AccountRecord a;
    for (bool found = FirstAccountFrom(l, range.first, a); found && a.accountNumber <= range.last;
         found = NextAccount(l, a)) {
      any = true;
      if (!accounts.empty() && a.accountNumber <= accounts.back().accountNumber) continue;  // ranges overlap
      AccountHistory& h = accounts.emplace_back();
      h.accountNumber = a.accountNumber;
      h.title = a.title;
      h.debitCredit = a.debitCredit;
      h.yearToDateBalance = a.yearToDateBalance;
    }
    if (!any) return NoAccountText(range);
  }
  return {};
}

// For each line, the index of its transaction's last line, which carries the memo.
std::vector<size_t> MemoLines(const std::vector<JournalRecord>& lines) {
  std::vector<size_t> memo(lines.size());
  for (size_t i = lines.size(); i-- > 0;) {
    const bool last = i + 1 == lines.size() || lines[i + 1].transactionNumber != lines[i].transactionNumber;
    memo[i] = last ? i : memo[i + 1];
  }
  return memo;
}

void AddLines(std::vector<AccountHistory>& accounts, const std::vector<JournalRecord>& lines) {
  std::unordered_map<std::string_view, size_t> byNumber;
  byNumber.reserve(accounts.size());
  for (size_t i = 0; i < accounts.size(); ++i) byNumber.emplace(accounts[i].accountNumber, i);
  const size_t none = accounts.size();
  auto indexOf = [&byNumber, none](const std::string& number) {
    const auto at = number.empty() ? byNumber.end() : byNumber.find(number);
    return at == byNumber.end() ? none : at->second;
  };
  const std::vector<size_t> memoLine = MemoLines(lines);
  auto add = [&](size_t account, const JournalRecord& j, size_t i) -> AccountHistoryLine& {
    AccountHistoryLine& line = accounts[account].lines.emplace_back();
    line.date = j.transactionDate;
    line.transactionNumber = j.transactionNumber;
    if (const std::string& memo = lines[memoLine[i]].memo; memo != ContinuationMemo) line.memo = memo;
    return line;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const JournalRecord& j = lines[i];
    const size_t debited = indexOf(j.debitAccount), credited = indexOf(j.creditAccount);
    if (debited != none) add(debited, j, i).debit = j.amount;
    // A line that debits and credits one account is one line of its history.
    if (credited != none && credited == debited) accounts[debited].lines.back().credit = j.amount;
    else if (credited != none) add(credited, j, i).credit = j.amount;
  }
}

// As posting moves it: up on the account's own side ("D" debits, "C" credits), down on
// the other.
AmountSum Movement(const AccountHistory& a, const AccountHistoryLine& line) {
  AmountSum moved;
  if (a.debitCredit == "D") {
    moved += line.debit;
    moved -= line.credit;
  } else if (a.debitCredit == "C") {
    moved += line.credit;
    moved -= line.debit;
  } else {
    moved -= line.debit;
    moved -= line.credit;
  }
  return moved;
}

void WorkOutBalances(AccountHistory& a) {
  AmountSum balance(a.yearToDateBalance);
  for (const AccountHistoryLine& line : a.lines) balance -= Movement(a, line);
  a.startBalance = balance.amount();
  for (AccountHistoryLine& line : a.lines) {
    balance += Movement(a, line);
    line.balance = balance.amount();
  }
}

// The report.

const std::string& ColumnHeading() {
  static const std::string heading = [] {
    std::string h = EndAt(PlaceAt("Date", NumberColumn - 3, "Tran"), MemoColumn + 3, "Memo");
    h = EndAt(h, DebitColumn, "Debit");
    h = EndAt(h, CreditColumn, "Credit");
    return EndAt(h, BalanceColumn, "Balance");
  }();
  return heading;
}

void PrintHeader(Reports& r, const ReportHeader& h) {
  PrintPageHeader(r, {h.line1, h.line2, h.line3, "", ColumnHeading(), ""});
}

// The missing numbers, cut short for the line when there are many.
std::string MissingLine(const AccountHistories& h) {
  std::string text = "BALANCES NOT KNOWN: NO JOURNAL OF THE FOLDER HOLDS " + UpperText(MissingText(h.missing));
  if (text.size() <= MissingTextWidth) return text;
  text.resize(text.rfind(", ", MissingTextWidth - 5));
  return text + ", ...";
}

void PrintAccountLines(Reports& r, const AccountHistories& h, const AccountHistory& a) {
  const bool known = h.BalancesKnown();
  FigureLine first{a.accountNumber + "  " + a.title};
  if (known) {
    first.text = PlaceAt(std::move(first.text), StartLabelColumn,
                         "Balance at " + FormatDate(r.ledger.control.fiscalYearStart));
    first = AmountEndingAt(std::move(first), BalanceColumn, a.startBalance);
  }
  PrintLine(r, first.text, 1);
  if (!known) PrintLine(r, PlaceAt("", MemoColumn, MissingLine(h)), 1);
  for (const AccountHistoryLine& line : a.lines) {
    FigureLine text{PlaceAt(FormatDate(line.date), NumberColumn - 4, FixedText(line.transactionNumber, 5, 0))};
    text.text = PlaceAt(std::move(text.text), MemoColumn, line.memo);
    if (!AmountsEqual(line.debit, Real6(0.0))) text = AmountEndingAt(std::move(text), DebitColumn, line.debit);
    if (!AmountsEqual(line.credit, Real6(0.0))) text = AmountEndingAt(std::move(text), CreditColumn, line.credit);
    if (known) text = AmountEndingAt(std::move(text), BalanceColumn, line.balance);
    PrintLine(r, text.text, 1);
  }
  const FigureLine end = AmountEndingAt({PlaceAt("", MemoColumn, "Year-to-date balance")}, BalanceColumn,
                                        a.yearToDateBalance);
  PrintLine(r, end.text, 2);
}

}  // namespace

bool ParseAccountRange(std::string_view text, AccountRange& range) {
  const size_t dash = text.find('-');
  const std::string_view first = text.substr(0, dash);
  const std::string_view last = dash == std::string_view::npos ? first : text.substr(dash + 1);
  if (!SixDigitText(first) || !SixDigitText(last) || last < first) return false;
  range = {std::string(first), std::string(last)};
  return true;
}

std::string ReadAccountHistories(Ledger& l, const std::vector<AccountRange>& ranges, AccountHistories& histories) {
  histories = AccountHistories{};
  if (std::string failure = ReadChosenAccounts(l, ranges, histories.accounts); !failure.empty()) return failure;
  YearLines year;
  if (std::string failure = ReadYearLines(l, year); !failure.empty()) return failure;
  AddLines(histories.accounts, year.lines);
  histories.missing = std::move(year.missing);
  histories.historyFiles = std::move(year.files);
  if (histories.BalancesKnown())
    for (AccountHistory& a : histories.accounts) WorkOutBalances(a);
  return {};
}

void PrintAccountHistories(Reports& r, const AccountHistories& histories) {
  ShowPrintingMessage(r, "Printing Account History");
  const ReportHeader header = BuildReportHeader(r, ReportKind::AccountHistory);
  StartReport(r, [&r, &header] { PrintHeader(r, header); });
  SendCompressOn(r);
  bool stopped = false;
  for (size_t i = 0; i < histories.accounts.size() && !stopped; ++i) {
    stopped = CheckStop(r, true);
    if (!stopped) PrintAccountLines(r, histories, histories.accounts[i]);
  }
  EjectPage(r);
  SendCompressOff(r);
  r.pageHeader = nullptr;
}

}  // namespace tf
