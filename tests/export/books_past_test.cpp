// The books' past: a ledger taken through two year-end closes and several journal
// clearings by the ledger's own code, then read back by the built tools. hledger on
// tfdexport --history gives tfd's trial balance and each year's closing income
// statement; tfdreport prints each history file as tfd printed it before clearing it,
// and every account's history of the current year ends at its stored balance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "ledger/data_files.h"
#include "reports/reports.h"
#include "reports/year_end_printing.h"
#include "tests/reports/wait_keys_only.h"
#include "tests/support/binary_run.h"
#include "tests/support/ledger/ledger_fixture.h"
#include "tests/support/test_dos.h"

namespace tf {
namespace {

using Amounts = std::vector<std::pair<std::string, double>>;
using Figures = std::map<std::string, int64_t>;  // account number to cents, debits positive

constexpr const char* Clock = "1995-06-15T10:00:00";  // the test machine's clock

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

int64_t CentsOf(std::string text) {
  std::erase(text, ',');
  return std::llround(std::stod(text) * 100);
}

// A ledger of three fiscal years, 1989 to 1991, with every journal cleared as the
// bookkeeper clears it: after the journal report, from the year-end close, and when
// the close finds the journal full. What tfd printed is kept.
struct PastLedger {
  PastLedger() {
    InstallLedgerHangUpHook(f.ledger);
    f.t.dos.keyboard = &waitKeysOnly;
    ControlRecord c = JulyControlRecord();
    c.federalEmployerId = "123456789";
    c.periodStart = {1989, 12, 1};
    c.periodEnd = {1989, 12, 31};
    f.WriteControl(c);
    Add("100000", "Cash in bank", "D", 5300);
    Add("300000", "Fund balance", "C", 5000);
    Add("300105", "Fund balance 1-05", "C", 0);
    Add("500000", "Donations", "C", 300);  // the books began with the year's first donations in
    Add("510105", "Grants", "C", 0);
    Add("600000", "Supplies", "D", 0);
    Add("610105", "Rent", "D", 0);

    Post({1989, 2, 10}, {{"100000", 1000}}, {{"500000", 1000}}, "Donation");
    Post({1989, 3, 15}, {{"610105", 400}}, {{"100000", 400}}, "Rent - March");
    PrintAndClear("TR00002.TFD");
    Post({1989, 6, 20}, {{"100000", 2500}}, {{"510105", 2500}}, "County grant");
    Post({1989, 7, 1}, {{"600000", 150.25}}, {{"100000", 150.25}}, "Supplies");
    Post({1989, 9, 9}, {{"100000", 700}}, {{"500000", 200}, {"510105", 500}}, "Deposit");
    PrintAndClear("TR00005.TFD");
    Post({1989, 11, 30}, {{"610105", 400}}, {{"100000", 400}}, "Rent - November");
    // Not printed first; the closing lines printed and cleared after the close.
    CloseYear(1989, "n" + Dates(1990) + " yy ", {"TR00008.TFD"});

    Post({1990, 1, 15}, {{"100000", 3000}}, {{"510105", 3000}}, "Grant 1990");
    Post({1990, 2, 1}, {{"610105", 450}}, {{"100000", 450}}, "Rent - February");
    PrintAndClear("TR00010.TFD");
    Post({1990, 5, 5}, {{"600000", 80}}, {{"100000", 80}}, "Paper");
    Post({1990, 6, 6}, {{"100000", 120}}, {{"500000", 120}}, "Donation");
    // A journal of five entries: the close fills it twice, part way through each of
    // its transactions; the closing printout is not cleared.
    ControlRecord small = f.ReadControl();
    small.journalCapacity = 5;
    f.WriteControl(small);
    CloseYear(1990, "n" + Dates(1991) + "  yy  yy n ", {"TR00012.TFD", "TR00013.TFD"});

    Post({1991, 1, 10}, {{"100000", 50}}, {{"500000", 50}}, "Donation");
    Post({1991, 2, 20}, {{"600000", 30}}, {{"100000", 30}}, "Pens");
  }

  static std::string Dates(int nextYear) {
    const std::string y = std::to_string(nextYear);
    return "0131" + y + "{ENTER}1231" + y + "{ENTER} ";
  }

