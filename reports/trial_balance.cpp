// The trial balance: every account's year-to-date balance in the debit or credit
// column, a total per class, grand totals and what the ledger is out by. TFD leaves
// two adjustment columns for the pen; TFDSTART prints each account's budgets there.
#include "reports/account_scan.h"
#include "reports/printer_output.h"
#include "reports/report_header.h"

namespace tf {

namespace {

// The last character of each figure falls on its column, counted from 1, and the columns stand 17
// apart. They match the headings in PrintHeader: 50 spaces and "Debit" end at 55, "Credit" at 72.
// A column moved here needs both heading strings changed too.
constexpr int DebitColumn = 55;
constexpr int CreditColumn = 72;
constexpr int PeriodBudgetColumn = 89;
constexpr int YearBudgetColumn = 106;

enum class RightColumns { Adjustments, Budgets };

struct TrialBalanceState {
  RightColumns columns = RightColumns::Adjustments;
  // '0' stands for no class begun, so the first account prints no total above its heading.
  char currentClass = '0';
  AmountSum classDebit, classCredit, grandDebit, grandCredit;
  FigureLine line;  // an account's line, its room kept from one account to the next
};

bool DebitSideClass(char accountClass) { return accountClass == '1' || accountClass == '6'; }

// Runs at the top of each page while pageNumber still counts the pages before it: 0 on the first
// page, which therefore gets no blank line.
void PrintHeader(Reports& r, const ReportHeader& h, RightColumns columns) {
  const std::string headings = columns == RightColumns::Budgets
                                   ? "Debit           Credit    Period Budget      Year Budget"
                                   : "Debit           Credit       Adj: Debit      Adj: Credit          Notes";
  std::vector<std::string> lines = {h.line1, h.line2, h.line3, "", std::string(50, ' ') + headings};
  if (r.page.pageNumber >= 1) lines.push_back("");  // from page 2 on
  PrintPageHeader(r, lines);
}

void PrintClassTotal(Reports& r, TrialBalanceState& s) {
  if (s.currentClass == '0') return;
  const std::string label = "        TOTAL";
  if (DebitSideClass(s.currentClass))
    PrintLine(r, AmountEndingAt({label}, DebitColumn, (s.classDebit - s.classCredit).amount()).text, 2);
  else
    PrintLine(r, AmountEndingAt({label}, CreditColumn, (s.classCredit - s.classDebit).amount()).text, 2);
  s.classDebit = s.classCredit = AmountSum();
}

// A budget of zero leaves its column blank.
FigureLine WithBudgets(FigureLine line, const AccountRecord& a) {
  if (!AmountsEqual(a.periodBudget, Real6(0.0)))
    line = FigureEndingAt(std::move(line), PeriodBudgetColumn, FixedText(a.periodBudget.value(), 9, 2));
  if (!AmountsEqual(a.yearlyBudget, Real6(0.0)))
    line = FigureEndingAt(std::move(line), YearBudgetColumn, FixedText(a.yearlyBudget.value(), 9, 2));
  return line;
}

// Relies on accounts arriving in number order, since a change of first digit closes one class and
// opens the next. The column follows the account's own debit or credit mark, not its class.
void PrintAccountLine(Reports& r, TrialBalanceState& s, const AccountRecord& a) {
  const char accountClass = ClassDigit(a);
  if (accountClass != s.currentClass) {
    PrintLine(r, "", 1);
    PrintClassTotal(r, s);
    PrintLine(r, AccountClassName(AccountClassOf(a.accountNumber)), 2);
    s.currentClass = accountClass;
  }
  const bool debit = a.debitCredit == "D";
  FigureLine& line = s.line;
  // The text and the shift are left from the account before and must both be reset.
  line.text.clear();
  line.shift = 0;
  line.text.reserve(160);  // the whole line in one allocation, made once
  line.text.append(a.accountNumber).append("  ").append(a.title);
  line = AmountEndingAt(std::move(line), debit ? DebitColumn : CreditColumn, a.yearToDateBalance);
  if (s.columns == RightColumns::Budgets) line = WithBudgets(std::move(line), a);
  PrintLine(r, line.text, 1);
  if (debit) {
    s.classDebit += a.yearToDateBalance;
    s.grandDebit += a.yearToDateBalance;
  } else {
    s.classCredit += a.yearToDateBalance;
    s.grandCredit += a.yearToDateBalance;
  }
}

void PrintGrandTotals(Reports& r, TrialBalanceState& s) {
  PrintLine(r, "", 1);
  PrintClassTotal(r, s);
  const Real6 debit = s.grandDebit.amount(), credit = s.grandCredit.amount();
  PrintLine(r, AmountEndingAt(AmountEndingAt({}, DebitColumn, debit), CreditColumn, credit).text, 2);
  if (AmountGreater(debit, credit))
    PrintLine(r, AmountEndingAt({}, DebitColumn, (s.grandDebit - s.grandCredit).amount()).text, 1);
  else if (AmountGreater(credit, debit))
    PrintLine(r, AmountEndingAt({}, CreditColumn, (s.grandCredit - s.grandDebit).amount()).text, 1);
}

void PrintTrialBalanceWith(Reports& r, RightColumns columns) {
  Ledger& l = r.ledger;
  ShowPrintingMessage(r, "Printing Trial Balance Report");
  const ReportHeader header = BuildReportHeader(r, ReportKind::TrialBalance);
  StartReport(r, [&r, &header, columns] { PrintHeader(r, header, columns); });
  TrialBalanceState s;
  s.columns = columns;
  SendCompressOn(r);
  bool stopped = CheckStop(r, true);
  AccountRecord a;
  for (bool found = !stopped && FirstAccountFrom(l, "", a); found;) {
    PrintAccountLine(r, s, a);
    stopped = CheckStop(r, true);
    found = !stopped && NextAccount(l, a);
  }
  // A stopped report gets no totals, but the page is still ejected and compressed print switched
  // off.
  if (!stopped) PrintGrandTotals(r, s);
  EjectPage(r);
  SendCompressOff(r);
  // The page header function refers to the local `header`, so it must not outlive this call.
  r.pageHeader = nullptr;
}

}  // namespace

void PrintTrialBalance(Reports& r) { PrintTrialBalanceWith(r, RightColumns::Adjustments); }
void PrintTrialBalanceWithBudgets(Reports& r) { PrintTrialBalanceWith(r, RightColumns::Budgets); }

}  // namespace tf
