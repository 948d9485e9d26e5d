// The income statements: revenues and expenses with their current-period and
// year-to-date balances as percentages of the scope's revenues, for all accounts,
// per service program and per funding source, with the summary pages that set the
// programs (or funding sources) side by side. The totals pass keeps the revenue and
// expense accounts it reads, in key order, and every statement walks that copy: a
// run of thirty statements reads the ledger once.
#include "console/dates.h"
#include "reports/account_scan.h"
#include "reports/printer_output.h"
#include "reports/report_header.h"
#include "reports/report_lists.h"

namespace tf {

namespace {

// Sums the revenue and expense accounts by program, by fund and overall in a first pass, then
// prints the chosen statements from the copied records. The sums have to be complete before a line
// is printed, because each percentage is taken from the revenues of the whole scope. A statement
// picks its accounts out of the copy by their scope keys, and the summary pages reuse the same
// sums. IncomeRun carries all of this, along with the header texts that the page callback reads
// when a page begins.
struct Slots {
  AmountSum revenuePeriod, expensePeriod, revenueYear, expenseYear;
};

enum class ScopeKind { AllAccounts, Program, Fund };

// The kind decides which of program and fund counts; the other keeps its default. The totals are
// copied in from the run's sums before the statement is printed.
struct Scope {
  ScopeKind kind = ScopeKind::AllAccounts;
  char program = ' ';
  std::string fund;
  Slots totals;  // the scope's revenues and expenses; its revenues are the bases
};

// State shared by the totals pass, the statements and the page header. PrintHeader reads line2 and
// summary at the moment a page starts, so they must be set before the output that opens the page.
struct IncomeRun {
  explicit IncomeRun(Reports& reports) : r(reports), l(reports.ledger) {}
  Reports& r;
  Ledger& l;
  ReportHeader header;
  std::string line2;
  std::string periodLine;
  std::string runStamp;
  bool summary = false;
  // One slot per program digit, indexed through ProgramOfDigit both when adding and when reading
  // back.
  std::array<Slots, 10> programs{};
  std::array<Slots, 100> funds{};  // a two-digit code converts to 0-99
  Slots overall;
  std::vector<AccountRecord> accounts;  // from "500000" on, in key order
  std::vector<uint32_t> scopeKeys;      // ScopeKey of each of them
};

ScopeTest TestOf(const Scope& s) {
  switch (s.kind) {
    case ScopeKind::AllAccounts: return {};
    case ScopeKind::Program: return ProgramTest(s.program);
    case ScopeKind::Fund: return FundTest(s.fund);
  }
  return {0, 0, true};
}

// A scope without revenues has a zero base and shows *** instead of dividing by it. An expense of
// 500 against revenues of 2000 is 25 percent.
std::string Percent(Real6 amount, Real6 base) {
  return AmountsEqual(base, Real6(0.0)) ? "***" : PercentText(amount, base) + "%";
}

// An amount ending in `amountColumn` and its percentage with its last digit in
// `percentColumn` (the "%" after it).
FigureLine AmountAndPercent(FigureLine line, int amountColumn, int percentColumn, Real6 amount, Real6 base) {
  return PercentEndingAt(AmountEndingAt(std::move(line), amountColumn, amount), percentColumn, Percent(amount, base));
}

// Line 2: the employer number, the variant's texts at their columns, the run stamp.
std::string LineTwo(const IncomeRun& run, std::initializer_list<std::pair<int, std::string_view>> texts) {
  // The line is built afresh from the employer number each time, so no text of the previous scope
  // is left in it.
  std::string line = EmployerIdText(run.l.control);
  for (const auto& [column, text] : texts) line = PlaceAt(line, column, text);
  return PlaceAt(line, 119, run.runStamp);
}

void PrintHeader(IncomeRun& run) {
  std::vector<std::string> lines = {run.header.line1, run.line2, run.header.line3};
  // Summary pages leave out these headings because PrintSummaryPage writes its own date lines and
  // column titles.
  if (!run.summary) {
    lines.push_back(
        "Acct #  Acct title                                 Current Period                                 Year to date");
    lines.push_back(run.periodLine);
  }
  lines.push_back("");
  PrintPageHeader(run.r, lines);
}

void ShowSubtitle(IncomeRun& run, std::string_view subtitle) {
  ShowPrintingMessage(run.r, "Printing Income Statement");
  WriteAt(run.l.con, subtitle, 35, 3);
}

// The totals pass; false when the user stopped it.
bool TotalRevenuesAndExpenses(IncomeRun& run, AccountRecord& a) {
  ReserveAccountRoom(run.l, run.accounts);
  for (bool found = true; found;) {
    Slots& program = run.programs[size_t(ProgramOfDigit(run.l, ProgramDigit(a)))];
    Slots& fund = run.funds[size_t(FundOfText(run.l, FundCode(a)))];
    // Each account is added to one program, one fund and the overall slot, so the programs add up
    // to the overall figures, and so do the funds.
    for (Slots* s : {&program, &fund, &run.overall}) {
      if (ClassDigit(a) == '5') {
        s->revenuePeriod += a.periodBalance;
        s->revenueYear += a.yearToDateBalance;
      } else {
        s->expensePeriod += a.periodBalance;
        s->expenseYear += a.yearToDateBalance;
      }
    }
    // The copy is taken before NextAccount overwrites `a`.
    run.accounts.push_back(a);
    found = NextAccount(run.l, a);
    if (CheckStop(run.r, true)) return false;
  }
  // Built from the finished list, so that the key at index i belongs to the account at index i.
  run.scopeKeys = ScopeKeysOf(run.accounts);
  return true;
}

// A run of consecutive accounts in the scope that share one GroupPrefix, with their count and
// sums.
struct Group {
  std::string prefix;
  int count = 0;
  AmountSum period, year;
};

void PrintGroupSubtotal(IncomeRun& run, const Scope& s, Group& g) {
  // A group of one account gets no subtotal, which would only repeat its line. The amounts stand
  // in columns 68 and 112, apart from the account amounts in 49 and 95, while the percentages
  // share the same columns.
  if (g.count > 1) {
    const Slots& t = s.totals;
    FigureLine line =
        AmountAndPercent({g.prefix + "     -- Total ---"}, 68, 77, g.period.amount(), t.revenuePeriod.amount());
    PrintLine(run.r, AmountAndPercent(std::move(line), 112, 123, g.year.amount(), t.revenueYear.amount()).text, 1);
  }
  // This clears the prefix as well, so a caller going on to another group must set it again.
  g = Group{};
}

// The bases are passed in separately from the amounts: the revenue total is measured against
// itself, while expenses and net income are measured against the revenues.
void PrintTotalLine(IncomeRun& run, std::string_view label, AmountSum period, AmountSum year, AmountSum periodBase,
                    AmountSum yearBase) {
  PrintLine(run.r, "", 1);
  FigureLine line =
      AmountAndPercent({"        " + std::string(label)}, 49, 77, period.amount(), periodBase.amount());
  PrintLine(run.r, AmountAndPercent(std::move(line), 95, 123, year.amount(), yearBase.amount()).text, 1);
}

void PrintRevenueTotal(IncomeRun& run, const Scope& s) {
  PrintTotalLine(run, "TOTAL REVENUES", s.totals.revenuePeriod, s.totals.revenueYear, s.totals.revenuePeriod,
                 s.totals.revenueYear);
}

void PrintAccountLine(IncomeRun& run, const Scope& s, const AccountRecord& a) {
  const Slots& t = s.totals;
  FigureLine line =
      AmountAndPercent(LineStartingWith({a.accountNumber, "  ", a.title}), 49, 77, a.periodBalance,
                       t.revenuePeriod.amount());
  PrintLine(run.r, AmountAndPercent(std::move(line), 95, 123, a.yearToDateBalance, t.revenueYear.amount()).text, 1);
}

// Where the scope's first account is; the end when it has none.
size_t FirstInScope(const IncomeRun& run, const ScopeTest& test) {
  size_t i = 0;
  while (i < run.accounts.size() && !InScope(test, run.scopeKeys[i])) ++i;
  return i;
}

// One statement; false when the user stopped it (its page is then ended).
bool PrintStatement(IncomeRun& run, const Scope& s) {
  const ScopeTest test = TestOf(s);
  size_t i = FirstInScope(run, test);
  if (i == run.accounts.size()) {
    ShowError(run.l.con, "DIDN'T FIND AN ACCOUNT FOR " + (s.kind == ScopeKind::Fund ? s.fund : std::string(1, s.program)));
    // True lets PrintSplit carry on with its next scope.
    return true;
  }
  char currentClass = ClassDigit(run.accounts[i]);
  PrintLine(run.r, currentClass == '5' ? "REVENUES" : "EXPENSES", 2);
  Group g;
  g.prefix = GroupPrefix(run.accounts[i]);
  for (; i < run.accounts.size(); ++i) {
    if (InScope(test, run.scopeKeys[i])) {
      const AccountRecord& a = run.accounts[i];
      // This test comes before the class test so that, when both change at one account, the last
      // revenue group's subtotal lands above TOTAL REVENUES.
      if (GroupPrefix(a) != g.prefix) {
        PrintGroupSubtotal(run, s, g);
        g.prefix = GroupPrefix(a);
      }
      if (ClassDigit(a) != currentClass) {
        PrintRevenueTotal(run, s);
        PrintLine(run.r, "", 1);
        PrintLine(run.r, "EXPENSES", 2);
        currentClass = ClassDigit(a);
      }
      PrintAccountLine(run, s, a);
      g.period += a.periodBalance;
      g.year += a.yearToDateBalance;
      ++g.count;
    }
    // Checked for accounts outside the scope too, so a stop is noticed while the walk passes over
    // them.
    if (CheckStop(run.r, true)) {
      EjectPage(run.r);
      return false;
    }
  }
  // The loop closes a group only when another follows, so the last one is closed here.
  PrintGroupSubtotal(run, s, g);
  // Still class 5 here means that no expense account came up to trigger the revenue total in the
  // loop.
  if (currentClass == '5') PrintRevenueTotal(run, s);
  const Slots& t = s.totals;
  PrintTotalLine(run, "TOTAL EXPENSES", t.expensePeriod, t.expenseYear, t.revenuePeriod, t.revenueYear);
  PrintTotalLine(run, "NET INCOME", t.revenuePeriod - t.expensePeriod, t.revenueYear - t.expenseYear, t.revenuePeriod,
                 t.revenueYear);
  return true;
}

// An entry's share of the overall figure of the same kind.
std::string Share(Real6 amount, Real6 overall) {
  // Tested before the zero check, so zero out of an overall zero shows 100.00% and not ***. The
  // *** remains for an amount that has no overall figure to be a share of.
  if (AmountsEqual(amount, overall)) return "100.00%";
  if (AmountsEqual(overall, Real6(0.0))) return "***";
  return PercentText(amount, overall) + "%";
}

// An amount ending in `amountColumn` and its share of the overall figure, ending in
// `shareColumn`.
FigureLine AmountAndShare(FigureLine line, int amountColumn, int shareColumn, AmountSum amount, AmountSum overall) {
  return PercentEndingAt(AmountEndingAt(std::move(line), amountColumn, amount.amount()), shareColumn,
                         Share(amount.amount(), overall.amount()));
}

// The net income share is worked out from the differences, not from the other two shares. With
// revenue 500 of 2000 and expense 400 of 1500, net income is 100 of 500, or 20 percent, beside
// shares of 25 and about 26.67.
void PrintSummaryLine(IncomeRun& run, const std::string& label, AmountSum revenue, AmountSum expense,
                      AmountSum totalRevenue, AmountSum totalExpense) {
  FigureLine line = AmountAndShare({label}, 18, 28, revenue, totalRevenue);
  line = AmountAndShare(std::move(line), 45, 55, expense, totalExpense);
  line = AmountAndShare(std::move(line), 73, 83, revenue - expense, totalRevenue - totalExpense);
  PrintLine(run.r, line.text, 1);
}

// Entries follow the program or fund list that PrintSplit stored in the reports object, so that
// list must be filled first. The Tot line compares the overall figures with themselves and so
// shows 100.00% throughout.
void PrintSummaryHalf(IncomeRun& run, ScopeKind kind, bool yearToDate) {
  const Slots& all = run.overall;
  PrintLine(run.r, kind == ScopeKind::Program ? "SP         Revenue                    Expense                  Net Income"
                                               : "FS         Revenue                    Expense                  Net Income",
            2);
  auto lineOf = [&](const std::string& label, const Slots& s) {
    if (yearToDate)
      PrintSummaryLine(run, label, s.revenueYear, s.expenseYear, all.revenueYear, all.expenseYear);
    else
      PrintSummaryLine(run, label, s.revenuePeriod, s.expensePeriod, all.revenuePeriod, all.expensePeriod);
  };
  if (kind == ScopeKind::Program) {
    for (char p : run.r.programList) lineOf(std::string(" ") + p + " ", run.programs[size_t(ProgramOfDigit(run.l, p))]);
  } else {
    for (const std::string& f : run.r.fundList) lineOf(f + " ", run.funds[size_t(FundOfText(run.l, f))]);
  }
  PrintLine(run.r, "", 1);
  lineOf("Tot", all);
}

void PrintSummaryPage(IncomeRun& run, ScopeKind kind) {
  const ControlRecord& c = run.l.control;
  run.line2 = LineTwo(run, {{56, kind == ScopeKind::Program ? "Service Program summary" : " Funding Source summary "}});
  // Set before the header is printed and cleared after the page is ejected, so that the statements
  // of a later split get their column headings back.
  run.summary = true;
  PrintHeader(run);
  PrintLine(run.r, "Current period: " + FormatDate(c.periodStart) + " thru " + FormatDate(c.periodEnd), 2);
  PrintSummaryHalf(run, kind, false);
  PrintLine(run.r, "", 2);
  PrintLine(run.r, "Year to date:   " + FormatDate(c.fiscalYearStart) + " thru " + FormatDate(c.periodEnd), 2);
  PrintSummaryHalf(run, kind, true);
  EjectPage(run.r);
  run.summary = false;
}

void PrintAllAccounts(IncomeRun& run) {
  ShowSubtitle(run, "-- all accounts ");
  run.line2 = LineTwo(run, {{62, "All Accounts"}});
  StartReport(run.r, [&run] { PrintHeader(run); });
  Scope s;
  s.totals = run.overall;
  // A stopped statement has already ended its page, so ejecting here as well would do it twice.
  if (PrintStatement(run, s)) EjectPage(run.r);
}

// Prints one statement per program or fund in the accounts, then the summary page. A stop returns
// at once, without the summary.
void PrintSplit(IncomeRun& run, ScopeKind kind) {
  const bool byProgram = kind == ScopeKind::Program;
  ShowSubtitle(run, byProgram ? "by service program " : "by funding source ");
  if (byProgram)
    run.r.programList = ProgramListOf(run.accounts);
  else
    run.r.fundList = FundListOf(run.accounts);
  StartReport(run.r, [&run] { PrintHeader(run); });
  const size_t entries = byProgram ? run.r.programList.size() : run.r.fundList.size();
  for (size_t i = 0; i < entries; ++i) {
    Scope s;
    s.kind = kind;
    if (byProgram) {
      s.program = run.r.programList[i];
      // The same conversion as in the totals pass, so the statement finds the slot its accounts
      // were added to.
      s.totals = run.programs[size_t(ProgramOfDigit(run.l, s.program))];
      // Set before the page break is forced below, so that the new page's header names this scope.
      // The one-character view points into s, which outlives the call.
      run.line2 = LineTwo(run, {{57, "For Service Program"}, {77, std::string_view(&s.program, 1)}});
    } else {
      s.fund = run.r.fundList[i];
      s.totals = run.funds[size_t(FundOfText(run.l, s.fund))];
      run.line2 = LineTwo(run, {{57, "For Funding Source"}, {76, s.fund}});
    }
    run.r.page.linesUsed = 99;  // each scope on a new page, the page numbers running on
    if (!PrintStatement(run, s)) return;
  }
  PrintSummaryPage(run, kind);
}

}  // namespace

void PrintIncomeStatements(Reports& r) {
  IncomeRun run(r);
  const ReportSelection& chosen = r.selection;
  r.reportsCancelled = false;
  ShowSubtitle(run, "");
  run.header = BuildReportHeader(r, ReportKind::IncomeStatement);
  run.periodLine = PeriodLine(run.l.control, 6);
  run.runStamp = RunStamp(run.l.con.dos);
  run.line2 = LineTwo(run, {{62, "All Accounts"}});
  SendCompressOn(r);
  FlushPrinter(r);
  // Started before the first read so that the NO RECORDS FOUND page has a header too; each variant
  // then starts its own report.
  StartReport(r, [&run] { PrintHeader(run); });
  AccountRecord a;
  if (!FirstAccountFrom(run.l, "500000", a)) {
    PrintLine(r, "NO RECORDS FOUND", 1);
    EjectPage(r);
  } else if (TotalRevenuesAndExpenses(run, a)) {
    // The flag is cleared at the top and tested before each variant, so once it is set the
    // remaining ones are skipped.
    if (chosen[ChooseIncomeAllAccounts] && !r.reportsCancelled) PrintAllAccounts(run);
    if (chosen[ChooseIncomeByProgram] && !r.reportsCancelled) PrintSplit(run, ScopeKind::Program);
    if (chosen[ChooseIncomeByFund] && !r.reportsCancelled) PrintSplit(run, ScopeKind::Fund);
  }
  // Reached on every path, also after a stop or with no accounts, so compressed print is switched
  // off again.
  SendCompressOff(r);
  // The header callbacks hold a reference to the local run, so none may stay behind on return.
  r.pageHeader = nullptr;
}

}  // namespace tf
