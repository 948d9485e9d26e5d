// The budget variance reports: for every revenue and expense line the actual amount
// against the budget, for the current period and for the year to date (the yearly
// budget pro-rated by the months of the fiscal year gone by), and what is left of the
// yearly budget. Four variants: all accounts, by service program and by funding
// source (a section each, then grand totals), and the functional summary. The revenue
// and expense accounts are read once, in key order, and every variant walks that
// copy as it would walk the index.
#include "console/dates.h"
#include "reports/account_scan.h"
#include "reports/printer_output.h"
#include "reports/report_header.h"
#include "reports/report_lists.h"

namespace tf {

namespace {

// What a variance line is fed, summed over the accounts of the line.
struct Amounts {
  AmountSum periodActual, periodBudget, yearActual, yearlyBudget;

  Amounts& operator+=(const Amounts& b) {
    periodActual += b.periodActual;
    periodBudget += b.periodBudget;
    yearActual += b.yearActual;
    yearlyBudget += b.yearlyBudget;
    return *this;
  }
  friend Amounts operator-(const Amounts& a, const Amounts& b) {
    return {a.periodActual - b.periodActual, a.periodBudget - b.periodBudget, a.yearActual - b.yearActual,
            a.yearlyBudget - b.yearlyBudget};
  }
};

Amounts& operator+=(Amounts& m, const AccountRecord& a) {
  m.periodActual += a.periodBalance;
  m.periodBudget += a.periodBudget;
  m.yearActual += a.yearToDateBalance;
  m.yearlyBudget += a.yearlyBudget;
  return m;
}

struct Totals {
  Amounts revenues, expenses;

