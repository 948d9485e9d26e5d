// The hledger commands of the README, run as they stand on the export of the sample
// ledger, give the figures that tfd prints in the report named beside each: the README
// cannot promise what the books do not show.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "console/dates.h"
#include "store/records.h"
#include "tests/support/test_dos.h"

namespace tf {
namespace {

std::string BinDir() {
  const char* dir = std::getenv("TF_BIN_DIR");
  return dir ? dir : "build/bin";
}
std::string SourceDir() {
  const char* dir = std::getenv("TF_SOURCE_DIR");
  return dir ? dir : ".";
}

std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  EXPECT_EQ(pclose(p), 0) << command;
  return out;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "-1,234.56" as cents.
int64_t CentsOf(std::string text) {
  std::erase(text, ',');
  return std::llround(std::stod(text) * 100);
}

bool IsAmount(const std::string& token) { return std::regex_match(token, std::regex(R"(-?[\d,]+\.\d\d)")); }

std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> tokens;
  std::istringstream in(line);
  for (std::string t; in >> t;) tokens.push_back(t);
  return tokens;
}

// Account number to cents.
using Figures = std::map<std::string, int64_t>;

// The amounts of a printed report's account lines (six digits, two blanks, the title),
// the `nth` amount of the line counted from the left.
Figures AccountAmounts(const std::vector<std::string>& lines, size_t nth) {
  Figures f;
  for (const std::string& line : lines) {
    if (!std::regex_search(line, std::regex(R"(^\d{6}  )"))) continue;
    std::vector<std::string> amounts;
    for (const std::string& t : Tokens(line))
      if (IsAmount(t)) amounts.push_back(t);
    if (nth < amounts.size()) f[line.substr(0, 6)] = CentsOf(amounts[nth]);
  }
  return f;
}

// The trial balance: the debit column as it stands, the credit column negated.
Figures TrialBalance(const std::vector<std::string>& lines) {
  Figures f;
  for (const std::string& line : lines) {
    if (!std::regex_search(line, std::regex(R"(^\d{6}  )"))) continue;
    const size_t end = line.find_last_not_of(' ');
    const size_t start = line.find_last_of(' ', end) + 1;
    const int64_t cents = CentsOf(line.substr(start, end + 1 - start));
    f[line.substr(0, 6)] = end < 62 ? cents : -cents;  // the debit column ends in column 59
  }
  return f;
}

// The amount a labelled line prints in its `nth` amount.
int64_t LabelledAmount(const std::vector<std::string>& lines, const std::string& label, size_t nth = 0) {
  for (const std::string& line : lines) {
    const size_t at = line.find(label);
    if (at == std::string::npos || line.find_first_not_of(' ') != at) continue;
    std::vector<std::string> amounts;
    for (const std::string& t : Tokens(line.substr(at + label.size())))
      if (IsAmount(t)) amounts.push_back(t);
    if (nth < amounts.size()) return CentsOf(amounts[nth]);
  }
  ADD_FAILURE() << "no line " << label;
  return 0;
}

// hledger's rows: the account number of each account row and the first amount after
// "||" (or, in `balance`, before the name); with `budget`, the budget after "of".
Figures HledgerRows(const std::string& out, bool budget = false) {
  Figures f;
  const std::regex row(R"((-?\d+\.\d\d)?\s+[a-z ]+:(\d{6}) [^|]*(\|\|\s*(-?\d+\.\d\d)( \[\s*\d+% of\s+(-?\d+\.\d\d)\])?)?)");
  for (const std::string& line : LinesOf(out)) {
    std::smatch m;
    if (!std::regex_search(line, m, row)) continue;
    const std::string amount = budget ? m[6].str() : m[1].matched ? m[1].str() : m[4].str();
    if (!amount.empty()) f[m[2].str()] = CentsOf(amount);
  }
  return f;
}

int64_t HledgerNet(const std::string& out) {
  for (const std::string& line : LinesOf(out)) {
    const size_t at = line.find(" Net:");
    if (at != std::string::npos) return CentsOf(Tokens(line.substr(line.find("||") + 2))[0]);
  }
  ADD_FAILURE() << "no Net line in\n" << out;
  return 0;
}

// tfd's statements print each balance on its account's own side; hledger's balance
// shows debits positive.
Figures DebitsPositive(const Figures& printed, const std::map<std::string, char>& sides) {
  Figures f;
  for (const auto& [number, cents] : printed) f[number] = sides.at(number) == 'D' ? cents : -cents;
  return f;
}
// hledger's income statement and balance sheet show liabilities, fund balances and
// revenues with credits positive.
Figures DebitsPositive(const Figures& hledgerStatement) {
  Figures f;
  for (const auto& [number, cents] : hledgerStatement)
    f[number] = std::string_view("235").find(number[0]) != std::string_view::npos ? -cents : cents;
  return f;
}

// Every account tfd prints is in hledger's rows with the same figure (an account
// hledger leaves out is at zero), and hledger shows no other.
void ExpectSameFigures(const Figures& tfd, const Figures& hledger, const std::string& what) {
  for (const auto& [number, cents] : tfd) {
    const auto it = hledger.find(number);
    EXPECT_EQ(it == hledger.end() ? 0 : it->second, cents) << what << ": account " << number;
  }
  for (const auto& [number, cents] : hledger) EXPECT_TRUE(tfd.count(number)) << what << ": account " << number;
}

Figures OfClasses(const Figures& f, std::string_view classes) {
  Figures kept;
  for (const auto& [number, cents] : f)
    if (classes.find(number[0]) != std::string_view::npos) kept[number] = cents;
  return kept;
}

// The indented lines of the README that start with `prefix`, without their comments.
std::vector<std::string> ReadmeCommands(const std::string& prefix) {
  std::vector<std::string> commands;
  for (const std::string& line : LinesOf(ReadHostFile(SourceDir() + "/README.md"))) {
    if (!line.starts_with("    " + prefix)) continue;
    std::string command = line.substr(4, line.find(" #") == std::string::npos ? std::string::npos : line.find(" #") - 4);
    commands.push_back(command.substr(0, command.find_last_not_of(' ') + 1));
  }
  return commands;
}

// The lines of the README that set the shell variables its budget command uses.
std::string ReadmeBudgetDates() {
  std::string lines;
  for (const char* variable : {"start=", "processed=", "days=", "end="}) {
    const std::vector<std::string> found = ReadmeCommands(variable);
    EXPECT_EQ(found.size(), 1u) << variable;
    for (const std::string& line : found) lines += line + " && ";
  }
  return lines;
}

// The dates of the sample's fiscal year that a test moves its processing date to.
struct BooksDates {
  CalendarDate periodStart, periodEnd, processed;
};

// The sample ledger in demo/, with the README's programs on the path as its commands
// expect them, and the reports tfd prints on it.
struct SampleBooks {
  explicit SampleBooks(const std::optional<BooksDates>& dates = std::nullopt) {
    demo = folder.File("demo");
    Output("'" + BinDir() + "/makeledger' --sample '" + demo + "'");
    if (dates) {
      const std::string scr = demo + "/SCR.TFD";
      const std::string bytes = ReadHostFile(scr);
      ControlRecord c = DecodeControlRecord({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
      c.periodStart = dates->periodStart;
      c.periodEnd = dates->periodEnd;
      c.lastProcessingDate = dates->processed;
      const ControlBytes encoded = EncodeControlRecord(c);
      WriteHostFile(scr, std::string(encoded.begin(), encoded.end()) + bytes.substr(encoded.size()));
    }
    // Title, drive, processing date, choice 2; of the thirteen reports the trial
    // balance, the variance for all accounts, the income statement for all accounts and
    // the balance sheet; the keys end at the menu, which ends tfd.
    WriteHostFile(folder.File("keys.txt"),
                  " {ENTER}{ENTER}2{ENTER}y{ENTER}y{ENTER}{ENTER}{ENTER}y{ENTER}{ENTER}y{ENTER}{ENTER}{ENTER} ");
    Output("cd '" + demo + "' && DOS_KEYS=../keys.txt DOS_LPT1=../report.prn '" + BinDir() + "/tfd' >/dev/null 2>&1");
    const std::vector<std::string> lines =
        LinesOf(Output("'" + BinDir() + "/lptview' --text '" + folder.File("report.prn") + "'"));
    // The reports one after another, each from its title on.
    auto reportFrom = [&](const std::string& title) {
      size_t first = 0;
      while (first < lines.size() && lines[first].find(title) == std::string::npos) ++first;
      EXPECT_LT(first, lines.size()) << title;
      return first;
    };
    const size_t variance = reportFrom("BUDGET VARIANCE REPORT"), income = reportFrom("INCOME STATEMENT"),
                 sheet = reportFrom("BALANCE SHEET");
    trialBalance.assign(lines.begin(), lines.begin() + long(variance));
    budgetVariance.assign(lines.begin() + long(variance), lines.begin() + long(income));
    incomeStatement.assign(lines.begin() + long(income), lines.begin() + long(sheet));
    balanceSheet.assign(lines.begin() + long(sheet), lines.end());
    // Each account's side: the chart's fifth field from the end (the title may hold commas).
    for (const std::string& row : LinesOf(Output("'" + BinDir() + "/tfdexport' --csv '" + demo + "'"))) {
      size_t at = row.size();
      for (int field = 0; field < 5 && at != std::string::npos; ++field) at = row.rfind(',', at - 1);
      if (std::regex_search(row, std::regex(R"(^\d{6},)")) && at != std::string::npos) sides[row.substr(0, 6)] = row[at + 1];
    }
  }
  std::string Run(const std::string& command) const {
    return Output("cd '" + folder.path() + "' && PATH='" + BinDir() + "':\"$PATH\" && " + command);
  }

  TempDir folder;
  std::string demo;
  std::vector<std::string> trialBalance, budgetVariance, incomeStatement, balanceSheet;
  std::map<std::string, char> sides;
};

const std::string BudgetArgs = "balance --budget -b $start -e $end revenues expenses";

TEST(ReadmeHledger, EachCommandGivesTheFiguresOfTheReportNamedBesideIt) {
  SampleBooks books;
  const std::vector<std::string> exports = ReadmeCommands("tfdexport --journal demo > books.journal");
  ASSERT_EQ(exports.size(), 1u);
  books.Run(exports[0]);

  const std::vector<std::string> commands = ReadmeCommands("hledger -f books.journal ");
  ASSERT_FALSE(commands.empty());
  for (const std::string& command : commands) {
    const bool dated = command.ends_with(BudgetArgs);
    const std::string out = books.Run(dated ? ReadmeBudgetDates() + command : command);
    const std::string args = command.substr(std::string("hledger -f books.journal ").size());
    SCOPED_TRACE(command);
    if (args == "balance") {
      ExpectSameFigures(TrialBalance(books.trialBalance), HledgerRows(out), "trial balance");
    } else if (args == "incomestatement -b 2026-10-01 -e 2027-01-01" || args == "incomestatement") {
      const size_t column = args == "incomestatement" ? 1 : 0;  // the period, then the year
      ExpectSameFigures(DebitsPositive(AccountAmounts(books.incomeStatement, column), books.sides),
                        DebitsPositive(HledgerRows(out)), "income statement");
      EXPECT_EQ(HledgerNet(out), LabelledAmount(books.incomeStatement, "NET INCOME", column));
    } else if (args == "balancesheet") {
      // hledger's balance sheet shows the assets and liabilities, and the fund balances
      // with the year's net income as its Net.
      ExpectSameFigures(OfClasses(DebitsPositive(AccountAmounts(books.balanceSheet, 0), books.sides), "12"),
                        DebitsPositive(HledgerRows(out)), "balance sheet");
      EXPECT_EQ(HledgerNet(out), LabelledAmount(books.balanceSheet, "TOTAL FUND BALANCES"));
    } else if (args == BudgetArgs) {
      // Year to date: actual, then budgeted, after the current period's three amounts;
      // in the year's last month the actuals run to the year's end.
      ExpectSameFigures(DebitsPositive(AccountAmounts(books.budgetVariance, 3), books.sides), HledgerRows(out),
                        "variance actuals");
      ExpectSameFigures(DebitsPositive(AccountAmounts(books.budgetVariance, 4), books.sides), HledgerRows(out, true),
                        "variance budgets");
    } else if (args == "balance revenues expenses") {
      ExpectSameFigures(DebitsPositive(AccountAmounts(books.budgetVariance, 3), books.sides), HledgerRows(out),
                        "variance actuals");
    } else {
      ADD_FAILURE() << "a README command that no test checks against a report";
    }
  }
}

// The README's budget command, with the dates it takes from the books, gives the
// year-to-date budgets of the budget variance report at any processing date: in the
// first week of the year (no month counted), on the 15th of November (10.49 months:
// 10, where the months begun would be 11; 4,000.00 x 10 / 12 does not divide) and in
// the year's last period (12).
TEST(ReadmeHledger, TheBudgetCommandGivesTheYearToDateBudgetAtAnyProcessingDate) {
  const std::vector<std::string> commands = ReadmeCommands("hledger -f books.journal " + BudgetArgs);
  ASSERT_EQ(commands.size(), 1u);
  struct Case {
    BooksDates dates;
    int64_t tutoring;  // the budget so far of 500201, 4,000.00 a year (a credit)
  };
  const Case cases[] = {
      {{{2026, 1, 1}, {2026, 1, 31}, {2026, 1, 5}}, 0},
      {{{2026, 10, 1}, {2026, 12, 31}, {2026, 11, 15}}, -333333},  // 4,000.00 x 10 / 12
      {{{2026, 10, 1}, {2026, 12, 31}, {2026, 12, 18}}, -400000},
  };
  for (const Case& c : cases) {
    const BooksDates& dates = c.dates;
    SCOPED_TRACE(FormatDate(dates.processed));
    SampleBooks books(dates);
    ASSERT_FALSE(books.budgetVariance.empty());
    books.Run(ReadmeCommands("tfdexport --journal demo > books.journal")[0]);
    const std::string out = books.Run(ReadmeBudgetDates() + commands[0]);
    const Figures tfd = DebitsPositive(AccountAmounts(books.budgetVariance, 4), books.sides);
    ExpectSameFigures(tfd, HledgerRows(out, true), "year-to-date budgets");
    EXPECT_EQ(tfd.count("500201") ? tfd.at("500201") : 1, c.tutoring);
  }
}

}  // namespace
}  // namespace tf
