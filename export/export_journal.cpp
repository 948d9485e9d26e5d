// The books as a plain-text accounting journal that hledger and ledger read: account
// declarations, the opening transactions, the journal's transactions and the budgets
// as monthly periodic transactions. Debits are positive, credits negative.
//
// What the journal does not itemise is dated where it happened as far as the records
// tell: the activity of the year's earlier periods at the start of the fiscal year,
// the rest of the current period at the start of the period. So a report of hledger's
// over the current period gives the figures of tfd's current-period columns.
//
// With the history files the journal holds every year the books kept: the opening is
// then what the books held before the oldest line (the opening balances when no
// history file is missing), and a transaction that a missing file holds part of is
// left to the opening with the missing numbers.
//
// A full ledger gives some ten megabytes of text, so the lines are appended piece by
// piece to one reserved buffer, and each account's name is made once.
#include <algorithm>
#include <unordered_map>

#include "console/console.h"
#include "console/dates.h"
#include "ledger/closes.h"
#include "export/export_books.h"

namespace tf {

namespace {

constexpr size_t AmountColumn = 72;  // amounts end here when the account name leaves room
constexpr int32_t NoAccount = -1;
constexpr std::string_view OpeningDescription = "Opening balances";
constexpr std::string_view PeriodOpeningDescription = "Activity of the current period before the journal";

const char* ClassPrefix(int accountClass) {
  static const char* const prefixes[] = {"unclassified", "assets", "liabilities", "fund balances",
                                         "clearing accounts", "revenues", "expenses"};
  return prefixes[accountClass >= 1 && accountClass <= 6 ? accountClass : 0];
}

// hledger's account types, so that its balance sheet and income statement know them.
// Declared once, on the class's top-level account, whose sub-accounts take it: a type
// on every account makes hledger's reports grow with the square of the accounts.
const char* AccountType(int accountClass) {
  static const char* const types[] = {"", "A", "L", "E", "E", "R", "X"};
  return types[accountClass >= 1 && accountClass <= 6 ? accountClass : 0];
}

void AppendCents(std::string& out, int64_t cents) {
  char text[32];
  char* end = text + sizeof text;
  char* p = end;
  uint64_t magnitude = cents < 0 ? uint64_t(0) - uint64_t(cents) : uint64_t(cents);
  *--p = char('0' + magnitude % 10);
  magnitude /= 10;
  *--p = char('0' + magnitude % 10);
  magnitude /= 10;
  *--p = '.';
  do {
    *--p = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (cents < 0) *--p = '-';
  out.append(p, size_t(end - p));
}

size_t CentsWidth(int64_t cents) {
  uint64_t magnitude = (cents < 0 ? uint64_t(0) - uint64_t(cents) : uint64_t(cents)) / 100;
  size_t width = 4 + (cents < 0);  // "0.00"
  while (magnitude >= 10) {
    magnitude /= 10;
    ++width;
  }
  return width;
}

// An unbalanced posting is written in parentheses (a virtual posting in hledger and
// ledger alike).
void AppendPosting(std::string& out, std::string_view name, int64_t cents, bool unbalanced = false) {
  out += "    ";
  if (unbalanced) out += '(';
  out += name;
  if (unbalanced) out += ')';
  const size_t used = 4 + name.size() + (unbalanced ? 2 : 0) + CentsWidth(cents);
  out.append(used + 2 <= AmountColumn ? AmountColumn - used : 2, ' ');
  AppendCents(out, cents);
  out += '\n';
}

struct ExportAccount {
  std::string number;                     // as stored
  std::string name;                       // class:number title
  const AccountRecord* record = nullptr;  // null: named by the journal only
  int64_t balance = 0;                    // signed: debit balances positive
  int64_t period = 0;                     // of it, the current period's movement
  int64_t journal = 0;                    // what the journal's lines moved it by
  int64_t journalBefore = 0;              // of that, the lines dated before the period
};

// One opening transaction: what it brings an account to.
using OpeningAmount = int64_t (*)(const ExportAccount&);

class JournalWriter {
 public:
  JournalWriter(const Books& b, std::string& out, std::vector<std::string>* notes)
      : books_(b), out_(out), notes_(notes) {}
  std::string Write();

 private:
  int32_t AccountFor(const std::string& number);
  std::string CheckTransactions();
  void JoinLines();
  const std::pair<size_t, std::string>& FileOfLine(size_t line) const;
  bool PartOfMissing(int16_t number, size_t first, size_t end) const;
  void AddNotes();
  void WriteHeader();
  void WriteHistoryHeader();
  void WriteDeclarations();
  void WriteOpening(const CalendarDate& date, std::string_view description, OpeningAmount amount);
  void WriteOpenings();
  void WriteTransactions();
  void WriteBudgets();

  const Books& books_;
  std::string& out_;
  std::vector<std::string>* notes_;
  // The lines of every journal read, oldest first, and where each file's start.
  std::vector<JournalRecord> joined_;
  const std::vector<JournalRecord>* lines_ = &books_.journal;
  std::vector<std::pair<size_t, std::string>> fileStarts_;
  std::vector<int16_t> incomplete_;  // transactions left to the opening
  std::vector<bool> leftOut_;         // per line: of such a transaction
  std::vector<ExportAccount> accounts_;
  // The chart's six-digit numbers as integers, ascending as the index gives them, and
  // their accounts; other numbers (the journal's alone, a damaged file's) by text.
  std::vector<int32_t> chartNumbers_, chartAccounts_;
  std::unordered_map<std::string, int32_t> byOtherNumber_;
  std::vector<int32_t> debitOf_, creditOf_;                 // per journal line
  CalendarDate opening_;      // where the year's activity before the journal goes
  CalendarDate periodStart_;  // the current period's start, when it comes after the opening
};

// The same day `months` calendar months on (the fiscal year starts on a month's first
// day in every ledger the programs make).
CalendarDate MonthsAfter(CalendarDate d, int months) {
  const int index = d.month - 1 + months;
  d.year = int16_t(d.year + index / 12);
  d.month = int16_t(index % 12 + 1);
  return d;
}

int32_t NumberValue(std::string_view sixDigits) {
  int32_t value = 0;
  for (const char digit : sixDigits) value = value * 10 + (digit - '0');
  return value;
}

ExportAccount NamedAccount(const std::string& number) {
  ExportAccount a;
  a.number = number;
  const std::string shown = SixDigits(number) ? number : JournalAccountText(number);
  a.name = std::string(ClassPrefix(AccountClassOf(number))) + ":" + (shown.empty() ? "-" : shown);
  return a;
}

int32_t JournalWriter::AccountFor(const std::string& number) {
  if (SixDigits(number)) {
    const int32_t value = NumberValue(number);
    const auto at = std::lower_bound(chartNumbers_.begin(), chartNumbers_.end(), value);
    if (at != chartNumbers_.end() && *at == value) return chartAccounts_[size_t(at - chartNumbers_.begin())];
  }
  const auto [at, added] = byOtherNumber_.try_emplace(number, int32_t(accounts_.size()));
  if (added) accounts_.push_back(NamedAccount(number));
  return at->second;
}

// The lines of one transaction: consecutive lines with one number.
template <typename Visit>
void ForEachTransaction(const std::vector<JournalRecord>& journal, Visit visit) {
  for (size_t first = 0; first < journal.size();) {
    size_t end = first + 1;
    while (end < journal.size() && journal[end].transactionNumber == journal[first].transactionNumber) ++end;
    visit(first, end);
    first = end;
  }
}

void JournalWriter::JoinLines() {
  fileStarts_.emplace_back(0, "TRANJRNL.TFD");
  if (!books_.withHistory) return;
  fileStarts_.clear();
  for (const HistoryJournal& h : books_.history) {
    fileStarts_.emplace_back(joined_.size(), BareFileName(h.fileName));
    joined_.insert(joined_.end(), h.lines.begin(), h.lines.end());
  }
  fileStarts_.emplace_back(joined_.size(), "TRANJRNL.TFD");
  joined_.insert(joined_.end(), books_.journal.begin(), books_.journal.end());
  lines_ = &joined_;
}

// The file a line was read from: where its lines start, and its name.
const std::pair<size_t, std::string>& JournalWriter::FileOfLine(size_t line) const {
  const auto after = std::upper_bound(fileStarts_.begin(), fileStarts_.end(), line,
                                      [](size_t l, const auto& start) { return l < start.first; });
  return *std::prev(after);
}

// A transaction beside missing numbers, or at the edge of a file, may have lost lines
// with a missing file: a year-end close that clears the journal part way through a
// closing transaction leaves its number in two files.
bool JournalWriter::PartOfMissing(int16_t number, size_t first, size_t end) const {
  for (const MissingTransactions& m : books_.missing)
    if (NextTransactionNumber(number) == m.first || number == NextTransactionNumber(m.last)) return true;
  const auto next = std::upper_bound(fileStarts_.begin(), fileStarts_.end(), first,
                                     [](size_t l, const auto& start) { return l < start.first; });
  const size_t fileEnd = next == fileStarts_.end() ? lines_->size() : next->first;
  return first == std::prev(next)->first || end == fileEnd;
}

// Every transaction must balance in cents, or no journal reader would take the file.
std::string JournalWriter::CheckTransactions() {
  std::string failure;
  const std::vector<JournalRecord>& journal = *lines_;
  debitOf_.assign(journal.size(), NoAccount);
  creditOf_.assign(journal.size(), NoAccount);
  leftOut_.assign(journal.size(), false);
  ForEachTransaction(journal, [&](size_t first, size_t end) {
    int64_t debits = 0, credits = 0;
    for (size_t i = first; i < end; ++i) {
      if (!journal[i].debitAccount.empty()) debits += Cents(journal[i].amount);
      if (!journal[i].creditAccount.empty()) credits += Cents(journal[i].amount);
    }
    if (debits != credits && books_.withHistory && PartOfMissing(journal[first].transactionNumber, first, end)) {
      incomplete_.push_back(journal[first].transactionNumber);
      for (size_t i = first; i < end; ++i) leftOut_[i] = true;
      return;
    }
    const auto& [start, file] = FileOfLine(first);
    if (debits != credits && failure.empty())
      failure = file + ": transaction " + std::to_string(journal[first].transactionNumber) + " (lines " +
                std::to_string(first + 1 - start) + " to " + std::to_string(end - start) +
                ") does not balance: debits " + CentsText(debits) + ", credits " + CentsText(credits);
    for (size_t i = first; i < end; ++i) {
      const JournalRecord& j = journal[i];
      const int64_t cents = Cents(j.amount);
      const bool beforePeriod = periodStart_.IsSet() && CompareDates(j.transactionDate, periodStart_) == 2;
      if (!j.debitAccount.empty()) {
        debitOf_[i] = AccountFor(j.debitAccount);
        accounts_[size_t(debitOf_[i])].journal += cents;
        if (beforePeriod) accounts_[size_t(debitOf_[i])].journalBefore += cents;
      }
      if (!j.creditAccount.empty()) {
        creditOf_[i] = AccountFor(j.creditAccount);
        accounts_[size_t(creditOf_[i])].journal -= cents;
        if (beforePeriod) accounts_[size_t(creditOf_[i])].journalBefore -= cents;
      }
    }
  });
  return failure;
}

void JournalWriter::WriteHeader() {
  const ControlRecord& c = books_.control;
  out_ += "; " + JournalText(c.organizationName) + "\n";
  out_ += "; exported by tfdexport: fiscal year " + IsoDate(c.fiscalYearStart) + " to " + IsoDate(c.fiscalYearEnd) +
          ", processing date " + IsoDate(c.lastProcessingDate) + "\n";
  if (books_.withHistory) WriteHistoryHeader();
  out_ += '\n';
}

void JournalWriter::WriteHistoryHeader() {
  out_ += "; with the history files:";
  for (const HistoryJournal& h : books_.history) out_ += " " + BareFileName(h.fileName);
  if (books_.history.empty()) out_ += " none";
  out_ += "\n; the year-end closing transactions are tagged closing: hledger's not:tag:closing leaves them out\n";
  if (!books_.missing.empty())
    out_ += "; missing: " + MissingText(books_.missing) + " (in no journal of the folder; the opening holds them)\n";
  for (const int16_t number : incomplete_)
    out_ += "; incomplete: transaction " + std::to_string(number) +
            " (part of it is in a missing history file; the opening holds it)\n";
}

void JournalWriter::WriteDeclarations() {
  bool classUsed[7] = {};
  for (const ExportAccount& a : accounts_) classUsed[AccountClassOf(a.number)] = true;
  classUsed[3] = true;  // fund balances:budget
  for (int accountClass = 1; accountClass <= 6; ++accountClass) {
    if (!classUsed[accountClass]) continue;
    out_ += "account ";
    out_ += ClassPrefix(accountClass);
    out_ += "\n    ; type:";
    out_ += AccountType(accountClass);
    out_ += '\n';
  }
  for (const ExportAccount& a : accounts_) {
    const int accountClass = AccountClassOf(a.number);
    out_ += "account ";
    out_ += a.name;
    out_ += "\n    ; number:";
    out_ += SixDigits(a.number) ? a.number : JournalAccountText(a.number);
    out_ += ", class:";
    out_ += AccountClassName(accountClass);
    if (SixDigits(a.number)) {
      out_ += ", program:";
      out_ += a.number[3];
      out_ += ", fund:";
      out_.append(a.number, 4, 2);
    }
    if (a.record == nullptr) out_ += ", inledger:no";
    out_ += '\n';
  }
  out_ += '\n';
}

// When the books do not balance the amounts cannot form a transaction; they are then
// written as unbalanced postings, so that the accounts still show what they hold and
// the total shows the difference.
void JournalWriter::WriteOpening(const CalendarDate& date, std::string_view description, OpeningAmount amount) {
  int64_t total = 0;
  bool any = false;
  for (const ExportAccount& a : accounts_) {
    total += amount(a);
    any = any || amount(a) != 0;
  }
  if (!any && description != OpeningDescription) return;
  out_ += IsoDate(date);
  out_ += ' ';
  out_ += description;
  out_ += '\n';
  if (total != 0) out_ += "    ; the books do not balance: the balances total " + CentsText(total) + "\n";
  for (const ExportAccount& a : accounts_) {
    if (amount(a) != 0) AppendPosting(out_, a.name, amount(a), total != 0);
  }
  out_ += '\n';
}

// Brings each account to its year-to-date balance less what the journal brings it:
// the earlier periods' part at the opening, the current period's at its start.
void JournalWriter::WriteOpenings() {
  if (!periodStart_.IsSet()) {
    WriteOpening(opening_, OpeningDescription, [](const ExportAccount& a) { return a.balance - a.journal; });
    return;
  }
  WriteOpening(opening_, OpeningDescription,
               [](const ExportAccount& a) { return a.balance - a.period - a.journalBefore; });
  WriteOpening(periodStart_, PeriodOpeningDescription,
               [](const ExportAccount& a) { return a.period - (a.journal - a.journalBefore); });
}

void JournalWriter::WriteTransactions() {
  const std::vector<JournalRecord>& journal = *lines_;
  ForEachTransaction(journal, [&](size_t first, size_t end) {
    if (leftOut_[first]) return;
    const JournalRecord& head = journal[first];
    const std::string& memo = journal[end - 1].memo;
    out_ += IsoDate(head.transactionDate);
    out_ += " (";
    out_ += std::to_string(head.transactionNumber);
    out_ += ')';
    if (memo != ContinuationMemo) {
      const std::string description = JournalText(memo);
      if (!description.empty()) {
        out_ += ' ';
        out_ += description;
      }
    }
    out_ += '\n';
    if (books_.withHistory && (memo == RevenueClosingMemo || memo == ExpenseClosingMemo)) out_ += "    ; closing:year-end\n";
    for (size_t i = first; i < end; ++i) {
      const int64_t cents = Cents(journal[i].amount);
      if (debitOf_[i] != NoAccount) AppendPosting(out_, accounts_[size_t(debitOf_[i])].name, cents);
      if (creditOf_[i] != NoAccount) AppendPosting(out_, accounts_[size_t(creditOf_[i])].name, -cents);
    }
    out_ += '\n';
  });
}

// The yearly budgets spread over the months of the fiscal year, balanced against one
// account of their own so that the rule is a transaction. The first k months hold what
// tfd's budget variance reports pro-rate for k months gone by (the yearly budget times
// k over the months of the year, to the cent), so a month takes a cent more or less
// where the budget does not divide; months alike share one rule.
void JournalWriter::WriteBudgets() {
  const ControlRecord& c = books_.control;
  if (!c.fiscalYearStart.IsSet() || !c.fiscalYearEnd.IsSet() || CompareDates(c.fiscalYearEnd, c.fiscalYearStart) == 2)
    return;
  const int months = std::max<int>(1, MonthsBetween(c.fiscalYearStart, c.fiscalYearEnd));
  struct Budgeted {
    const ExportAccount* account;
    Real6 yearly;  // as the report adds it up
    int64_t sign;
  };
  std::vector<Budgeted> budgeted;
  for (const ExportAccount& a : accounts_) {
    if (a.record == nullptr || !ClassHasBudgets(a.number) || Cents(a.record->yearlyBudget) == 0) continue;
    budgeted.push_back({&a, AmountSum(a.record->yearlyBudget).amount(), a.record->debitCredit == "D" ? 1 : -1});
  }
  if (budgeted.empty()) return;
  auto soFar = [months](const Budgeted& b, int k) {
    return int64_t(PrintedCents(b.yearly * Real6(double(k)) / Real6(double(months))));
  };
  auto monthPostings = [&](int month) {  // month 1 is the first of the year
    std::string postings;
    for (const Budgeted& b : budgeted) {
      AppendPosting(postings, b.account->name, b.sign * (soFar(b, month) - soFar(b, month - 1)));
    }
    return postings;
  };
  CalendarDate after = c.fiscalYearEnd;
  NextDay(after);
  std::vector<std::pair<int, std::string>> rules;  // first month, postings
  for (int month = 1; month <= months; ++month) {
    std::string postings = monthPostings(month);
    if (rules.empty() || rules.back().second != postings) rules.emplace_back(month, std::move(postings));
  }
  // No description after the period: ledger takes none there.
  out_ += "; the budgets: each yearly budget over the " + std::to_string(months) + " months of the fiscal year";
  out_ += rules.size() == 1 ? "\n" : ", the first months of the year holding it pro-rated to the cent\n";
  for (size_t i = 0; i < rules.size(); ++i) {
    const CalendarDate from = MonthsAfter(c.fiscalYearStart, rules[i].first - 1);
    const CalendarDate to = i + 1 < rules.size() ? MonthsAfter(c.fiscalYearStart, rules[i + 1].first - 1) : after;
    out_ += "~ monthly from " + IsoDate(from) + " to " + IsoDate(to) + "\n";
    out_ += rules[i].second;
    out_ += "    fund balances:budget\n\n";
  }
}

std::string JournalWriter::Write() {
  accounts_.reserve(books_.accounts.size());
  for (const AccountRecord& r : books_.accounts) {
    const int32_t index = int32_t(accounts_.size());
    if (SixDigits(r.accountNumber) &&
        (chartNumbers_.empty() || chartNumbers_.back() < NumberValue(r.accountNumber))) {
      chartNumbers_.push_back(NumberValue(r.accountNumber));
      chartAccounts_.push_back(index);
    } else {
      byOtherNumber_.emplace(r.accountNumber, index);
    }
    ExportAccount& a = accounts_.emplace_back(NamedAccount(r.accountNumber));
    a.record = &r;
    const std::string title = JournalAccountText(r.title);
    if (!title.empty()) a.name += " " + title;
    a.balance = r.debitCredit == "D" ? Cents(r.yearToDateBalance) : -Cents(r.yearToDateBalance);
    a.period = r.debitCredit == "D" ? Cents(r.periodBalance) : -Cents(r.periodBalance);
  }
  const ControlRecord& c = books_.control;
  if (!c.fiscalYearStart.IsSet()) return "SCR.TFD holds no beginning of the fiscal year";
  // A journal not cleared at the year end starts before the fiscal year; the opening
  // comes first all the same.
  JoinLines();
  opening_ = c.fiscalYearStart;
  if (!lines_->empty() && CompareDates(lines_->front().transactionDate, opening_) == 2)
    opening_ = lines_->front().transactionDate;
  if (c.periodStart.IsSet() && CompareDates(c.periodStart, opening_) == 1) periodStart_ = c.periodStart;

  if (std::string failure = CheckTransactions(); !failure.empty()) return failure;

  out_.reserve(out_.size() + 200 * accounts_.size() + 120 * lines_->size());
  WriteHeader();
  WriteDeclarations();
  WriteBudgets();
  WriteOpenings();
  WriteTransactions();
  AddNotes();
  return {};
}

}  // namespace

void JournalWriter::AddNotes() {
  if (notes_ == nullptr) return;
  if (!books_.missing.empty())
    notes_->push_back(MissingText(books_.missing) +
                      " are in no journal of the folder (a history file is missing); the opening holds them");
  for (const int16_t number : incomplete_)
    notes_->push_back("transaction " + std::to_string(number) +
                      " is in part in a missing history file; the opening holds it");
}

std::string ExportJournal(const Books& books, std::string& out, std::vector<std::string>* notes) {
  return JournalWriter(books, out, notes).Write();
}

}  // namespace tf
