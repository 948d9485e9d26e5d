// The reports built into the program. A report's file brings its line here; the run
// order is the slots' order, whatever the order of the lines.
#include "reports/reports.h"

namespace tf {

const std::vector<ReportTableEntry>& ReportTable() {
  static const std::vector<ReportTableEntry> table = {
      {ReportSlot::TrialBalance, PrintTrialBalance},
      {ReportSlot::BudgetListing, PrintBudgetListing},
      {ReportSlot::BudgetVariance, PrintBudgetVariance},
      {ReportSlot::IncomeStatements, PrintIncomeStatements},
      {ReportSlot::BalanceSheet, PrintBalanceSheet},
      {ReportSlot::SystemControl, PrintSystemControl},
      {ReportSlot::ChartOfAccounts, PrintChartOfAccounts},
      {ReportSlot::Journal, PrintJournal},
  };
  return table;
}

ReportEntry FindReport(ReportSlot slot) {
  for (const ReportTableEntry& entry : ReportTable())
    if (entry.slot == slot) return entry.print;
  return nullptr;
}

}  // namespace tf
