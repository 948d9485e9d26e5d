// The chart of accounts: every account with its normal side, service program and
// funding source under the class titles, then the account counts.
#include "reports/account_scan.h"
#include "reports/printer_output.h"
#include "reports/report_header.h"

namespace tf {

namespace {

void PrintHeader(Reports& r, const ReportHeader& h) {
  std::vector<std::string> lines = {h.line1, h.line2, "",
                                    "ACCT #  TITLE                           Dr/Cr     Service     Funding",
                                    "                                                  Program      Source"};
  if (r.page.pageNumber >= 1) lines.push_back("");  // from page 2 on
  PrintPageHeader(r, lines);
}

// The side in column 42 (D) or 44 (C), the program digit in 54, the fund in 66-67.
// Built in one string, whose room the next account's line keeps: the chart prints one
// for every account.
void PutChartLine(const AccountRecord& a, std::string& line) {
  line.clear();
  line.reserve(72);
  line.append(a.accountNumber).append("  ").append(a.title);
  if (line.size() < 41) line.resize(41, ' ');
  line.append(a.debitCredit == "D" ? "D  " : "  C").append(9, ' ');
  line += ProgramDigit(a);
  line.append(11, ' ');
  const size_t fund = line.size();
  if (a.accountNumber.size() > 4) line.append(a.accountNumber, 4, 2);
  line.resize(fund + 2, ' ');
}

void PrintChartLine(Reports& r, char& currentClass, const AccountRecord& a, std::string& line) {
  if (ClassDigit(a) != currentClass) {
    PrintLine(r, "", 1);
    PrintLine(r, AccountClassName(AccountClassOf(a.accountNumber)), 2);
    currentClass = ClassDigit(a);
  }
  PutChartLine(a, line);
  PrintLine(r, line, 1);
}

std::string CountsLine(const ControlRecord& c) {
  return "Maximum number of accounts: " + FixedText(c.maxAccounts, 5, 0) + "   Number used: " +
         FixedText(c.accountsUsed, 5, 0) + "   Number left: " + FixedText(c.maxAccounts - c.accountsUsed, 5, 0);
}

}  // namespace

void PrintChartOfAccounts(Reports& r) {
  Ledger& l = r.ledger;
  ShowPrintingMessage(r, "Printing Chart of Accounts");
  const ReportHeader header = BuildReportHeader(r, ReportKind::ChartOfAccounts);
  StartReport(r, [&r, &header] { PrintHeader(r, header); });
  char currentClass = '0';
  bool stopped = false;
  AccountRecord a;
  std::string line;
  for (bool found = FirstAccountFrom(l, "", a); found && !(stopped = CheckStop(r, false)); found = NextAccount(l, a))
    PrintChartLine(r, currentClass, a, line);
  if (!stopped) {
    PrintLine(r, "", 1);
    PrintLine(r, CountsLine(l.control), 1);
  }
  EjectPage(r);
  r.pageHeader = nullptr;
}

}  // namespace tf
