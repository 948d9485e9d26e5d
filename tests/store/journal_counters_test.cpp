// SCR.TFD's journal counters judged against the journal: which disagreements make the
// books unsafe to post to, and how they are put into words.
#include "store/journal_counters.h"

#include <gtest/gtest.h>

namespace tf {
namespace {

// Arguments follow the order of JournalExtent, lines and then last transaction, so a sound pair
// reads the same on both sides, as in Counters(114, 34) and {114, 34}.
ControlRecord Counters(int16_t entriesUsed, int16_t lastTransaction, int16_t accountsUsed = 1) {
  ControlRecord c;
  c.journalEntriesUsed = entriesUsed;
  c.lastTransactionNumber = lastTransaction;
  c.accountsUsed = accountsUsed;
  return c;
}

// The line counts must be equal, and then the last numbers. A journal without lines has no number
// to compare, so whatever the control record keeps is accepted unless it is negative: 123 is
// sound, -1 is not.
TEST(JournalCounters, OnlyAJournalOfExactlyTheCountedLinesEndingWithTheLastNumberIsSound) {
  struct Case {
    const char* what;
    ControlRecord control;
    JournalExtent journal;
    CounterFault expected;
  };
  // Where both figures disagree, as with 9 against 10 lines and 1 against 7, the count is the
  // fault reported. Numbers are compared for equality and not for growth, so 1 after 32767 is
  // sound.
  const Case cases[] = {
      {"new ledger, no journal", Counters(0, 0), {0, 0}, CounterFault::None},
      {"114 lines, the last of transaction 34", Counters(114, 34), {114, 34}, CounterFault::None},
      {"cleared journal keeps its number", Counters(0, 123), {0, 0}, CounterFault::None},
      {"after 32767 comes 1", Counters(3, 1), {3, 1}, CounterFault::None},
      {"accountsUsed is recounted, never trusted", Counters(2, 1, 999), {2, 1}, CounterFault::None},
      {"count lower: the next posting overwrites", Counters(10, 5), {12, 5}, CounterFault::EntriesUsed},
      {"count higher: zero-filled lines", Counters(12, 5), {10, 5}, CounterFault::EntriesUsed},
      {"journal gone", Counters(4, 2), {0, 0}, CounterFault::EntriesUsed},
      {"negative count", Counters(-3, 2), {0, 0}, CounterFault::EntriesUsed},
      {"count checked before the number", Counters(9, 1), {10, 7}, CounterFault::EntriesUsed},
      {"number behind: a number used twice", Counters(10, 4), {10, 5}, CounterFault::LastTransaction},
      {"number ahead", Counters(10, 6), {10, 5}, CounterFault::LastTransaction},
      {"zero with lines posted", Counters(1, 0), {1, 1}, CounterFault::LastTransaction},
      {"negative number with no lines", Counters(0, -1), {0, 0}, CounterFault::LastTransaction},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckJournalCounters(c.control, c.journal), c.expected) << c.what;
}

// The journal's name is passed before the control file's. A LastTransaction fault has two
// wordings: with lines present both numbers are quoted, while an empty journal has no last
// transaction, so the control file's number stands alone.
TEST(JournalCounters, TheTextNamesBothFiguresAndBothFiles) {
  const char* j = "C:TRANJRNL.TFD";
  const char* s = "C:SCR.TFD";
  EXPECT_EQ(CounterFaultText(CounterFault::EntriesUsed, Counters(10, 5), {12, 5}, j, s),
            "C:TRANJRNL.TFD holds 12 lines where C:SCR.TFD counts 10");
  EXPECT_EQ(CounterFaultText(CounterFault::LastTransaction, Counters(10, 4), {10, 5}, j, s),
            "C:TRANJRNL.TFD ends with transaction 5 where C:SCR.TFD says 4");
  EXPECT_EQ(CounterFaultText(CounterFault::LastTransaction, Counters(0, -1), {0, 0}, j, s),
            "C:SCR.TFD gives -1 as the last transaction number");
  EXPECT_EQ(CounterFaultText(CounterFault::None, Counters(0, 0), {0, 0}, j, s), "");
}

}  // namespace
}  // namespace tf
