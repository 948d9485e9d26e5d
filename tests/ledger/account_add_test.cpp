// Main-menu choice 5: adding ledger accounts.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "tests/ledger/account_dialog_support.h"

namespace tf {
namespace {

// Types whole forms and checks the stored record. The first digit decides the default code, D for
// 1 and 6 and C for 2 to 5, and whether budgets are asked for, which happens for 5 and 6. The
// final "yn" saves the account and declines another.
TEST(AddAccounts, EachClassIsStoredWithItsDefaultsAndBudgets) {
  struct Case { std::string keys; ExpectedAccount stored; };
  // A field that is full still needs Enter, as the 28-letter title shows. {BS}C replaces the
  // default D, and an amount left empty is stored as zero. 312019 is stored as 300019.
  const Case cases[] = {
      {"100100{ENTER}Petty cash{ENTER}{ENTER}yn", {"100100", "Petty cash", "D"}},
      {"200119{ENTER}Accounts payable{ENTER}{ENTER}yn", {"200119", "Accounts payable", "C"}},
      {"312019{ENTER}Fund balance{ENTER}{ENTER}yn", {"300019", "Fund balance", "C"}},
      {"410000{ENTER}Transfers{ENTER}{ENTER}yn", {"410000", "Transfers", "C"}},
      {"500100{ENTER}Grants{ENTER}{ENTER}1200{ENTER}300{ENTER}yn",
       {"500100", "Grants", "C", Zero6, Zero6, R1200, R300}},
      {"699919{ENTER}Salaries{ENTER}{ENTER}1000{ENTER}1000{ENTER}yn",
       {"699919", "Salaries", "D", Zero6, Zero6, R1000, R1000}},
      {"600100{ENTER}Returned gifts{ENTER}{BS}C{ENTER}500{ENTER}{ENTER}yn",
       {"600100", "Returned gifts", "C", Zero6, Zero6, R500}},
      {"100100{ENTER}" + std::string(28, 'T') + "{ENTER}{ENTER}yn", {"100100", std::string(28, 'T'), "D"}},
  };
  for (const Case& c : cases) {
    LedgerFixture f;
    // The result is -1 when the dialogue returns by itself. When the keys run out first the result
    // differs, as the hang-up test further down shows with 0.
    EXPECT_EQ(RunAccounts(f, AddMode, c.keys), -1) << c.keys;
    // An empty keyboard proves that the form asked for exactly these fields; one question fewer
    // would leave keys behind.
    EXPECT_EQ(f.t.keyboard.Remaining(), 0u) << c.keys;
    // The clearing account is record 1; the new account extends the file as record 2.
    EXPECT_EQ(f.t.FileBytes("LEDGER.TFD").size(), 3u * 66) << c.keys;
    ExpectAccountBytes(LedgerRecordBytes(f, 2), c.stored);
    EXPECT_TRUE(f.HasAccount(c.stored.number)) << c.keys;
    // The clearing account 400000 is counted too, so one added account makes 2.
    EXPECT_EQ(f.ReadControl().accountsUsed, 2) << c.keys;
    EXPECT_EQ(f.con.fieldStep, 1) << c.keys;
    EXPECT_FALSE(f.ledger.files.accountFilesOpen) << c.keys;
  }
}

// Reads the raw index page, fixing its layout on disk. After the count byte and a 4-byte page
// reference come items of 15 bytes: record number, page reference, then the key as a length byte
// and six digits. The first item starts at 5 and the second at 5 + 15 = 20. Keys are in ascending
// order, although 500100 was added last.
TEST(AddAccounts, IndexPageHoldsTheNewKeyAfterTheClearingAccount) {
  LedgerFixture f;
  EXPECT_EQ(RunAccounts(f, AddMode, "500100{ENTER}Grants{ENTER}{ENTER}{ENTER}{ENTER}yn"), -1);
  const std::string index = f.t.FileBytes("INDEX.TFD");
  // The number of the root page is kept at byte 8 of the file. Pages are 725 bytes, so page 1
  // would start at byte 725, and the file must reach the end of the root page before it is read.
  const int32_t root = Int32At(index, 8);
  ASSERT_GT(root, 0);
  ASSERT_GE(index.size(), size_t(root + 1) * 725);
  const size_t page = size_t(root) * 725;
  EXPECT_EQ(uint8_t(index[page]), 2);      // itemCount
  EXPECT_EQ(Int32At(index, page + 1), 0);         // a leaf
  EXPECT_EQ(Int32At(index, page + 5), 1);         // 400000 -> record 1
  EXPECT_EQ(Int32At(index, page + 9), 0);
  // The literal is split after the length byte because the hex escape would otherwise take in the
  // digits of the key.
  EXPECT_EQ(index.substr(page + 13, 7), "\x06" "400000");
  EXPECT_EQ(Int32At(index, page + 20), 2);        // 500100 -> record 2
  EXPECT_EQ(Int32At(index, page + 24), 0);
  EXPECT_EQ(index.substr(page + 28, 7), "\x06" "500100");
}

// Stops the run at chosen points by letting the keys run out, so that the screen can be read as it
// stands there.
TEST(AddAccounts, FormScreenAndTheCountsOfEachNewForm) {
  LedgerFixture f;
  f.AddAccount("100100", "Cash");
  // With no keys the run ends on the empty form. The clearing account and Cash make 2 used, and
  // 32000 - 2 leaves 31998.
  RunAccounts(f, AddMode, "");
  EXPECT_EQ(f.t.RowText(2), ScreenLine({{29, "ADD A NEW LEDGER ACCOUNT"}}));
  EXPECT_EQ(f.t.RowText(4), ScreenLine({{9, "Press ESC to cancel without saving the information."}}));
  EXPECT_EQ(f.t.RowText(6), ScreenLine({{9, "Account number:"}, {33, "______"}}));
  EXPECT_EQ(f.t.RowText(14), ScreenLine({{9, "This period balance:  $"}, {53, "Max accounts:"}, {67, "32000"}}));
  EXPECT_EQ(f.t.RowText(16), ScreenLine({{9, "Yearly budget:        $"}, {53, "Number used:"}, {67, "    2"}}));
  EXPECT_EQ(f.t.RowText(18), ScreenLine({{9, "Period budget:        $"}, {53, "Number left:"}, {67, "31998"}}));

  LedgerFixture g;
  RunAccounts(g, AddMode, "100100{ENTER}Cash{ENTER}{ENTER}y");
  // The first y has saved the account, and the keys end at the question about another one.
  EXPECT_EQ(g.t.RowText(23), ScreenLine({{9, "SAVED"}}));
  EXPECT_EQ(g.t.RowText(24), ScreenLine({{9, "Do you wish to add another ledger account? (Y/N)"}}));
  LedgerFixture h;
  RunAccounts(h, AddMode, "100100{ENTER}Cash{ENTER}{ENTER}yy");  // the next form counts the account just added
  EXPECT_EQ(h.t.RowText(6), ScreenLine({{9, "Account number:"}, {33, "______"}}));
  EXPECT_EQ(h.t.RowText(8), ScreenLine({{9, "Account title:"}}));
  EXPECT_EQ(h.t.RowText(16), ScreenLine({{9, "Yearly budget:        $"}, {53, "Number used:"}, {67, "    2"}}));
  EXPECT_EQ(h.t.RowText(18), ScreenLine({{9, "Period budget:        $"}, {53, "Number left:"}, {67, "31998"}}));
  // The new form must clear the message and the question left by the one before.
  EXPECT_EQ(h.t.RowText(23), "");
  EXPECT_EQ(h.t.RowText(24), "");
}

// The third form is answered with n at the save question, so Bank is not stored: the clearing
// account and two new ones make 3. The list comes back in order of number, not of entry.
TEST(AddAccounts, SeveralAccountsInOneRun) {
  LedgerFixture f;
  EXPECT_EQ(RunAccounts(f, AddMode, "100100{ENTER}Cash{ENTER}{ENTER}yy"
                      "200100{ENTER}Payable{ENTER}{ENTER}yy"
                      "100200{ENTER}Bank{ENTER}{ENTER}nn"),
            -1);
  EXPECT_EQ(f.ReadControl().accountsUsed, 3);
  const std::vector<AccountRecord> all = f.AllAccounts();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].accountNumber, "100100");
  EXPECT_EQ(all[1].accountNumber, "200100");
  EXPECT_EQ(all[2].accountNumber, "400000");
}