  void Add(const std::string& number, const std::string& title, const std::string& side, double yearToDate) {
    AccountRecord a;
    a.accountNumber = number;
    a.title = title;
    a.debitCredit = side;
    a.yearToDateBalance = Real6(yearToDate);
    f.AddAccount(a);
  }

  void Post(CalendarDate date, const Amounts& debits, const Amounts& credits, const std::string& memo) {
    f.Post(date, debits, credits, memo);
  }

  // The printer's jobs from byte `from` on.
  std::vector<std::string> JobsFrom(size_t from) const {
    std::vector<std::string> jobs;
    for (const size_t end : f.t.printer.jobEnds)
      if (end > from) {
        jobs.push_back(f.t.printer.data.substr(from, end - from));
        from = end;
      }
    return jobs;
  }

  // The journal report and its clearing, as choice 2 prints them.
  void PrintAndClear(const std::string& historyFile) {
    const size_t from = f.t.printer.data.size();
    f.t.Keys("yy ");
    RunToEnd(f.t.dos, [&] {
      Reports r(f.ledger);
      OpenAccountFiles(f.ledger);
      OpenJournal(f.ledger);
      PrintJournal(r);
      CloseJournal(f.ledger);
      CloseAccountFiles(f.ledger);
    });
    printedBeforeClearing[historyFile] = f.t.printer.data.substr(from);
  }

  // The year-end close with its reports; `clearings` are the history files its journal
  // printouts became, in order.
  void CloseYear(int year, const std::string& keys, const std::vector<std::string>& clearings) {
    const size_t from = f.t.printer.data.size();
    f.t.Keys(keys);
    ASSERT_EQ(RunToEnd(f.t.dos, [&] { CloseYearWithReports(f.ledger); }), -1);
    const std::vector<std::string> jobs = JobsFrom(from);
    ASSERT_GE(jobs.size(), 5u);
    incomeStatements[year] = jobs[1];  // after the trial balance
    size_t cleared = 0;
    for (const std::string& job : jobs)
      if (job.find("TRANSACTION JOURNAL") != std::string::npos && cleared < clearings.size())
        printedBeforeClearing[clearings[cleared++]] = job;
    ASSERT_EQ(cleared, clearings.size());
  }

