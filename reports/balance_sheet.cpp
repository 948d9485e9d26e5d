// The balance sheet: assets, liabilities and fund balances at the processing date, each
// as a percentage of total assets, with the year's net income carried into the fund
// balance of its program and funding source (or into the clearing account).
#include "reports/account_scan.h"
#include "reports/printer_output.h"
#include "reports/report_header.h"

namespace tf {

namespace {

struct BalanceRun {
  explicit BalanceRun(Reports& reports) : r(reports), l(reports.ledger) {}
  Reports& r;
  Ledger& l;
  ReportHeader header;
  // The fund-balance accounts 300pff by program and funding source: whether each
  // exists, and the amount it prints (its balance and the net income carried in).
  std::array<std::array<bool, 100>, 10> fundAccount{};
  std::array<std::array<AmountSum, 100>, 10> fundAmount{};
  AmountSum clearingAmount;
  AmountSum totalAssets, totalLiabilities, totalFundBalances;
  std::string groupPrefix;
  int groupCount = 0;
  AmountSum groupSum;
  // The section whose title was printed last; -1 before the first.
  int section = -1;
};

// The statement's sections in their order; fund balances and clearing accounts
// (classes 3 and 4) are one.
struct Section {
  std::string_view title, totalLabel;
};
constexpr Section Sections[] = {
    {"ASSETS", "TOTAL ASSETS"}, {"LIABILITIES", "TOTAL LIABILITIES"}, {"FUND BALANCES", "TOTAL FUND BALANCES"}};
constexpr int FundBalancesSection = 2;

int SectionOfClass(char classDigit) { return classDigit == '1' ? 0 : classDigit == '2' ? 1 : FundBalancesSection; }

bool IsFundBalanceAccount(const AccountRecord& a) { return GroupPrefix(a) == "300"; }

// The line's amount ending in column 49 (68 for a subtotal) and its percent of total
// assets ending in column 77, the "%" after it.
std::string AmountAndPercent(BalanceRun& run, FigureLine line, int amountColumn, Real6 amount) {
  const Real6 base = run.totalAssets.amount();
  const std::string percent = AmountsEqual(base, Real6(0.0)) ? std::string() : PercentText(amount, base);
  return PercentEndingAt(AmountEndingAt(std::move(line), amountColumn, amount), 77, percent + "%").text;
}

// Passes 2 and 3: the fund balances, then the clearing account that must follow them.
void TakeFundBalances(BalanceRun& run) {
  AccountRecord a;
  bool found = FirstAccountFrom(run.l, "300000", a);
  std::string lastNumber;
  for (; found && ClassDigit(a) == '3'; found = NextAccount(run.l, a)) {
    const size_t program = size_t(ProgramOfDigit(run.l, ProgramDigit(a)));
    const size_t fund = size_t(FundOfText(run.l, FundCode(a)));
    if (IsFundBalanceAccount(a)) {
      run.fundAccount[program][fund] = true;
      run.fundAmount[program][fund] = AmountSum(a.yearToDateBalance);
    }
    lastNumber = a.accountNumber;
  }
  if (!found) AccountNotFoundFatal(run.l, lastNumber);
  if (a.accountNumber != ClearingAccountNumber) AccountNotFoundFatal(run.l, a.accountNumber);
  run.clearingAmount = AmountSum(a.yearToDateBalance);
}

// Pass 4: each revenue adds to, each expense takes from, the fund balance of its program
// and funding source, or the clearing amount when that account does not exist. False
// when the user stopped.
bool CarryNetIncome(BalanceRun& run) {
  AccountRecord a;
  for (bool found = FirstAccountFrom(run.l, "500000", a); found; found = NextAccount(run.l, a)) {
    const size_t program = size_t(ProgramOfDigit(run.l, ProgramDigit(a)));
    const size_t fund = size_t(FundOfText(run.l, FundCode(a)));
    AmountSum& into = run.fundAccount[program][fund] ? run.fundAmount[program][fund] : run.clearingAmount;
    if (ClassDigit(a) == '5')
      into += a.yearToDateBalance;
    else
      into -= a.yearToDateBalance;
    if (CheckStop(run.r, false)) return false;
  }
  return true;
}

// Pass 5: total assets, contra accounts taken negative.
void TotalAssets(BalanceRun& run) {
  AccountRecord a;
  for (bool found = FirstAccountFrom(run.l, "", a); found && ClassDigit(a) == '1'; found = NextAccount(run.l, a))
    run.totalAssets += a.debitCredit == "C" ? -a.yearToDateBalance : a.yearToDateBalance;
}

Real6 AmountPrinted(BalanceRun& run, const AccountRecord& a, bool firstClearing) {
  switch (ClassDigit(a)) {
    case '1': return a.debitCredit == "C" ? -a.yearToDateBalance : a.yearToDateBalance;
    case '2': return a.debitCredit == "D" ? -a.yearToDateBalance : a.yearToDateBalance;
    case '3': {
      if (!IsFundBalanceAccount(a)) return a.yearToDateBalance;
      const size_t program = size_t(ProgramOfDigit(run.l, ProgramDigit(a)));
      return run.fundAmount[program][size_t(FundOfText(run.l, FundCode(a)))].amount();
    }
    default: return firstClearing ? run.clearingAmount.amount() : a.yearToDateBalance;
  }
}

void PrintGroupSubtotal(BalanceRun& run) {
  if (run.groupCount > 1)
    PrintLine(run.r, AmountAndPercent(run, {run.groupPrefix + "     -- Total ---"}, 68, run.groupSum.amount()), 1);
  run.groupCount = 0;
  run.groupSum = AmountSum();
}

void PrintClosingLine(BalanceRun& run, std::string_view label, AmountSum amount) {
  PrintLine(run.r, "", 1);
  PrintLine(run.r, AmountAndPercent(run, {std::string(label)}, 49, amount.amount()), 2);
}

AmountSum SectionTotal(const BalanceRun& run, int section) {
  return section == 0 ? run.totalAssets : section == 1 ? run.totalLiabilities : run.totalFundBalances;
}

void CloseSection(BalanceRun& run) {
  PrintClosingLine(run, Sections[size_t(run.section)].totalLabel, SectionTotal(run, run.section));
}

// Closes the open section and opens each one up to `next`, so that a section with no
// account still stands with its title and its total of 0.00 and no account prints
// under another class's title.
void EnterSection(BalanceRun& run, int next) {
  while (run.section < next) {
    if (run.section >= 0) CloseSection(run);
    ++run.section;
    PrintLine(run.r, Sections[size_t(run.section)].title, 2);
  }
}

void PrintAccountLine(BalanceRun& run, const AccountRecord& a, Real6 amount) {
  if (GroupPrefix(a) != run.groupPrefix) {
    PrintGroupSubtotal(run);
    run.groupPrefix = GroupPrefix(a);
  }
  EnterSection(run, SectionOfClass(ClassDigit(a)));
  PrintLine(run.r, AmountAndPercent(run, LineStartingWith({a.accountNumber, "  ", a.title}), 49, amount), 1);
  run.groupSum += amount;
  ++run.groupCount;
  if (ClassDigit(a) == '2') run.totalLiabilities += amount;
  if (ClassDigit(a) == '3' || ClassDigit(a) == '4') run.totalFundBalances += amount;
}

// The printing pass over classes 1 to 4; false when the user stopped.
bool PrintAccounts(BalanceRun& run) {
  AccountRecord a;
  bool found = FirstAccountFrom(run.l, "", a);
  if (found) run.groupPrefix = GroupPrefix(a);
  bool clearingSeen = false;
  for (; found && ClassDigit(a) < '5'; found = NextAccount(run.l, a)) {
    const bool firstClearing = ClassDigit(a) == '4' && !clearingSeen;
    clearingSeen = clearingSeen || ClassDigit(a) == '4';
    PrintAccountLine(run, a, AmountPrinted(run, a, firstClearing));
    if (CheckStop(run.r, false)) return false;
  }
  // 400000 exists, so the fund balances are open now: their total, then the closing lines.
  PrintGroupSubtotal(run);
  EnterSection(run, FundBalancesSection);
  CloseSection(run);
  const AmountSum liabilitiesAndFunds = run.totalLiabilities + run.totalFundBalances;
  PrintClosingLine(run, "TOTAL LIABILITIES AND FUND BALANCES", liabilitiesAndFunds);
  if (!AmountsEqual(run.totalAssets.amount(), liabilitiesAndFunds.amount()))
    PrintClosingLine(run, "Balancing adjustment", run.totalAssets - run.totalLiabilities - run.totalFundBalances);
  return true;
}

}  // namespace

void PrintBalanceSheet(Reports& r) {
  BalanceRun run(r);
  ShowPrintingMessage(r, "Printing Balance Sheet");
  run.header = BuildReportHeader(r, ReportKind::BalanceSheet);
  // The balance sheet counts its own pages; the shared count is left as it was.
  const PageCount shared = r.page;
  StartReport(r, [&run] { PrintPageHeader(run.r, {run.header.line1, run.header.line2, run.header.line3, ""}); });
  TakeFundBalances(run);
  if (CarryNetIncome(run)) {
    TotalAssets(run);
    PrintAccounts(run);
  }
  EjectPage(r);
  r.page = shared;
  r.pageHeader = nullptr;
}

}  // namespace tf