// In class 3 the second and third digits are set to zero before the number is used, so 345607
// becomes 300607 and the typed form cannot be found afterwards.
TEST(AddAccounts, FundBalanceNumbersGetZeroSecondAndThirdDigits) {
  LedgerFixture f;
  EXPECT_EQ(RunAccounts(f, AddMode, "345607{ENTER}Fund 7{ENTER}{ENTER}yn"), -1);
  EXPECT_TRUE(f.HasAccount("300607"));
  EXPECT_FALSE(f.HasAccount("345607"));
  EXPECT_EQ(f.ReadAccount("300607").title, "Fund 7");

  // The duplicate test is made on the number as it would be stored.
  LedgerFixture g;
  g.AddAccount("300607", "Fund 7");
  RunAccounts(g, AddMode, "345607{ENTER}");
  // The refusal shows the changed number, the one that really collides, in place of the one typed.
  EXPECT_EQ(g.t.RowText(6), ScreenLine({{9, "Account number:"}, {33, "300607"}}));
  EXPECT_EQ(g.t.RowText(23), CentredMessage("ACCOUNT NUMBER ALREADY EXISTS"));

  LedgerFixture h;
  h.AddAccount("300607", "Fund 7");
  // Back on the number field: another number goes on to the title.
  EXPECT_EQ(RunAccounts(h, AddMode, "345607{ENTER} {BS}{BS}17{ENTER}Fund 17{ENTER}{ENTER}yn"), -1);
  // The space answers the message, the two backspaces turn 300607 into 3006, and 17 completes
  // 300617, which is free.
  EXPECT_EQ(h.ReadAccount("300617").title, "Fund 17");
  EXPECT_EQ(h.ReadControl().accountsUsed, 3);
}

