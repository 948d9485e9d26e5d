// The history files beside the journal: found whatever the case of their names, in the
// order they were cleared (numbers go round past 32767 to 1), read whole records only,
// and the transaction numbers that no journal holds.
#include <gtest/gtest.h>

#include "ledger/journal_history.h"
#include "tests/support/ledger/ledger_fixture.h"

namespace tf {
namespace {

// Packs the encoded records back to back with no header or separator, so a test can write the
// result as a journal file or append a fragment to it.
std::string Bytes(const std::vector<JournalRecord>& lines) {
  std::string bytes;
  for (const JournalRecord& j : lines) {
    const JournalBytes b = EncodeJournalRecord(j);
    bytes.append(b.begin(), b.end());
  }
  return bytes;
}

// Only the number and the date vary, since these tests look at nothing else in a line.
JournalRecord Entry(int16_t number, CalendarDate date = {1989, 7, 3}) {
  return JournalEntry(date, number, "100000", "500000", 10.0, "Deposit");
}

TEST(JournalHistory, TheNumbersNoJournalHoldsAreCountedFromTheFirstOrTheGivenOne) {
  struct Case {
    std::vector<int16_t> numbers;
    int16_t last, from;
    std::vector<MissingTransactions> missing;
  };
  // Both ends count: with last 8, the run 1, 2, 5, 6 lacks 3 to 4 and also 7 to 8 at the tail. A
  // gap across the wrap splits in two, as 32760 then 3 gives 32761 to 32767 and 1 to 2.
  const Case cases[] = {
      {{}, 0, 1, {}},
      {{}, 5, 1, {{1, 5}}},
      {{1, 1, 2, 3}, 3, 1, {}},
      {{4, 5}, 5, 1, {{1, 3}}},
      {{1, 2, 5, 6}, 8, 1, {{3, 4}, {7, 8}}},
      {{0, 1, 2}, 2, 1, {}},  // no posting writes 0
      {{10, 11}, 11, 10, {}},
      {{32766, 32767, 1, 2}, 2, 32766, {}},
      {{32760, 3}, 3, 32760, {{32761, 32767}, {1, 2}}},
      {{32765}, 32767, 32765, {{32766, 32767}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.numbers) + " last " + std::to_string(c.last));
    EXPECT_EQ(MissingNumbers(c.numbers, c.last, c.from), c.missing);
  }
  // A range whose ends are equal prints as one number, and the noun is singular only when that
  // number stands alone.
  EXPECT_EQ(MissingText({{9, 15}, {40, 40}}), "transactions 9 to 15, 40");
  EXPECT_EQ(MissingText({{40, 40}}), "transaction 40");
}

TEST(JournalHistory, HistoryFilesComeOldestFirstCountedBackFromTheLastTransaction) {
  LedgerFixture f;
  // With 20 as the last number, 32000 must date from before the numbers went round, so it sorts
  // ahead of 3.
  f.ledger.control.lastTransactionNumber = 20;
  // The last four names must be skipped: letters for digits, a number above 32767, and four or six
  // digits instead of five.
  for (const char* name : {"TR00012.TFD", "tr00003.tfd", "TR32000.TFD", "TR00000.TFD", "TR00005.TFD",
                           "TRABCDE.TFD", "TR99999.TFD", "TR0001.TFD", "TR000012.TFD"})
    WriteHostFile(f.File(name), "");
  EXPECT_EQ(HistoryFileNames(f.ledger), (std::vector<std::string>{"C:TR00000.TFD", "C:TR32000.TFD", "C:TR00003.TFD",
                                                                  "C:TR00005.TFD", "C:TR00012.TFD"}));
}

TEST(JournalHistory, AFileIsReadInWholeRecordsAndADamagedLineIsNamed) {
  LedgerFixture f;
  // The nine trailing bytes are less than a record and are dropped without an error.
  WriteHostFile(f.File("TR00002.TFD"), Bytes({Entry(1), Entry(2)}) + "cut short");
  std::vector<JournalRecord> lines;
  EXPECT_EQ(ReadJournalFile(f.ledger, "C:TR00002.TFD", lines), "");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].transactionNumber, 2);
  JournalEnds ends;
  EXPECT_EQ(ReadJournalEnds(f.ledger, "C:TR00002.TFD", ends), "");
  EXPECT_EQ(ends.lines, 2);
  EXPECT_EQ(ends.last.transactionNumber, 2);

  // Month 13 survives encoding, and the message names the line's position in the file, 2, not its
  // transaction number, 4.
  WriteHostFile(f.File("TR00004.TFD"), Bytes({Entry(3), Entry(4, {1989, 13, 1})}));
  lines.clear();
  EXPECT_EQ(ReadJournalFile(f.ledger, "C:TR00004.TFD", lines), "TR00004.TFD is damaged: line 2 has a date that cannot be");
  EXPECT_EQ(ReadJournalFile(f.ledger, "C:TR00009.TFD", lines), "TR00009.TFD is missing");
}

}  // namespace
}  // namespace tf
