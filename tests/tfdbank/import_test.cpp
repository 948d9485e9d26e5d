// A statement read into the books: the preview names every row's account or reason, the
// posting gives the books the entry screen gives for the same transactions, a statement
// read again posts nothing, and a journal without room, or a writer beside, posts nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "ledger/data_files.h"
#include "ledger/posting.h"
#include "tests/tfdbank/bank_books.h"
#include "tfdbank/bank_import.h"

namespace tf {
namespace {

// One statement is written out in three bank layouts, and a parameterized test runs each through
// preview, posting and posting again. A layout's rulesHead tells the reader where the columns are;
// the tests append JulyRulesEnd to it, so the account rules are the same for each. ReadLayout
// turns the text into a Statement, and RunBankImport takes that with the rules and a flag that is
// false for a preview and true to post. The later tests mostly reuse the first layout and change
// one thing in the books, such as room, a lock or typed entries, before they import. Snapshots of
// drive C taken before and after a run show whether anything was written.
struct Layout {
  const char* name;
  const char* rulesHead;
  std::string text;
  bool ofx;
};

// Wraps transaction elements in the header and closing elements of an OFX 1.x SGML file, where
// simple elements have no end tag. The dates and the ledger balance are fixed, so the layouts'
// rows may change without touching them.
std::string OfxOf(const std::string& transactions) {
  return "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
         "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><TRNUID>1"
         "<STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>2"
         "<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST><DTSTART>19890601<DTEND>19890801\n" +
         transactions +
         "</BANKTRANLIST><LEDGERBAL><BALAMT>2029.75<DTASOF>19890801</LEDGERBAL></STMTRS></STMTTRNRS>"
         "</BANKMSGSRSV1></OFX>\n";
}

// One transaction element on a line of its own. The FITID is the date and amount run together, as
// in 19890712-12.00, which differs for each of the eight rows; two rows with equal date and amount
// would share one. A null check leaves the CHECKNUM element out altogether instead of giving an
// empty one.
std::string OfxRow(const char* date, const char* amount, const char* name, const char* check = nullptr) {
  return std::string("<STMTTRN><TRNTYPE>OTHER<DTPOSTED>") + date + "<TRNAMT>" + amount + "<FITID>" + date + amount +
         (check ? std::string("<CHECKNUM>") + check : "") + "<NAME>" + name + "</STMTTRN>\n";
}

// The same eight rows in each layout: four to post, and one for each reason to leave.
const std::vector<Layout>& Layouts() {
  // A static inside the function is built on first use, so the suite's instantiation, the test
  // names and the tests can all call Layouts() without depending on the order in which globals are
  // initialized. In the second layout the amounts carry no sign: 120,50 in the debit column has to
  // come out as -120.50. Its semicolon separator is also why OFFICE SUPPLIES, INC needs no quotes
  // there.
  static const std::vector<Layout> layouts = {
      {"OneAmountColumn", "bank 100000\ndate 1 MM/DD/YYYY\ndescription 2\namount 3\ncheck 4\nskip 1\n",
       "Date,Description,Amount,Check\n"
       "07/03/1989,GRANT CITY,\"1,250.00\",\n"
       "07/05/1989,RENT JULY,-120.50,101\n"
       "07/10/1989,\"OFFICE SUPPLIES, INC\",-75.25,\n"
       "07/12/1989,STAMPS,-12.00,\n"
       "06/30/1989,RENT JUNE,-120.50,100\n"
       "07/14/1989,GROCER,-9.99,\n"
       "08/01/1989,GRANT STATE,50.00,\n"
       "07/25/1989,STAMPS,-3.00,\n",
       false},
      {"DebitAndCreditColumnsDayFirstDecimalComma",
       "bank 100000\nseparator ;\ndecimal ,\ndate 1 DD/MM/YYYY\ndescription 2\ndebit 3\ncredit 4\ncheck 5\nskip 1\n",
       "Datum;Text;Soll;Haben;Scheck\n"
       "03.07.1989;GRANT CITY;;1.250,00;\n"
       "05.07.1989;RENT JULY;120,50;;101\n"
       "10.07.1989;OFFICE SUPPLIES, INC;75,25;;\n"
       "12.07.1989;STAMPS;12,00;;\n"
       "30.06.1989;RENT JUNE;120,50;;100\n"
       "14.07.1989;GROCER;9,99;;\n"
       "01.08.1989;GRANT STATE;;50,00;\n"
       "25.07.1989;STAMPS;3,00;;\n",
       false},
      {"Ofx", "bank 100000\n",
       OfxOf(OfxRow("19890703", "1250.00", "GRANT CITY") + OfxRow("19890705", "-120.50", "RENT JULY", "101") +
             OfxRow("19890710", "-75.25", "OFFICE SUPPLIES, INC") + OfxRow("19890712", "-12.00", "STAMPS") +
             OfxRow("19890630", "-120.50", "RENT JUNE", "100") + OfxRow("19890714", "-9.99", "GROCER") +
             OfxRow("19890801", "50.00", "GRANT STATE") + OfxRow("19890725", "-3.00", "STAMPS")),
       true},
  };
  return layouts;
}

// What the preview says of each row: its date and amount, then its account or reason.
const std::pair<const char*, const char*> Expected[] = {
    {"07/03/1989       1,250.00  GRANT CITY", "-> 510101 (rule on line "},
    {"07/05/1989        -120.50  #101 RENT JULY", "-> 610101 (rule on line "},
    {"07/10/1989         -75.25  OFFICE SUPPLIES, INC", "-> 620101 (rule on line "},
    {"07/12/1989         -12.00  STAMPS", "-> 630101 (rule on line "},
    {"06/30/1989        -120.50  #100 RENT JUNE", "left: dated before the current period"},
    {"07/14/1989          -9.99  GROCER", "left: no rule matches its description"},
    {"08/01/1989          50.00  GRANT STATE", "left: dated after the current period"},
    {"07/25/1989          -3.00  STAMPS", "left: dated after the processing date"},
};

// The same four transactions typed at the entry screen: deposits with 100000 as the
// debit account, checks with it as the credit account.
const char* const EntryScreenKeys =
    "2{ENTER}100000{ENTER}510101{ENTER}1250.00{ENTER}{ENTER}GRANT CITY{ENTER}yn"
    "3{ENTER}100000{ENTER}610101{ENTER}120.50{ENTER}{ENTER}#101 RENT JULY{ENTER}yn"
    "3{ENTER}100000{ENTER}620101{ENTER}75.25{ENTER}{ENTER}OFFICE SUPPLIES, INC{ENTER}yn"
    "3{ENTER}100000{ENTER}630101{ENTER}12.00{ENTER}{ENTER}STAMPS{ENTER}yn{ESC}";

// Reads the layout with the reader it is meant for. Failures are reported with EXPECT because the
// ASSERT macros return without a value and can't be used in a function that returns a Statement.
Statement ReadLayout(const Layout& layout, const BankRules& rules, LedgerFixture& f) {
  Statement s;
  if (layout.ofx) {
    // The OFX reader takes a path, not text, so the statement has to exist as a file for a moment.
    // It is removed again so that it doesn't stay among the ledger's own files.
    WriteHostFile(f.File("july.ofx"), layout.text);
    EXPECT_EQ(ReadOfxStatement(f.File("july.ofx"), "july.ofx", s), "");
    std::filesystem::remove(f.File("july.ofx"));
  } else {
    EXPECT_EQ(ReadCsvStatement(layout.text, "july.csv", rules, s), "");
  }
  return s;
}

// The journal with each line's date blanked: the one field a statement sets otherwise.
std::string JournalWithoutDates(std::string bytes) {
  // The first six bytes of each record are the date. The bound lets whole records through and
  // leaves a shorter tail as it is, so journals of different lengths still compare as different.
  for (size_t at = 0; at + JournalRecordSize <= bytes.size(); at += JournalRecordSize)
    std::fill(bytes.begin() + long(at), bytes.begin() + long(at) + 6, '\0');
  return bytes;
}

// The parameter is an index into Layouts(), which keeps it a plain number; LayoutName turns it
// into a readable name.
class ImportLayouts : public ::testing::TestWithParam<size_t> {};

TEST_P(ImportLayouts, PreviewThenPostingGivesTheEntryScreensBooksAndAgainNothing) {
  const Layout& layout = Layouts()[GetParam()];
  const BankRules rules = ParsedRules(std::string(layout.rulesHead) + JulyRulesEnd);
  LedgerFixture f;
  BankLedger(f);
  const Statement s = ReadLayout(layout, rules, f);
  // Rows that can't be posted are still read. Leaving them out is up to the import, not the
  // reader, so all eight must arrive here.
  ASSERT_EQ(s.rows.size(), 8u);

  const Folder before = Snapshot(f.t.driveC.path());
  const BankRun preview = RunBankImport(f.t.dos, {s, rules, false});
  ASSERT_EQ(preview.status, 0) << preview.failure;
  for (const auto& [row, outcome] : Expected) {
    const size_t at = preview.output.find(row);
    ASSERT_NE(at, std::string::npos) << row << "\n" << preview.output;
    // Cuts out the one line the row stands on, so that an outcome printed for another row can't
    // satisfy the check. If no newline follows, the length is too large and substr stops at the
    // end of the text.
    const std::string line = preview.output.substr(at, preview.output.find('\n', at) - at);
    EXPECT_NE(line.find(outcome), std::string::npos) << line;
  }
  EXPECT_EQ(Snapshot(f.t.driveC.path()), before);  // a preview writes nothing

  // The same Statement object is posted after its preview, so both runs judge identical rows.
  const BankRun posted = RunBankImport(f.t.dos, {s, rules, true});
  ASSERT_EQ(posted.status, 0) << posted.failure;
  EXPECT_NE(posted.output.find("Posted 4 rows as transactions 1 to 4."), std::string::npos) << posted.output;

  // A second set of books from the same starting point receives the transactions through the entry
  // screen. Comparing whole files catches differences in balances, index or control data that a
  // check of chosen fields would miss.
  LedgerFixture typed;
  BankLedger(typed);
  InstallLedgerHangUpHook(typed.ledger);
  typed.t.Keys(EntryScreenKeys);
  ASSERT_EQ(RunToEnd(typed.t.dos, [&] { PostLedgerAccounts(typed.ledger); }), -1);
  // These files must agree byte for byte. The journal is compared separately, because the import
  // stores the statement's dates in it.
  for (const char* name : {"LEDGER.TFD", "INDEX.TFD", "SCR.TFD"}) EXPECT_EQ(f.t.FileBytes(name), typed.t.FileBytes(name)) << name;
  EXPECT_EQ(JournalWithoutDates(f.t.FileBytes("TRANJRNL.TFD")), JournalWithoutDates(typed.t.FileBytes("TRANJRNL.TFD")));
  const std::vector<JournalRecord> journal = f.ReadJournal();
  ASSERT_EQ(journal.size(), 4u);
  // Blanking the dates left them unchecked, so they are checked here: each entry has the date of
  // its statement row, in the order of the rows.
  const CalendarDate dates[] = {{1989, 7, 3}, {1989, 7, 5}, {1989, 7, 10}, {1989, 7, 12}};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(journal[i].transactionDate, dates[i]) << i;
  EXPECT_EQ(journal[0].debitAccount, "100000");   // a deposit debits the bank
  EXPECT_EQ(journal[1].creditAccount, "100000");  // a check credits it

  // Taken after the posting, so the next comparison shows whether reading the statement again adds
  // or changes anything at all, the import's own records included.
  const Folder after = Snapshot(f.t.driveC.path());
  const BankRun again = RunBankImport(f.t.dos, {s, rules, true});
  ASSERT_EQ(again.status, 0) << again.failure;
  EXPECT_NE(again.output.find("To post, 0 rows"), std::string::npos) << again.output;
  EXPECT_NE(again.output.find("Nothing to post."), std::string::npos);
  // Only the rows that posted the first time change their outcome, so the loop picks those whose
  // expected text starts with an arrow and looks for the new reason on their lines.
  for (const auto& [row, outcome] : Expected)
    if (std::string(outcome).starts_with("->")) {
      const size_t at = again.output.find(row);
      ASSERT_NE(at, std::string::npos) << row;
      EXPECT_NE(again.output.substr(at, again.output.find('\n', at) - at).find("left: already posted"), std::string::npos);
    }
  EXPECT_EQ(Snapshot(f.t.driveC.path()), after);
}

// GoogleTest wants parameter names that are unique and made of letters and digits, so a layout's
// name can't hold spaces or dashes.
std::string LayoutName(const ::testing::TestParamInfo<size_t>& info) { return Layouts()[info.param].name; }
// The range ends at Layouts().size(), so a layout added to the list is tested without a change
// here.
INSTANTIATE_TEST_SUITE_P(Statements, ImportLayouts, ::testing::Range(size_t(0), Layouts().size()), LayoutName);

// Equal rows are told apart by counting them, not by treating the second as a duplicate. The first
// statement posts two equal rows. The second holds three of them and one of the next day: two are
// used up by the earlier postings, so the third and the row of 07/13 post, as transactions 3 and
// 4.
TEST(Import, TheSameRowTwiceInAStatementPostsTwiceAndAStatementThatOverlapsPostsOnlyWhatIsNew) {
  LedgerFixture f;
  BankLedger(f);
  const BankRules rules = ParsedRules(std::string(Layouts()[0].rulesHead) + JulyRulesEnd);
  Statement first, second;
  ASSERT_EQ(ReadCsvStatement("h\n07/12/1989,STAMPS,-12.00,\n07/12/1989,STAMPS,-12.00,\n", "a.csv", rules, first), "");
  ASSERT_EQ(ReadCsvStatement("h\n07/12/1989,STAMPS,-12.00,\n07/12/1989,STAMPS,-12.00,\n07/12/1989,STAMPS,-12.00,\n"
                             "07/13/1989,STAMPS,-12.00,\n",
                             "b.csv", rules, second),
            "");
  EXPECT_EQ(RunBankImport(f.t.dos, {first, rules, true}).status, 0);
  EXPECT_EQ(f.ReadJournal().size(), 2u);
  const BankRun run = RunBankImport(f.t.dos, {second, rules, true});
  EXPECT_NE(run.output.find("Posted 2 rows as transactions 3 to 4."), std::string::npos) << run.output;
  EXPECT_EQ(f.ReadJournal().size(), 4u);
  // Four postings of 12.00 make 48.00. A row posted twice or dropped would show here even if the
  // message counted right.
  EXPECT_DOUBLE_EQ(f.ReadAccount("630101").yearToDateBalance.value(), 48.0);
}

// What the preview says of the row on the statement's line `line`.
std::string PreviewOf(const std::string& preview, int line) {
  const std::string head = "  line " + std::to_string(line) + " ";
  const size_t at = preview.find(head);
  return at == std::string::npos ? "(no line " + std::to_string(line) + ")" : preview.substr(at, preview.find('\n', at) - at);
}

// Entries made by hand must not be posted a second time when the bank's statement arrives, but one
// entry may account for one row and no more. The match goes by amount, direction and a nearby
// date: "City grant" of 07/05 holds the GRANT CITY row of 07/03 although the words differ.
TEST(Import, ARowTypedAtTheEntryScreenIsLeftAndEachTypedLineHoldsOneRow) {
  LedgerFixture f;
  BankLedger(f);
  // The entries go straight into the journal file and leave the account balances untouched, which
  // matters for the balance checked further down.
  f.WriteJournal({JournalEntry({1989, 7, 18}, 1, "630101", "100000", 12.00, "STAMPS"),
                  JournalEntry({1989, 7, 5}, 2, "100000", "510101", 1250.00, "City grant")});
  ControlRecord control = f.ReadControl();
  // The control record has to agree with the two entries written above. From it the import learns
  // where the journal ends and that the next transaction is number 3.
  control.journalEntriesUsed = control.lastTransactionNumber = 2;
  f.WriteControl(control);
  const BankRules rules = ParsedRules(std::string(Layouts()[0].rulesHead) + JulyRulesEnd);
  Statement s;
  ASSERT_EQ(ReadCsvStatement("h\n"
                             "07/17/1989,STAMPS,-12.00,\n"          // line 2: transaction 1, a day apart
                             "07/17/1989,STAMPS,-12.00,\n"          // line 3: a second check, not typed
                             "07/03/1989,GRANT CITY,\"1,250.00\",\n"  // line 4: transaction 2
                             "07/18/1989,GRANT CITY,12.00,\n"       // line 5: a deposit is no check
                             "07/19/1989,RENT JULY,-1250.00,101\n", // line 6: a check is no deposit
                             "july.csv", rules, s),
            "");
  const BankRun preview = RunBankImport(f.t.dos, {s, rules, false});
  ASSERT_EQ(preview.status, 0) << preview.failure;
  EXPECT_NE(PreviewOf(preview.output, 2).find("left: already in the journal as transaction 1"), std::string::npos)
      << preview.output;
  EXPECT_NE(PreviewOf(preview.output, 3).find("-> 630101"), std::string::npos) << preview.output;
  EXPECT_NE(PreviewOf(preview.output, 4).find("left: already in the journal as transaction 2"), std::string::npos)
      << preview.output;
  EXPECT_NE(PreviewOf(preview.output, 5).find("-> 510101"), std::string::npos) << preview.output;
  EXPECT_NE(PreviewOf(preview.output, 6).find("-> 610101"), std::string::npos) << preview.output;

  const BankRun posted = RunBankImport(f.t.dos, {s, rules, true});
  EXPECT_NE(posted.output.find("Posted 3 rows as transactions 3 to 5."), std::string::npos) << posted.output;
  // One STAMPS row of 12.00 was posted by the import. The typed one never reached the balance, as
  // it was written into the journal file directly, so 24.00 would mean that both rows had posted.
  EXPECT_DOUBLE_EQ(f.ReadAccount("630101").yearToDateBalance.value(), 12.0);
  // Read again, the typed lines still hold a row each and the posted ones theirs (of the
  // two equal rows, either may be the posted one).
  const BankRun again = RunBankImport(f.t.dos, {s, rules, true});
  EXPECT_NE(again.output.find("Nothing to post."), std::string::npos) << again.output;
  // Counts how often a text occurs in the output. Counts are used because it isn't fixed which of
  // the two equal STAMPS rows gets which reason.
  auto times = [&](const std::string& what) {
    int n = 0;
    for (size_t at = again.output.find(what); at != std::string::npos; at = again.output.find(what, at + 1)) ++n;
    return n;
  };
  // Two rows held by typed entries and three posted ones account for all five rows of the
  // statement.
  EXPECT_EQ(times("left: already in the journal as transaction "), 2) << again.output;
  EXPECT_EQ(times("left: already posted"), 3) << again.output;
  EXPECT_EQ(f.ReadJournal().size(), 5u);
}

// Once a reconciliation has tied a journal line to a statement row, that line belongs to that row
// alone. Without this, the row of 07/16 comes first in the later statement, is near enough in
// date, and would take transaction 1 away from the row of 07/18 that cleared it.
TEST(Import, ATypedLineAReconciliationClearedHoldsOnlyTheRowThatClearedIt) {
  LedgerFixture f;
  BankLedger(f);
  f.WriteJournal({JournalEntry({1989, 7, 18}, 1, "630101", "100000", 5.00, "Postage due")});
  ControlRecord control = f.ReadControl();
  control.journalEntriesUsed = control.lastTransactionNumber = 1;
  f.WriteControl(control);
  // The extra rule gives POSTAGE DUE an account, so a row that isn't held shows an arrow instead
  // of being left for want of a rule.
  const BankRules rules = ParsedRules(std::string(Layouts()[0].rulesHead) + JulyRulesEnd + "rule 630101 POSTAGE*\n");
  Statement june, july;
  ASSERT_EQ(ReadCsvStatement("h\n07/18/1989,POSTAGE DUE,-5.00,\n", "a.csv", rules, june), "");
  const BankRun reconciled = RunBankReconcile(f.t.dos, {june, rules, "a.csv", int64_t(99500)});
  ASSERT_EQ(reconciled.status, 0) << reconciled.failure;
  EXPECT_NE(reconciled.output.find("(1 cleared now)"), std::string::npos) << reconciled.output;
  ASSERT_EQ(ReadCsvStatement("h\n07/16/1989,POSTAGE DUE,-5.00,\n07/18/1989,POSTAGE DUE,-5.00,\n", "b.csv", rules, july),
            "");
  const BankRun preview = RunBankImport(f.t.dos, {july, rules, false});
  EXPECT_NE(PreviewOf(preview.output, 2).find("-> 630101"), std::string::npos) << preview.output;
  EXPECT_NE(PreviewOf(preview.output, 3).find("left: already in the journal as transaction 1"), std::string::npos)
      << preview.output;
}

// The import is all or nothing. Three of the four rows would fit, yet none may be posted, because
// a statement posted in part would leave the user to find out where it stopped.
TEST(Import, TooLittleRoomInTheJournalPostsNothingAndSaysHowManyEntriesAreFree) {
  LedgerFixture f;
  BankLedger(f);
  ControlRecord control = f.ReadControl();
  // With no entries used, a capacity of 3 leaves 3 free, one short of the four rows that can post.
  control.journalCapacity = 3;
  f.WriteControl(control);
  const BankRules rules = ParsedRules(std::string(Layouts()[0].rulesHead) + JulyRulesEnd);
  const Statement s = ReadLayout(Layouts()[0], rules, f);
  const Folder before = Snapshot(f.t.driveC.path());
  const BankRun run = RunBankImport(f.t.dos, {s, rules, true});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.failure,
            "not enough room in the journal: 4 entries wanted, 3 free; nothing was posted. The journal report's "
            "clearing (tfd, choice 2) makes room.");
  EXPECT_EQ(Snapshot(f.t.driveC.path()), before);
}

TEST(Import, BesideAnotherWriterNothingIsPosted) {
  LedgerFixture f;
  BankLedger(f);
  const BankRules rules = ParsedRules(std::string(Layouts()[0].rulesHead) + JulyRulesEnd);
  const Statement s = ReadLayout(Layouts()[0], rules, f);
  // A second station on the same books plays the other writer. Its lock object is declared outside
  // the loop and so stays in scope for both runs.
  LedgerStation tfd(f);
  HeldLock writer;
  bool undone = false;
  ASSERT_EQ(TakeDataFiles(tfd.t.dos, "C:SCR.TFD", FileLock::Exclusive, writer, undone), DataAccess::Granted);
  const Folder before = Snapshot(f.t.driveC.path());
  // The preview is refused as well: read while another station writes, the books could give it a
  // picture that is already out of date.
  for (bool post : {false, true}) {
    const BankRun run = RunBankImport(f.t.dos, {s, rules, post});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.failure.starts_with("DATA FILES IN USE ON DRIVE C")) << run.failure;
  }
  EXPECT_EQ(Snapshot(f.t.driveC.path()), before);
}

