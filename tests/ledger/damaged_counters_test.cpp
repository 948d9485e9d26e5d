// SCR.TFD's journal counters against the journal at the start of TFD and TFDSTART: a
// journal that the counters contradict is refused before anything is written, since a
// posting would overwrite stored lines, leave zero-filled ones or number a transaction
// twice; a disagreement that nothing relies on stays accepted.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "ledger/ledger.h"
#include "startup/tfdstart.h"
#include "tests/support/ledger/ledger_fixture.h"

namespace tf {
namespace {

// DataFiles looks at these names alone, so a before-and-after comparison can't notice a file that
// is missing from this list.
const char* const DataFileNames[] = {"SCR.TFD", "LEDGER.TFD", "INDEX.TFD", "TRANJRNL.TFD", "CONFIG.TFD"};

// An absent file gets no entry instead of an empty one, so comparing two of these maps also
// catches a file created or deleted by the run, not just changed bytes.
std::map<std::string, std::string> DataFiles(const LedgerFixture& f) {
  std::map<std::string, std::string> files;
  for (const char* name : DataFileNames)
    if (HostFileExists(f.File(name))) files[name] = f.t.FileBytes(name);
  return files;
}

// `count` lines of transactions 1, 2, ..., each of one line.
std::vector<JournalRecord> Lines(int count) {
  std::vector<JournalRecord> lines;
  // Line i carries transaction number i, so Lines(12) ends with transaction 12 and a case can set
  // the count and the last number wrong independently.
  for (int i = 1; i <= count; ++i)
    lines.push_back(JournalEntry({1989, 7, 10}, int16_t(i), "600001", "100001", 10.0 * i, "Rent"));
  return lines;
}

// The cases fill this by position: {12, 10, 12} keeps one account and no tail, while a tail needs
// accountsUsed spelled out before it, as in {3, 4, 3, 1, 50}.
struct Books {
  int lines;             // in TRANJRNL.TFD; -1: no TRANJRNL.TFD
  int16_t entriesUsed;   // SCR.TFD's count
  int16_t lastNumber;    // SCR.TFD's last transaction number
  int16_t accountsUsed = 1;
  size_t tailBytes = 0;  // of a cut-short record after the lines
};

void WriteBooks(LedgerFixture& f, const Books& b) {
  if (b.lines >= 0) f.WriteJournal(Lines(b.lines));
  // A tail needs `lines` to be 0 or more, because the file must exist and -1 would wrap in the
  // size_t product. Growing the file adds zero bytes, and tailBytes must stay below
  // JournalRecordSize or they would make up another whole line.
  if (b.tailBytes > 0) {
    std::filesystem::resize_file(f.File("TRANJRNL.TFD"), size_t(b.lines) * JournalRecordSize + b.tailBytes);
  }
  ControlRecord c = JulyControlRecord();
  c.journalEntriesUsed = b.entriesUsed;
  c.lastTransactionNumber = b.lastNumber;
  c.accountsUsed = b.accountsUsed;
  f.WriteControl(c);
}

const std::string Disagree = "The journal and the system control file disagree: the books are";
const std::string NothingChanged = "damaged.  Nothing was changed; tallyfold(5) says how to mend them.";

TEST(DamagedCounters, TfdRefusesAJournalTheCountersContradictAndWritesNothing) {
  struct Case {
    const char* what;
    Books books;
    const char* message;
  };
  // The first four cases contradict the line count. The next two have matching counts, 5 and 5, so
  // only the transaction number can be at fault. The last has no line to compare with, so the
  // number is refused for being negative.
  const Case cases[] = {
      {"count lower than the lines: the next posting would overwrite line 11", {12, 10, 12},
       "C:TRANJRNL.TFD HOLDS 12 LINES WHERE C:SCR.TFD COUNTS 10"},
      {"count higher: the next posting would leave zero-filled lines", {10, 12, 10},
       "C:TRANJRNL.TFD HOLDS 10 LINES WHERE C:SCR.TFD COUNTS 12"},
      {"journal gone, lines counted", {-1, 3, 3}, "C:TRANJRNL.TFD HOLDS 0 LINES WHERE C:SCR.TFD COUNTS 3"},
      {"cut-short last record not counted", {3, 4, 3, 1, 50}, "C:TRANJRNL.TFD HOLDS 3 LINES WHERE C:SCR.TFD COUNTS 4"},
      {"number behind: transaction 5 would be numbered twice", {5, 5, 4},
       "C:TRANJRNL.TFD ENDS WITH TRANSACTION 5 WHERE C:SCR.TFD SAYS 4"},
      {"number ahead of the last line", {5, 5, 9}, "C:TRANJRNL.TFD ENDS WITH TRANSACTION 5 WHERE C:SCR.TFD SAYS 9"},
      {"negative number, empty journal", {0, 0, -2}, "C:SCR.TFD GIVES -2 AS THE LAST TRANSACTION NUMBER"},
  };
  for (const Case& c : cases) {
    LedgerFixture f;
    WriteBooks(f, c.books);
    const auto before = DataFiles(f);
    f.t.Keys(" {ENTER}{F2}07201989{ENTER}");  // would reach the main menu on sound books
    // A run that reaches the main menu on these keys returns 0 as well, so the refusal is proved
    // by the rows, the tone and the unchanged files below.
    EXPECT_EQ(RunToEnd(f.t.dos, [&] { RunTfd(f.t.dos); }), 0) << c.what;
    EXPECT_EQ(f.t.RowText(7), ScreenLine({{9, c.message}})) << c.what;
    EXPECT_EQ(f.t.RowText(9), ScreenLine({{9, Disagree}})) << c.what;
    EXPECT_EQ(f.t.RowText(10), ScreenLine({{9, NothingChanged}})) << c.what;
    // An assertion that stops the test, since back() on an empty list is undefined.
    ASSERT_FALSE(f.t.speaker.tones.empty()) << c.what;
    EXPECT_EQ(f.t.speaker.tones.back().frequency, 456) << c.what;
    EXPECT_EQ(DataFiles(f), before) << c.what;  // not even CONFIG.TFD
  }
}

TEST(DamagedCounters, TfdAcceptsWhatNothingReliesOn) {
  struct Case {
    const char* what;
    Books books;
  };
  const Case cases[] = {
      {"new ledger without a journal", {-1, 0, 0}},
      {"counted lines ending with the last number", {7, 7, 7}},
      {"cleared journal: any number a posting can follow", {0, 0, 123}},
      {"accountsUsed is recounted whenever the files open", {2, 2, 2, 40}},
      {"a cut-short record after the counted lines is no line", {2, 2, 2, 1, 95}},
  };
  for (const Case& c : cases) {
    LedgerFixture f;
    WriteBooks(f, c.books);
    f.t.Keys(" {ENTER}{F2}07201989{ENTER}");
    EXPECT_EQ(RunToEnd(f.t.dos, [&] { RunTfd(f.t.dos); }), 0) << c.what;
    // The menu title is the proof of acceptance. The files are not compared here, because entering
    // the processing date saves it in SCR.TFD.
    EXPECT_EQ(f.t.RowText(2), ScreenLine({{34, "MAIN MENU"}})) << c.what;
  }
}

TEST(DamagedCounters, TfdstartTakesLinesInTheJournalForPostingsWhateverTheNumberSays) {
  LedgerFixture f;
  // Two lines, both counted, so only the last number 0 disagrees with the journal's transaction 2;
  // a zero there must not pass for a ledger without postings.
  WriteBooks(f, {2, 2, 0});
  const auto before = DataFiles(f);
  f.t.Keys(" {ENTER}");
  EXPECT_EQ(RunToEnd(f.t.dos, [&] { RunStartup(f.t.dos); }), 0);
  EXPECT_EQ(f.t.RowText(7), ScreenLine({{9, "C:TRANJRNL.TFD ENDS WITH TRANSACTION 2 WHERE C:SCR.TFD SAYS 0"}}));
  EXPECT_EQ(f.t.RowText(9), ScreenLine({{9, Disagree}}));
  EXPECT_EQ(DataFiles(f), before);
}

}  // namespace
}  // namespace tf
