// The pieces of the reports' header lines and where each report places them.
#pragma once
#include <string>
#include <string_view>

#include "reports/reports.h"

namespace tf {

// The text padded with spaces to reach `column` (1-based), then `text`; nothing is
// padded when the line already reaches it.
std::string PlaceAt(std::string line, int column, std::string_view text);
// `text` placed so that its last character stands in `column`; when the line already
// reaches there, it follows directly.
std::string EndAt(std::string line, int column, std::string_view text);
// An amount through FormatThousands(amount, 15, 2), ending in `column`.
std::string AmountEndingAt(std::string line, int column, Real6 amount);

// amount / base x 100 through FormatThousands with two decimals, no "%".
std::string PercentText(Real6 amount, Real6 base);

// "M/D/YY HH:MM": month and day unpadded, the hour right-aligned in two places.
std::string RunStamp(Dos& dos);
// The first two characters of federalEmployerId, "-", then characters 3 to 9.
std::string EmployerIdText(const ControlRecord& c);
std::string EffectiveDateText(const ControlRecord& c);  // "Eff. date: " and the date
std::string LastTranText(const ControlRecord& c);       // "Last Tran: " and the number

enum class ReportKind {
  TrialBalance, BudgetListing, BudgetVariance, IncomeStatement, BalanceSheet, ChartOfAccounts,
  SystemControl, Journal,
};

// Header lines 1 to 3 of a report, built once when it starts. Line 1 stops before
// the page number, which PrintPageHeader adds. `variant` is the budget variance
// report's subtitle (placed from column 57) or the income statement's whole line 2.
struct ReportHeader {
  std::string line1, line2, line3;
  bool hasLine3 = true;
};
ReportHeader BuildReportHeader(Reports& r, ReportKind kind, std::string_view variant = {});
int PageWidth(ReportKind kind);

}  // namespace tf
