// TFD's printed reports: the state they share for a run, the report selection, and
// the entry point of every report. Each report lives in a file of its own; the
// printer machinery they print through is in reports/printer_output.h and the header
// pieces in reports/report_header.h.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ledger/journal_history.h"
#include "ledger/ledger.h"

namespace tf {

// The thirteen lines of the selection screen, numbered as its fields.
enum ReportChoice : int {
  ChooseTrialBalance = 1,
  ChooseBudgetListing,
  ChooseVarianceAllAccounts,
  ChooseVarianceByProgram,
  ChooseVarianceByFund,
  ChooseVarianceFunctionalSummary,
  ChooseIncomeAllAccounts,
  ChooseIncomeByProgram,
  ChooseIncomeByFund,
  ChooseBalanceSheet,
  ChooseSystemControl,
  ChooseChartOfAccounts,
  ChooseJournal,
};
constexpr int ReportChoices = 13;

struct ReportSelection {
  std::array<uint8_t, ReportChoices + 1> chosen{};  // [1..13], 1 = yes
  bool operator[](ReportChoice c) const { return chosen[c] != 0; }
  void Set(ReportChoice c, bool yes = true) { chosen[c] = yes ? 1 : 0; }
};

// Page and line count of the report being printed. LinesUsed starts at 99 so that
// the first line of a report starts page 1.
struct PageCount {
  int16_t pageNumber = 0;
  int16_t linesUsed = 99;
};

// What the reports share while they print; created afresh by each caller (the report
// selection, the year-end close, TFDSTART's listings) around the reports it runs.
struct Reports {
  explicit Reports(Ledger& l) : ledger(l) {}
  Ledger& ledger;
  ReportSelection selection;
  bool reportsCancelled = false;
  PageCount page;
  // The page header of the report being printed; PrintLine calls it when a page is
  // full (each report sets it before its first line).
  std::function<void()> pageHeader;
  // The service programs and funding sources of the revenue and expense accounts,
  // ascending (BuildProgramList, BuildFundList). Not capped: a ledger whose
  // accounts name more codes than the tables were meant for still lists them all.
  std::vector<char> programList;
  std::vector<std::string> fundList;
  // Printer bytes not yet handed to LPT1: sent at every page and before any wait.
  std::string pending;
  // After a complete journal printout the user is offered the clearing; a caller
  // without a user (a tool that only prints) turns it off.
  bool offerJournalClearing = true;
};

// Report entry points: each expects the account files open (and the journal for
// PrintJournal), reads the ControlRecord in memory, prints, and leaves
// reportsCancelled set when the user stopped it.
void PrintTrialBalance(Reports& r);
// TFDSTART's listing of the opening chart: the trial balance with each account's
// period and yearly budgets in place of the adjustment columns.
void PrintTrialBalanceWithBudgets(Reports& r);
void PrintBudgetListing(Reports& r);
void PrintBudgetVariance(Reports& r);
void PrintIncomeStatements(Reports& r);
void PrintBalanceSheet(Reports& r);
void PrintSystemControl(Reports& r);
void PrintChartOfAccounts(Reports& r);
void PrintJournal(Reports& r);
// A history file's lines as the journal report prints the journal's, its name after
// the title; never offered for clearing. Needs the account files open, for the titles.
void PrintHistoryJournal(Reports& r, const HistoryJournal& history);

// The reports built into the program, for the selection and the year-end close to
// find by slot (slots in run order). The list is in report_table.cpp, one line per
// report, added with the report's own file; a slot without a line is skipped.
using ReportEntry = void (*)(Reports&);
enum class ReportSlot {
  TrialBalance, BudgetListing, BudgetVariance, IncomeStatements, BalanceSheet, SystemControl,
  ChartOfAccounts, Journal,
};
struct ReportTableEntry {
  ReportSlot slot;
  ReportEntry print;
};
const std::vector<ReportTableEntry>& ReportTable();
ReportEntry FindReport(ReportSlot slot);  // nullptr when not built in

// Main-menu choice 2: the selection screen, then the chosen reports.
void PrintReports(Ledger& l);
// The selection screen alone; false when Esc left it.
bool ChooseReports(Console& c, ReportSelection& selection);
// Opens the data files, runs the chosen reports in order until one is stopped, and
// closes the files.
void RunChosenReports(Reports& r);
// The run of RunChosenReports on account files the caller opened: `printJournal` runs
// the journal's entry point when its turn comes, with the journal opened as the caller
// opens it.
void PrintChosenReports(Reports& r, const std::function<void(ReportEntry print)>& printJournal);

// The main-menu actions of this library, for the program's main to install.
MenuActions ReportMenuActions();

}  // namespace tf