TEST(Import, ABankAccountNotInTheChartOrADamagedRegisterIsRefused) {
  LedgerFixture f;
  BankLedger(f);
  const BankRules rules = ParsedRules(std::string(Layouts()[0].rulesHead) + JulyRulesEnd);
  const Statement s = ReadLayout(Layouts()[0], rules, f);
  // A copy that differs in the bank account alone, so the refusal can have no other cause. The
  // number has six digits and is well formed; it just isn't in the chart.
  BankRules elsewhere = rules;
  elsewhere.bankAccount = "101000";
  BankRun run = RunBankImport(f.t.dos, {s, elsewhere, true});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.failure, "the rules file's bank account 101000 is not in the chart of accounts");
  // The second run goes back to the good rules, leaving the register's length as the one thing
  // wrong. It must be refused, since the register is what the next run relies on to know which
  // rows were dealt with.
  WriteHostFile(f.File("BANKREG.TFD"), std::string(100, 'x'));
  run = RunBankImport(f.t.dos, {s, rules, true});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.failure, "BANKREG.TFD is damaged: its length is no whole number of records; nothing was changed");
  EXPECT_TRUE(f.ReadJournal().empty());
}

TEST(Import, TheMemoIsTheCheckNumberAndTheDescriptionInCodePage437CutToTheMemosWidth) {
  StatementRow row;
  row.checkNumber = "1042";
  // The width counts bytes after conversion, not before: é is two bytes here and € three, and each
  // becomes one. Uncut, the memo would be 92 bytes; at 67, the first 12 are the checked start and
  // 55 of the 80 x's remain.
  row.description = "Caf\xc3\xa9 \xe2\x82\xac" + std::string(80, 'x');  // é is 130 in the code page, € is none
  const std::string memo = MemoOfRow(row);
  EXPECT_EQ(memo.size(), 67u);
  EXPECT_EQ(memo.substr(0, 12), "#1042 Caf\x82 ?");
  row.checkNumber.clear();
  // A tab becomes a blank and blanks at the end are dropped. With no check number there is no
  // number sign in front either.
  row.description = "PAY\tROLL  ";
  EXPECT_EQ(MemoOfRow(row), "PAY ROLL");
}

}  // namespace
}  // namespace tf
