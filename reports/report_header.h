// The pieces of the reports' header lines and where each report places them.
#pragma once
#include <initializer_list>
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

// A line with figures, built left to right. A figure keeps one space from the text
// before it: where the text would touch it, it moves right by what that takes, and
// so does everything placed after it (`shift` columns in all); a line whose figures
// fit is laid out exactly by its columns.
struct FigureLine {
  std::string text;
  int shift = 0;
};
// A line begun with `parts`, with room for the rest of a 132-column line at once.
FigureLine LineStartingWith(std::initializer_list<std::string_view> parts);
// `figure` ending in `column` (moved by the shift so far).
FigureLine FigureEndingAt(FigureLine line, int column, std::string_view figure);
// An amount through FormatThousands(amount, 15, 2), ending in `column`.
FigureLine AmountEndingAt(FigureLine line, int column, Real6 amount);

// amount / base x 100 through FormatThousands with two decimals, no "%".
std::string PercentText(Real6 amount, Real6 base);
// A percentage ("12.50%", or "***" alone) placed with its last digit in `column` and
// its "%" after that column; a "%" alone stands after the column.
FigureLine PercentEndingAt(FigureLine line, int column, std::string_view percent);

// "M/D/YY HH:MM": month and day unpadded, the hour right-aligned in two places.
std::string RunStamp(Dos& dos);
// The first two characters of federalEmployerId, "-", then characters 3 to 9.
std::string EmployerIdText(const ControlRecord& c);
std::string EffectiveDateText(const ControlRecord& c);  // "Eff. date: " and the date
std::string LastTranText(const ControlRecord& c);       // "Last Tran: " and the number
// The date ranges under the column headings of the 132-column statements: 38 blanks,
// "------ ", the current period, " ------", `gap` blanks, "------ ", the year to date
// (from the start of the fiscal year to the end of the period), " ------".
std::string PeriodLine(const ControlRecord& c, int gap);

enum class ReportKind {
  TrialBalance, BudgetListing, BudgetVariance, IncomeStatement, BalanceSheet, ChartOfAccounts,
  SystemControl, Journal, HistoryJournal, AccountHistory, BankReconciliation,
};

// Header lines 1 to 3 of a report, built once when it starts. Line 1 stops before
// the page number, which PrintPageHeader adds. `variant` is the budget variance
// report's subtitle (placed from column 57), the income statement's whole line 2 or
// the history journal's file name (after its title).
struct ReportHeader {
  std::string line1, line2, line3;
  bool hasLine3 = true;
};
ReportHeader BuildReportHeader(Reports& r, ReportKind kind, std::string_view variant = {});
int PageWidth(ReportKind kind);

}  // namespace tf
