// Main-menu choice 2: which reports to print, then the run of the chosen ones in
// their fixed order around one opening of the data files.
#include "ledger/data_files.h"
#include "reports/printer_output.h"
#include "reports/reports.h"
#include "reports/year_end_printing.h"

namespace tf {

namespace {

struct SelectionLine {
  int row;
  const char* text;
  int field;  // 0: a heading without an answer
};

// The third value is both the step ChooseReports edits and the index into the selection's chosen
// array, so each answer line needs its own number from 1 to 13. Rows 18 and 21 have no entry and
// stay blank.
constexpr SelectionLine SelectionLines[] = {
    {6, "Trial Balance ..........................", ChooseTrialBalance},
    {7, "Budget listing .........................", ChooseBudgetListing},
    {8, "Budget Variance Report", 0},
    {9, "  all accounts .........................", ChooseVarianceAllAccounts},
    {10, "  by service program ...................", ChooseVarianceByProgram},
    {11, "  by funding source ....................", ChooseVarianceByFund},
    {12, "  functional summary ...................", ChooseVarianceFunctionalSummary},
    {13, "Income Statement", 0},
    {14, "  all accounts .........................", ChooseIncomeAllAccounts},
    {15, "  by service program ...................", ChooseIncomeByProgram},
    {16, "  by funding source ....................", ChooseIncomeByFund},
    {17, "Balance Sheet ..........................", ChooseBalanceSheet},
    {19, "System Control Information .............", ChooseSystemControl},
    {20, "Chart of Accounts ......................", ChooseChartOfAccounts},
    {22, "Transaction Journal ....................", ChooseJournal},
};
constexpr int AnswerColumn = 54;

// Expects a field from 1 to ReportChoices; 0 would match the first heading and give row 8.
int RowOfField(int field) {
  for (const SelectionLine& line : SelectionLines)
    if (line.field == field) return line.row;
  return 0;
}

void ShowSelectionScreen(Console& c) {
  ClearScreen(c);
  WriteAt(c, "PRINT REPORTS", 28, 1);
  WriteAt(c, "Type \"Y\" next to each report you wish to print.  \"No\" will be", 5, 3);
  WriteAt(c, "assumed if you just press ENTER.   Press ESC to cancel.", 5, 4);
  for (const SelectionLine& line : SelectionLines) {
    WriteAt(c, line.text, 13, line.row);
    if (line.field != 0) WriteAt(c, "NO ", AnswerColumn, line.row);
  }
}

bool AnyChosen(const ReportSelection& s, ReportChoice first, ReportChoice last) {
  for (int choice = first; choice <= last; ++choice)
    if (s[ReportChoice(choice)]) return true;
  return false;
}

// A slot can stand for several screen lines; one yes among them is enough, and the slot still runs
// only once.
bool Chosen(const ReportSelection& s, ReportSlot slot) {
  switch (slot) {
    case ReportSlot::TrialBalance: return s[ChooseTrialBalance];
    case ReportSlot::BudgetListing: return s[ChooseBudgetListing];
    case ReportSlot::BudgetVariance: return AnyChosen(s, ChooseVarianceAllAccounts, ChooseVarianceFunctionalSummary);
    case ReportSlot::IncomeStatements: return AnyChosen(s, ChooseIncomeAllAccounts, ChooseIncomeByFund);
    case ReportSlot::BalanceSheet: return s[ChooseBalanceSheet];
    case ReportSlot::SystemControl: return s[ChooseSystemControl];
    case ReportSlot::ChartOfAccounts: return s[ChooseChartOfAccounts];
    case ReportSlot::Journal: return s[ChooseJournal];
  }
  return false;
}

}  // namespace

bool ChooseReports(Console& c, ReportSelection& selection) {
  selection = ReportSelection{};
  ShowSelectionScreen(c);
  c.fieldStep = 1;
  // Steps 1 to 13 edit the answers and step 14 is the pause before printing. The console calls
  // move fieldStep, and the loop ends once it is beyond 14.
  while (c.fieldStep <= ReportChoices + 1) {
    // Going back from the first answer must not reach element 0 of chosen, which belongs to no
    // line.
    if (c.fieldStep < 1) c.fieldStep = 1;
    if (c.fieldStep <= ReportChoices)
      EditYesNo(c, selection.chosen[size_t(c.fieldStep)], AnswerColumn, RowOfField(c.fieldStep));
    else
      PauseOrGoBack(c);
  }
  // Taken before the reset below, which wipes out the sign that Esc was pressed.
  const bool go = c.fieldStep != FieldEscape;
  c.fieldStep = 1;
  return go;
}

void PrintChosenReports(Reports& r, const std::function<void(ReportEntry print)>& printJournal) {
  r.reportsCancelled = false;
  // Journal is the bound because it is the last slot; one added after it would not be reached. A
  // stop confirmed in one report ends the loop before the next begins.
  for (int i = 0; i <= int(ReportSlot::Journal) && !r.reportsCancelled; ++i) {
    const ReportSlot slot = ReportSlot(i);
    const ReportEntry print = FindReport(slot);
    if (print == nullptr || !Chosen(r.selection, slot)) continue;
    // The journal needs its own file open, so the callback takes over and has to run the print job
    // as well.
    if (slot == ReportSlot::Journal)
      printJournal(print);
    else
      PrintAsJob(r, print);
  }
}

void RunChosenReports(Reports& r) {
  Ledger& l = r.ledger;
  OpenAccountFiles(l);
  PrintChosenReports(r, [&r, &l](ReportEntry print) {
    // Kept open until PrintAsJob returns, because PrintJournal reads the records and may enter the
    // clearing dialogue before it comes back.
    OpenJournal(l);
    PrintAsJob(r, print);
    CloseJournal(l);
  });
  CloseAccountFiles(l);
}

void PrintReports(Ledger& l) {
  Reports r(l);
  if (ChooseReports(l.con, r.selection)) RunChosenReports(r);
  l.con.fieldStep = 1;
}

MenuActions ReportMenuActions() {
  MenuActions actions{};
  actions[2] = PrintReports;
  actions[4] = CloseYearWithReports;
  return actions;
}

}  // namespace tf
