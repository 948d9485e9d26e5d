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
  // Room for every account the ledger holds: only what is used is ever touched.
  accounts.reserve(size_t(std::max(0, UsedRecordCount(l.files.ledger))));
  for (const AccountRange& range : ranges) {
    bool any = false;
    AccountRecord a;
    for (bool found = FirstAccountFrom(l, range.first, a); found && a.accountNumber <= range.last;
         found = NextAccount(l, a)) {
      any = true;
      if (!accounts.empty() && a.accountNumber <= accounts.back().accountNumber) continue;  // ranges overlap
      AccountHistory& h = accounts.emplace_back();
      h.accountNumber = std::move(a.accountNumber);
      h.title = std::move(a.title);
      h.debitCredit = std::move(a.debitCredit);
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

// Where each account number's history is. For many accounts six digits index a table,
// so that a journal line finds its accounts without a search.
class AccountFinder {
 public:
  explicit AccountFinder(const std::vector<AccountHistory>& accounts) : none_(uint32_t(accounts.size())) {
    if (accounts.size() > TableFrom) table_.assign(1000000, none_);
    for (uint32_t i = 0; i < accounts.size(); ++i) {
      const std::string& number = accounts[i].accountNumber;
      if (!table_.empty() && SixDigitText(number))
        table_[Value(number)] = i;
      else
        others_.emplace(number, i);
    }
  }
  // The index of the account's history; none() when it has none.
  uint32_t Find(const std::string& number) const {
    if (!table_.empty() && SixDigitText(number)) return table_[Value(number)];
    const auto at = others_.find(number);
    return at == others_.end() ? none_ : at->second;
  }
  uint32_t none() const { return none_; }

 private:
  static constexpr size_t TableFrom = 4096;
  static size_t Value(std::string_view digits) {
    size_t value = 0;
    for (const char d : digits) value = value * 10 + size_t(d - '0');
    return value;
  }
  uint32_t none_;
  std::vector<uint32_t> table_;
  std::unordered_map<std::string, uint32_t> others_;
};

void AddLines(std::vector<AccountHistory>& accounts, const std::vector<JournalRecord>& lines) {
  AccountFinder finder(accounts);
  const size_t none = finder.none();
  auto indexOf = [&finder](const std::string& number) -> size_t { return finder.Find(number); };
  const std::vector<size_t> memoLine = MemoLines(lines);
  auto add = [&](size_t account, const JournalRecord& j, size_t i) -> AccountHistoryLine& {
    AccountHistoryLine& line = accounts[account].lines.emplace_back();
    line.date = j.transactionDate;
    line.transactionNumber = j.transactionNumber;
    if (const std::string& memo = lines[memoLine[i]].memo; memo != ContinuationMemo) line.memo = memo;
    return line;
  };
  // Each account's lines counted first, so that each list is allocated once.
  std::vector<std::pair<size_t, size_t>> touched(lines.size());
  std::vector<uint32_t> counts(accounts.size() + 1);
  for (size_t i = 0; i < lines.size(); ++i) {
    touched[i] = {indexOf(lines[i].debitAccount), indexOf(lines[i].creditAccount)};
    ++counts[touched[i].first];
    if (touched[i].second != touched[i].first) ++counts[touched[i].second];
  }
  for (size_t a = 0; a < accounts.size(); ++a) accounts[a].lines.reserve(counts[a]);
  for (size_t i = 0; i < lines.size(); ++i) {
    const JournalRecord& j = lines[i];
    const auto [debited, credited] = touched[i];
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

// `moved` is room for each line's movement.
void WorkOutBalances(AccountHistory& a, std::vector<AmountSum>& moved) {
  moved.clear();
  AmountSum balance(a.yearToDateBalance);
  for (const AccountHistoryLine& line : a.lines) balance -= moved.emplace_back(Movement(a, line));
  a.startBalance = balance.amount();
  for (size_t i = 0; i < a.lines.size(); ++i) {
    balance += moved[i];
    a.lines[i].balance = balance.amount();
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

// What every account's block shares, made once; and one line's buffer, used again.
struct HistoryPrinting {
  HistoryPrinting(Reports& r, const AccountHistories& h)
      : histories(h),
        known(h.BalancesKnown()),
        startLabel("Balance at " + FormatDate(r.ledger.control.fiscalYearStart)),
        endLabel(PlaceAt("", MemoColumn, "Year-to-date balance")),
        missingLine(known ? std::string() : PlaceAt("", MemoColumn, MissingLine(h))) {
    line.text.reserve(BalanceColumn + 8);
  }
  // A journal names few dates many times.
  const std::string& DateText(const CalendarDate& d) {
    const int32_t key = (int32_t(d.year) * 16 + d.month) * 32 + d.day;
    const auto cached = dates.find(key);
    return cached != dates.end() ? cached->second : dates.emplace(key, FormatDate(d)).first->second;
  }
  // The line buffer, emptied, with `text` in it.
  FigureLine& Start(std::string_view text) {
    line.text.assign(text);
    line.shift = 0;
    return line;
  }
  const AccountHistories& histories;
  const bool known;
  const std::string startLabel, endLabel, missingLine;
  std::unordered_map<int32_t, std::string> dates;
  FigureLine line;
};

void PrintAccountLines(Reports& r, HistoryPrinting& p, const AccountHistory& a) {
  FigureLine& first = p.Start(a.accountNumber);
  first.text += "  ";
  first.text += a.title;
  if (p.known) {
    first.text = PlaceAt(std::move(first.text), StartLabelColumn, p.startLabel);
    first = AmountEndingAt(std::move(first), BalanceColumn, a.startBalance);
  }
  PrintLine(r, first.text, 1);
  if (!p.known) PrintLine(r, p.missingLine, 1);
  for (const AccountHistoryLine& line : a.lines) {
    FigureLine& text = p.Start(p.DateText(line.date));
    text.text = PlaceAt(std::move(text.text), NumberColumn - 4, FixedText(line.transactionNumber, 5, 0));
    text.text = PlaceAt(std::move(text.text), MemoColumn, line.memo);
    if (!AmountsEqual(line.debit, Real6(0.0))) text = AmountEndingAt(std::move(text), DebitColumn, line.debit);
    if (!AmountsEqual(line.credit, Real6(0.0))) text = AmountEndingAt(std::move(text), CreditColumn, line.credit);
    if (p.known) text = AmountEndingAt(std::move(text), BalanceColumn, line.balance);
    PrintLine(r, text.text, 1);
  }
  FigureLine& end = p.Start(p.endLabel);
  end = AmountEndingAt(std::move(end), BalanceColumn, a.yearToDateBalance);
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
  std::vector<AmountSum> moved;
  if (histories.BalancesKnown())
    for (AccountHistory& a : histories.accounts) WorkOutBalances(a, moved);
  return {};
}

void PrintAccountHistories(Reports& r, const AccountHistories& histories) {
  ShowPrintingMessage(r, "Printing Account History");
  const ReportHeader header = BuildReportHeader(r, ReportKind::AccountHistory);
  StartReport(r, [&r, &header] { PrintHeader(r, header); });
  SendCompressOn(r);
  HistoryPrinting printing(r, histories);
  bool stopped = false;
  for (size_t i = 0; i < histories.accounts.size() && !stopped; ++i) {
    stopped = CheckStop(r, true);
    if (!stopped) PrintAccountLines(r, printing, histories.accounts[i]);
  }
  EjectPage(r);
  SendCompressOff(r);
  r.pageHeader = nullptr;
}

}  // namespace tf