// Class 2 has no budgets, so the form goes from the code straight to the save question, and the up
// arrow must make the same jump backwards.
TEST(AddAccounts, AccountWithoutBudgetsSkipsThemBothWays) {
  LedgerFixture f;
  RunAccounts(f, AddMode, "200100{ENTER}Payable{ENTER}{ENTER}");
  EXPECT_EQ(f.t.RowText(24), ScreenLine({{9, "Do you wish to save this information? (Y/N or up arrow)"}, {65, "___"}}));

  // Up from the save question lands on the debit/credit code, not on a budget.
  LedgerFixture g;
  // One {UP} is enough to reach the code, where C is replaced by D. Had it landed on a budget
  // field, the D would not end up in the stored record.
  EXPECT_EQ(RunAccounts(g, AddMode, "200100{ENTER}Payable{ENTER}{ENTER}{UP}{BS}D{ENTER}yn"), -1);
  ExpectAccountBytes(LedgerRecordBytes(g, 2), {"200100", "Payable", "D"});
  // The count on the form was taken when it opened, so it still shows 1 after the save.
  EXPECT_EQ(g.t.RowText(16), ScreenLine({{9, "Yearly budget:        $"}, {53, "Number used:"}, {67, "    1"}}));
  EXPECT_EQ(g.t.RowText(20), ScreenLine({{9, "Remaining in budget:  $"}}));
  for (const ToneRecord& t : g.t.speaker.tones) EXPECT_NE(t.frequency, 50);  // no key was refused
}

// Amounts typed earlier must not survive a change to a class without budgets. Five {UP} lead from
// the save question over both budgets, the code and the title to the number, where the first digit
// 5 becomes 1. The stored record then has the default D of the new class and zero budgets.
TEST(AddAccounts, BudgetsTypedForARevenueAreDroppedWhenTheNumberBecomesAnAsset) {
  LedgerFixture f;
  EXPECT_EQ(RunAccounts(f, AddMode, "500100{ENTER}Till{ENTER}{ENTER}1000{ENTER}500{ENTER}{UP}{UP}{UP}{UP}{UP}"
                      "{HOME}{DEL}1{ENTER}{ENTER}{ENTER}yn"),
            -1);
  ExpectAccountBytes(LedgerRecordBytes(f, 2), {"100100", "Till", "D"});
}

