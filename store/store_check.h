// A consistency check of a closed keyed store: a LEDGER-style data file (records in use
// start with a status word of 0) and the index over it. For tests and developer tools.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"
#include "store/store.h"

namespace tf {

// Names are DOS names or host paths, resolved through `dos`. Returns one line per
// problem found; an empty list means the two files are sound:
// - both files: a whole number of records, the header's record length, the free chain
//   in range, without cycles, ending in -1 after exactly freeCount records;
// - the index: every page either in the tree or on the free chain, once; every page but
//   the root 24..48 items, the root at least 1; all leaves at one depth; keys within
//   their length, ascending across the tree and each once;
// - the data: every data reference within the file, pointing at a record in use, and
//   every record in use referred to by exactly one key.
std::vector<std::string> CheckKeyedStore(Dos& dos, std::string_view dataName,
                                         std::string_view indexName, int keyLength = MaxKeyLength);

}  // namespace tf
