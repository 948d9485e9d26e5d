// The reconciliation: the statement's ending balance, the deposits in transit and the
// outstanding checks each listed and totalled, the adjusted bank balance against the
// books, the difference, and the statement rows that found no journal line.
#include "tfdbank/reconciliation_report.h"

#include "console/dates.h"
#include "reports/printer_output.h"
#include "reports/report_header.h"

namespace tf {

namespace {

constexpr int DetailColumn = 62;  // amounts of the listed lines end here
constexpr int TotalColumn = 78;   // the figures of the reconciliation
constexpr size_t MemoWidth = 28;

Real6 AmountOfCents(int64_t cents) { return Real6(double(cents) / 100.0); }

// A text shorter than width comes back as it is, so columns need PadRight as well.
std::string Cut(std::string_view text, size_t width) { return std::string(text.substr(0, width)); }

void PrintFigure(Reports& r, const std::string& label, Real6 amount, int advance = 1) {
  PrintLine(r, AmountEndingAt({label}, TotalColumn, amount).text, advance);
}

// The memo is cut and then padded to the same width, which keeps a long one away from the amount
// that ends at DetailColumn.
std::string LineText(const BankLine& line) {
  return "   " + FormatDate(line.key.date) + "  #" + PadRight(IntToText(line.key.number), ' ', 6) +
         PadRight(Cut(line.memo, MemoWidth), ' ', int(MemoWidth));
}

// The total comes from the caller, as Reconcile summed it, and is not added up again here. The
// list holds indexes into p.lines, which must be the vector Reconcile worked on.
void PrintLineList(Reports& r, const ReconciliationPrint& p, const std::vector<int>& list, const std::string& heading,
                   const std::string& totalLabel, Real6 total) {
  PrintLine(r, heading, 1);
  if (list.empty()) PrintLine(r, "   none", 1);
  for (int i : list)
    PrintLine(r, AmountEndingAt({LineText(p.lines[size_t(i)])}, DetailColumn, AmountOfCents(p.lines[size_t(i)].key.cents)).text, 1);
  PrintFigure(r, "   " + totalLabel, total, 2);
}

void PrintUnmatchedRows(Reports& r, const ReconciliationPrint& p) {
  PrintLine(r, "Statement rows with no journal line (to post, or to look into):", 1);
  bool any = false;
  for (const RowOutcome& o : p.rec.rows) {
    // A row cleared by an earlier reconciliation has line -1 too, so it needs its own test to stay
    // off this list.
    if (o.clearedBefore || o.line >= 0) continue;
    any = true;
    const StatementRow& row = *o.row;
    // The check number shares the 26 characters with the description: "#1234 " takes 6 and leaves
    // 20.
    const std::string text = "   line " + PadRight(IntToText(row.line), ' ', 6) + FormatDate(row.date) + "  " +
                             Cut((row.checkNumber.empty() ? "" : "#" + row.checkNumber + " ") + row.description, 26);
    // The row's own sign is kept, so money out is passed on below zero; in the line lists the
    // heading tells the side instead.
    PrintLine(r, AmountEndingAt({text}, DetailColumn, AmountOfCents(row.cents)).text, 1);
  }
  if (!any) PrintLine(r, "   none", 1);
}

void PrintNotes(Reports& r, const ReconciliationPrint& p) {
  bool first = true;
  for (const RowOutcome& o : p.rec.rows) {
    // Two or more candidates mean that Reconcile also chose a line, so o.line can serve as an
    // index below. The count covers the lines still open when the row's turn came.
    if (o.candidates < 2) continue;
    if (first) {
      PrintLine(r, "", 1);
      PrintLine(r, "Notes:", 1);
      first = false;
    }
    const BankLine& line = p.lines[size_t(o.line)];
    PrintLine(r, "   line " + IntToText(o.row->line) + ": " + IntToText(o.candidates) +
                     " journal lines could match; the older was taken,", 1);
    PrintLine(r, "      transaction #" + IntToText(line.key.number) + " of " + FormatDate(line.key.date), 1);
  }
}

}  // namespace

void PrintBankReconciliation(Reports& r, const ReconciliationPrint& p) {
  const Reconciliation& rec = p.rec;
  const ReportHeader header = BuildReportHeader(r, ReportKind::BankReconciliation);
  // The lambda refers to the local header, so it must not be called once this function has
  // returned.
  StartReport(r, [&r, &header] { PrintPageHeader(r, {header.line1, header.line2, header.line3, ""}); });
  PrintLine(r, "Bank account " + p.bankAccount + "  " + p.bankTitle, 1);
  PrintLine(r, "Statement " + Cut(p.statementName, 60), 2);
  PrintFigure(r, "Balance per statement", AmountOfCents(rec.endingBalance), 2);
  PrintLineList(r, p, rec.depositsInTransit, "Add: deposits in transit", "Total deposits in transit", rec.inTransit.amount());
  PrintLineList(r, p, rec.outstandingChecks, "Less: outstanding checks", "Total outstanding checks",
                rec.outstanding.amount());
  PrintFigure(r, "Adjusted bank balance", rec.adjustedBank.amount());
  PrintFigure(r, "Balance per books", rec.books.amount());
  PrintFigure(r, "Difference", rec.difference.amount(), 2);
  PrintUnmatchedRows(r, p);
  PrintNotes(r, p);
  EjectPage(r);
  // Cleared after the last page is ejected, since the header text ends with this function.
  r.pageHeader = nullptr;
}

}  // namespace tf
