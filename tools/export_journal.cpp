// The books as a plain-text accounting journal that hledger and ledger read: account
// declarations, one opening transaction, the journal's transactions and the budgets
// as monthly periodic transactions. Debits are positive, credits negative.
#include <algorithm>
#include <unordered_map>

#include "console/dates.h"
#include "tools/export_books.h"

namespace tf {

namespace {

constexpr size_t AmountColumn = 72;  // amounts end here when the account name leaves room

const char* ClassPrefix(int accountClass) {
  static const char* const prefixes[] = {"unclassified", "assets", "liabilities", "fund balances",
                                         "clearing accounts", "revenues", "expenses"};
  return prefixes[accountClass >= 1 && accountClass <= 6 ? accountClass : 0];
}

// hledger's account types, so that its balance sheet and income statement know them.
const char* AccountType(int accountClass) {
  static const char* const types[] = {"", "A", "L", "E", "E", "R", "X"};
  return types[accountClass >= 1 && accountClass <= 6 ? accountClass : 0];
}

struct ExportAccount {
  std::string number;          // as stored
  std::string name;            // class:number title
  const AccountRecord* record = nullptr;  // null: named by the journal only
  int64_t balance = 0;         // signed: debit balances positive
  int64_t journal = 0;         // what the journal's lines moved it by
};

// An unbalanced posting is written in parentheses (a virtual posting in hledger and
// ledger alike).
void AppendPosting(std::string& out, std::string_view name, int64_t cents, bool unbalanced) {
  const std::string amount = CentsText(cents);
  out += "    ";
  if (unbalanced) out += '(';
  out += name;
  if (unbalanced) out += ')';
  const size_t used = 4 + name.size() + (unbalanced ? 2 : 0) + amount.size();
  out.append(used + 2 <= AmountColumn ? AmountColumn - used : 2, ' ');
  out += amount;
  out += '\n';
}

class JournalWriter {
 public:
  JournalWriter(const Books& b, std::string& out) : books_(b), out_(out) {}
  std::string Write();

 private:
  ExportAccount& AccountFor(const std::string& number);
  std::string CheckTransactions();
  void WriteHeader();
  void WriteDeclarations();
  void WriteOpening(const CalendarDate& date);
  void WriteTransactions();
  void WriteBudgets();
  void WritePosting(std::string_view name, int64_t cents, bool unbalanced = false) {
    AppendPosting(out_, name, cents, unbalanced);
  }

