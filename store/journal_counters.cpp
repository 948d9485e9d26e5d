#include "store/journal_counters.h"

namespace tf {

CounterFault CheckJournalCounters(const ControlRecord& c, const JournalExtent& j) {
  if (j.records != c.journalEntriesUsed) return CounterFault::EntriesUsed;
  // Numbers run round from 32767 to 1, so a counter behind the journal cannot be told
  // from one ahead of it: any other number than the last line's is refused.
  if (j.records > 0 ? c.lastTransactionNumber != j.lastNumber : c.lastTransactionNumber < 0)
    return CounterFault::LastTransaction;
  return CounterFault::None;
}

std::string CounterFaultText(CounterFault fault, const ControlRecord& c, const JournalExtent& j,
                             std::string_view journalName, std::string_view controlName) {
  const std::string journal(journalName), control(controlName);
  switch (fault) {
    case CounterFault::None: return {};
    case CounterFault::EntriesUsed:
      return journal + " holds " + std::to_string(j.records) + " lines where " + control + " counts " +
             std::to_string(c.journalEntriesUsed);
    case CounterFault::LastTransaction:
      if (j.records == 0)
        return control + " gives " + std::to_string(c.lastTransactionNumber) + " as the last transaction number";
      return journal + " ends with transaction " + std::to_string(j.lastNumber) + " where " + control + " says " +
             std::to_string(c.lastTransactionNumber);
  }
  return {};
}

}  // namespace tf
