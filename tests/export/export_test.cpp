// tfdexport: the journal read back by the real hledger, the CSV files byte for byte,
// safe texts, and the refusal of missing or damaged files without touching any.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "ledger/data_files.h"
#include "tests/support/ledger/ledger_fixture.h"
#include "export/export_books.h"
#include "export/read_books.h"
#include "sample/sample_ledger.h"

namespace tf {
namespace {

// The fallback is a relative path, so without TF_BIN_DIR the tests find the tools only when they
// are started from the folder that holds build/bin.
std::string BinDir() {
  const char* dir = std::getenv("TF_BIN_DIR");
  return dir ? dir : "build/bin";
}

struct Ran {
  // RunCommand gives -1 for a command that did not exit normally; a real exit code lies between 0
  // and 255, so the two cannot be confused.
  int status = -1;
  std::string out, err;
};

// Runs a shell command with its standard output and error kept in files of `scratch`.
Ran RunCommand(const TempDir& scratch, const std::string& command) {
  // Each call with the same `scratch` overwrites these two files. Their contents are copied into
  // the returned Ran before that can happen, so the results of earlier calls stay good.
  const std::string out = scratch.File("out.txt"), err = scratch.File("err.txt");
  const int status = std::system((command + " > '" + out + "' 2> '" + err + "'").c_str());
  // std::system returns a wait status, not the exit code itself, so the code has to be taken out
  // with WEXITSTATUS, and only after WIFEXITED has said that there is one.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadHostFile(out), ReadHostFile(err)};
}

// The single quotes let paths with blanks through the shell; a path that itself holds a single
// quote would end them early. `format` stands unquoted, as a plain option.
Ran Export(const TempDir& scratch, const std::string& format, const std::string& dir) {
  return RunCommand(scratch, "'" + BinDir() + "/tfdexport' " + format + " '" + dir + "'");
}

// One line of hledger's CSV, every field quoted.
std::vector<std::string> CsvFields(const std::string& line) {
  // A comma separates fields only outside quotes, and the enclosing quotes are dropped. For
  // example "a, ""b""",5 gives the two fields a, "b" and 5: the first comma is read while `quoted`
  // is true, each doubled quote adds one quote, and the single quote before the last comma closes
  // the field.
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char ch = line[i];
    // This test has to come before the one for a single quote. Otherwise a doubled quote would
    // toggle `quoted` twice and vanish from the field. The extra ++i steps over the second quote
    // of the pair.
    if (quoted && ch == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      field += '"';
      ++i;
    } else if (ch == '"') {
      quoted = !quoted;
    } else if (ch == ',' && !quoted) {
      fields.push_back(field);
      field.clear();
    } else if (ch != '\r') {
      field += ch;
    }
  }
  // No comma follows the last field, so it is added here. An empty line therefore gives one empty
  // field, not none, and Balances drops such a row by its size.
  fields.push_back(field);
  return fields;
}

// Lines are cut at every newline before quotes are looked at, so a quoted field that contains a
// newline would be torn in two. Text ending in a newline gives no extra empty row, because `at`
// then equals the size and the loop stops.
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    rows.push_back(CsvFields(text.substr(at, end == std::string::npos ? std::string::npos : end - at)));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return rows;
}

// What hledger makes of a journal file: its balance per account and the total.
struct Hledger {
  explicit Hledger(const TempDir& scratch, std::string journal) : scratch_(scratch), file(std::move(journal)) {}
  Ran Command(const std::string& args) const { return RunCommand(scratch_, "hledger -f '" + file + "' " + args); }
  std::map<std::string, std::string> Balances(std::string& total) const {
    // --flat gives full account names, one to a row, and -E keeps accounts whose postings cancel
    // out to zero. Accounts with no posting at all are still absent, which callers must read as
    // zero.
    const Ran r = Command("balance --flat -E -O csv");
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> balances;
    for (const auto& row : CsvRows(r.out)) {
      // This skips the heading row and anything that is not a name and an amount. If hledger
      // prints no total row, `total` keeps what the caller put in it, so an empty string there
      // makes a later comparison with "0" fail.
      if (row.size() != 2 || row[0] == "account") continue;
      if (row[0] == "total") total = row[1];
      else balances[row[0]] = row[1];
    }
    return balances;
  }
  // This is a reference, so the TempDir must outlive the Hledger. Command writes its output files
  // into that folder, over those of the command before.
  const TempDir& scratch_;
  std::string file;
};

