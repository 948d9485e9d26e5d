/*
 * Lays out text by 1-based print columns: the heading lines of a report, and body lines whose
 * figures line up under each other. BuildReportHeader picks a row of positions by report kind,
 * then fills it from the control record and the clock through PlaceAt and EndAt. Body lines travel
 * as a FigureLine, passed by value and returned, so a caller must keep the result for the shift to
 * reach the next figure.
 */
#include "reports/report_header.h"

#include <algorithm>

#include "console/dates.h"

namespace tf {

std::string PlaceAt(std::string line, int column, std::string_view text) {
  // The column must be at least 1: the subtraction is converted to an unsigned size, so 0 would
  // ask for an enormous line.
  if (line.size() < size_t(column - 1)) line.resize(size_t(column - 1), ' ');
  line += text;
  return line;
}

std::string EndAt(std::string line, int column, std::string_view text) {
  // "Last Tran: 1234" has 15 characters, so ending in column 132 it starts in 118. Text as wide as
  // the column or wider gives a start of 1 or less and is simply appended.
  const int start = column - int(text.size()) + 1;
  return start > 1 ? PlaceAt(std::move(line), start, text) : line + std::string(text);
}

FigureLine LineStartingWith(std::initializer_list<std::string_view> parts) {
  FigureLine line;
  line.text.reserve(160);
  for (std::string_view part : parts) line.text += part;
  return line;
}

FigureLine FigureEndingAt(FigureLine line, int column, std::string_view figure) {
  const int end = column + line.shift;
  const int start = end - int(figure.size()) + 1;
  std::string& text = line.text;
  // Room for the rest of a 132-column line at once, its figures and shift included.
  if (text.capacity() < 160) text.reserve(160);
  // With column 81 and "1,234.56", start is 74. Text of 72 characters is padded to 73 and the
  // figure fits; 73 characters ending in a letter get a blank instead, and the figure ends in 82.
  if (int(text.size()) < start - 1)
    text.resize(size_t(start - 1), ' ');
  else if (!text.empty() && text.back() != ' ')
    text += ' ';
  text += figure;
  // Taking the maximum keeps an earlier shift from shrinking; in the case above it becomes 1, and
  // later figures on the line move by 1 too.
  line.shift = std::max(line.shift, int(text.size()) - column);
  return line;
}

FigureLine AmountEndingAt(FigureLine line, int column, Real6 amount) {
  ThousandsRoom room;
  const std::string_view usual = FormatThousandsInto(amount, 2, room);
  // An empty result means the quick formatting gave no text, so the general one takes over.
  if (!usual.empty()) return FigureEndingAt(std::move(line), column, usual);
  return FigureEndingAt(std::move(line), column, FormatThousands(amount, 15, 2));
}

std::string PercentText(Real6 amount, Real6 base) {
  return FormatThousands(amount / base * Real6(100.0), 15, 2);
}

FigureLine PercentEndingAt(FigureLine line, int column, std::string_view percent) {
  if (percent == "%") return FigureEndingAt(std::move(line), column + 1, percent);
  if (!percent.ends_with('%')) return FigureEndingAt(std::move(line), column, percent);
  line = FigureEndingAt(std::move(line), column, percent.substr(0, percent.size() - 1));
  // The sign is added after the shift is settled, so it moves no later column by itself; "12.50%"
  // at column 50 has its last digit in 50 and the sign in 51.
  line.text += '%';
  return line;
}

std::string RunStamp(Dos& dos) {
  // Read once, so that date and time belong to the same moment.
  const DosDateTime now = dos.clock->Now();
  // The hour after midnight shows as 00, every other hour right-aligned in two places.
  std::string hour = now.hour == 0 ? "00" : IntToText(now.hour);
  if (hour.size() < 2) hour.insert(hour.begin(), ' ');
  std::string minute = IntToText(now.minute);
  if (minute.size() < 2) minute.insert(minute.begin(), '0');
  std::string year = IntToText(now.year % 100);
  if (year.size() < 2) year.insert(year.begin(), '0');
  return IntToText(now.month) + "/" + IntToText(now.day) + "/" + year + " " + hour + ":" + minute;
}

std::string EmployerIdText(const ControlRecord& c) {
  const std::string& id = c.federalEmployerId;
  // The size test matters because substr throws when it starts past the end; an empty number gives
  // "-" alone.
  return id.substr(0, 2) + "-" + (id.size() > 2 ? id.substr(2, 7) : std::string());
}

std::string EffectiveDateText(const ControlRecord& c) { return "Eff. date: " + FormatDate(c.lastProcessingDate); }

std::string LastTranText(const ControlRecord& c) { return "Last Tran: " + IntToText(c.lastTransactionNumber); }

std::string PeriodLine(const ControlRecord& c, int gap) {
  return std::string(38, ' ') + "------ " + FormatDate(c.periodStart) + " thru " + FormatDate(c.periodEnd) + " ------" +
         std::string(size_t(gap), ' ') + "------ " + FormatDate(c.fiscalYearStart) + " thru " + FormatDate(c.periodEnd) +
         " ------";
}

namespace {

// Where a report puts its pieces; a title column of 0 means the title is not on that
// line.
struct HeaderLayout {
  int width;
  const char* title;
  int titleLine;    // 1 or 2
  int titleColumn;
  // Always the width less 9: four letters and the six-column page number then end at the right
  // edge.
  int pageColumn;   // "Page"
  int stampColumn;  // run stamp on line 2
  enum { NoLine3, EffectiveDate, LastTranOnly, AtDate } line3;
};

HeaderLayout LayoutOf(ReportKind kind) {
  switch (kind) {
    case ReportKind::TrialBalance: return {132, "TRIAL BALANCE", 2, 60, 123, 119, HeaderLayout::EffectiveDate};
    case ReportKind::BudgetListing: return {80, "BUDGET LISTING", 2, 36, 71, 67, HeaderLayout::NoLine3};
    case ReportKind::BudgetVariance:
      return {132, "BUDGET VARIANCE REPORT", 1, 57, 123, 119, HeaderLayout::EffectiveDate};
    case ReportKind::IncomeStatement: return {132, "INCOME STATEMENT", 1, 60, 123, 0, HeaderLayout::LastTranOnly};
    case ReportKind::BalanceSheet: return {78, "BALANCE SHEET", 2, 32, 69, 65, HeaderLayout::AtDate};
    case ReportKind::ChartOfAccounts: return {72, "CHART OF ACCOUNTS", 2, 30, 63, 59, HeaderLayout::NoLine3};
    case ReportKind::SystemControl:
      return {72, "SYSTEM CONTROL INFORMATION", 2, 28, 63, 59, HeaderLayout::NoLine3};
    case ReportKind::Journal:
    case ReportKind::HistoryJournal: return {132, "TRANSACTION JOURNAL", 2, 55, 123, 119, HeaderLayout::EffectiveDate};
    case ReportKind::AccountHistory: return {132, "ACCOUNT HISTORY", 2, 58, 123, 119, HeaderLayout::EffectiveDate};
    case ReportKind::BankReconciliation:
      return {80, "BANK RECONCILIATION", 2, 31, 71, 67, HeaderLayout::EffectiveDate};
  }
  return {80, "", 2, 0, 71, 67, HeaderLayout::NoLine3};
}

}  // namespace

int PageWidth(ReportKind kind) { return LayoutOf(kind).width; }

ReportHeader BuildReportHeader(Reports& r, ReportKind kind, std::string_view variant) {
  const ControlRecord& c = r.ledger.control;
  const HeaderLayout layout = LayoutOf(kind);
  ReportHeader h;
  h.line1 = c.organizationName;
  if (layout.titleLine == 1) h.line1 = PlaceAt(h.line1, layout.titleColumn, layout.title);
  h.line1 = PlaceAt(h.line1, layout.pageColumn, "Page");

  if (kind == ReportKind::IncomeStatement) {
    h.line2 = std::string(variant);
  } else {
    h.line2 = EmployerIdText(c);
    std::string title = layout.title;
    if (kind == ReportKind::HistoryJournal) title += "  " + std::string(variant);
    h.line2 = PlaceAt(h.line2, layout.titleColumn, layout.titleLine == 2 ? std::string_view(title) : variant);
    h.line2 = PlaceAt(h.line2, layout.stampColumn, RunStamp(r.ledger.con.dos));
  }

  switch (layout.line3) {
    case HeaderLayout::NoLine3: h.hasLine3 = false; break;
    case HeaderLayout::EffectiveDate: h.line3 = EndAt(EffectiveDateText(c), layout.width, LastTranText(c)); break;
    case HeaderLayout::LastTranOnly: h.line3 = EndAt("", layout.width, LastTranText(c)); break;
    case HeaderLayout::AtDate:
      h.line3 = EndAt(PlaceAt("", 32, "at " + FormatDate(c.lastProcessingDate)), layout.width, LastTranText(c));
      break;
  }
  return h;
}

}  // namespace tf
