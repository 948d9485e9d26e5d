// Posting and the files around it: room in the journal, free disk space, SCR.TFD on
// leaving a mode or on a hang-up, and an account that vanished before posting.
#include <gtest/gtest.h>

#include <memory>

#include "store/store.h"
#include "store/store_check.h"
#include "tests/ledger/posting_test_fixture.h"
#include "tests/support/watching_keyboard.h"

namespace tf {
namespace {

constexpr std::string_view SimpleRent =
    "1{ENTER}610101{ENTER}100{ENTER}{ENTER}100000{ENTER}100{ENTER}{ENTER}Office rent{ENTER}";
constexpr std::string_view ThreeLines =
    "610101{ENTER}60{ENTER}620101{ENTER}40{ENTER}{ENTER}100000{ENTER}100{ENTER}{ENTER}Bills{ENTER}";
constexpr std::string_view SimpleInMode =
    "630101{ENTER}5{ENTER}{ENTER}100000{ENTER}5{ENTER}{ENTER}Stamps{ENTER}";

// The key of 100000 goes when the user answers "Y" to the save question, through the
// ledger's own open index, as a damaged index would lose it.
void DeleteCashAccountOnY(PostingLedger& p, std::unique_ptr<HookedKeyboard>& keys) {
  Ledger& l = p.f.ledger;
  keys = std::make_unique<HookedKeyboard>(p.f.t.keyboard, 'Y', [&l] {
    int32_t ref = 0;
    DeleteKey(l.store, l.files.index, ref, "100000");
    EXPECT_TRUE(l.store.storeOK);
  });
  p.f.t.dos.keyboard = keys.get();
}

TEST(PostingFiles, AThreeLineTransactionNeedsThreeFreeJournalRecords) {
  PostingLedger p;
  ControlRecord control = JulyControlRecord();
  control.journalCapacity = 5;
  control.journalEntriesUsed = 3;
  control.lastTransactionNumber = 1;
  p.f.WriteControl(control);
  p.f.WriteJournal({JournalLine(1, "610101", "", 1, ContinuationMemo), JournalLine(1, "620101", "", 1, ContinuationMemo),
                    JournalLine(1, "", "100000", 2, "old")});
  EXPECT_EQ(p.Run(std::string("1{ENTER}") + std::string(ThreeLines) + "y"), 0);
  EXPECT_EQ(p.Row(23), ErrorRow("CAN'T POST -- NOT ENOUGH ROOM IN TRANSACTION FILE"));
  EXPECT_EQ(p.Row(4).substr(0, 6), "610101");  // the lines stay on the screen

  PostingLedger q;
  q.f.WriteControl(control);
  q.f.WriteJournal({JournalLine(1, "610101", "", 1, ContinuationMemo), JournalLine(1, "620101", "", 1, ContinuationMemo),
                    JournalLine(1, "", "100000", 2, "old")});
  EXPECT_EQ(q.Run(std::string("1{ENTER}") + std::string(ThreeLines) + "y y" + std::string(SimpleInMode) + "yn{ESC}"),
            -1);
  const std::vector<JournalRecord> journal = q.f.ReadJournal();
  ASSERT_EQ(journal.size(), 4u);
  EXPECT_EQ(journal[2].memo, "old");
  EXPECT_EQ(journal[3].transactionNumber, 2);  // the refused transaction used no number
  EXPECT_EQ(journal[3].debitAccount, "630101");
  EXPECT_DOUBLE_EQ(q.Ytd("610101"), 300.0);   // nothing of the refused one was posted
  EXPECT_DOUBLE_EQ(q.Ytd("630101"), 5.0);
  EXPECT_EQ(q.f.ReadControl().journalEntriesUsed, 4);
  EXPECT_EQ(q.f.ReadControl().lastTransactionNumber, 2);
  EXPECT_EQ(q.Beeps(), 1);
}

TEST(PostingFiles, ControlRecordIsWrittenWhenTheModeIsLeftOrOnAHangUp) {
  PostingLedger p;  // two postings in one mode, then back to the menu
  EXPECT_EQ(p.Run(std::string(SimpleRent) + "yy" + std::string(SimpleInMode) + "yn"), 0);
  EXPECT_EQ(p.f.ReadControl().journalEntriesUsed, 2);
  EXPECT_EQ(p.f.ReadControl().lastTransactionNumber, 2);

  PostingLedger q;  // the keys end at "post more?": the hang-up writes what the mode had not
  EXPECT_EQ(q.Run(std::string(SimpleRent) + "y"), 0);
  EXPECT_EQ(q.f.ReadControl().journalEntriesUsed, 1);
  EXPECT_EQ(q.f.ReadControl().lastTransactionNumber, 1);
  EXPECT_FALSE(q.f.ledger.controlUnsaved);

  PostingLedger r;  // nothing posted: SCR.TFD is not written at all
  const std::string before = r.f.t.FileBytes("SCR.TFD");
  r.f.t.files->ResetCounts();
  EXPECT_EQ(r.Run("1{ENTER}{ESC}n{ESC}"), -1);
  EXPECT_EQ(r.f.t.files->CountsFor("SCR.TFD").writes, 0u);
  EXPECT_EQ(r.f.t.FileBytes("SCR.TFD"), before);
}

TEST(PostingFiles, TooLittleDiskSpaceRefusesTheModeAndEndsPostMore) {
  PostingLedger p;
  p.f.t.files->SetDiskFree(2047);
  EXPECT_EQ(p.Run("1{ENTER}"), 0);
  EXPECT_EQ(p.Row(23), ErrorRow("THERE IS NOT ENOUGH SPACE ON DRIVE C"));

  PostingLedger q;  // the drive fills while the first transaction is entered
  HookedKeyboard keys(q.f.t.keyboard, 'Y', [&] { q.f.t.files->SetDiskFree(2047); });
  q.f.t.dos.keyboard = &keys;
  EXPECT_EQ(q.Run(std::string(SimpleRent) + "yY {ESC}"), -1);
  EXPECT_EQ(q.Beeps(), 1);
  EXPECT_EQ(q.f.t.keyboard.Remaining(), 0u);
  EXPECT_EQ(q.f.ReadControl().journalEntriesUsed, 1);

  PostingLedger r;
  r.f.t.files->SetDiskFree(2048);
  EXPECT_EQ(r.Run("1{ENTER}"), 0);
  EXPECT_EQ(r.Row(23), ScreenLine({{31, "Transaction # 1"}}));
}

TEST(PostingFiles, AnAccountDeletedFromTheIndexBeforePostingEndsTheProgram) {
  PostingLedger p;
  std::unique_ptr<HookedKeyboard> keys;
  DeleteCashAccountOnY(p, keys);
  EXPECT_EQ(p.Run(std::string(SimpleRent) + "Y"), 0);
  EXPECT_EQ(p.Row(24), ScreenLine({{9, "FATAL ERROR -- ACCT # NOT FOUND -- 100000"}}));
  EXPECT_EQ(p.f.t.speaker.tones.back().frequency, 456);
  EXPECT_FALSE(p.f.ledger.files.accountFilesOpen);
  EXPECT_DOUBLE_EQ(p.Ytd("610101"), 300.0);  // the line posted before it is undone with it
  EXPECT_EQ(p.JournalBytes(), "");
  EXPECT_EQ(p.f.ReadControl().journalEntriesUsed, 0);
}

TEST(PostingFiles, AFatalPostingKeepsTheTransactionsPostedBeforeIt) {
  PostingLedger p;
  std::unique_ptr<HookedKeyboard> keys;
  DeleteCashAccountOnY(p, keys);
  EXPECT_EQ(p.Run(std::string(SimpleRent) + "yy" + std::string(ThreeLines) + "Y"), 0);
  EXPECT_EQ(p.Row(24), ScreenLine({{9, "FATAL ERROR -- ACCT # NOT FOUND -- 100000"}}));
  // The first transaction stands whole; of the second nothing is left, neither its
  // account records nor its journal lines.
  const ControlRecord control = p.f.ReadControl();
  EXPECT_EQ(control.journalEntriesUsed, 1);
  EXPECT_EQ(control.lastTransactionNumber, 1);
  EXPECT_DOUBLE_EQ(p.Ytd("610101"), 400.0);
  EXPECT_DOUBLE_EQ(p.Ytd("620101"), 0.0);
  EXPECT_EQ(p.JournalBytes().size(), JournalRecordSize);
}

// A line past the count (left by a posting that ended half way) is written over after
// browsing, as without it: appended after, the file and SCR.TFD's counter would part
// ways and a later run would write over this posting.
TEST(PostingFiles, BrowsingLeavesLaterPostingsAfterTheCountedLines) {
  PostingLedger p;
  ControlRecord control = JulyControlRecord();
  control.journalEntriesUsed = 1;  // SCR.TFD counts fewer lines than the file holds
  control.lastTransactionNumber = 2;
  p.f.WriteControl(control);
  p.f.WriteJournal({JournalLine(1, "610101", "100000", 5, "one"), JournalLine(2, "620101", "100000", 6, "two")});
  EXPECT_EQ(p.Run(std::string("4{ENTER}{ESC}") + std::string(SimpleRent) + "yn{ESC}"), -1);
  const std::vector<JournalRecord> journal = p.f.ReadJournal();
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].memo, "one");
  EXPECT_EQ(journal[1].memo, "Office rent");
  EXPECT_EQ(journal[1].transactionNumber, 3);
  EXPECT_EQ(p.f.ReadControl().journalEntriesUsed, 2);
}