// The balance hledger must show for an account: debits positive, credits negative,
// written as hledger writes amounts ("0" for zero).
std::string SignedBalance(const AccountRecord& a) {
  // Balances are stored as positive on the account's own side. A credit account of 250.00 must
  // therefore show as -250.00, and a debit account of 150.00 as 150.00.
  const double v = a.debitCredit == "D" ? a.yearToDateBalance.value() : -a.yearToDateBalance.value();
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  // Negating a zero credit balance gives minus zero, which printf writes as "-0.00"; both
  // spellings of zero have to become hledger's "0".
  return std::string(text) == "0.00" || std::string(text) == "-0.00" ? "0" : text;
}

// File names map to whole contents, so comparing two of these maps shows a changed, added or
// removed file alike, whatever order the directory lists them in.
std::map<std::string, std::string> AllFiles(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    files[e.path().filename().string()] = ReadHostFile(e.path().string());
  return files;
}

int TransactionsOf(const std::vector<JournalRecord>& journal) {
  int n = 0;
  // This adds one wherever the number differs from the line before, so it relies on the lines of a
  // transaction standing together: 1, 1, 2 counts as 2. The test for i == 0 counts the first line
  // and keeps journal[i - 1] in range; an empty journal gives 0.
  for (size_t i = 0; i < journal.size(); ++i) n += i == 0 || journal[i].transactionNumber != journal[i - 1].transactionNumber;
  return n;
}

