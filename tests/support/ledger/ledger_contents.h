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
// Each account's period balance is what the journal moved it by (periods start at 0).
void ExpectJournalAgreesWithBalances(const LedgerContents& c);

}  // namespace tf
