// The floor the ledger's report and close benchmarks measure against: every account
// record in key order through the store, files opened and closed.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "ledger/data_files.h"

namespace tf {

// Each record read, and with `writeBack` written again as it was.
inline double TimeEveryAccountInKeyOrder(Ledger& l, bool writeBack) {
  const auto start = std::chrono::steady_clock::now();
  OpenAccountFiles(l);
  ResetKeyPosition(l.files.index);
  int32_t recordNumber = 0;
  std::string key;
  AccountBytes bytes{};
  for (NextKey(l.store, l.files.index, recordNumber, key); l.store.storeOK;
       NextKey(l.store, l.files.index, recordNumber, key)) {
    ReadRecord(l.store, l.files.ledger, recordNumber, bytes);
    benchmark::DoNotOptimize(bytes);
    if (writeBack) WriteRecord(l.store, l.files.ledger, recordNumber, bytes);
  }
  CloseAccountFiles(l);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace tf
