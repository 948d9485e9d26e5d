// The reports the year-end close prints, through one Reports state for its whole run.
// A report that is not built into the program is skipped.
#include "reports/year_end_printing.h"

#include "ledger/closes.h"
#include "reports/printer_output.h"
#include "reports/reports.h"

namespace tf {

namespace {

class ReportsClosePrinter : public ClosePrinter {
 public:
  explicit ReportsClosePrinter(Ledger& l) : r_(l) {}
  void TrialBalance() override { Print(ReportSlot::TrialBalance); }
  void IncomeStatements() override {
    r_.selection.Set(ChooseIncomeAllAccounts);
    r_.selection.Set(ChooseIncomeByProgram);
    r_.selection.Set(ChooseIncomeByFund);
    Print(ReportSlot::IncomeStatements);
  }
  void BalanceSheet() override { Print(ReportSlot::BalanceSheet); }
  void Journal() override { Print(ReportSlot::Journal); }
  bool Cancelled() override { return r_.reportsCancelled; }
  void ResetCancelled() override { r_.reportsCancelled = false; }

 private:
  void Print(ReportSlot slot) {
    if (const ReportEntry print = FindReport(slot)) PrintAsJob(r_, print);
  }
  Reports r_;
};

}  // namespace

void CloseYearWithReports(Ledger& l) {
  ReportsClosePrinter printer(l);
  CloseYear(l, printer);
}

}  // namespace tf
