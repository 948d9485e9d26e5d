// A ledger read back whole through the store, as a report would read it, and the checks
// that sound books pass whatever was done to them.
#pragma once
#include <vector>

#include "ledger/ledger.h"

namespace tf {

struct LedgerContents {
  ControlRecord control;
  std::vector<AccountRecord> accounts;  // in key order
  std::vector<JournalRecord> journal;   // empty when there is no TRANJRNL.TFD
};

// The ledger on drive C.
LedgerContents ReadLedger(Dos& dos);

// Debit-side fund balances add up to the credit-side ones.
void ExpectBooksInBalance(const LedgerContents& c);
// Each account's period balance is what the journal lines of the current period moved
// it by, on top of `periodOpening` (the period balance it was set up with).
void ExpectJournalAgreesWithBalances(const LedgerContents& c, double periodOpening = 0.0);
// The journal as TFD writes it: the processing date never goes back and stays within
// the current period, up to the last processing date; transaction numbers start at 1
// and rise by one from one transaction to the next.
void ExpectJournalInPostingOrder(const LedgerContents& c);

}  // namespace tf
