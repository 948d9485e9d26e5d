// The built programs: tfd closes a period with a wrong date and keeps the books first;
// tfdreport prints that copy's statements as tfd printed them before the close; tfdbooks
// lists the copy, puts it back, and is refused while tfd has the books.
#include <gtest/gtest.h>

#include <map>

#include "tests/support/binary_run.h"
#include "tests/support/ledger/ledger_fixture.h"
#include "tests/support/piped_program.h"

namespace tf {
namespace {

// Runs the built programs as processes of their own on a folder of books in a scratch drive, and
// judges them by exit status, output and the bytes of the data files. BooksOnDisk writes the
// books, Tfd types at a running tfd through a pipe, and Launch runs another program to its end.
// Both tests close the period through tfd, then compare BooksIn snapshots of the folder and of the
// kept copy. The snapshots are taken while tfd waits for a key or after it has ended, so the order
// of typing, reading and quitting matters.
constexpr const char* Clock = "1989-07-20T09:30:00";
const char* const DataFiles[] = {"SCR.TFD", "LEDGER.TFD", "INDEX.TFD", "TRANJRNL.TFD"};
// The date is the processing date held in the books, which the tests keep at tfd's prompt, and not
// the 20th that Clock gives.
const std::string Copy = "1989-07-15 before period close";

// A missing file gets no entry, so a file that appears or vanishes makes two snapshots unequal
// just as changed bytes do.
std::map<std::string, std::string> BooksIn(const std::string& folder) {
  std::map<std::string, std::string> books;
  for (const char* name : DataFiles)
    if (HostFileExists(folder + "/" + name)) books[name] = ReadHostFile(folder + "/" + name);
  return books;
}

BinaryOutcome Launch(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::pair<std::string, std::string>>& environment = {}) {
  BinaryRun run;
  run.program = BinaryPath(program);
  run.args = args;
  run.environment = environment;
  return RunBinary(run);
}

struct BooksOnDisk {
  BooksOnDisk() {
    AccountRecord a;
    // One record serves every account, so whatever the lambda does not set carries over from the
    // account before.
    auto add = [&](const char* number, const char* title, const char* side, double ytd, double period) {
      a.accountNumber = number;
      a.title = title;
      a.debitCredit = side;
      a.yearToDateBalance = Real6(ytd);
      a.periodBalance = Real6(period);
      f.AddAccount(a);
    };
    // The books balance: year to date 1600 + 400 in debits against 1000 + 1000 in credits, and for
    // the period 250 + 50 against 0 + 300.
    add("100000", "Cash in bank", "D", 1600.0, 250.0);
    add("300105", "Fund balance 1-05", "C", 1000.0, 0.0);
    add("510105", "Grants", "C", 1000.0, 300.0);
    add("610105", "Rent", "D", 400.0, 50.0);
    f.WriteJournal({});
  }
  std::string Dir() const { return f.t.driveC.path(); }
  LedgerFixture f;
};

// tfd with its keys from a pipe, each typed once it waits for them; a line end is Enter.
class Tfd {
 public:
  explicit Tfd(const std::string& dir) : printer(dir + "/tfd.prn") {
    EXPECT_TRUE(p.Start(BinaryPath("tfd"), dir, {{"DOS_LPT1", printer}, {"DOS_CLOCK", Clock}}));
  }
  void Type(const std::string& keys) {
    EXPECT_TRUE(p.Type(keys));
    // Returns only once tfd waits again, so what the typed keys caused is on the disk when a test
    // reads it.
    EXPECT_TRUE(p.WaitUntilWaiting(60000)) << "tfd did not come to a wait after " << keys;
  }
  void Quit() {
    // Escape, then y. After these tfd ends instead of waiting for a key, so Type would fail here.
    EXPECT_TRUE(p.Type("\x1by"));
    EXPECT_EQ(p.WaitForExit(20000), std::optional<int>(0));
  }
  PipedProgram p;
  std::string printer;
};

TEST(KeptBooksBinaries, TfdreportPrintsAKeptCopysStatementsAsTfdPrintedThemBeforeTheClose) {
  BooksOnDisk b;
  Tfd tfd(b.Dir());
  tfd.Type(" \n\n");  // title, drive C, the processing date kept
  // The selection: the income statement (all accounts) and the balance sheet.
  tfd.Type("2\n\n\n\n\n\n\ny\n\ny\n\n\n ");
  // Read before the close, so nothing printed later gets into the comparison.
  const std::string printed = ReadHostFile(tfd.printer);
  ASSERT_NE(printed.find("BALANCE SHEET"), std::string::npos);
  const auto before = BooksIn(b.Dir());
  tfd.Type("3\n09301989\n ");  // meant August, typed September
  tfd.Quit();
  ASSERT_NE(BooksIn(b.Dir()), before);
  const std::string copy = b.Dir() + "/kept/" + Copy;
  EXPECT_EQ(BooksIn(copy), before);

  // The same clock as tfd's, so a date or time in the printout cannot make the bytes differ.
  const BinaryOutcome report =
      Launch("tfdreport", {"--income-statement", "--balance-sheet", copy}, {{"DOS_CLOCK", Clock}});
  ASSERT_EQ(report.status, 0) << report.errors;
  EXPECT_TRUE(report.output == printed) << "tfdreport's bytes differ from those tfd printed before the close";
  const BinaryOutcome exported = Launch("tfdexport", {"--csv", copy});
  EXPECT_EQ(exported.status, 0) << exported.errors;
  EXPECT_NE(exported.output.find("510105"), std::string::npos) << exported.output;
  // A copy is a drive of its own to the DOS programs too.
  const BinaryOutcome driveC = Launch("jrnlinfo", {"C:TRANJRNL.TFD"}, {{"DOS_DRIVE_C", copy}});
  EXPECT_EQ(driveC.status, 0) << driveC.errors;
  EXPECT_NE(driveC.output.find("C:TRANJRNL.TFD contains no transactions."), std::string::npos) << driveC.output;
}

TEST(KeptBooksBinaries, TfdbooksListsAndRestoresTheCopyAndIsRefusedBesideTfd) {
  BooksOnDisk b;
  Tfd tfd(b.Dir());
  tfd.Type(" \n\n");
  tfd.Type("3\n09301989\n ");
  const auto closed = BooksIn(b.Dir());
  const auto kept = BooksIn(b.Dir() + "/kept/" + Copy);

  // tfd has closed the period but still runs and holds the books; Quit has to come before the
  // restore that is to succeed.
  const BinaryOutcome besideTfd = Launch("tfdbooks", {"restore", Copy, b.Dir()});
  EXPECT_EQ(besideTfd.status, 2);
  EXPECT_NE(besideTfd.errors.find("in use by another program"), std::string::npos) << besideTfd.errors;
  EXPECT_EQ(BooksIn(b.Dir()), closed);
  tfd.Quit();

  const BinaryOutcome list = Launch("tfdbooks", {"list"}, {{"DOS_DRIVE_C", b.Dir()}});
  EXPECT_EQ(list.status, 0) << list.errors;
  // The name is padded to 40 columns: 30 characters and 10 blanks.
  EXPECT_NE(list.output.find(Copy + "          processed 1989-07-15  period 1989-07-01 to 1989-07-31"),
            std::string::npos)
      << list.output;
  EXPECT_NE(list.output.find("1 copy takes "), std::string::npos) << list.output;

  const BinaryOutcome restore = Launch("tfdbooks", {"-C", b.Dir(), "restore", "kept/" + Copy});
  EXPECT_EQ(restore.status, 0) << restore.errors;
  EXPECT_EQ(BooksIn(b.Dir()), kept);
  // Closing July moved the processing date to August 1, which names the copy the restore makes of
  // the closed books.
  EXPECT_EQ(BooksIn(b.Dir() + "/kept/1989-08-01 before restore"), closed);

  struct Wrong {
    std::vector<std::string> args;
  };
  // The first has no arguments at all; the last names the folder twice, by -C and at the end.
  const Wrong wrong[] = {{{}}, {{"restore"}}, {{"list", "a", "b"}}, {{"undo", Copy}}, {{"-C"}},
                         {{"--bogus", "list"}}, {{"-C", b.Dir(), "list", b.Dir()}}};
  for (const Wrong& w : wrong) {
    const BinaryOutcome run = Launch("tfdbooks", w.args);
    EXPECT_EQ(run.status, 2);
    // A refused restore ends with 2 as well, so the usage text is what tells a wrong command line
    // apart.
    EXPECT_NE(run.errors.find("usage: tfdbooks"), std::string::npos) << run.errors;
  }
  EXPECT_EQ(BooksIn(b.Dir()), kept);
}

}  // namespace
}  // namespace tf
