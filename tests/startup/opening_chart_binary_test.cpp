// A new user's first day: twenty opening accounts typed into the real tfdstart, its
// trial balance printed, then the real tfd's trial balance of the same ledger.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include "tests/reports/report_fixture.h"
#include "tests/support/binary_run.h"
#include "tests/support/test_dos.h"

namespace tf {
namespace {

// Runs two built programs one after the other in one temporary directory and compares what they
// print. The chart table feeds both sides of the test: it becomes the keystrokes for tfdstart and
// also the account lines that run should print. The tfd run has to come second, since it works on
// the ledger files the first run left behind. Each printout is reduced to a map of account lines,
// so headings and class totals stay out of the comparison; the grand totals are looked for in the
// raw text.
struct Opening {
  std::string typed, number, title, side;  // side: "" takes the class's default
  double balance = 0, yearly = 0, period = 0;
};

const std::vector<Opening> Chart = {
    {"100000", "100000", "Cash in bank", "", 12500},
    {"100100", "100100", "Savings", "", 30000},
    {"101000", "101000", "Petty cash", "", 150},
    {"100200", "100200", "Grants receivable", "", 4250.50},
    {"100300", "100300", "Equipment", "", 18000},
    {"100310", "100310", "Accumulated depreciation", "C", 6000},
    {"200000", "200000", "Accounts payable", "", 3100.25},
    {"200100", "200100", "Payroll taxes due", "", 1200},
    {"200200", "200200", "Deferred revenue", "", 5000},
    {"300000", "300000", "Unrestricted fund balance", "", 20000},
    {"312101", "300101", "Restricted, program 1", "", 9000},
    {"356202", "300202", "Restricted, program 2", "", 4500},
    {"500100", "500100", "Government grants", "", 0, 60000, 5000},
    {"510100", "510100", "Contributions", "", 1500, 24000, 2000},
    {"520100", "520100", "Program fees", "", 250, 3600, 300},
    {"600100", "600100", "Salaries", "", 2000, 40000, 3300},
    {"600200", "600200", "Rent", "", 900, 10800, 900},
    {"610100", "610100", "Supplies", ""},
    {"620100", "620100", "Travel", "", 120.75, 1500, 125},
    {"630100", "630100", "Refunds of fees", "C", 50},
};

std::string Amount(double v) { return FixedText(v, 1, 2); }

std::string OpeningChartKeys() {
  std::string keys = "# title, drive C, the July dates, then the opening chart\n {ENTER}\n"
                     "01011989{ENTER}07011989{ENTER}07311989{ENTER}12311989{ENTER} \n5{ENTER}\n";
  for (size_t i = 0; i < Chart.size(); ++i) {
    const Opening& a = Chart[i];
    // Enter alone keeps the side the form proposes. For another side Backspace first removes the
    // proposed letter, so 100310 gets {BS}C{ENTER}.
    keys += a.typed + "{ENTER}" + a.title + "{ENTER}" + (a.side.empty() ? "" : "{BS}" + a.side) + "{ENTER}" +
            Amount(a.balance) + "{ENTER}";
    // The form skips the budget fields of classes without budgets, so keys sent for them would
    // land in the save question and shift the rest of the script.
    if (ClassHasBudgets(a.number)) keys += Amount(a.yearly) + "{ENTER}" + Amount(a.period) + "{ENTER}";
    // The first y saves the account and the second letter answers whether another follows; the n
    // after the last one returns to the menu.
    keys += i + 1 < Chart.size() ? "yy\n" : "yn\n";
  }
  return keys + "# the trial balance; the keys end at the menu\n8{ENTER}\n";
}

// The directory also serves as drive C and the printer file is named after the program, so a
// second run finds the first one's ledger but leaves its printout alone.
BinaryOutcome RunScripted(const TempDir& dir, const std::string& program, const std::string& keys) {
  WriteHostFile(dir.File("keys.txt"), keys);
  BinaryRun run;
  run.program = BinaryPath(program);
  run.directory = dir.path();
  run.environment = {{"DOS_KEYS", "keys.txt"}, {"DOS_CLOCK", "1989-07-20T09:30:00"}, {"DOS_DRIVE_C", dir.path()},
                     {"DOS_LPT1", program + ".prn"}};
  return RunBinary(run);
}

// The account lines of a printed trial balance up to the credit column, by number.
std::map<std::string, std::string> AccountLines(const std::string& printed) {
  std::map<std::string, std::string> lines;
  for (size_t at = 0; at < printed.size();) {
    size_t end = printed.find(CRLF, at);
    if (end == std::string::npos) end = printed.size();
    const std::string line = printed.substr(at, end - at);
    at = end + CRLF.size();
    if (line.size() < 8 || line.substr(6, 2) != "  ") continue;
    if (!std::all_of(line.begin(), line.begin() + 6, [](char ch) { return std::isdigit(uint8_t(ch)); })) continue;
    // The credit column ends at 72, so this cuts off the budgets; the trim then lets a debit line
    // end at column 55, as the expected lines do.
    const std::string columns = line.substr(0, 72);
    lines[line.substr(0, 6)] = columns.substr(0, columns.find_last_not_of(' ') + 1);
  }
  return lines;
}

TEST(OpeningChartProgram, TfdsTrialBalanceOfANewChartIsInBalanceAndEqualToTfdstarts) {
  ASSERT_FALSE(BinaryPath("tfdstart").empty());
  TempDir dir;
  const BinaryOutcome start = RunScripted(dir, "tfdstart", OpeningChartKeys());
  EXPECT_EQ(start.status, 0) << start.errors;
  const std::string startTrial = ReadHostFile(dir.File("tfdstart.prn"));

  // The clearing account takes up what the debit side exceeds the credit side by.
  double debits = 0, credits = 0;
  std::map<std::string, std::string> expected;
  for (const Opening& a : Chart) {
    const bool debit = (a.side.empty() ? DefaultDebitCredit(a.number) : a.side) == "D";
    (debit ? debits : credits) += a.balance;
    expected[a.number] = Line({{1, a.number + "  " + a.title},
                               Ending(debit ? 55 : 72, FormatThousands(Real6(a.balance), 1, 2))});
  }
  // Debits of 67,921.25 less credits of 50,600.25 leave 17,321.00 in the credit column. This
  // expectation holds only while the chart's debits are the larger side.
  expected["400000"] = Line({{1, "400000  Interfund Clearing Account"},
                             Ending(72, FormatThousands(Real6(debits - credits), 1, 2))});
  EXPECT_EQ(AccountLines(startTrial), expected) << startTrial;

  const BinaryOutcome tfd = RunScripted(dir, "tfd",
                                        " {ENTER}{ENTER}2{ENTER}y{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}"
                                        "{ENTER}{ENTER}{ENTER}{ENTER}{ENTER} ");
  EXPECT_EQ(tfd.status, 0) << tfd.errors;
  const std::string tfdTrial = ReadHostFile(dir.File("tfd.prn"));
  EXPECT_EQ(AccountLines(tfdTrial), AccountLines(startTrial)) << tfdTrial;
  // Both columns add up to the debit side: the clearing account makes up the credits.
  const std::string total = FormatThousands(Real6(debits), 1, 2);
  // The line break in front and the blank line and form feed behind pin the totals, 67,921.25
  // twice, to the end of the page.
  const std::string grandTotals = CRLF + Line({Ending(55, total), Ending(72, total)}) + CRLF + CRLF + "\f";
  EXPECT_NE(tfdTrial.find(grandTotals), std::string::npos) << tfdTrial;  // and no difference line
  EXPECT_NE(startTrial.find(grandTotals), std::string::npos) << startTrial;
}

}  // namespace
}  // namespace tf
