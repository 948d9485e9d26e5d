// A small ledger to print from, and expected printed lines written out from the
// layout rules: texts placed at 1-based columns, amounts ending in a column.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ledger/data_files.h"
#include "reports/reports.h"
#include "tests/support/ledger/ledger_fixture.h"

namespace tf {

inline const std::string CRLF = "\r\n";

// A piece of an expected line: text starting at a column.
struct At {
  int column;
  std::string text;
};
// Text whose last character stands in `column`.
inline At Ending(int column, std::string text) {
  const int start = column - int(text.size()) + 1;
  return {start, std::move(text)};
}
// The pieces laid on blanks, trailing blanks dropped, no line end.
inline std::string Line(std::initializer_list<At> parts) {
  std::string line;
  for (const At& p : parts) {
    if (line.size() < size_t(p.column - 1 + p.text.size())) line.resize(size_t(p.column - 1 + p.text.size()), ' ');
    line.replace(size_t(p.column - 1), p.text.size(), p.text);
  }
  return line.substr(0, line.find_last_not_of(' ') + 1);
}
inline std::string Lines(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += CRLF;
  return s;
}

struct ReportLedger {
  ReportLedger() {
    InstallLedgerHangUpHook(f.ledger);
    control.federalEmployerId = "123456789";
    control.lastTransactionNumber = 42;
    f.WriteControl(control);
  }
  // Changes the control record on disk; the reports read it when the files open.
  void ChangeControl(const std::function<void(ControlRecord&)>& change) {
    change(control);
    f.WriteControl(control);
  }
  void Add(const std::string& number, const std::string& title, const std::string& side, double yearToDate,
           double yearlyBudget = 0, double periodBudget = 0, double period = 0) {
    AccountRecord a;
    a.accountNumber = number;
    a.title = title;
    a.debitCredit = side;
    a.yearToDateBalance = Real6(yearToDate);
    a.periodBalance = Real6(period);
    a.yearlyBudget = Real6(yearlyBudget);
    a.periodBudget = Real6(periodBudget);
    f.AddAccount(a);
  }
  // One report with the account files open around it, as the selection runs it.
  std::string Print(void (*report)(Reports&), std::string_view keys = "") {
    f.t.Keys(keys);
    Reports r(f.ledger);
    status = RunToEnd(f.t.dos, [&] {
      OpenAccountFiles(f.ledger);
      report(r);
      CloseAccountFiles(f.ledger);
    });
    cancelled = r.reportsCancelled;
    return f.t.printer.data;
  }
  // Main-menu choice 2 from its selection screen; the exit status of RunToEnd.
  int Choose(std::string_view keys) {
    f.t.Keys(keys);
    status = RunToEnd(f.t.dos, [&] { PrintReports(f.ledger); });
    return status;
  }

  LedgerFixture f;
  ControlRecord control = JulyControlRecord();
  int status = 0;
  bool cancelled = false;
};

// The test machine's clock stands at 10:00 on 15 June 1995 unless a test moves it.
inline const std::string TestRunStamp = "6/15/95 10:00";

}  // namespace tf