// The code must be D or C; a small letter is accepted and stored as a capital. Each refusal beeps
// once and waits for a key before the field can be edited again.
TEST(AddAccounts, DebitCreditCode) {
  struct Case { const char* keys; int errors; const char* stored; };
  // In the third case X stays in the field after the refusal, so Enter alone is refused a second
  // time, and the C typed next takes its place. In the last two, {UP}{UP} goes back to the number,
  // and leaving it forward again replaces the typed code by the default of the class.
  const Case cases[] = {
      {"200100{ENTER}T{ENTER}{BS}X{ENTER} {BS}c{ENTER}yn", 1, "C"},
      {"200100{ENTER}T{ENTER}{BS}{ENTER} d{ENTER}yn", 1, "D"},
      {"200100{ENTER}T{ENTER}{BS}X{ENTER} {ENTER} C{ENTER}yn", 2, "C"},
      // The default comes back each time the number is left forward.
      {"200100{ENTER}T{ENTER}{BS}D{UP}{UP}{ENTER}{ENTER}{ENTER}yn", 0, "C"},
      {"100100{ENTER}T{ENTER}{BS}C{UP}{UP}{ENTER}{ENTER}{ENTER}yn", 0, "D"},
  };
  for (const Case& c : cases) {
    LedgerFixture f;
    EXPECT_EQ(RunAccounts(f, AddMode, c.keys), -1) << c.keys;
    EXPECT_EQ(ErrorBeeps(f), c.errors) << c.keys;
    // The first digit typed tells which of the two account numbers the case has stored.
    EXPECT_EQ(f.ReadAccount(c.keys[0] == '1' ? "100100" : "200100").debitCredit, c.stored) << c.keys;
  }
  LedgerFixture g;
  RunAccounts(g, AddMode, "200100{ENTER}T{ENTER}{BS}X{ENTER}");
  EXPECT_EQ(g.t.RowText(23), CentredMessage("DEBIT/CREDIT MUST BE 'D' OR 'C'"));
}

// Equal budgets are accepted; a single cent more for the period is refused. A yearly budget of 0
// is a real limit and not a sign for none: 0.01 against it is refused.
TEST(AddAccounts, PeriodBudgetMayNotExceedYearlyBudget) {
  struct Case { const char* yearly; const char* period; bool refused; };
  const Case cases[] = {{"99.99", "100", true}, {"99.99", "99.99", false}, {"100", "100", false},
                        {"100", "100.01", true}, {"0", "0.01", true}};
  for (const Case& c : cases) {
    const std::string keys = std::string("600100{ENTER}Rent{ENTER}{ENTER}") + c.yearly + "{ENTER}" + c.period + "{ENTER}";
    LedgerFixture f;
    RunAccounts(f, AddMode, keys);
    EXPECT_EQ(f.t.RowText(23), c.refused ? CentredMessage("PERIOD BUDGET MAY NOT BE GREATER THAN YEARLY BUDGET") : "")
        << keys;
    // A refused form stays at the message, so the save question is expected for accepted amounts
    // only.
    if (c.refused) continue;
    EXPECT_EQ(f.t.RowText(24), ScreenLine({{9, "Do you wish to save this information? (Y/N or up arrow)"}, {65, "___"}}))
        << keys;
  }
  // After the refusal the period budget is entered again.
  LedgerFixture g;
  EXPECT_EQ(RunAccounts(g, AddMode, "600100{ENTER}Rent{ENTER}{ENTER}99.99{ENTER}100{ENTER} {F2}99.99{ENTER}yn"), -1);
  const AccountRecord a = g.ReadAccount("600100");
  // 99.99 has no exact binary form, so the expected value is converted to Real6 as well before the
  // two are compared.
  EXPECT_TRUE(AmountsEqual(a.yearlyBudget, Real6(99.99)));
  EXPECT_TRUE(AmountsEqual(a.periodBudget, Real6(99.99)));
  // A new account shows its whole yearly budget as remaining.
  EXPECT_EQ(g.t.RowText(20), ScreenLine({{9, "Remaining in budget:  $"}, {33, "    99.99"}}));
}

