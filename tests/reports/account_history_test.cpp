// The account history on books made from known opening balances and postings, part
// of the year cleared into a history file: the balances the test works out from its
// own postings, the printed layout, and what the report says once that file is gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "console/dates.h"
#include "ledger/closes.h"
#include "reports/account_history.h"
#include "reports/printer_output.h"
#include "tests/reports/report_fixture.h"
#include "tests/support/binary_run.h"

namespace tf {
namespace {

// Posts five transactions through a ledger fixture, moves the first three into a history file, and
// checks that account histories read back match balances recomputed from the same two tables.
// HistoryLedger builds the books in its constructor; Read then fills an AccountHistories, which
// Printed turns into printer text, so Read has to come first. Two tests also run the tfdreport
// program on the same folder and look for the text the in-process report gave. The last test
// covers the choice of accounts by range and the parsing of range text.
struct Posting {
  CalendarDate date;
  LedgerFixture::PostingLines debits, credits;
  std::string memo;
};

// The balance is stated on the account's own side, so a credit account with a normal balance is
// positive here too.
struct Opening {
  std::string number, title, side;
  double balance;
};

// The books start in balance: the debit of 1,000.00 equals the credits of 250.00 and 750.00.
const std::vector<Opening> Openings = {
    {"100000", "Cash in bank", "D", 1000.00},  {"210000", "Accounts payable", "C", 250.00},
    {"300000", "Fund balance", "C", 750.00},   {"500000", "Donations", "C", 0},
    {"610105", "Rent", "D", 0},
};

// Transactions 1 to 3 are cleared into TR00003.TFD, 4 and 5 stay in the journal.
const std::vector<Posting> Postings = {
    {{1989, 2, 1}, {{"100000", 500.00}}, {{"500000", 500.00}}, "Donation"},
    {{1989, 2, 15}, {{"610105", 300.00}}, {{"100000", 300.00}}, "Rent - February"},
    {{1989, 3, 1}, {{"610105", 200.00}}, {{"100000", 150.00}, {"210000", 50.00}}, "Rent, part on account"},
    {{1989, 4, 10}, {{"210000", 50.00}}, {{"100000", 50.00}}, "Pay the balance"},
    {{1989, 4, 20}, {{"100000", 75.25}}, {{"500000", 75.25}}, "Donation"},
};
// A count of postings, not an index. The name TR00003.TFD, the gap {1, 3} and the "1 TO 3"
// messages below follow from it and must change with it.
constexpr size_t ClearedAfter = 3;

// One of debit and credit is 0 on a line; balance is the account's balance after that line.
struct ExpectedLine {
  CalendarDate date;
  int16_t number;
  double debit, credit, balance;
  std::string memo;
};

// Each account's lines worked out from the postings: a line on the account's own side
// raises its balance, one on the other side lowers it.
std::map<std::string, std::vector<ExpectedLine>> ExpectedLines() {
  std::map<std::string, double> balance;
  std::map<std::string, std::string> side;
  for (const Opening& o : Openings) {
    balance[o.number] = o.balance;
    side[o.number] = o.side;
  }
  std::map<std::string, std::vector<ExpectedLine>> lines;
  int16_t number = 0;
  for (const Posting& p : Postings) {
    // Raised before use, so the first posting is transaction 1, as in the ledger, whose counter
    // HistoryLedger sets to 0.
    ++number;
    for (const bool debit : {true, false})
      for (const auto& [account, amount] : debit ? p.debits : p.credits) {
        // The comparison is true when the line is on the account's own side. Payables, a credit
        // account, go from 250.00 to 300.00 with the credit of transaction 3 and back to 250.00
        // with the debit of transaction 4.
        balance[account] += (side[account] == "D") == debit ? amount : -amount;
        lines[account].push_back({p.date, number, debit ? amount : 0, debit ? 0 : amount, balance[account], p.memo});
      }
  }
  return lines;
}

struct HistoryLedger : ReportLedger {
  HistoryLedger() {
    // The expected lines and printed layouts number transactions from 1, so the counter is reset
    // before anything is posted.
    ChangeControl([](ControlRecord& c) { c.lastTransactionNumber = 0; });
    for (const Opening& o : Openings) Add(o.number, o.title, o.side, o.balance);
    for (size_t i = 0; i < Postings.size(); ++i) {
      const Posting& p = Postings[i];
      f.Post(p.date, p.debits, p.credits, p.memo);
      // Clearing happens between postings 3 and 4, so a history must join lines from the history
      // file with lines from the journal.
      if (i + 1 == ClearedAfter) Clear();
    }
  }
  void Clear() {
    RunToEnd(f.t.dos, [&] {
      OpenAccountFiles(f.ledger);
      OpenJournal(f.ledger);
      ClearJournal(f.ledger);
      CloseJournal(f.ledger);
      CloseAccountFiles(f.ledger);
    });
  }
  // The data and the report with the books open as the readers open them.
  std::string Read(const std::vector<AccountRange>& ranges, AccountHistories& h) {
    // Set inside the callback and returned after the files are closed; empty means the histories
    // were read.
    std::string failure;
    RunToEnd(f.t.dos, [&] {
      OpenAccountFiles(f.ledger);
      OpenJournal(f.ledger);
      failure = ReadAccountHistories(f.ledger, ranges, h);
      CloseJournal(f.ledger);
      CloseAccountFiles(f.ledger);
    });
    return failure;
  }
  std::string Printed(const AccountHistories& h) {
    // Drops earlier printer output, so the result holds this report alone.
    f.t.printer.data.clear();
    Reports r(f.ledger);
    RunToEnd(f.t.dos, [&] {
      // The journal stays closed here: the transaction lines were already gathered into h by Read.
      OpenAccountFiles(f.ledger);
      PrintAccountHistories(r, h);
      EndPrintJob(r);
      CloseAccountFiles(f.ledger);
    });
    return f.t.printer.data;
  }
};

const std::vector<AccountRange> Everything = {{"000000", "999999"}};

TEST(AccountHistory, StartAndRunningBalancesAreThoseOfTheOpeningsAndPostingsAcrossTheHistoryFile) {
  HistoryLedger p;
  // Without this file the test would not cross from history to journal, so it stops here.
  ASSERT_TRUE(HostFileExists(p.f.File("TR00003.TFD")));
  AccountHistories h;
  ASSERT_EQ(p.Read(Everything, h), "");
  EXPECT_TRUE(h.BalancesKnown());
  EXPECT_EQ(h.historyFiles, std::vector<std::string>{"C:TR00003.TFD"});
  std::map<std::string, std::vector<ExpectedLine>> expected = ExpectedLines();
  ASSERT_EQ(h.accounts.size(), Openings.size() + 1);  // and the clearing account
  for (const AccountHistory& a : h.accounts) {
    SCOPED_TRACE(a.accountNumber);
    const auto opening = std::find_if(Openings.begin(), Openings.end(), [&](const Opening& o) { return o.number == a.accountNumber; });
    // The clearing account is not in Openings and is expected to start at 0.
    EXPECT_EQ(a.startBalance.value(), opening == Openings.end() ? 0.0 : opening->balance);
    EXPECT_EQ(a.yearToDateBalance.value(), p.f.ReadAccount(a.accountNumber).yearToDateBalance.value());
    // An account without postings, such as 300000, gets an empty list from the map and must have
    // no lines.
    const std::vector<ExpectedLine>& lines = expected[a.accountNumber];
    // Stops on a difference, because the loop below indexes both lists by the expected size.
    ASSERT_EQ(a.lines.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(a.lines[i].date, lines[i].date);
      EXPECT_EQ(a.lines[i].transactionNumber, lines[i].number);
      EXPECT_EQ(a.lines[i].memo, lines[i].memo);
      EXPECT_DOUBLE_EQ(a.lines[i].debit.value(), lines[i].debit);
      EXPECT_DOUBLE_EQ(a.lines[i].credit.value(), lines[i].credit);
      EXPECT_DOUBLE_EQ(a.lines[i].balance.value(), lines[i].balance);
    }
    // The last running balance must meet the year-to-date balance; back() needs at least one line.
    if (!lines.empty()) {
      EXPECT_DOUBLE_EQ(a.yearToDateBalance.value(), lines.back().balance);
    }
  }
}

// The cash account's block: its start, its five lines, its year to date.
std::string CashBlock() {
  const auto line = [](std::string date, std::string number, std::string memo, std::string debit, std::string credit,
                       std::string balance) {
    std::string text = Line({{1, date}, Ending(17, number), {20, memo}, Ending(132, balance)});
    // Overwrites blanks in the finished line, keeping its length so later columns stay put. A
    // debit of "500.00" has 6 characters and starts at index 95, which fills columns 96 to 101.
    if (!debit.empty()) text.replace(101 - debit.size(), debit.size(), debit);
    if (!credit.empty()) text.replace(116 - credit.size(), credit.size(), credit);
    return text + CRLF;
  };
  return Line({{1, "100000  Cash in bank"}, {72, "Balance at  1/ 1/1989"}, Ending(132, "1,000.00")}) + CRLF +
         line(" 2/ 1/1989", "1", "Donation", "500.00", "", "1,500.00") +
         line(" 2/15/1989", "2", "Rent - February", "", "300.00", "1,200.00") +
         line(" 3/ 1/1989", "3", "Rent, part on account", "", "150.00", "1,050.00") +
         line(" 4/10/1989", "4", "Pay the balance", "", "50.00", "1,000.00") +
         line(" 4/20/1989", "5", "Donation", "75.25", "", "1,075.25") +
         Line({{20, "Year-to-date balance"}, Ending(132, "1,075.25")}) + CRLF + CRLF;
}

TEST(AccountHistory, PrintsEachAccountInTheHouseLayoutAndTfdreportPrintsTheSame) {
  HistoryLedger p;
  AccountHistories h;
  ASSERT_EQ(p.Read({{"100000", "100000"}}, h), "");
  const std::string printed = p.Printed(h);
  const std::string header =
      Line({{1, "Hillside Community Services"}, {123, "Page"}, Ending(132, "1")}) + CRLF +
      Line({{1, "12-3456789"}, {58, "ACCOUNT HISTORY"}, {119, TestRunStamp}}) + CRLF +
      Line({{1, "Eff. date:  4/20/1989"}, Ending(132, "Last Tran: 5")}) + CRLF + CRLF +
      Line({{1, "Date"}, Ending(17, "Tran"), {20, "Memo"}, Ending(101, "Debit"), Ending(116, "Credit"),
            Ending(132, "Balance")}) +
      CRLF + CRLF;
  EXPECT_EQ(printed, "\x0f" + header + CashBlock() + "\f\x12");

  BinaryRun run;
  run.program = BinaryPath("tfdreport");
  run.args = {"--account", "100000", p.f.t.driveC.path()};
  // The whole output is compared, run stamp included, so the program needs a fixed clock.
  run.environment = {{"DOS_CLOCK", "1995-06-15T10:00:00"}};
  const BinaryOutcome tool = RunBinary(run);
  ASSERT_EQ(tool.status, 0) << tool.errors;
  EXPECT_EQ(tool.output, printed);
}

TEST(AccountHistory, WithTheHistoryFileGoneTheReportNamesTheMissingLinesInsteadOfBalances) {
  HistoryLedger p;
  std::filesystem::remove(p.f.File("TR00003.TFD"));
  AccountHistories h;
  // A missing history file is not a failure of the read; the gap is reported in h.missing, with
  // both ends included.
  ASSERT_EQ(p.Read({{"100000", "100000"}}, h), "");
  EXPECT_EQ(h.missing, (std::vector<MissingTransactions>{{1, 3}}));
  EXPECT_FALSE(h.BalancesKnown());
  const std::string printed = p.Printed(h);
  // The start balance and the running balances are left out, while the year-to-date balance still
  // prints.
  const std::string block =
      Line({{1, "100000  Cash in bank"}}) + CRLF +
      Line({{20, "BALANCES NOT KNOWN: NO JOURNAL OF THE FOLDER HOLDS TRANSACTIONS 1 TO 3"}}) + CRLF +
      Line({{1, " 4/10/1989"}, Ending(17, "4"), {20, "Pay the balance"}, Ending(116, "50.00")}) + CRLF +
      Line({{1, " 4/20/1989"}, Ending(17, "5"), {20, "Donation"}, Ending(101, "75.25")}) + CRLF +
      Line({{20, "Year-to-date balance"}, Ending(132, "1,075.25")}) + CRLF + CRLF;
  EXPECT_NE(printed.find(block), std::string::npos) << printed;

  BinaryRun run;
  run.program = BinaryPath("tfdreport");
  run.args = {"--account", "100000", p.f.t.driveC.path()};
  const BinaryOutcome tool = RunBinary(run);
  EXPECT_EQ(tool.status, 0);
  EXPECT_NE(tool.output.find(block), std::string::npos);
  EXPECT_NE(tool.errors.find("transactions 1 to 3 are in no journal of the folder"), std::string::npos) << tool.errors;
}

TEST(AccountHistory, RangesTakeEachAccountOnceAndOneWithoutAccountsIsRefused) {
  HistoryLedger p;
  AccountHistories h;
  // The ranges overlap and are out of order: 300000 and 500000 are each covered twice, yet appear
  // once, in ascending order. Both ends of a range count, as 100000 and 610105 show.
  ASSERT_EQ(p.Read({{"300000", "610105"}, {"100000", "300000"}, {"500000", "500000"}}, h), "");
  std::vector<std::string> numbers;
  for (const AccountHistory& a : h.accounts) numbers.push_back(a.accountNumber);
  EXPECT_EQ(numbers, (std::vector<std::string>{"100000", "210000", "300000", "400000", "500000", "610105"}));
  // A refused range is named by both ends, or as a single number when the ends are equal.
  EXPECT_EQ(p.Read({{"700000", "799999"}}, h), "no account from 700000 to 799999");
  EXPECT_EQ(p.Read({{"100001", "100001"}}, h), "no account numbered 100001");

  struct Case {
    const char* text;
    bool valid;
  };
  // Each end needs exactly six digits, and the first may equal but not exceed the second.
  for (const Case c : {Case{"100000", true}, Case{"100000-199999", true}, Case{"100000-100000", true},
                       Case{"10000", false}, Case{"1000000", false}, Case{"10000a", false}, Case{"200000-100000", false},
                       Case{"100000-", false}, Case{"-100000", false}, Case{"", false}}) {
    AccountRange range;
    EXPECT_EQ(ParseAccountRange(c.text, range), c.valid) << c.text;
  }
}

}  // namespace
}  // namespace tf
