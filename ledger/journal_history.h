// The journals the books have kept: the history files that clearing made of the
// journal (TRnnnnn.TFD beside it), in the order they were cleared, and the transaction
// numbers that no journal of the folder holds. Every file is only read.
//
// A history file is named for the last transaction number when it was cleared, so its
// name orders it; numbers start at 1 and follow 32767 with 1 again, so the order is
// counted back from the ledger's last transaction. Numbers run on without a gap from
// one journal to the next (a year-end close that clears the journal part way through a
// closing transaction leaves that number in both), so a gap is a journal that is gone.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ledger/ledger.h"

namespace tf {

struct HistoryJournal {
  std::string fileName;  // the DOS name, as "C:TR00008.TFD"
  std::vector<JournalRecord> lines;
};

// Transactions `first` to `last` (both included, first <= last) are in no journal.
struct MissingTransactions {
  int16_t first = 0, last = 0;
  bool operator==(const MissingTransactions&) const = default;
};

// The history files beside the journal of `l`, oldest first, as DOS names.
std::vector<std::string> HistoryFileNames(Ledger& l);

// The whole records of one journal file, opened for reading only (bytes of a cut-short
// last record are not counted). An empty text, else for the user why it cannot be read
// or which line is damaged.
std::string ReadJournalFile(Ledger& l, const std::string& fileName, std::vector<JournalRecord>& lines);

// The lines of the open journal that SCR.TFD counts (l.control), no more than it holds;
// none when no journal is open.
std::string ReadCountedJournalLines(Ledger& l, std::vector<JournalRecord>& lines);

// The first and last record of a journal file, without reading the rest; `lines` is
// what it holds (0: no records, and first and last are not read).
struct JournalEnds {
  int32_t lines = 0;
  JournalRecord first, last;
};
std::string ReadJournalEnds(Ledger& l, const std::string& fileName, JournalEnds& ends);

// What is wrong with a journal line read from a file: a date that cannot be or an
// impossible amount; empty when it is sound.
std::string JournalLineFault(const JournalRecord& j);

// The numbers missing from journals read in order (`numbers`: the transaction number of
// every line, oldest first), counted from `from` (1: the books' first transaction) up
// to `lastTransactionNumber`.
std::vector<MissingTransactions> MissingNumbers(const std::vector<int16_t>& numbers, int16_t lastTransactionNumber,
                                                int16_t from = 1);

// "transactions 9 to 15, 40" for the user.
std::string MissingText(const std::vector<MissingTransactions>& missing);

// The file name without its drive: "TR00008.TFD".
std::string BareFileName(const std::string& dosName);

}  // namespace tf
