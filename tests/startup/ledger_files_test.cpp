// Failures while a new ledger is created, and the opening of the ledger files for the
// account operations: the clearing account put back, the refusals to open.
#include "ledger/data_files.h"
#include "tests/startup/startup_rig.h"

namespace tf {
namespace {

using Op = FaultInjectingFileSystem::Op;

TEST(CreatingFiles, FailuresAreReportedAndTheProgramEnds) {
  struct Case {
    const char* name;
    Op op;
    const char* file;
    DosResult result;
    // Empty where no operation line is shown, as when LEDGER.TFD fails. The control file's
    // failures show the operation and the DOS result, such as 5 for a denied create.
    std::string row21;
    std::string message;
  };
  const Case cases[] = {
      {"SCR.TFD not created", Op::Create, "SCR.TFD", DosResult{DosAccessDenied},
       ScreenLine({{28, "CREATE -- IORESULT = 5"}}), "CANNOT CREATE C:SCR.TFD"},
      {"SCR.TFD not written", Op::Write, "SCR.TFD", DosResult{DosDiskWriteError},
       ScreenLine({{28, "WRITE -- IORESULT = 101"}}), "CANNOT CREATE C:SCR.TFD"},
      {"LEDGER.TFD not created", Op::Create, "LEDGER.TFD", DosResult{DosAccessDenied}, "",
       "CANNOT CREATE C:LEDGER.TFD"},
  };
  for (const Case& c : cases) {
    TestDos t;
    // The fault must be in place before the run starts, and it strikes the first matching
    // operation on that file.
    t.files->FailNth(c.op, c.file, 1, c.result);
    EXPECT_EQ(RunStartupWith(t, FirstRunKeys()), 0) << c.name;  // the keys end at the message's pause
    EXPECT_EQ(t.RowText(18), ScreenLine({{17, "CREATING FILES ... "}})) << c.name;
    EXPECT_EQ(t.RowText(21), c.row21) << c.name;
    EXPECT_EQ(t.RowText(23), ErrorRow(c.message)) << c.name;
    // Neither file may be left behind, whichever step failed.
    EXPECT_FALSE(HostFileExists(t.File("CONFIG.TFD"))) << c.name;
    EXPECT_FALSE(HostFileExists(t.File("INDEX.TFD"))) << c.name;

    // Space at the pause ends the program just the same.
    TestDos u;
    u.files->FailNth(c.op, c.file, 1, c.result);
    // The extra keys would leave the menu if the program wrongly went on, and that run would end
    // with 0 too. Row 5 is what tells the two apart.
    EXPECT_EQ(RunStartupWith(u, FirstRunKeys() + " {ESC}y"), 0) << c.name;
    EXPECT_EQ(u.RowText(5), "") << c.name;  // no menu, no closing note
    EXPECT_FALSE(HostFileExists(u.File("CONFIG.TFD"))) << c.name;
  }
}

// The index fails by another path than the other files: the store reports the error on its own
// screen and leaves MORVELT.ERR, with no CANNOT CREATE message expected here.
TEST(CreatingFiles, AnIndexThatCannotBeCreatedIsTheStoresFatalError) {
  TestDos t;
  t.files->FailNth(Op::Create, "INDEX.TFD", 1, DosResult{DosAccessDenied});
  EXPECT_EQ(RunStartupWith(t, FirstRunKeys() + " "), 0);
  EXPECT_NE(t.ScreenText().find("Fennic Error"), std::string::npos) << t.ScreenText();
  EXPECT_TRUE(HostFileExists(t.File("MORVELT.ERR")));
  EXPECT_FALSE(HostFileExists(t.File("CONFIG.TFD")));
}

TEST(CreatingFiles, AFailedSetIsCreatedAgainOnTheNextRun) {
  TestDos t;
  t.files->FailNth(Op::Create, "LEDGER.TFD", 1, DosResult{DosAccessDenied});
  EXPECT_EQ(RunStartupWith(t, FirstRunKeys() + " "), 0);
  EXPECT_FALSE(HostFileExists(t.File("SCR.TFD")));  // the creation is undone as a whole
  // The fault was for the first create only, so the same first-run keys now work in the same
  // directory and go on to the menu.
  EXPECT_EQ(RunStartupWith(t, FirstRunKeys() + "{ESC}y"), 0);
  EXPECT_EQ(t.FileBytes("LEDGER.TFD").size(), 132u);
  EXPECT_EQ(t.FileBytes("CONFIG.TFD"), ConfigFile(1, 7, 'C'));
}

class LedgerFiles : public ::testing::Test {
 protected:
  LedgerFixture f;
  // Gives -1 when both calls return, and another value when the program ended inside one of them.
  // Tests compare with -1 to tell an opened ledger from a refused one.
  int OpenAndClose() {
    return RunToEnd(f.t.dos, [&] {
      OpenLedgerFiles(f.ledger);
      CloseLedgerFiles(f.ledger);
    });
  }
};

TEST_F(LedgerFiles, OpenReadsTheControlRecordAndRecountsTheAccounts) {
  f.AddAccount("100000", "Cash", Real6(5000.0));
  f.AddAccount("500100", "Donations");
  EXPECT_EQ(OpenAndClose(), -1);
  // The fixture starts with the clearing account, so the two added here make 1 + 2 = 3.
  EXPECT_EQ(f.ledger.control.accountsUsed, 3);
  EXPECT_EQ(f.ledger.control.organizationName, "Hillside Community Services");
  EXPECT_FALSE(f.ledger.files.controlFile.isOpen());
  EXPECT_FALSE(f.ledger.files.ledger.open);
  EXPECT_FALSE(f.ledger.files.index.file.open);
  EXPECT_EQ(ControlBytesOf(f.t.FileBytes("SCR.TFD")), FixtureControl().b);  // accountsUsed is not written back
}

TEST_F(LedgerFiles, AMissingClearingKeyIsPutBack) {
  f.AddAccount("100000", "Cash", Real6(5000.0));
  f.DeleteIndexKey("400000");
  // Without this check the test could pass on a key that was never removed.
  ASSERT_FALSE(f.HasAccount("400000"));
  EXPECT_EQ(OpenAndClose(), -1);
  const AccountRecord a = f.ReadAccount("400000");
  EXPECT_EQ(a.title, "Interfund Clearing Account");
  EXPECT_EQ(a.debitCredit, "C");
  EXPECT_EQ(a.yearToDateBalance.value(), 0.0);
  // The count covers records, not keys: the old clearing record, Cash and the new clearing record
  // make 3. The old record has no key any more, so AllAccounts gives 2.
  EXPECT_EQ(f.ledger.control.accountsUsed, 3);  // the old record stays where it was
  EXPECT_EQ(f.AllAccounts().size(), 2u);
}

TEST_F(LedgerFiles, FilesThatCannotBeOpenedEndTheProgram) {
  struct Case { const char* name; const char* file; std::string row21; std::string message; };
  const Case cases[] = {
      {"ledger", "LEDGER.TFD", "", "CANNOT OPEN C:LEDGER.TFD"},
      {"index", "INDEX.TFD", "", "CANNOT OPEN C:INDEX.TFD"},
      {"control file", "SCR.TFD", ScreenLine({{28, "OPEN -- IORESULT = 5"}}), "CANNOT OPEN C:SCR.TFD"},
  };
  for (const Case& c : cases) {
    LedgerFixture g;
    g.t.files->FailNth(Op::Open, c.file, 1, DosResult{DosAccessDenied});
    // Marks row 21 so the test can tell an untouched row from a cleared one. The ledger and index
    // failures must leave the mark, and the control file's failure writes its operation line over
    // it.
    WriteAt(g.con, "something on row 21", 1, 21);
    g.t.Keys(" ");
    // Space passes the pause, and the 0 instead of -1 shows that OpenLedgerFiles ended the program
    // and did not return to its caller.
    EXPECT_EQ(RunToEnd(g.t.dos, [&] { OpenLedgerFiles(g.ledger); }), 0) << c.name;
    EXPECT_EQ(g.t.RowText(21), c.row21.empty() ? "something on row 21" : c.row21) << c.name;
    // Whichever file fails, those opened before it must be closed again.
    EXPECT_FALSE(g.ledger.files.ledger.open) << c.name;
    EXPECT_FALSE(g.ledger.files.index.file.open) << c.name;

    // No keys are queued for this second fixture, so the run stops at the pause with the message
    // still on row 23.
    LedgerFixture h;  // the message itself, at its pause
    h.t.files->FailNth(Op::Open, c.file, 1, DosResult{DosAccessDenied});
    EXPECT_EQ(RunToEnd(h.t.dos, [&] { OpenLedgerFiles(h.ledger); }), 0) << c.name;
    EXPECT_EQ(h.t.RowText(23), ErrorRow(c.message)) << c.name;
  }
}

// Here the control file exists and no open fault is set, but its contents are unusable. The
// clearing key put back during the same opening must survive that failure.
TEST_F(LedgerFiles, ADamagedControlFileDoesNotCostTheRestoredClearingKey) {
  f.DeleteIndexKey("400000");
  WriteHostFile(f.t.File("SCR.TFD"), std::string(40, '\0'));
  // Only the failure to return is required, not a particular exit code.
  EXPECT_NE(OpenAndClose(), -1);
  EXPECT_NE(f.t.RowText(24).find("C:SCR.TFD"), std::string::npos) << f.t.RowText(24);
  EXPECT_TRUE(f.HasAccount("400000"));
}

}  // namespace
}  // namespace tf