// Leaves the form at different stages: at the empty number, in the title, by n at the save
// question, and by Escape at that question after budgets were typed.
TEST(AddAccounts, CancelledOrRefusedFormsStoreNothing) {
  const char* cases[] = {
      "{ESC}n",
      "100100{ENTER}Cash{ESC}n",
      "100100{ENTER}Cash{ENTER}{ENTER}nn",
      "600100{ENTER}Rent{ENTER}{ENTER}100{ENTER}50{ENTER}{ESC}n",
  };
  for (const char* keys : cases) {
    LedgerFixture f;
    const std::string control = f.t.FileBytes("SCR.TFD");
    const std::string ledger = f.t.FileBytes("LEDGER.TFD");
    EXPECT_EQ(RunAccounts(f, AddMode, keys), -1) << keys;
    EXPECT_EQ(f.t.keyboard.Remaining(), 0u) << keys;
    EXPECT_EQ(f.t.FileBytes("SCR.TFD"), control) << keys;  // written only when something was added
    EXPECT_EQ(f.t.FileBytes("LEDGER.TFD").size(), ledger.size()) << keys;
    // The clearing account is the one that remains.
    EXPECT_EQ(f.AllAccounts().size(), 1u) << keys;
    EXPECT_EQ(f.con.fieldStep, 1) << keys;
  }
  LedgerFixture g;
  // Escape leads to the same question about another account as a save does, which is why each case
  // above ends with an n for it.
  RunAccounts(g, AddMode, "100100{ENTER}Cash{ESC}");
  EXPECT_EQ(g.t.RowText(23), ScreenLine({{9, "NOT SAVED"}}));
  EXPECT_EQ(g.t.RowText(24), ScreenLine({{9, "Do you wish to add another ledger account? (Y/N)"}}));
}

// What refuses a new form before it opens, and what does not.
TEST(AddAccounts, RoomCheck) {
  struct Case {
    const char* name;
    // A function and not a prepared fixture, because a refused case is set up twice: once to look
    // at the message and once to carry on past it.
    std::function<void(LedgerFixture&)> setUp;
    const char* message;  // nullptr: the form opens
  };
  auto maxAccounts = [](int16_t max) {
    // The limit is captured by value, since the returned function runs after maxAccounts has
    // finished.
    return [max](LedgerFixture& f) {
      ControlRecord r = JulyControlRecord();
      r.maxAccounts = max;
      f.WriteControl(r);
    };
  };
  auto diskFree = [](uint64_t bytes) { return [bytes](LedgerFixture& f) { f.t.files->SetDiskFree(bytes); }; };
  // The fixture starts with one account used, so a limit of 1 is full and a limit of 2 has room
  // for one more. On the drive 2048 free bytes are enough and 2047 are not. That test does not
  // apply when a deleted record can be used again, as then LEDGER.TFD need not grow.
  const Case cases[] = {
      {"used equals max", maxAccounts(1), "THE LEDGER FILE IS FULL"},
      {"used above max", maxAccounts(0), "THE LEDGER FILE IS FULL"},
      {"one below max", maxAccounts(2), nullptr},
      {"2047 bytes free", diskFree(2047), "THERE IS NOT ENOUGH SPACE ON DRIVE C"},
      {"no bytes free", diskFree(0), "THERE IS NOT ENOUGH SPACE ON DRIVE C"},
      {"2048 bytes free", diskFree(2048), nullptr},
      {"a freed record to reuse", [](LedgerFixture& f) {
         // Adding and deleting Cash leaves its record free, and the 1000 bytes set afterwards
         // would be too few for a new record.
         f.AddAccount("100100", "Cash");
         f.t.Keys("100100{ENTER}yn");
         RunToEnd(f.t.dos, [&] { MaintainAccounts(f.ledger, DeleteMode); });
         f.t.files->SetDiskFree(1000);
       }, nullptr},
  };
  for (const Case& c : cases) {
    LedgerFixture f;
    c.setUp(f);
    const std::string control = f.t.FileBytes("SCR.TFD");
    RunAccounts(f, AddMode, "");
    if (c.message) {
      EXPECT_EQ(f.t.RowText(23), CentredMessage(c.message)) << c.name;
      // The number field has no underscores, which shows that no entry was begun.
      EXPECT_EQ(f.t.RowText(6), ScreenLine({{9, "Account number:"}})) << c.name;
      LedgerFixture g;  // after the space bar the dialogue ends without a form
      c.setUp(g);
      // One space answers the message and ends the dialogue, without the question about another
      // account.
      EXPECT_EQ(RunAccounts(g, AddMode, " "), -1) << c.name;
      EXPECT_EQ(g.t.keyboard.Remaining(), 0u) << c.name;
      EXPECT_EQ(g.t.FileBytes("SCR.TFD"), control) << c.name;
      EXPECT_FALSE(g.ledger.files.accountFilesOpen) << c.name;
    } else {
      EXPECT_EQ(f.t.RowText(23), "") << c.name;
      EXPECT_EQ(f.t.RowText(6), ScreenLine({{9, "Account number:"}, {33, "______"}})) << c.name;
    }
  }
}

