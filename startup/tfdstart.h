// TFDSTART: creates and seeds the ledger's data files and offers the set-up menu.
// Its run state is the ledger's own (struct Ledger): the ControlRecord, the
// ConfigRecord, the data file names and handles and the account buffer.
#pragma once
#include "ledger/ledger.h"

namespace tf {

void RunStartup(Dos& dos);

// The screens of the program; kinds 0 (title), 3 (dates), 4 (menu), 5 (organisation),
// 6 (printer) and 7-9 (adding, deleting and changing accounts). An unknown kind clears
// the screen and beeps.
enum StartupScreenKind {
  StartupTitleScreen = 0,
  StartupDatesScreen = 3,
  StartupMenuScreen = 4,
  StartupOrganizationScreen = 5,
  StartupPrinterScreen = 6,
  StartupAddAccountsScreen = 7,
  StartupDeleteAccountsScreen = 8,
  StartupChangeAccountsScreen = 9,
};
void ShowStartupScreen(Ledger& l, int kind);
// Kinds 7-9: the title, the Esc note when asked, and TFD's account labels.
void ShowAccountScreen(Ledger& l, std::string_view title, int titleColumn, bool escNote);

// Seeds the ControlRecord, takes the dates and creates SCR.TFD, LEDGER.TFD and
// INDEX.TFD with the clearing account; returns only when all of it worked.
void CreateDataFiles(Ledger& l);
// The files of a new ledger from the ControlRecord in memory (seeded, dates taken).
void WriteNewDataFiles(Ledger& l);

// LEDGER.TFD, INDEX.TFD and SCR.TFD for an operation on the accounts: opened (the
// clearing account put back when its key is missing), the ControlRecord read and
// accountsUsed recounted. Any failure ends the program.
void OpenLedgerFiles(Ledger& l);
void CloseLedgerFiles(Ledger& l);
// Adds account 400000 to the open files; store.storeOK tells whether its key went in.
void AddClearingAccount(Ledger& l);

// SCR.TFD created afresh (truncating) for a write of the ControlRecord; an I/O error
// ends the program. Opening and closing it alone: ledger/data_files.h.
void RecreateControlFile(Ledger& l);

// The dialogs. EnterDates sets store.storeOK false (and returns false) when cancelled.
bool EnterDates(Ledger& l);
void EnterOrganization(Ledger& l);
void SetUpPrinter(Ledger& l);

// The menu loop, until Esc is confirmed; and one entry of it (1-10).
void RunStartupMenu(Ledger& l);
void RunStartupEntry(Ledger& l, int choice);

// Entries 5-8: the opening chart, each around one opening of the ledger files.
void AddStartupAccounts(Ledger& l);
void ChangeStartupAccounts(Ledger& l);
void DeleteStartupAccounts(Ledger& l);  // whatever the balances
void PrintStartupTrialBalance(Ledger& l);
// Entry 10: the system control listing of the record SCR.TFD holds (read afresh).
void PrintControlInformation(Ledger& l);

// The account form on l.account from `firstField` (1 adding, 2 changing: the number
// stays): number, title, debit/credit, the year-to-date balance and, for revenues and
// expenses, the budgets, then the save question. True when the answer was yes.
bool EditStartupAccount(Ledger& l, int16_t firstField);
// The clearing account's balance becomes the sum of the other accounts' year-to-date
// balances on the debit side minus those on the credit side, so that the opening
// ledger is in balance.
void RecomputeClearingBalance(Ledger& l);
// What one account brings to the clearing balance.
Real6 ClearingShare(const AccountRecord& a);
// The clearing account's record, looked up once as an entry starts (0 when it is
// missing), so that a save can move its balance without moving the index position.
int32_t FindClearingRecord(Ledger& l);
// Inside the change that saves an account: the clearing balance moved by what the save
// changed, so that the ledger on disk stays in balance after every save, whatever
// stops the program before the entry ends and recomputes it.
void MoveClearingBalance(Ledger& l, int32_t clearingRecord, Real6 by);
// The end of entries 5-7: when something was stored, the clearing balance recomputed
// and the ControlRecord written; then the files closed.
void EndOpeningChartChange(Ledger& l, bool changed);
// Registered before the ledger's own hook: a hang-up in the middle of entries 5-7
// leaves the ledger in balance, as their orderly end would.
void InstallOpeningChartHangUpHook(Ledger& l);

}  // namespace tf