  LedgerFixture f;
  WaitKeysOnly waitKeysOnly{f.t.keyboard};
  std::map<std::string, std::string> printedBeforeClearing;  // history file -> its journal report
  std::map<int, std::string> incomeStatements;               // year -> the closing income statements
};

BinaryOutcome Tool(const std::string& program, const std::vector<std::string>& args, const std::string& directory = {}) {
  BinaryRun run;
  run.program = BinaryPath(program);
  run.args = args;
  run.directory = directory;
  run.environment = {{"DOS_CLOCK", Clock}};
  return RunBinary(run);
}

std::string Hledger(const std::string& journal, const std::string& args) {
  std::string out;
  FILE* p = popen(("hledger -f '" + journal + "' " + args + " -O csv 2>&1").c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  EXPECT_EQ(pclose(p), 0) << args << "\n" << out;
  return out;
}

// hledger's CSV rows "class:NNNNNN Title","amount".
Figures HledgerBalances(const std::string& csv) {
  Figures f;
  const std::regex row(R"re(^"[a-z ]+:(\d{6})[^"]*","(-?[\d.]+)")re");
  for (const std::string& line : LinesOf(csv)) {
    std::smatch m;
    if (std::regex_search(line, m, row) && CentsOf(m[2]) != 0) f[m[1]] = CentsOf(m[2]);
  }
  return f;
}

// The trial balance: an amount ending in the debit column (55) as it stands, in the
// credit column (72) negated.
Figures TrialBalance(const std::string& printed) {
  Figures f;
  for (const std::string& line : LinesOf(printed)) {
    if (!std::regex_search(line, std::regex(R"(^\d{6}  )"))) continue;
    const size_t end = line.find_last_not_of(' ');
    const size_t start = line.find_last_of(' ', end) + 1;
    const int64_t cents = CentsOf(line.substr(start, end + 1 - start));
    if (cents != 0) f[line.substr(0, 6)] = end + 1 == 55 ? cents : -cents;
  }
  return f;
}

// The income statements' year-to-date column (the second amount of an account line;
// percentages end in "%"), debits positive: revenues are credits.
Figures YearToDate(const std::string& printed) {
  Figures f;
  const std::regex amount(R"((^|\s)(-?[\d,]+\.\d\d)(?=\s|$))");
  for (const std::string& line : LinesOf(printed)) {
    if (!std::regex_search(line, std::regex(R"(^[56]\d{5}  )"))) continue;
    std::vector<int64_t> amounts;
    for (std::sregex_iterator it(line.begin(), line.end(), amount), end; it != end; ++it)
      amounts.push_back(CentsOf((*it)[2]));
    if (amounts.size() >= 2 && amounts[1] != 0) f[line.substr(0, 6)] = line[0] == '5' ? -amounts[1] : amounts[1];
  }
  return f;
}

Figures OfRevenuesAndExpenses(const Figures& all) {
  Figures f;
  for (const auto& [number, cents] : all)
    if (number[0] == '5' || number[0] == '6') f[number] = cents;
  return f;
}

class BooksPast : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { books = new PastLedger; }
  static void TearDownTestSuite() {
    delete books;
    books = nullptr;
  }
  static PastLedger* books;
  const std::string dir = books->f.t.driveC.path();
  TempDir scratch;

  // The folder's books with `removed` left out, in a folder of its own.
  std::string CopyWithout(const std::string& removed) {
    const std::string copy = scratch.File("copy");
    std::filesystem::copy(dir, copy);
    std::filesystem::remove(copy + "/" + removed);
    return copy;
  }
};
PastLedger* BooksPast::books = nullptr;

TEST_F(BooksPast, TheClosesAndClearingsLeftEveryHistoryFile) {
  for (const char* name : {"TR00002.TFD", "TR00005.TFD", "TR00008.TFD", "TR00010.TFD", "TR00012.TFD", "TR00013.TFD"})
    EXPECT_TRUE(HostFileExists(books->f.File(name))) << name;
EXPECT_EQ(books->f.ReadControl().lastTransactionNumber, 16);
  EXPECT_EQ(books->f.ReadControl().fiscalYearStart, (CalendarDate{1991, 1, 1}));
  // jrnlinfo reads a history file as it reads the journal: this one holds the end of the
  // 1990 revenue closing and the start of the expense closing.
  const BinaryOutcome info = Tool("jrnlinfo", {"TR00013.TFD"}, dir);
  EXPECT_NE(info.output.find("numbered from 13 through 14"), std::string::npos) << info.output;
}

TEST_F(BooksPast, HledgerOnTheExportWithTheHistoryGivesTheTrialBalanceAndEachYearsClosingIncomeStatement) {
  const BinaryOutcome exported = Tool("tfdexport", {"--journal", "--history", dir});
  ASSERT_EQ(exported.status, 0) << exported.errors;
  EXPECT_EQ(exported.errors, "");
  const std::string journal = scratch.File("books.journal");
  WriteHostFile(journal, exported.output);

  const BinaryOutcome trial = Tool("tfdreport", {"--trial-balance", dir});
  ASSERT_EQ(trial.status, 0) << trial.errors;
  EXPECT_EQ(HledgerBalances(Hledger(journal, "balance")), TrialBalance(trial.output));

  for (const int year : {1989, 1990}) {
    SCOPED_TRACE(year);
    const Figures closing = YearToDate(books->incomeStatements[year]);
    EXPECT_FALSE(closing.empty());
    const std::string args = "balance -p " + std::to_string(year) + " not:tag:closing";
    EXPECT_EQ(OfRevenuesAndExpenses(HledgerBalances(Hledger(journal, args))), closing);
  }
}

// A file gone with whole transactions leaves numbers missing; one gone with the end
// of a closing transaction and the start of the next leaves both incomplete.
TEST_F(BooksPast, AMissingHistoryFileIsNamedAndTheExportStillBalancesThroughItsOpening) {
  struct Case {
    const char* removed;
    const char* said;      // on standard error
    const char* comment;   // in the journal
  };
  const Case cases[] = {
      {"TR00010.TFD", "transactions 9 to 10 are in no journal of the folder", "; missing: transactions 9 to 10"},
      {"TR00013.TFD", "transaction 14 is in part in a missing history file", "; incomplete: transaction 13"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    const std::string copy = CopyWithout(c.removed);
    const BinaryOutcome exported = Tool("tfdexport", {"--journal", "--history", copy});
    ASSERT_EQ(exported.status, 0) << exported.errors;
    EXPECT_NE(exported.errors.find(c.said), std::string::npos) << exported.errors;
    EXPECT_NE(exported.output.find(c.comment), std::string::npos);
    const std::string journal = scratch.File("books.journal");
    WriteHostFile(journal, exported.output);
    const BinaryOutcome trial = Tool("tfdreport", {"--trial-balance", copy});
    EXPECT_EQ(HledgerBalances(Hledger(journal, "balance")), TrialBalance(trial.output));
    std::filesystem::remove_all(copy);
  }
}

// A history journal prints as tfd printed the journal before clearing it, but for the
// file's name after the title and the books' present date and last transaction.
std::string AsPrintedNow(const std::string& printed, const std::string& file, const std::string& effective,
                         const std::string& last) {
  const std::string text = std::regex_replace(printed, std::regex("TRANSACTION JOURNAL" + std::string(13, ' ')),
                                              "TRANSACTION JOURNAL  " + file);
  return std::regex_replace(text, std::regex("Eff\\. date: [ 0-9/]{10} +Last Tran: +\\d+"), effective + last);
}

TEST_F(BooksPast, EachHistoryFilePrintsAsTfdPrintedItBeforeClearingAndHistoryPrintsThemAll) {
  // The books now: processing date  2/20/1991, last transaction 16; line 3 of 132 columns.
  const std::string effective = "Eff. date:  2/20/1991";
  const std::string last = std::string(132 - effective.size() - 13, ' ') + "Last Tran: 16";
  std::string every;
  for (const auto& [file, printed] : books->printedBeforeClearing) {
    SCOPED_TRACE(file);
    const BinaryOutcome tool = Tool("tfdreport", {"--journal-file", file, dir});
    ASSERT_EQ(tool.status, 0) << tool.errors;
    EXPECT_EQ(tool.output, AsPrintedNow(printed, file, effective, last));
    every += tool.output;
  }
  const BinaryOutcome journal = Tool("tfdreport", {"--journal", dir});
  const BinaryOutcome history = Tool("tfdreport", {"--journal", "--history", dir});
  ASSERT_EQ(history.status, 0) << history.errors;
  EXPECT_EQ(history.errors, "");
  EXPECT_EQ(history.output, every + journal.output);
}

// The cash account in 1991: what the postings of 1989 and 1990 left it at, then the
// year's two lines; the 1990 closing lines still in the journal are of the year before,
// and a history file of an earlier year may be gone.
TEST_F(BooksPast, AnAccountsHistoryIsOfTheCurrentYearOnly) {
  const double start = 5300 + 1000 - 400 + 2500 - 150.25 + 700 - 400 + 3000 - 450 - 80 + 120;
  for (const std::string& folder : {dir, CopyWithout("TR00010.TFD")}) {
    SCOPED_TRACE(folder);
    const BinaryOutcome tool = Tool("tfdreport", {"--account", "100000", folder});
    ASSERT_EQ(tool.status, 0) << tool.errors;
    EXPECT_EQ(tool.errors, "");
    std::vector<std::string> block;
    for (const std::string& line : LinesOf(tool.output))
      if (line.starts_with("100000") || line.starts_with(" 1/") || line.starts_with(" 2/") ||
          line.find("Year-to-date") != std::string::npos)
        block.push_back(line);
    ASSERT_EQ(block.size(), 4u) << tool.output;
    EXPECT_EQ(CentsOf(block[0].substr(block[0].find_last_of(' ') + 1)), std::llround(start * 100));
    EXPECT_TRUE(block[1].starts_with(" 1/10/1991     15  Donation")) << block[1];
    EXPECT_TRUE(block[2].starts_with(" 2/20/1991     16  Pens")) << block[2];
    EXPECT_EQ(CentsOf(block[3].substr(block[3].find_last_of(' ') + 1)), std::llround((start + 50 - 30) * 100));
  }
}

}  // namespace
}  // namespace tf
