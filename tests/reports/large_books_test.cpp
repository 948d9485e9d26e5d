// The reports of the large measuring ledgers, read back line by line as a reader
// would: books in balance print no out-by or balancing line, every total is the sum
// of the lines printed above it to the cent, and no figure runs into the one before.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/data_files.h"
#include "reports/reports.h"
#include "tests/support/test_dos.h"
#include "sample/sample_ledger.h"

namespace tf {
namespace {

// The printed lines, page ends and printer codes left out.
std::vector<std::string> PrintedLines(const std::string& printed) {
  std::vector<std::string> lines;
  std::string line;
  for (char ch : printed) {
    if (ch == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (ch != '\r' && ch != '\f' && ch != '\x0f' && ch != '\x12') {
      line += ch;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  for (size_t at = 0; at < line.size();) {
    if (line[at] == ' ') {
      ++at;
      continue;
    }
    const size_t end = std::min(line.find(' ', at), line.size());
    tokens.push_back(line.substr(at, end - at));
    at = end;
  }
  return tokens;
}

bool Digit(char ch) { return std::isdigit(static_cast<unsigned char>(ch)) != 0; }

// An amount ("-1,234.56"), a percentage ("12.50%", "-101%") or "***".
bool IsFigure(std::string_view t) {
  if (t == "***") return true;
  size_t i = t.starts_with('-') ? 1 : 0;
  const size_t first = i;
  while (i < t.size() && Digit(t[i])) ++i;
  if (i == first || i - first > 3) return false;
  while (i < t.size() && t[i] == ',') {
    for (int k = 0; k < 3; ++k)
      if (++i >= t.size() || !Digit(t[i])) return false;
    ++i;
  }
  if (i < t.size() && t[i] == '.') {
    if (i + 2 >= t.size() + 0 || !Digit(t[i + 1]) || !Digit(t[i + 2])) return false;
    i += 3;
  }
  if (i < t.size() && t[i] == '%') ++i;
  return i == t.size();
}

// Every word with a digit and a point, comma or percent sign is one figure: two that
// touch read as one word that is none.
void ExpectFiguresApart(const std::string& report, const std::vector<std::string>& lines) {
  int bad = 0;
  for (const std::string& line : lines) {
    for (std::string_view t : Tokens(line)) {
      const bool digit = t.find_first_of("0123456789") != std::string_view::npos;
      if (digit && t.find_first_of(".,%") != std::string_view::npos && !IsFigure(t) && ++bad <= 5)
        ADD_FAILURE() << report << ": figures run together in\n" << line;
    }
  }
  EXPECT_EQ(bad, 0) << report;
}

bool IsAmount(std::string_view t) { return IsFigure(t) && !t.ends_with('%') && t.find('.') != std::string_view::npos; }

int64_t CentsOf(std::string_view amount) {
  int64_t cents = 0;
  for (char ch : amount)
    if (Digit(ch)) cents = cents * 10 + (ch - '0');
  return amount.starts_with('-') ? -cents : cents;
}

// The amounts of a line, left to right (percentages left out).
std::vector<int64_t> Amounts(std::string_view line) {
  std::vector<int64_t> amounts;
  for (std::string_view t : Tokens(line))
    if (IsAmount(t)) amounts.push_back(CentsOf(t));
  return amounts;
}

// The text of a line before its first amount, trimmed.
std::string Label(std::string_view line) {
  std::string label;
  for (std::string_view t : Tokens(line)) {
    if (IsAmount(t)) break;
    label += (label.empty() ? "" : " ") + std::string(t);
  }
  return label;
}

bool IsAccountLine(std::string_view line) {
  return line.size() > 8 && std::all_of(line.begin(), line.begin() + 6, Digit) && line.substr(6, 2) == "  ";
}
bool IsSubtotalLine(std::string_view line) { return line.find("     -- Total ---") == 3; }

// Column sums: one entry per amount column of the lines added.
struct Sums {
  explicit Sums(size_t columns = 0) : cents(columns) {}
  std::vector<int64_t> cents;
  void Add(const std::vector<int64_t>& amounts, int sign = 1) {
    if (cents.size() < amounts.size()) cents.resize(amounts.size());
    for (size_t i = 0; i < amounts.size(); ++i) cents[i] += sign * amounts[i];
  }
  Sums Minus(const Sums& b) const {
    Sums d = *this;
    d.Add(b.cents, -1);
    return d;
  }
};

void ExpectTotal(const std::string& where, const std::string& line, const std::vector<int64_t>& expected) {
  EXPECT_EQ(Amounts(line), expected) << where << ": the printed total is not the sum of its lines\n" << line;
}

// Account lines by class, class totals, the grand totals, and nothing after them.
void CheckTrialBalance(const std::vector<std::string>& lines) {
  int64_t classDebit = 0, classCredit = 0, debit = 0, credit = 0;
  char currentClass = '0';
  bool grandTotals = false;
  for (const std::string& line : lines) {
    if (IsAccountLine(line)) {
      currentClass = line[0];
      const int64_t amount = Amounts(line).back();
      (line.size() == 55 ? classDebit : classCredit) += amount;
      (line.size() == 55 ? debit : credit) += amount;
    } else if (line.starts_with("        TOTAL")) {
      const bool debitSide = currentClass == '1' || currentClass == '6';
      ExpectTotal("trial balance class " + std::string(1, currentClass), line,
                  {debitSide ? classDebit - classCredit : classCredit - classDebit});
      classDebit = classCredit = 0;
    } else if (!Amounts(line).empty()) {
      EXPECT_FALSE(grandTotals) << "a line after the grand totals: the books print as out of balance\n" << line;
      ExpectTotal("trial balance grand totals", line, {debit, credit});
      grandTotals = true;
    }
  }
  EXPECT_TRUE(grandTotals);
}

// Account lines by section and group, the subtotals and the closing lines.
void CheckBalanceSheet(const std::vector<std::string>& lines) {
  std::map<char, int64_t> byClass;
  std::string groupPrefix;
  int64_t group = 0, liabilities = 0, fundBalances = 0;
  int closing = 0;
  for (const std::string& line : lines) {
    const std::vector<int64_t> amounts = Amounts(line);
    if (amounts.empty()) continue;
    const std::string label = Label(line);
    if (IsAccountLine(line)) {
      if (line.substr(0, 3) != groupPrefix) group = 0;
      groupPrefix = line.substr(0, 3);
      group += amounts[0];
      byClass[line[0]] += amounts[0];
    } else if (IsSubtotalLine(line)) {
      ExpectTotal("balance sheet group " + groupPrefix, line, {group});
    } else if (label == "TOTAL ASSETS") {
      ExpectTotal(label, line, {byClass['1']});
      ++closing;
    } else if (label == "TOTAL LIABILITIES") {
      ExpectTotal(label, line, {byClass['2']});
      liabilities = amounts[0];
      ++closing;
    } else if (label == "TOTAL FUND BALANCES") {
      ExpectTotal(label, line, {byClass['3'] + byClass['4']});
      fundBalances = amounts[0];
      ++closing;
    } else if (label == "TOTAL LIABILITIES AND FUND BALANCES") {
      ExpectTotal(label, line, {liabilities + fundBalances});
      EXPECT_EQ(amounts[0], byClass['1']) << "assets and their sources differ";
      ++closing;
    } else {
      ADD_FAILURE() << "balance sheet: a line the books in balance do not print\n" << line;
    }
  }
  EXPECT_EQ(closing, 4);
}

// Each statement: its account lines, group subtotals, the revenue and expense totals
// and net income; each summary page: its entries and the "Tot" line.
void CheckIncomeStatements(const std::vector<std::string>& lines) {
  Sums revenues(2), expenses(2), group(2), entries(3);
  std::string groupPrefix;
  int statements = 0, summaries = 0;
  for (const std::string& line : lines) {
    if (line.starts_with("SP  ") || line.starts_with("FS  ")) entries = Sums(3);
    const std::vector<int64_t> amounts = Amounts(line);
    if (amounts.empty()) continue;
    const std::string label = Label(line);
    if (IsAccountLine(line)) {
      if (line.substr(0, 3) != groupPrefix) group = Sums(2);
      groupPrefix = line.substr(0, 3);
      group.Add(amounts);
      (line[0] == '5' ? revenues : expenses).Add(amounts);
    } else if (IsSubtotalLine(line)) {
      ExpectTotal("income statement group " + groupPrefix, line, group.cents);
    } else if (label == "TOTAL REVENUES") {
      ExpectTotal(label, line, revenues.cents);
    } else if (label == "TOTAL EXPENSES") {
      ExpectTotal(label, line, expenses.cents);
    } else if (label == "NET INCOME") {
      ExpectTotal(label, line, revenues.Minus(expenses).cents);
      revenues = expenses = group = Sums(2);
      groupPrefix.clear();
      ++statements;
    } else if (label == "Tot") {
      ExpectTotal("summary", line, entries.cents);
      ++summaries;
    } else if (amounts.size() == 3) {  // a program's or funding source's summary line
      EXPECT_EQ(amounts[2], amounts[0] - amounts[1]) << line;
      entries.Add(amounts);
    } else {
      ADD_FAILURE() << "income statement: a line of no known kind\n" << line;
    }
  }
  EXPECT_GT(statements, 2);
  EXPECT_EQ(summaries, 4);  // period and year to date, for programs and for funding sources
}

// The actual, budget, variance, year-to-date actual and remaining columns of each
// section's lines against its totals, and the grand totals against the sections'
// (the year-to-date budget is pro-rated from the total's own yearly budget, so its
// column and the variance from it are not sums).
void CheckVarianceTotals(const std::vector<std::string>& lines) {
  const auto columns = [](const std::vector<int64_t>& a) { return std::vector<int64_t>{a[0], a[1], a[2], a[3], a[6]}; };
  Sums revenues(5), expenses(5), grandRevenues(5), grandExpenses(5);
  int sections = 0;
  for (const std::string& line : lines) {
    if (line == "GRAND TOTALS") {
      revenues = grandRevenues;
      expenses = grandExpenses;
      continue;
    }
    const std::vector<int64_t> amounts = Amounts(line);
    if (amounts.empty()) continue;
    ASSERT_EQ(amounts.size(), 7u) << line;
    const std::string label = Label(line);
    if (label == "TOTAL REVENUES") {
      EXPECT_EQ(columns(amounts), revenues.cents) << line;
    } else if (label == "TOTAL EXPENSES") {
      EXPECT_EQ(columns(amounts), expenses.cents) << line;
    } else if (label == "NET INCOME") {
      const std::vector<int64_t>& r = revenues.cents;
      const std::vector<int64_t>& e = expenses.cents;
      // The variance of net income is the revenues' and the expenses' together.
      EXPECT_EQ(columns(amounts), (std::vector<int64_t>{r[0] - e[0], r[1] - e[1], r[2] + e[2], r[3] - e[3], r[4] - e[4]}))
          << line;
      grandRevenues.Add(revenues.cents);
      grandExpenses.Add(expenses.cents);
      revenues = expenses = Sums(5);
      ++sections;
    } else {
      const bool revenue = label[0] == '5';
      (revenue ? revenues : expenses).Add(columns(amounts));
      // A line's variance is the difference of its own figures.
      EXPECT_EQ(amounts[2], revenue ? amounts[0] - amounts[1] : amounts[1] - amounts[0]) << line;
    }
  }
  EXPECT_GT(sections, 0);
}

struct LargeBooks {
  explicit LargeBooks(int accounts) { WriteLargeLedger(t.dos, accounts, accounts, 1); }
  std::vector<std::string> Print(void (*report)(Reports&), std::initializer_list<ReportChoice> chosen = {}) {
    t.printer.data.clear();
    Reports r(session.ledger);
    for (ReportChoice c : chosen) r.selection.Set(c);
    OpenAccountFiles(session.ledger);
    report(r);
    CloseAccountFiles(session.ledger);
    return PrintedLines(t.printer.data);
  }
  TestDos t;
  LedgerSession session{t.dos};
};

void CheckEveryReport(LargeBooks& books) {
  const std::vector<std::string> trial = books.Print(PrintTrialBalance);
  CheckTrialBalance(trial);
  ExpectFiguresApart("trial balance", trial);
  const std::vector<std::string> balance = books.Print(PrintBalanceSheet);
  CheckBalanceSheet(balance);
  ExpectFiguresApart("balance sheet", balance);
  const std::vector<std::string> income =
      books.Print(PrintIncomeStatements, {ChooseIncomeAllAccounts, ChooseIncomeByProgram, ChooseIncomeByFund});
  CheckIncomeStatements(income);
  ExpectFiguresApart("income statements", income);
  for (ReportChoice variant :
       {ChooseVarianceAllAccounts, ChooseVarianceByProgram, ChooseVarianceByFund, ChooseVarianceFunctionalSummary}) {
    SCOPED_TRACE(variant);
    const std::vector<std::string> variance = books.Print(PrintBudgetVariance, {variant});
    CheckVarianceTotals(variance);
    ExpectFiguresApart("budget variance", variance);
  }
  ExpectFiguresApart("budget listing", books.Print(PrintBudgetListing));
}

TEST(LargeBooks, AThousandAccountsPrintEveryTotalAsTheSumOfItsLinesAndNoFiguresTogether) {
  LargeBooks books(1000);
  CheckEveryReport(books);
}

TEST(LargeBooks, ThirtyTwoThousandAccountsInBalancePrintNoOutByOrBalancingLine) {
  LargeBooks books(32000);
  CheckEveryReport(books);

  // Out by a cent in truth: both reports say so.
  Ledger& l = books.session.ledger;
  OpenAccountFiles(l);
  AccountRecord cash;
  std::string key = "100000";
  int32_t recordNumber = 0;
  SearchKey(l.store, l.files.index, recordNumber, key);
  ASSERT_TRUE(l.store.storeOK);
  AccountBytes bytes{};
  ReadRecord(l.store, l.files.ledger, recordNumber, bytes);
  cash = DecodeAccountRecord(bytes);
  ASSERT_EQ(cash.accountNumber[0], '1');
  ASSERT_EQ(cash.debitCredit, "D");
  cash.yearToDateBalance += Real6(0.01);
  WriteRecord(l.store, l.files.ledger, recordNumber, EncodeAccountRecord(cash));
  CloseAccountFiles(l);
  const std::vector<std::string> trial = books.Print(PrintTrialBalance);
  ASSERT_GE(trial.size(), 2u);
  EXPECT_EQ(trial[trial.size() - 1], std::string(51, ' ') + "0.01");  // the debits exceed the credits
  const std::vector<std::string> balance = books.Print(PrintBalanceSheet);
  ASSERT_GE(balance.size(), 2u);
  EXPECT_TRUE(balance[balance.size() - 2].starts_with("Balancing adjustment" + std::string(49 - 20 - 4, ' ') + "0.01"))
      << balance[balance.size() - 2];
}

}  // namespace
}  // namespace tf