// Exports the ledger of drive C and has hledger check it: it reads the file, dates
// are in order, every account is declared and has the balance of its record, the total
// is zero for balanced books, and print lists the journal's transactions and the
// opening. ledger agrees on the balances.
void ExpectHledgerAgrees(TestDos& t, const std::string& expectedTotal = "0") {
  Books books;
  // The expected figures come from the same files, read here within the test's own process. A
  // failed ASSERT leaves only this helper, and the calling test goes on after it.
  ASSERT_EQ(ReadBooks(t.dos, books), "");
  const std::map<std::string, std::string> before = AllFiles(t.driveC.path());
  TempDir scratch;
  const Ran exported = Export(scratch, "--journal", t.driveC.path());
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(AllFiles(t.driveC.path()), before);  // not a byte changed, no file added
  WriteHostFile(scratch.File("books.journal"), exported.out);
  const Hledger h(scratch, scratch.File("books.journal"));
  // Beyond what it always checks: dates in order and every account declared.
  const Ran check = h.Command("check ordereddates accounts");
  EXPECT_EQ(check.status, 0) << check.out << check.err;

  std::string total;
  const std::map<std::string, std::string> balances = h.Balances(total);
  EXPECT_EQ(total, expectedTotal);
  // Every account is declared, those without postings too (hledger shows no balance
  // for them: it is zero).
  const Ran declared = h.Command("accounts --declared");
  std::set<std::string> declaredNumbers;
  for (size_t at = 0, end; (end = declared.out.find('\n', at)) != std::string::npos; at = end + 1) {
    // If the line has no colon, find returns one from a later line or npos. Both lie beyond `end`,
    // so the class line is skipped. From "assets:100001 Cash" the six characters after the colon
    // give 100001.
    const size_t colon = declared.out.find(':', at);
    if (colon < end) declaredNumbers.insert(declared.out.substr(colon + 1, 6));  // not the classes themselves
  }
  std::set<std::string> numbers;
  for (const AccountRecord& a : books.accounts) numbers.insert(a.accountNumber);
  EXPECT_EQ(declaredNumbers, numbers);
  for (const AccountRecord& a : books.accounts) {
    // The search goes by number because the exported title may differ from the record's. The
    // leading colon ties the match to the start of the account's own part of the name;
    // JournalAccountText turns colons within a title into hyphens.
    const auto it = std::find_if(balances.begin(), balances.end(), [&](const auto& b) {
      return b.first.find(":" + a.accountNumber) != std::string::npos;
    });
    const std::string shown = it == balances.end() ? "0" : it->second;
    EXPECT_EQ(shown, SignedBalance(a)) << a.accountNumber;
  }
  // ledger reads the same file to the same balances.
  const Ran ledger = RunCommand(scratch, "ledger -f '" + h.file + "' balance --flat --empty --no-total "
                                         "--format '%(account)\t%(display_total)\n'");
  EXPECT_EQ(ledger.status, 0) << ledger.err;
  std::map<std::string, double> ledgerBalances;
  for (size_t at = 0, end; (end = ledger.out.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = ledger.out.substr(at, end - at);
    const size_t tab = line.rfind('\t');
    if (tab != std::string::npos) ledgerBalances[line.substr(0, tab)] = std::atof(line.c_str() + tab + 1);
  }
  // The two programs may write the same amount differently, so the values are compared as numbers,
  // within less than a cent. An account ledger does not list is created here as 0.0, so a balance
  // that hledger shows for it would fail the check.
  for (const auto& [name, balance] : balances)
    EXPECT_NEAR(ledgerBalances[name], std::atof(balance.c_str()), 0.001) << name;

  const Ran print = h.Command("print");
  int printed = 0;  // a transaction's first line starts with its date
  for (size_t at = 0; at < print.out.size(); at = print.out.find('\n', at) + 1) {
    printed += print.out[at] >= '0' && print.out[at] <= '9';
    // Without this break, output whose last line has no newline would never end the loop: find
    // would return npos, and npos + 1 is 0, the start of the text again.
    if (print.out.find('\n', at) == std::string::npos) break;
  }
  // The opening, and the current period's activity that the journal does not hold.
  const bool periodOpening = exported.out.find(" Activity of the current period before the journal\n") != std::string::npos;
  // The 1 is the opening transaction, and the bool adds another when the period's earlier activity
  // has one of its own. One journal transaction with both of these gives 1 + 1 + 1 = 3.
  EXPECT_EQ(printed, TransactionsOf(books.journal) + 1 + periodOpening);
}

TEST(ExportText, FileTextsBecomeSafeUtf8) {
  struct Case { std::string from, safe, journal, account; };
  // Each column is stricter than the one before, following hledger's syntax: a semicolon starts a
  // comment, two blanks end an account name, and a colon divides account levels. Some literals are
  // split because a hex escape would swallow a following digit or letter such as 5 or b. The text
  // with a NUL needs its length given, or it would stop at the NUL.
  const Case cases[] = {
      {"Rent; Mill St", "Rent; Mill St", "Rent, Mill St", "Rent, Mill St"},
      {"two  blanks\tand a tab", "two  blanks and a tab", "two blanks and a tab", "two blanks and a tab"},
      {"Fund bal: pantry", "Fund bal: pantry", "Fund bal: pantry", "Fund bal- pantry"},
      {"Caf\x82 \x9b""5", "Caf\xc3\xa9 \xc2\xa2""5", "Caf\xc3\xa9 \xc2\xa2""5", "Caf\xc3\xa9 \xc2\xa2""5"},  // é ¢
      {"\x1b[31mred\r\nline\x7f", " [31mred  line ", "[31mred line", "[31mred line"},
      {"no\xff" "break", "no\xc2\xa0" "break", "no break", "no break"},  // 255, the no-break space
      {std::string("nul\0x", 5), "nul x", "nul x", "nul x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SafeText(c.from), c.safe) << c.from;
    EXPECT_EQ(JournalText(c.from), c.journal) << c.from;
    EXPECT_EQ(JournalAccountText(c.from), c.account) << c.from;
  }
  EXPECT_EQ(CentsText(Cents(Real6(1164.20))), "1164.20");
  // Below one unit the whole part is 0 and carries no sign, so the minus sign has to come from the
  // amount itself: -5 cents is "-0.05".
  EXPECT_EQ(CentsText(Cents(Real6(-0.05))), "-0.05");
  EXPECT_EQ(CentsText(Cents(Real6(0.0))), "0.00");
  EXPECT_EQ(CentsText(-123456789), "-1234567.89");
}

TEST(TfdexportJournal, SampleLedgerReadsInHledgerWithItsBalances) {
  TestDos t;
  WriteSampleLedger(t.dos);
  ExpectHledgerAgrees(t);

  // The budgets: yearly 42,000.00 of revenue 500001 over the twelve months of 2026 is
  // a credit of 3,500.00 a month.
  TempDir scratch;
  WriteHostFile(scratch.File("books.journal"), Export(scratch, "--journal", t.driveC.path()).out);
  // The end date is exclusive, so the range covers January to December 2026. The tag query keeps
  // only the transactions hledger generates from the budget rules and leaves out the journal's
  // own.
  const Ran forecast = Hledger(scratch, scratch.File("books.journal"))
                           .Command("print --forecast=2026-01-01..2027-01-01 tag:generated-transaction -O csv");
  ASSERT_EQ(forecast.status, 0) << forecast.err;
  std::set<std::string> months;
  for (const auto& row : CsvRows(forecast.out)) {
    // In hledger's CSV for print, field 1 is the date, field 7 the account and field 8 the amount;
    // a row must have at least nine fields before these are read.
    if (row.size() < 9 || row[7] != "revenues:500001 Individual contributions") continue;
    months.insert(row[1]);
    EXPECT_EQ(row[8], "-3500.00") << row[1];
  }
  // The loop above passes when no row matches, so this count is what proves that the budget was
  // exported at all, and for twelve separate dates.
  EXPECT_EQ(months.size(), 12u);
}

TEST(TfdexportJournal, LargeLedgerReadsInHledgerWithItsBalances) {
  TestDos t;
  WriteLargeLedger(t.dos, 2000, 4000, 5);
  ExpectHledgerAgrees(t);
}

// A fixture ledger of the July 1989 period: accounts with the titles given and one
// simple posting of 100.00 from 600001 to 100001.
void WriteSmallLedger(LedgerFixture& f, const std::string& cashTitle, const std::string& rentTitle,
                      const std::string& fundTitle, double fundBalance, const std::string& memo) {
  // The debit balances are 150.00 + 100.00, so the books balance only with a `fundBalance` of
  // 250.00. Callers pass another value to put them out of balance.
  f.AddAccount(AccountRecord{0, "100001", cashTitle, "D", 150.0, 0.0, 0.0, 0.0});
  f.AddAccount(AccountRecord{0, "300001", fundTitle, "C", fundBalance, 0.0, 0.0, 0.0});
  f.AddAccount(AccountRecord{0, "500001", "Gifts", "C", 0.0, 0.0, 600.0, 150.0});
  f.AddAccount(AccountRecord{0, "600001", rentTitle, "D", 100.0, 100.0, 1200.0, 300.0});
  f.WriteJournal({JournalRecord{{1989, 7, 15}, 1, "600001", "100001", 100.0, memo}});
  ControlRecord c = JulyControlRecord();
  // The export refuses books whose control record disagrees with the journal, so the line count
  // and the last transaction number have to be set along with the line written above.
  c.journalEntriesUsed = 1;
  c.lastTransactionNumber = 1;
  f.WriteControl(c);
}

// The journal and the count in SCR.TFD that goes with it.
void ReplaceJournal(LedgerFixture& f, const std::vector<JournalRecord>& lines) {
  // The last transaction number is left as it was. After WriteSmallLedger that is 1, so the lines
  // given here must not end with a higher number, or the books count as damaged.
  f.WriteJournal(lines);
  ControlRecord c = f.ReadControl();
  c.journalEntriesUsed = int16_t(lines.size());
  f.WriteControl(c);
}

TEST(TfdexportJournal, TitlesAndMemosWithJournalSyntaxStillReadRight) {
  LedgerFixture f;
  WriteSmallLedger(f, "Cash; petty  box\tA\x82", "Rent: Mill St", "Fund \xff\x01 bal", 250.0,
                   "Rent; July  \x1b[0m \x9c" "100");
  ExpectHledgerAgrees(f.t);
  TempDir scratch;
  const Ran exported = Export(scratch, "--journal", f.t.driveC.path());
  WriteHostFile(scratch.File("books.journal"), exported.out);
  std::string total;
  const auto balances = Hledger(scratch, scratch.File("books.journal")).Balances(total);
  const std::map<std::string, std::string> expected = {
      {"assets:100001 Cash, petty box A\xc3\xa9", "150.00"},
      {"expenses:600001 Rent- Mill St", "100.00"},
      {"fund balances:300001 Fund bal", "-250.00"},
  };
  for (const auto& [name, balance] : expected) {
    // This is an ASSERT because at() below would throw for a name that is not there.
    ASSERT_TRUE(balances.count(name)) << name << "\n" << exported.out;
    EXPECT_EQ(balances.at(name), balance) << name;
  }
  // The newlines at both ends make this a match of the whole line: date, transaction number in
  // brackets, then the memo. The escape character has become a blank and merged with those before
  // it, while the rest of its sequence stays as ordinary text.
  EXPECT_NE(exported.out.find("\n1989-07-15 (1) Rent, July [0m \xc2\xa3" "100\n"), std::string::npos) << exported.out;
}

// Revenue 500001 took 1,000.00 this year, 300.00 of it in July, and the journal holds
// 100.00 of July's: 700.00 belongs before July, 200.00 at July's start. Its yearly
// budget of 4,000.00 does not divide into twelve months of whole cents.
TEST(TfdexportJournal, WhatTheJournalDoesNotHoldIsDatedInItsPeriodAndTheBudgetsAddUpToTheYear) {
  LedgerFixture f;
  f.AddAccount(AccountRecord{0, "100001", "Cash", "D", 1000.0, 300.0, 0.0, 0.0});
  f.AddAccount(AccountRecord{0, "500001", "Gifts", "C", 1000.0, 300.0, 4000.0, 333.33});
  f.WriteJournal({JournalRecord{{1989, 7, 10}, 1, "100001", "500001", 100.0, "Gift"}});
  ControlRecord c = JulyControlRecord();
  c.journalEntriesUsed = 1;
  c.lastTransactionNumber = 1;
  f.WriteControl(c);
  ExpectHledgerAgrees(f.t);

  TempDir scratch;
  const Ran exported = Export(scratch, "--journal", f.t.driveC.path());
  WriteHostFile(scratch.File("books.journal"), exported.out);
  const Hledger h(scratch, scratch.File("books.journal"));
  auto gifts = [&](const std::string& args) {
    const Ran r = h.Command("balance revenues:500001 -O csv " + args);
    EXPECT_EQ(r.status, 0) << r.err;
    const auto rows = CsvRows(r.out);
    // Row 0 is the heading and row 1 the account. When there is no such row, hledger's output is
    // returned instead, so the failed comparison shows what it said.
    return rows.size() > 1 && rows[1].size() == 2 ? rows[1][1] : "none: " + r.out;
  };
  // hledger's -e date is exclusive, so this covers everything up to June 30: 1,000.00 for the year
  // less 300.00 for July. Revenue is a credit and therefore negative.
  EXPECT_EQ(gifts("-e 1989-07-01"), "-700.00");                 // the earlier periods
  EXPECT_EQ(gifts("-b 1989-07-01 -e 1989-08-01"), "-300.00");   // the current period, as tfd's column
  EXPECT_EQ(gifts("-b 1989-07-01 -e 1989-07-10"), "-200.00");   // before the journal's line
  EXPECT_EQ(gifts(""), "-1000.00");

  // Only hledger's acceptance of the budget report is checked here; the amounts are checked month
  // by month below.
  const Ran budget = h.Command("balance --budget -b 1989-01-01 -e 1990-01-01 revenues -O csv");
  ASSERT_EQ(budget.status, 0) << budget.err;
  const Ran months = h.Command("print --forecast=1989-01-01..1990-01-01 tag:generated-transaction -O csv");
  std::map<std::string, std::string> monthly;
  for (const auto& row : CsvRows(months.out))
    if (row.size() >= 9 && row[7] == "revenues:500001 Gifts") monthly[row[1]] = row[8];
  ASSERT_EQ(monthly.size(), 12u) << months.out;
  // After k months the budget so far is 4,000.00 x k / 12 to the cent, as the budget
  // variance reports pro-rate it: 333.33, 666.67, 1,000.00, ...
  for (const auto& [date, amount] : monthly) {
    // The running totals 333.33, 666.67 and 1,000.00 differ by 333.33, 333.34 and 333.33. The
    // extra cent falls in the second month of each quarter (2, 5, 8, 11), and four quarters of
    // 1,000.00 make up the 4,000.00.
    const int month = std::stoi(date.substr(5, 2));
    EXPECT_EQ(amount, month % 3 == 2 ? "-333.34" : "-333.33") << date;
  }
}

TEST(TfdexportJournal, BooksOutOfBalanceShowTheDifferenceInTheTotal) {
  LedgerFixture f;
  WriteSmallLedger(f, "Cash", "Rent", "Fund balance", 249.99, "Rent");  // debits 250.00, credits 249.99
  // Unlike a transaction that does not balance, this is exported: 250.00 - 249.99 leaves 0.01,
  // positive because the debits are larger.
  ExpectHledgerAgrees(f.t, "0.01");
}

TEST(TfdexportJournal, ATransactionThatDoesNotBalanceIsRefused) {
  LedgerFixture f;
  WriteSmallLedger(f, "Cash", "Rent", "Fund balance", 250.0, "Rent");
  // A transaction may spread over several lines, each with one side blank, so the balance can be
  // judged only over all lines of the same number. Here the debits exceed the credits by one cent.
  ReplaceJournal(f, {JournalRecord{{1989, 7, 15}, 1, "600001", "", 100.0, ContinuationMemo},
                     JournalRecord{{1989, 7, 15}, 1, "", "100001", 99.99, "Rent"}});
  TempDir scratch;
  const Ran r = Export(scratch, "--journal", f.t.driveC.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("transaction 1 (lines 1 to 2) does not balance: debits 100.00, credits 99.99"),
            std::string::npos) << r.err;
  EXPECT_EQ(Export(scratch, "--csv-journal", f.t.driveC.path()).status, 0);  // the lines themselves are fine
}

TEST(TfdexportCsv, ChartAndJournalLinesByteForByte) {
  LedgerFixture f;
  WriteSmallLedger(f, "Cash, \"petty\"", "Rent", "Fund balance", 250.0, "Rent\r\nJuly");
  ReplaceJournal(f, {JournalRecord{{1989, 7, 15}, 1, "600001", "", 60.0, ContinuationMemo},
                     JournalRecord{{1989, 7, 15}, 1, "600001", "", 40.0, ContinuationMemo},
                     JournalRecord{{1989, 7, 15}, 1, "", "100001", 100.0, "Rent\r\nJuly"}});
  TempDir scratch;
  const Ran chart = Export(scratch, "--csv", f.t.driveC.path());
  EXPECT_EQ(chart.status, 0) << chart.err;
  // A title with a comma or quotes is quoted and its quotes doubled, while plain text stays bare.
  // Account 400000 is expected although WriteSmallLedger does not add it.
  EXPECT_EQ(chart.out,
            "account,class,program,fund,title,debitCredit,yearToDateBalance,periodBalance,yearlyBudget,periodBudget\r\n"
            "100001,ASSETS,0,01,\"Cash, \"\"petty\"\"\",D,150.00,0.00,0.00,0.00\r\n"
            "300001,FUND BALANCES,0,01,Fund balance,C,250.00,0.00,0.00,0.00\r\n"
            "400000,CLEARING ACCOUNTS,0,00,Interfund Clearing Account,C,0.00,0.00,0.00,0.00\r\n"
            "500001,REVENUES,0,01,Gifts,C,0.00,0.00,600.00,150.00\r\n"
            "600001,EXPENSES,0,01,Rent,D,100.00,100.00,1200.00,300.00\r\n");
  const Ran lines = Export(scratch, "--csv-journal", f.t.driveC.path());
  EXPECT_EQ(lines.status, 0) << lines.err;
  // A continuation line's memo comes out empty, and the carriage return and line feed inside the
  // last memo become two blanks, so a memo cannot break its row.
  EXPECT_EQ(lines.out,
            "line,date,transaction,debitAccount,creditAccount,amount,memo\r\n"
            "1,1989-07-15,1,600001,,60.00,\r\n"
            "2,1989-07-15,1,600001,,40.00,\r\n"
            "3,1989-07-15,1,,100001,100.00,Rent  July\r\n");
}

// The accounts handed one at a time, in the index's order or as LEDGER.TFD stores them.
std::string ReadNumbers(Dos& dos, bool asStored, std::vector<std::string>& numbers) {
  ControlRecord control;
  bool undone = false;
  // Both readers get this same function, so the two lists differ only in the order of the calls.
  // It refers to the caller's list, which the last function below empties, so whatever is handed
  // over after that starts afresh.
  const EachAccount each = [&numbers](AccountRecord& a) { numbers.push_back(a.accountNumber); };
  return ReadStandingBooks(
      dos, control, [&](Ledger& l) { return asStored ? ReadEachAccountAsStored(l, each) : ReadEachAccount(l, each); },
      undone, [&numbers] { numbers.clear(); });
}

TEST(TfdexportReading, EachAccountComesOnceInTheIndexsOrderOrAsStoredAndAWrongRecordIsRefusedEitherWay) {
  struct Case {
    const char* name;
    std::function<void(std::string& ledger)> spoil;  // LEDGER.TFD's bytes
    const char* message;
  };
  const size_t length = AccountRecordSize;
  const Case cases[] = {
      {"sound", [](std::string&) {}, ""},
      {"two records swapped",
       [&](std::string& ledger) {
         // Record 0 is the header, so this swaps the fifth and ninth accounts. Both records stay
         // well formed and no number is lost; only the index now leads from a key to the wrong
         // record, which shows when the key is compared with the number in the record.
         std::swap_ranges(ledger.begin() + ptrdiff_t(5 * length), ledger.begin() + ptrdiff_t(6 * length),
                          ledger.begin() + ptrdiff_t(9 * length));
       },
       "INDEX.TFD is damaged: key "},
      {"two records of different runs swapped",
       [&](std::string& ledger) {
         std::swap_ranges(ledger.begin() + ptrdiff_t(1100 * length), ledger.begin() + ptrdiff_t(1101 * length),
                          ledger.begin() + ptrdiff_t(2300 * length));
       },
       "INDEX.TFD is damaged: key "},
      {"an impossible amount",
       [&](std::string& ledger) {
         AccountRecord a = DecodeAccountRecord(
             std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(ledger.data()) + 2100 * length, length));
         // Real6 can hold this value, so the record still encodes and decodes; only a check of the
         // amount's size can find it. The replacement has the same length, which keeps the later
         // records in place.
         a.periodBudget = Real6(5e12);
         const AccountBytes bytes = EncodeAccountRecord(a);
         ledger.replace(2100 * length, length, reinterpret_cast<const char*>(bytes.data()), length);
       },
       "LEDGER.TFD is damaged: account "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDos t;
    // Enough records that reading them as stored takes several runs of the file.
    WriteLargeLedger(t.dos, 2500, 20, 2);
    std::string ledger = t.FileBytes("LEDGER.TFD");
    // The numbers as stored: each record after the header, its number a counted text at 4.
    std::vector<std::string> stored;
    // Starting at `length` skips the header record. The cast keeps the length byte from being
    // taken as negative, which would turn into a huge size.
    for (size_t at = length; at + length <= ledger.size(); at += length)
      stored.push_back(ledger.substr(at + 5, uint8_t(ledger[at + 4])));
    ASSERT_EQ(stored.size(), 2500u);
    std::vector<std::string> sorted = stored;
    std::sort(sorted.begin(), sorted.end());
    // If the two orders were the same, the checks below could not tell one way of reading from the
    // other.
    ASSERT_NE(stored, sorted) << "a ledger whose records are not in number order";
    c.spoil(ledger);
    WriteHostFile(t.File("LEDGER.TFD"), ledger);
    std::vector<std::string> inOrder, asStored;
    const std::string inOrderFailure = ReadNumbers(t.dos, false, inOrder);
    const std::string asStoredFailure = ReadNumbers(t.dos, true, asStored);
    if (*c.message == '\0') {
      EXPECT_EQ(inOrderFailure, "");
      EXPECT_EQ(asStoredFailure, "");
      EXPECT_EQ(inOrder, sorted);
      EXPECT_EQ(asStored, stored);
    } else {
      // rfind from position 0 tests for a prefix. The messages go on with details of the record
      // concerned, which are not compared.
      EXPECT_EQ(inOrderFailure.rfind(c.message, 0), 0u) << inOrderFailure;
      EXPECT_EQ(asStoredFailure.rfind(c.message, 0), 0u) << asStoredFailure;
    }
  }
}

TEST(TfdexportReading, ReadsAndClosesWithoutWritingAnyFile) {
  TestDos t;
  WriteLargeLedger(t.dos, 300, 500, 2);
  // Writing the ledger counted as writes to these same files, so the counters must start again
  // just before the reading.
  t.files->ResetCounts();
  Books books;
  EXPECT_EQ(ReadBooks(t.dos, books), "");
  EXPECT_EQ(books.accounts.size(), 300u);
  EXPECT_EQ(books.journal.size(), 500u);
  for (const char* name : {"SCR.TFD", "LEDGER.TFD", "INDEX.TFD", "TRANJRNL.TFD"}) {
    // This also shows that the counters see the file at all, without which the zero writes below
    // would prove nothing.
    EXPECT_GT(t.files->CountsFor(name).reads, 0u) << name;
    EXPECT_EQ(t.files->CountsFor(name).writes, 0u) << name;
  }
}

TEST(Tfdexport, MissingOrDamagedFilesAreRefusedWithStatus2AndLeftAlone) {
  struct Case {
    const char* name;
    std::function<void(LedgerFixture&)> spoil;
    const char* message;
  };
  // Bytes are overwritten in place and the file keeps its size, so the refusal comes from the
  // changed value and not from a check of the length. Replacements that contain a zero byte need a
  // string built with an explicit length.
  auto replace = [](LedgerFixture& f, const char* file, size_t at, std::string bytes) {
    std::string content = f.t.FileBytes(file);
    content.replace(at, bytes.size(), bytes);
    WriteHostFile(f.File(file), content);
  };
  const Case cases[] = {
      {"no SCR.TFD", [](LedgerFixture& f) { std::filesystem::remove(f.File("SCR.TFD")); }, "SCR.TFD is missing"},
      {"no LEDGER.TFD", [](LedgerFixture& f) { std::filesystem::remove(f.File("LEDGER.TFD")); }, "LEDGER.TFD is missing"},
      {"no INDEX.TFD", [](LedgerFixture& f) { std::filesystem::remove(f.File("INDEX.TFD")); }, "INDEX.TFD is missing"},
      {"no TRANJRNL.TFD with a line counted", [](LedgerFixture& f) { std::filesystem::remove(f.File("TRANJRNL.TFD")); },
       "TRANJRNL.TFD is damaged: it holds 0 lines where SCR.TFD counts 1"},
      {"SCR.TFD cut short", [](LedgerFixture& f) { std::filesystem::resize_file(f.File("SCR.TFD"), 120); },
       "SCR.TFD is damaged"},
      {"LEDGER.TFD not whole records",
       [](LedgerFixture& f) { std::filesystem::resize_file(f.File("LEDGER.TFD"), 66 * 3 - 1); },
       "LEDGER.TFD is damaged"},
      {"LEDGER.TFD of another record length", [&](LedgerFixture& f) { replace(f, "LEDGER.TFD", 12, "\x40"); },
       "LEDGER.TFD is damaged: it was made with another record length"},
      {"index root beyond the file", [&](LedgerFixture& f) { replace(f, "INDEX.TFD", 8, std::string("\x09\x00", 2)); },
       "INDEX.TFD is damaged"},
      {"index page with 200 items", [&](LedgerFixture& f) { replace(f, "INDEX.TFD", 725, "\xc8"); },
       "INDEX.TFD is damaged"},
      {"journal shorter than counted", [](LedgerFixture& f) { std::filesystem::resize_file(f.File("TRANJRNL.TFD"), 0); },
       "TRANJRNL.TFD is damaged: it holds 0 lines where SCR.TFD counts 1"},
      {"journal longer than counted",
       [](LedgerFixture& f) {
         // WriteJournal is called alone, not through ReplaceJournal, so the control record still
         // counts one line.
         f.WriteJournal({JournalRecord{{1989, 7, 15}, 1, "600001", "100001", 100.0, "Rent"},
                         JournalRecord{{1989, 7, 16}, 2, "600001", "100001", 5.0, "Rent"}});
       },
       "TRANJRNL.TFD is damaged: it holds 2 lines where SCR.TFD counts 1"},
      {"last transaction number behind the journal", [&](LedgerFixture& f) { replace(f, "SCR.TFD", 40, std::string(2, '\0')); },
       "SCR.TFD is damaged: TRANJRNL.TFD ends with transaction 1 where SCR.TFD says 0"},
      {"journal date of month 13", [&](LedgerFixture& f) { replace(f, "TRANJRNL.TFD", 2, std::string("\x0d\x00", 2)); },
       "TRANJRNL.TFD is damaged: line 1 has a date that cannot be"},
  };
  for (const Case& c : cases) {
    LedgerFixture f;
    WriteSmallLedger(f, "Cash", "Rent", "Fund balance", 250.0, "Rent");
    c.spoil(f);
    // The snapshot follows the spoiling, so it holds the damaged state that the three runs must
    // leave as it is.
    const std::map<std::string, std::string> before = AllFiles(f.t.driveC.path());
    TempDir scratch;
    // Every format must refuse every case: even --csv, which prints only the chart, fails on a
    // damaged journal.
    for (const char* format : {"--journal", "--csv", "--csv-journal"}) {
      const Ran r = Export(scratch, format, f.t.driveC.path());
      EXPECT_EQ(r.status, 2) << c.name << " " << format;
      EXPECT_EQ(r.out, "") << c.name << " " << format;
      EXPECT_EQ(r.err.rfind("tfdexport: " + f.t.driveC.path() + ": " + c.message, 0), 0u)
          << c.name << " " << format << ": " << r.err;
    }
    EXPECT_EQ(AllFiles(f.t.driveC.path()), before) << c.name;  // nothing written, no MORVELT.ERR
  }
  TempDir scratch;
  const Ran nowhere = Export(scratch, "--journal", scratch.File("no such folder"));
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_NE(nowhere.err.find("no such folder: No such file or directory"), std::string::npos) << nowhere.err;
  // A folder without a format is not enough: the program prints its usage and ends with the same
  // status 2 as a refusal.
  const Ran usage = RunCommand(scratch, "'" + BinDir() + "/tfdexport' '" + scratch.path() + "'");
  EXPECT_EQ(usage.status, 2);
  EXPECT_NE(usage.err.find("usage: tfdexport --journal [DIR]"), std::string::npos) << usage.err;
}

// Standard output sent to a file of the books (here appended to, as >> does) is
// refused before anything is written there.
TEST(Tfdexport, StandardOutputIntoTheBooksIsRefused) {
  LedgerFixture f;
  const std::string control = f.t.FileBytes("SCR.TFD");
  TempDir scratch;
  // Export cannot be used here, since it sends standard output to a scratch file. With >> the
  // shell opens SCR.TFD without emptying it, so the program still finds whole books; a single >
  // would have cut the file to nothing before the program started.
  const std::string command = "'" + BinDir() + "/tfdexport' --csv '" + f.t.driveC.path() + "' >> '" +
                              f.File("SCR.TFD") + "' 2> '" + scratch.File("err.txt") + "'";
  const int status = std::system(command.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
  EXPECT_NE(ReadHostFile(scratch.File("err.txt")).find("standard output: it is SCR.TFD of the books"),
            std::string::npos)
      << ReadHostFile(scratch.File("err.txt"));
  // Comparing inside EXPECT_TRUE keeps the file's binary content out of the failure message.
  EXPECT_TRUE(f.t.FileBytes("SCR.TFD") == control);
}

}  // namespace
}  // namespace tf