  const Books& books_;
  std::string& out_;
  std::vector<ExportAccount> accounts_;
  std::unordered_map<std::string, size_t> byNumber_;
};

ExportAccount& JournalWriter::AccountFor(const std::string& number) {
  const auto [at, added] = byNumber_.try_emplace(number, accounts_.size());
  if (added) {
    ExportAccount a;
    a.number = number;
    const std::string shown = JournalAccountText(number);
    a.name = std::string(ClassPrefix(AccountClassOf(number))) + ":" + (shown.empty() ? "-" : shown);
    accounts_.push_back(std::move(a));
  }
  return accounts_[at->second];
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

// Every transaction must balance in cents, or no journal reader would take the file.
std::string JournalWriter::CheckTransactions() {
  std::string failure;
  ForEachTransaction(books_.journal, [&](size_t first, size_t end) {
    int64_t debits = 0, credits = 0;
    for (size_t i = first; i < end; ++i) {
      const JournalRecord& j = books_.journal[i];
      const int64_t cents = Cents(j.amount);
      if (!j.debitAccount.empty()) {
        debits += cents;
        AccountFor(j.debitAccount).journal += cents;
      }
      if (!j.creditAccount.empty()) {
        credits += cents;
        AccountFor(j.creditAccount).journal -= cents;
      }
    }
    if (debits != credits && failure.empty())
      failure = "TRANJRNL.TFD: transaction " + std::to_string(books_.journal[first].transactionNumber) +
                " (lines " + std::to_string(first + 1) + " to " + std::to_string(end) +
                ") does not balance: debits " + CentsText(debits) + ", credits " + CentsText(credits);
  });
  return failure;
}

void JournalWriter::WriteHeader() {
  const ControlRecord& c = books_.control;
  out_ += "; " + JournalText(c.organizationName) + "\n";
  out_ += "; exported by tfdexport: fiscal year " + IsoDate(c.fiscalYearStart) +
          " to " + IsoDate(c.fiscalYearEnd) + ", processing date " +
          IsoDate(c.lastProcessingDate) + "\n\n";
}

void JournalWriter::WriteDeclarations() {
  for (const ExportAccount& a : accounts_) {
    const int accountClass = AccountClassOf(a.number);
    out_ += "account " + a.name + "\n    ; ";
    if (*AccountType(accountClass)) out_ += std::string("type:") + AccountType(accountClass) + ", ";
    out_ += "number:" + JournalAccountText(a.number) + ", class:" + AccountClassName(accountClass);
    if (SixDigits(a.number)) out_ += ", program:" + a.number.substr(3, 1) + ", fund:" + a.number.substr(4, 2);
    if (a.record == nullptr) out_ += ", inledger:no";
    out_ += "\n";
  }
  out_ += "\n";
}

// Brings each account to its year-to-date balance less what the journal brings it.
// When the books do not balance the amounts cannot form a transaction; they are then
// written as unbalanced postings, so that the accounts still show what they hold and
// the total shows the difference.
void JournalWriter::WriteOpening(const CalendarDate& date) {
  int64_t total = 0;
  for (const ExportAccount& a : accounts_) total += a.balance - a.journal;
  out_ += IsoDate(date) + " Opening balances\n";
  if (total != 0) out_ += "    ; the books do not balance: the balances total " + CentsText(total) + "\n";
  for (const ExportAccount& a : accounts_) {
    if (a.balance != a.journal) WritePosting(a.name, a.balance - a.journal, total != 0);
  }
  out_ += "\n";
}

void JournalWriter::WriteTransactions() {
  ForEachTransaction(books_.journal, [&](size_t first, size_t end) {
    const JournalRecord& head = books_.journal[first];
    const std::string& memo = books_.journal[end - 1].memo;
    const std::string description = memo == ContinuationMemo ? std::string() : JournalText(memo);
    out_ += IsoDate(head.transactionDate) + " (" + std::to_string(head.transactionNumber) + ")";
    if (!description.empty()) out_ += " " + description;
    out_ += "\n";
    for (size_t i = first; i < end; ++i) {
      const JournalRecord& j = books_.journal[i];
      const int64_t cents = Cents(j.amount);
      if (!j.debitAccount.empty()) WritePosting(AccountFor(j.debitAccount).name, cents);
      if (!j.creditAccount.empty()) WritePosting(AccountFor(j.creditAccount).name, -cents);
    }
    out_ += "\n";
  });
}

// The yearly budgets spread over the months of the fiscal year, balanced against one
// account of their own so that the rule is a transaction.
void JournalWriter::WriteBudgets() {
  const ControlRecord& c = books_.control;
  if (!c.fiscalYearStart.IsSet() || !c.fiscalYearEnd.IsSet() || CompareDates(c.fiscalYearEnd, c.fiscalYearStart) == 2)
    return;
  const int months = std::max<int>(1, MonthsBetween(c.fiscalYearStart, c.fiscalYearEnd));
  std::string postings;
  for (const ExportAccount& a : accounts_) {
    if (a.record == nullptr || !ClassHasBudgets(a.number)) continue;
    const int64_t yearly = Cents(a.record->yearlyBudget);
    if (yearly == 0) continue;
    const int64_t monthly = (yearly >= 0 ? yearly + months / 2 : yearly - months / 2) / months;
    AppendPosting(postings, a.name, a.record->debitCredit == "D" ? monthly : -monthly, false);
  }
  if (postings.empty()) return;
  CalendarDate after = c.fiscalYearEnd;
  NextDay(after);
  out_ += "~ monthly from " + IsoDate(c.fiscalYearStart) + " to " + IsoDate(after) + "  Budget\n";
  out_ += postings;
  out_ += "    fund balances:budget\n\n";
}

std::string JournalWriter::Write() {
  for (const AccountRecord& r : books_.accounts) {
    ExportAccount& a = AccountFor(r.accountNumber);
    a.record = &r;
    const std::string title = JournalAccountText(r.title);
    if (!title.empty()) a.name += " " + title;
    a.balance = r.debitCredit == "D" ? Cents(r.yearToDateBalance) : -Cents(r.yearToDateBalance);
  }
  if (std::string failure = CheckTransactions(); !failure.empty()) return failure;
  const ControlRecord& c = books_.control;
  if (!c.fiscalYearStart.IsSet()) return "SCR.TFD holds no beginning of the fiscal year";
  // A journal not cleared at the year end starts before the fiscal year; the opening
  // comes first all the same.
  CalendarDate opening = c.fiscalYearStart;
  if (!books_.journal.empty() && CompareDates(books_.journal.front().transactionDate, opening) == 2)
    opening = books_.journal.front().transactionDate;

  out_.reserve(out_.size() + 96 * (accounts_.size() * 3 + books_.journal.size()));
  WriteHeader();
  WriteDeclarations();
  WriteBudgets();
  WriteOpening(opening);
  WriteTransactions();
  return {};
}

}  // namespace

std::string ExportJournal(const Books& books, std::string& out) { return JournalWriter(books, out).Write(); }

}  // namespace tf
