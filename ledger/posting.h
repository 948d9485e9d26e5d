// Transaction posting (main-menu choice 1) and the browsers reached from its menu.
#pragma once
#include <array>
#include <string>

#include "ledger/ledger.h"

namespace tf {

void PostLedgerAccounts(Ledger& l);
void ViewTransactions(Ledger& l);
void ViewChartOfAccounts(Ledger& l);

// The transaction browser. A transaction is a run of consecutive journal records
// with the same number; the browser steps from run to run by record, so numbers that
// restart at 1 or leave gaps are stepped through like any others.
struct TransactionView {
  int32_t lastRecord = -1;        // the file's record count minus 1
  int16_t currentNumber = 0;
  int32_t firstLine = 0;          // record numbers of the current run
  int32_t lastLine = -1;
  std::array<JournalRecord, 16> buffer;  // the first 16 lines forward, the last 16 back
  int count = 0;
  int32_t memoRecord = -1;        // -1: no line carries a memo
  std::string memo;
  Real6 debitTotal, creditTotal;
  bool notAllShown = false;       // more than 8 lines on a side
};

void StepTransactionForward(Ledger& l, TransactionView& v);
void StepTransactionBack(Ledger& l, TransactionView& v);
void ShowTransaction(Ledger& l, TransactionView& v);
void ChangeMemo(Ledger& l, TransactionView& v);

// The chart view: lines written since the last pause, the class shown last, and
// whether the user wants more.
struct ChartView {
  int lines = 0;
  char lastClass = '0';
  bool goOn = true;
};

void ChartLine(Ledger& l, ChartView& v, const AccountRecord& a);
void ChartWrite(Ledger& l, ChartView& v, std::string_view text);
void ChartPause(Ledger& l, ChartView& v);

}  // namespace tf