  void Add(char accountClass, const Amounts& a) { (accountClass == '5' ? revenues : expenses) += a; }
  void Add(const Totals& t) {
    revenues += t.revenues;
    expenses += t.expenses;
  }
};

// In the order they print.
enum class Variant { AllAccounts, ByProgram, ByFund, FunctionalSummary };

struct VarianceRun {
  explicit VarianceRun(Reports& reports) : r(reports), l(reports.ledger) {}
  Reports& r;
  Ledger& l;
  ReportHeader header;
  std::string line2;  // the variant's subtitle in columns 57-78
  std::string runStamp;
  std::string periodLine;
  int16_t monthsInYear = 0, monthsElapsed = 0;
  std::vector<AccountRecord> accounts;  // from "500000" on, in key order
  std::vector<uint32_t> scopeKeys;  // ScopeKey of each of them
};

const std::string BlankLabel(6, ' ');
const std::string_view CurrentPeriodHeading =
    "                                                   Current Period                             Year to date";
const std::string_view ColumnHeadings =
    "Acct #    Acct title                      Actual    Budgeted    Variance  Var%      Actual    Budgeted    "
    "Variance  Var%   Remaining";

// The subtitle of line 2 (22 columns) and of the screen. `code`: the program digit or
// the funding code, blank before the first section.
std::string Subtitle(Variant v, std::string_view code) {
  switch (v) {
    case Variant::AllAccounts: return "     All Accounts     ";
    case Variant::ByProgram: return "For Service Program  " + std::string(code.substr(0, 1));
    case Variant::ByFund: return "For Funding Source  " + std::string(code.substr(0, 2));
    case Variant::FunctionalSummary: return "  Functional Summary  ";
  }
  return std::string(22, ' ');
}

std::string_view ScreenSubtitle(Variant v) {
  switch (v) {
    case Variant::AllAccounts: return "-- all accounts ";
    case Variant::ByProgram: return "by service program ";
    case Variant::ByFund: return "by funding source ";
    case Variant::FunctionalSummary: return "functional summary ";
  }
  return "";
}

void SetSubtitle(VarianceRun& run, Variant v, std::string_view code) {
  run.line2 = PlaceAt(PlaceAt(EmployerIdText(run.l.control), 57, Subtitle(v, code)), 119, run.runStamp);
}

void PrintHeader(VarianceRun& run) {
  PrintPageHeader(run.r, {run.header.line1, run.line2, run.header.line3, std::string(CurrentPeriodHeading),
                          run.periodLine, std::string(ColumnHeadings), ""});
}

// The first `n` characters of the account number, blank where a damaged one is short.
std::string Digits(const AccountRecord& a, size_t n) {
  std::string digits = a.accountNumber.substr(0, n);
  digits.resize(n, ' ');
  return digits;
}

// The label of the line an account belongs to; accounts of one line share it.
std::string LineLabel(Variant v, const AccountRecord& a) {
  switch (v) {
    case Variant::AllAccounts: return Digits(a, 6);
    case Variant::ByProgram: return Digits(a, 4) + "  ";
    case Variant::ByFund: return Digits(a, 3) + " " + FundCode(a);
    case Variant::FunctionalSummary: return Digits(a, 3) + "   ";
  }
  return Digits(a, 6);
}

bool IsRevenueLine(std::string_view label, std::string_view title) {
  if (label.starts_with('5')) return true;
  return label == BlankLabel && (title == "TOTAL REVENUES" || title == "NET INCOME    ");
}

// A positive variance is favourable: revenue above its budget, spending below it.
template <typename Amount>
Amount Variance(bool revenue, Amount actual, Amount budget) {
  return revenue ? actual - budget : budget - actual;
}

// The variance as a whole percentage of the budget; one just off budget shows -0%.
std::string VariancePercent(Real6 variance, Real6 budget) {
  if (AmountsEqual(budget, Real6(0.0))) return "***";
  return FormatThousands(variance / budget * Real6(100.0), 15, 0) + "%";
}

Real6 YearToDateBudget(const VarianceRun& run, Real6 yearly) {
  if (run.monthsInYear == 0) return Real6(0.0);
  return yearly * Real6(run.monthsElapsed) / Real6(run.monthsInYear);
}

void PrintVarianceLine(VarianceRun& run, const std::string& label, std::string_view title, const Amounts& m) {
  const bool revenue = IsRevenueLine(label, title);
  const Real6 periodActual = m.periodActual.amount(), periodBudget = m.periodBudget.amount();
  const Real6 yearActual = m.yearActual.amount();
  // Of the sums themselves, so that a line on budget shows no residue.
  const Real6 periodVariance = Variance(revenue, m.periodActual, m.periodBudget).amount();
  const Real6 yearBudget = YearToDateBudget(run, m.yearlyBudget.amount());
  const Real6 yearVariance = Variance(revenue, yearActual, yearBudget);
  FigureLine line = LineStartingWith({label, "  ", title});
  line = AmountEndingAt(AmountEndingAt(std::move(line), 48, periodActual), 60, periodBudget);
  line = PercentEndingAt(AmountEndingAt(std::move(line), 72, periodVariance), 77,
                         VariancePercent(periodVariance, periodBudget));
  line = AmountEndingAt(AmountEndingAt(std::move(line), 90, yearActual), 102, yearBudget);
  line = PercentEndingAt(AmountEndingAt(std::move(line), 114, yearVariance), 119,
                         VariancePercent(yearVariance, yearBudget));
  PrintLine(run.r, AmountEndingAt(std::move(line), 132, (m.yearlyBudget - m.yearActual).amount()).text, 1);
}

void PrintTotalLines(VarianceRun& run, const Totals& t) {
  const std::pair<std::string_view, Amounts> lines[] = {
      {"TOTAL REVENUES", t.revenues}, {"TOTAL EXPENSES", t.expenses}, {"NET INCOME    ", t.revenues - t.expenses}};
  for (const auto& [title, amounts] : lines) {
    PrintLine(run.r, "", 1);
    PrintVarianceLine(run, BlankLabel, title, amounts);
  }
}

// The accounts a section covers: every one, or those of one program or funding code.
struct Scope {
  Variant variant = Variant::AllAccounts;
  std::string code;
};

ScopeTest TestOf(const Scope& s) {
  switch (s.variant) {
    case Variant::ByProgram: return ProgramTest(s.code[0]);
    case Variant::ByFund: return FundTest(s.code);
    default: return {};
  }
}

// The line being gathered: the label and title of its first account.
struct PendingLine {
  bool open = false;
  std::string label, title;
  char accountClass = ' ';
  Amounts amounts;
};

void PrintPendingLine(VarianceRun& run, PendingLine& p, Totals& totals) {
  if (!p.open) return;
  PrintVarianceLine(run, p.label, p.title, p.amounts);
  totals.Add(p.accountClass, p.amounts);
  p.open = false;
}

enum class SectionEnd { Printed, Stopped, NoAccount };

// One section: a line per account (or per group of accounts that follow one another
// under one label), "EXPENSES" where the revenues end, then the total lines. A stop
// leaves the section without its totals.
SectionEnd PrintSection(VarianceRun& run, const Scope& s, Totals& totals) {
  const ScopeTest test = TestOf(s);
  size_t i = 0;
  while (i < run.accounts.size() && !InScope(test, run.scopeKeys[i])) ++i;
  if (i == run.accounts.size()) {
    ShowError(run.l.con, "DIDN'T FIND AN ACCOUNT FOR " + s.code);
    return SectionEnd::NoAccount;
  }
  char lineClass = ClassDigit(run.accounts[i]);
  PrintLine(run.r, lineClass == '5' ? "REVENUES" : "EXPENSES", 2);
  PendingLine pending;
  for (; i < run.accounts.size(); ++i) {
    if (InScope(test, run.scopeKeys[i])) {
      const AccountRecord& a = run.accounts[i];
      std::string label = LineLabel(s.variant, a);
      if (!pending.open || label != pending.label) {
        PrintPendingLine(run, pending, totals);
        if (ClassDigit(a) != lineClass) {
          PrintLine(run.r, "", 1);
          PrintLine(run.r, "EXPENSES", 2);
          lineClass = ClassDigit(a);
        }
        pending = {true, std::move(label), a.title, ClassDigit(a), {}};
      }
      pending.amounts += a;
      // An account of its own goes out before the next step; a group only when it ends.
      if (s.variant == Variant::AllAccounts) PrintPendingLine(run, pending, totals);
    }
    if (CheckStop(run.r, true)) return SectionEnd::Stopped;
  }
  PrintPendingLine(run, pending, totals);
  PrintTotalLines(run, totals);
  return SectionEnd::Printed;
}

void StartVariant(VarianceRun& run, Variant v) {
  ShowPrintingMessage(run.r, "Printing Budget Variance Report");
  WriteAt(run.l.con, ScreenSubtitle(v), 41, 3);
  SetSubtitle(run, v, "  ");
  StartReport(run.r, [&run] { PrintHeader(run); });
}

void PrintWhole(VarianceRun& run, Variant v) {
  StartVariant(run, v);
  Totals totals;
  PrintSection(run, {v, ""}, totals);
  EjectPage(run.r);
}

// A section per program or funding code, each from a new page, then the grand totals.
void PrintSplit(VarianceRun& run, Variant v) {
  StartVariant(run, v);
  std::vector<std::string> codes;
  if (v == Variant::ByProgram) {
    run.r.programList = ProgramListOf(run.accounts);
    for (char p : run.r.programList) codes.emplace_back(1, p);
  } else {
    codes = run.r.fundList = FundListOf(run.accounts);
  }
  Totals grand;
  for (const std::string& code : codes) {
    SetSubtitle(run, v, code);
    run.r.page.linesUsed = 99;
    Totals section;
    if (PrintSection(run, {v, code}, section) != SectionEnd::Printed) {
      EjectPage(run.r);
      return;
    }
    grand.Add(section);
  }
  PrintLine(run.r, "", 1);
  PrintLine(run.r, "GRAND TOTALS", 1);
  PrintTotalLines(run, grand);
  EjectPage(run.r);
}

std::vector<Variant> ChosenVariants(const ReportSelection& s) {
  std::vector<Variant> chosen;
  if (s[ChooseVarianceAllAccounts]) chosen.push_back(Variant::AllAccounts);
  if (s[ChooseVarianceByProgram]) chosen.push_back(Variant::ByProgram);
  if (s[ChooseVarianceByFund]) chosen.push_back(Variant::ByFund);
  if (s[ChooseVarianceFunctionalSummary]) chosen.push_back(Variant::FunctionalSummary);
  return chosen;
}

void ReadRevenuesAndExpenses(VarianceRun& run, AccountRecord& a) {
  ReserveAccountRoom(run.l, run.accounts);
  for (bool found = true; found; found = NextAccount(run.l, a)) run.accounts.push_back(a);
  run.scopeKeys = ScopeKeysOf(run.accounts);
}

}  // namespace

void PrintBudgetVariance(Reports& r) {
  VarianceRun run(r);
  const ControlRecord& c = run.l.control;
  const std::vector<Variant> chosen = ChosenVariants(r.selection);
  const Variant first = chosen.empty() ? Variant::AllAccounts : chosen.front();
  ShowPrintingMessage(r, "Printing Budget Variance Report");
  SendCompressOn(r);
  FlushPrinter(r);
  run.header = BuildReportHeader(r, ReportKind::BudgetVariance);
  run.runStamp = RunStamp(run.l.con.dos);
  run.periodLine = PeriodLine(c, 2);
  run.monthsInYear = MonthsBetween(c.fiscalYearStart, c.fiscalYearEnd);
  run.monthsElapsed = MonthsBetween(c.fiscalYearStart, c.lastProcessingDate);
  AccountRecord a;
  if (!FirstAccountFrom(run.l, "500000", a)) {
    SetSubtitle(run, first, "  ");
    StartReport(r, [&run] { PrintHeader(run); });
    PrintLine(r, "NO RECORDS FOUND", 1);
    EjectPage(r);
  } else {
    ReadRevenuesAndExpenses(run, a);
    r.reportsCancelled = false;
    for (Variant v : chosen) {
      if (r.reportsCancelled) break;
      if (v == Variant::ByProgram || v == Variant::ByFund)
        PrintSplit(run, v);
      else
        PrintWhole(run, v);
    }
  }
  SendCompressOff(r);
  r.pageHeader = nullptr;
}

}  // namespace tf
