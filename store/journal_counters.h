// What SCR.TFD's journal counters are trusted for. A posting appends its lines at
// record journalEntriesUsed and numbers its transaction after lastTransactionNumber;
// a clearing names the history file after that number. A counter the journal
// contradicts would have a posting overwrite stored lines or leave zero-filled ones,
// or give a transaction a number (and a history file a name) already taken.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "store/records.h"

namespace tf {

// The journal as its file stands: its whole records (the bytes of a cut-short last
// record do not count) and the transaction number of the last of them.
struct JournalExtent {
  int64_t records = 0;
  int16_t lastNumber = 0;  // when records > 0
};

enum class CounterFault {
  None,
  EntriesUsed,      // journalEntriesUsed is not the number of whole records
  LastTransaction,  // lastTransactionNumber is not the number of the journal's last line
};

// The first counter of `c` that the journal contradicts. An empty journal (also after
// a clearing) says nothing about the number, which then only has to be one a posting
// can follow: 0 to 32767. accountsUsed is recounted from the store whenever the
// account files open, so it is never trusted and never checked.
CounterFault CheckJournalCounters(const ControlRecord& c, const JournalExtent& j);

// The fault in words, naming both figures and both files as given ("C:TRANJRNL.TFD
// holds 12 lines where C:SCR.TFD counts 10"); empty for None.
std::string CounterFaultText(CounterFault fault, const ControlRecord& c, const JournalExtent& j,
                             std::string_view journalName, std::string_view controlName);

}  // namespace tf