// The counts are drawn even when the form is refused, so the reason can be seen on the screen: 1
// used of 1 leaves 0.
TEST(AddAccounts, FullLedgerShowsTheCounts) {
  LedgerFixture f;
  ControlRecord r = JulyControlRecord();
  r.maxAccounts = 1;
  f.WriteControl(r);
  RunAccounts(f, AddMode, "");
  EXPECT_EQ(f.t.RowText(16), ScreenLine({{9, "Yearly budget:        $"}, {53, "Number used:"}, {67, "    1"}}));
  EXPECT_EQ(f.t.RowText(18), ScreenLine({{9, "Period budget:        $"}, {53, "Number left:"}, {67, "    0"}}));
}

// Reaches the ordinary limit of 32000 with real accounts in place of a lowered maximum. The count
// must fill its five places without spoiling the layout.
TEST(AddAccounts, LedgerOfThirtyTwoThousandAccountsIsFull) {
  LedgerFixture f;
  f.FillWithAssets(32000);
  RunAccounts(f, AddMode, "");
  EXPECT_EQ(f.t.RowText(23), CentredMessage("THE LEDGER FILE IS FULL"));
  EXPECT_EQ(f.t.RowText(16), ScreenLine({{9, "Yearly budget:        $"}, {53, "Number used:"}, {67, "32000"}}));
  EXPECT_EQ(f.t.RowText(18), ScreenLine({{9, "Period budget:        $"}, {53, "Number left:"}, {67, "    0"}}));
}

// The check is made for each form and not just on entering the dialogue. The first account takes
// the last place, so the y for another one meets 2 used of 2.
TEST(AddAccounts, RoomIsCheckedAgainBeforeAnotherForm) {
  auto setUp = [](LedgerFixture& f) {
    ControlRecord r = JulyControlRecord();
    r.maxAccounts = 2;
    f.WriteControl(r);
  };
  LedgerFixture f;
  setUp(f);
  RunAccounts(f, AddMode, "100100{ENTER}Cash{ENTER}{ENTER}yy");
  EXPECT_EQ(f.t.RowText(23), CentredMessage("THE LEDGER FILE IS FULL"));
  EXPECT_EQ(f.t.RowText(6), ScreenLine({{9, "Account number:"}}));  // the values were cleared
  EXPECT_EQ(f.t.RowText(16), ScreenLine({{9, "Yearly budget:        $"}, {53, "Number used:"}, {67, "    2"}}));
  EXPECT_EQ(f.t.RowText(18), ScreenLine({{9, "Period budget:        $"}, {53, "Number left:"}, {67, "    0"}}));

  LedgerFixture g;
  setUp(g);
  // The last space answers the refusal, after which the dialogue returns with no further question.
  EXPECT_EQ(RunAccounts(g, AddMode, "100100{ENTER}Cash{ENTER}{ENTER}yy "), -1);
  EXPECT_EQ(g.t.keyboard.Remaining(), 0u);
  EXPECT_EQ(g.ReadControl().accountsUsed, 2);  // what was added before the refusal is kept
  EXPECT_TRUE(g.HasAccount("100100"));
}

