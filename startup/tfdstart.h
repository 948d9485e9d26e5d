// TFDSTART: creates and seeds the ledger's data files and offers the set-up menu.
#pragma once
#include "ledger/ledger.h"

namespace tf {

void RunStartup(Dos& dos);

}  // namespace tf