TEST(PostingFiles, AJournalThatCannotBeWrittenEndsWithTheErrorAndKeepsEarlierPostings) {
  PostingLedger q;  // the second transaction's journal line cannot be written
  q.f.t.files->FailNth(FaultInjectingFileSystem::Op::Write, "TRANJRNL.TFD", 2, DosResult{DosDiskWriteError});
  EXPECT_NE(q.Run(std::string(SimpleRent) + "yy" + std::string(SimpleInMode) + "y"), -1);
  EXPECT_NE(q.Row(24).find("TRANJRNL.TFD"), std::string::npos);
  EXPECT_EQ(q.f.ReadControl().journalEntriesUsed, 1);
  EXPECT_EQ(q.f.ReadControl().lastTransactionNumber, 1);
  EXPECT_EQ(q.f.ReadJournal().size(), 1u);
}

// The write of the second account fails; Esc in the critical-error window ends the
// program with the store closed, whether the disk recovers for the closing or not.
TEST(PostingFiles, EscFromTheCriticalErrorWindowLeavesASoundStoreAndNoHalfPosting) {
  for (int faultTimes : {1, 1000}) {
    SCOPED_TRACE(faultTimes);
    PostingLedger p;
    std::vector<std::string> before;
    for (const char* name : {"LEDGER.TFD", "INDEX.TFD", "TRANJRNL.TFD", "SCR.TFD"}) before.push_back(ReadHostFile(p.f.File(name)));
    InstallCriticalErrorHandler(p.f.ledger.con);
    WatchingKeyboard keys(p.f.t.dos, p.f.t.keyboard);
    p.f.t.dos.keyboard = &keys;
    p.f.t.files->FailNth(FaultInjectingFileSystem::Op::Write, "LEDGER.TFD", 2,
                         DosResult{CriticalWriteFault + 19, CriticalWriteFault}, faultTimes);
    EXPECT_EQ(p.Run(std::string(SimpleRent) + "y{ESC}"), 0);
    EXPECT_EQ(p.f.t.keyboard.Remaining(), 0u);
    ASSERT_FALSE(keys.seen.empty());
    EXPECT_EQ(RowBytes(keys.seen.back(), 9).substr(16, 46), "There is a disk error on drive C.     Code: 10");
    EXPECT_FALSE(p.f.ledger.files.index.file.handle.isOpen());
    EXPECT_FALSE(p.f.ledger.files.ledger.handle.isOpen());
    EXPECT_EQ(CheckKeyedStore(p.f.t.dos, "C:LEDGER.TFD", "C:INDEX.TFD"), std::vector<std::string>{});
    if (faultTimes == 1) {  // the disk took the writes again: the half posting is undone whole
      std::vector<std::string> after;
      for (const char* name : {"LEDGER.TFD", "INDEX.TFD", "TRANJRNL.TFD", "SCR.TFD"}) after.push_back(ReadHostFile(p.f.File(name)));
      EXPECT_EQ(after, before);
    }
  }
}

}  // namespace
}  // namespace tf