// Cash, Bank and the clearing account occupy records 1 to 3. Deleting Cash frees record 2, and
// Till is written there, so the file stays at 4 * 66 = 264 bytes, record 0 included.
TEST(AddAccounts, FreedRecordIsReusedWithoutAskingForDiskSpace) {
  LedgerFixture f;
  f.AddAccount("100100", "Cash");
  f.AddAccount("100200", "Bank");
  f.t.Keys("100100{ENTER}yn");
  EXPECT_EQ(RunToEnd(f.t.dos, [&] { MaintainAccounts(f.ledger, DeleteMode); }), -1);
  f.t.files->SetDiskFree(1000);
  // Drops the sounds made during the deletion, so the beeps counted below come from the add.
  f.t.speaker.tones.clear();
  EXPECT_EQ(RunAccounts(f, AddMode, "100300{ENTER}Till{ENTER}{ENTER}yn"), -1);
  EXPECT_EQ(ErrorBeeps(f), 0);
  EXPECT_EQ(f.t.FileBytes("LEDGER.TFD").size(), 4u * 66);  // no record was added to the file
  ExpectAccountBytes(LedgerRecordBytes(f, 2), {"100300", "Till", "D"});
  // One deleted and one added: 3 - 1 + 1 gives 3 again.
  EXPECT_EQ(f.ReadControl().accountsUsed, 3);

  // With the freed record used up, the next account needs room on the drive.
  RunAccounts(f, AddMode, "");
  EXPECT_EQ(f.t.RowText(23), CentredMessage("THERE IS NOT ENOUGH SPACE ON DRIVE C"));
}

// The run is cut off after the save but before the dialogue ends, so the count in SCR.TFD can
// agree with the stored account only if the hang-up path writes it and closes the files.
TEST(AddAccounts, HangUpAfterAnAddStillWritesTheCount) {
  LedgerFixture f;
  // Must be in place before the dialogue starts, as it connects this ledger to the hang-up.
  InstallLedgerHangUpHook(f.ledger);
  EXPECT_EQ(RunAccounts(f, AddMode, "100100{ENTER}Cash{ENTER}{ENTER}y"), 0);  // the keys end at the add-another question
  EXPECT_EQ(f.ReadControl().accountsUsed, 2);
  EXPECT_TRUE(f.HasAccount("100100"));
  EXPECT_FALSE(f.ledger.files.accountFilesOpen);
}

// Damaged books are never damaged further: a LEDGER.TFD shorter than its index says
// would hand out a record that a key names, and a page whose keys are out of order
// would take the new key in the wrong place. The store's error 1006 comes before
// anything is written.
TEST(AddAccounts, DamagedBooksAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    std::function<void(LedgerFixture&)> damage;
  };
  // The accounts take records 1 to 4 in the order they were added. Cutting the file to 3 * 66 =
  // 198 bytes leaves records 0 to 2, so the next one appended would be record 3, which the key
  // 200100 already names.
  const Case cases[] = {
      {"LEDGER.TFD cut after its second account",
       [](LedgerFixture& f) {
         WriteHostFile(f.t.File("LEDGER.TFD"), f.t.FileBytes("LEDGER.TFD").substr(0, 3 * 66));
       }},
      {"the two first keys of the root swapped",
       [](LedgerFixture& f) {
         std::string index = f.t.FileBytes("INDEX.TFD");
         const size_t page = size_t(Int32At(index, 8)) * 725;
         ASSERT_EQ(uint8_t(index[page]), 4);  // 100100, 200100, 400000, 600100: one leaf
         // An item is 15 bytes, so this exchanges the complete entries of 100100 and 200100: each
         // key keeps its record number and just the order is wrong.
         const std::string first = index.substr(page + 5, 15);
         index.replace(page + 5, 15, index.substr(page + 20, 15));
         index.replace(page + 20, 15, first);
         WriteHostFile(f.t.File("INDEX.TFD"), index);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LedgerFixture f;
    f.AddAccount("100100", "Cash");
    f.AddAccount("200100", "Payable");
    f.AddAccount("600100", "Rent");
    c.damage(f);
    // Taken after the damage and before the run, so the comparison shows what the refused add
    // itself changed.
    std::map<std::string, std::string> books;
    for (const char* name : {"SCR.TFD", "LEDGER.TFD", "INDEX.TFD"}) books[name] = f.t.FileBytes(name);
    // The keys end with the y that saves, because the error stops the program there and no further
    // question comes.
    RunAccounts(f, AddMode, "500100{ENTER}Grants{ENTER}{ENTER}{ENTER}{ENTER}y");
    EXPECT_NE(f.t.RowText(20).find("1006: Run MVBuild"), std::string::npos) << f.t.RowText(20);
    // Compared with == inside EXPECT_TRUE, so a failure names the file and does not print two
    // binary files.
    for (const auto& [name, bytes] : books) EXPECT_TRUE(f.t.FileBytes(name) == bytes) << name;
  }
}

}  // namespace
}  // namespace tf
