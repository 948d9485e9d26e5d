// Ledgers to try the programs on and to measure them with, written through the
// programs' own code: TFDSTART's file creation, the store and the posting of TFD.
#pragma once
#include <cstdint>

#include "platform/dos/dos.h"

namespace tf {

struct SampleLedgerSummary {
  int accounts = 0;      // including the clearing account
  int transactions = 0;
  int journalLines = 0;
};

// The sample: a community-services non-profit with three programs and four funding
// sources, opening balances, budgets and a quarter's postings, on drive C.
SampleLedgerSummary WriteSampleLedger(Dos& dos);

// A ledger of `accounts` accounts (2 to 32,000, the clearing account among them) and
// `journalLines` journal lines (up to 32,000), filled from the seed alone.
SampleLedgerSummary WriteLargeLedger(Dos& dos, int accounts, int journalLines, uint32_t seed);

}  // namespace tf
