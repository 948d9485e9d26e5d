// A bank statement's rules file and CSV text, mutated: the rules are refused with their
// file and line or read; the CSV is refused with its file, line and field, keeping no
// row, or read into rows that hold real dates and amounts, which written back in one
// plain layout read back the same.
#include <cstdio>

#include "tests/fuzz/fuzz_machine.h"
#include "tfdbank/statement.h"

namespace tf {
namespace {

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return out + "\"";
}

// The columns and the one heading line must match the plain rules that the fuzz target parses; a
// change here needs the same change there.
std::string PlainCsv(const Statement& s) {
  std::string text = "date,description,amount,check\n";
  for (const StatementRow& row : s.rows) {
    char head[48];
    // The sign is printed apart because dividing would lose it below one unit: -5 cents gives
    // magnitude 5, then 0 and 05, written as -0.05.
    const int64_t magnitude = row.cents < 0 ? -row.cents : row.cents;
    std::snprintf(head, sizeof head, "%02d/%02d/%04d,", row.date.month, row.date.day, row.date.year);
    char amount[40];
    std::snprintf(amount, sizeof amount, ",%s%lld.%02lld,", row.cents < 0 ? "-" : "", (long long)(magnitude / 100),
                  (long long)(magnitude % 100));
    text += head + Quoted(row.description) + amount + row.checkNumber + "\n";
  }
  return text;
}

void CheckRows(const Statement& s, std::string_view csv) {
  // A carriage return counts only when no line feed follows, so "a\r\nb\rc" has three lines.
  int lines = 1;
  for (size_t i = 0; i < csv.size(); ++i)
    lines += csv[i] == '\n' || (csv[i] == '\r' && (i + 1 == csv.size() || csv[i + 1] != '\n')) ? 1 : 0;
  // Starting at 0 makes the first row's line at least 1. Gaps between rows pass, but two rows on
  // one line do not.
  int last = 0;
  for (const StatementRow& row : s.rows) {
    Require(ValidCalendarDate(row.date), "a row's date is a real day");
    Require(row.cents <= MaxStatementCents && row.cents >= -MaxStatementCents, "a row's amount is within bounds");
    Require(row.checkNumber.size() <= MaxCheckNumberLength, "a check number fits");
    Require(row.line > last && row.line <= lines, "rows come in the file's order, each on a line of it");
    last = row.line;
  }
}

}  // namespace
}  // namespace tf

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tf;
  const auto files = SplitInput(data, size, 2);
  const std::string_view rulesText(reinterpret_cast<const char*>(files[0].data()), files[0].size());
  const std::string_view csv(reinterpret_cast<const char*>(files[1].data()), files[1].size());
  BankRules rules;
  const std::string rulesProblem = ParseBankRules(rulesText, "bank.rules", rules);
  Require(rulesProblem.empty() || rulesProblem.starts_with("bank.rules"), "a rules file's problem names the file");
  if (!rulesProblem.empty()) return 0;
  for (const AccountRule& rule : rules.rules) Require(rule.account.size() == 6, "a rule's account has six digits");

  Statement s;
  // This row is a marker: after a refusal the count must still be 1, which catches both rows left
  // from before the bad line and a clearing of what the caller held.
  s.rows.push_back({});
  const std::string problem = ReadCsvStatement(csv, "july.csv", rules, s);
  if (!problem.empty()) {
    Require(problem.starts_with("july.csv"), "a statement's problem names the file");
    Require(s.rows.size() == 1, "a statement with a row that cannot be read gives no row");
    return 0;
  }
  // Bounds are checked before PlainCsv negates the cents and prints dates and amounts into fixed
  // buffers.
  CheckRows(s, csv);
  // The result is dropped; the call only runs the matching over descriptions the input made.
  for (const StatementRow& row : s.rows) FirstMatchingRule(rules, row.description);

  BankRules plain;
  Require(ParseBankRules("bank 100000\ndate 1 MM/DD/YYYY\ndescription 2\namount 3\ncheck 4\nskip 1\n", "plain", plain).empty(),
          "the plain rules read");
  Statement again;
  const std::string back = PlainCsv(s);
  Require(ReadCsvStatement(back, "plain.csv", plain, again).empty(), "rows written back read back");
  Require(again.rows.size() == s.rows.size(), "as many rows read back");
  for (size_t i = 0; i < s.rows.size(); ++i) {
    const StatementRow &a = s.rows[i], &b = again.rows[i];
    // Line numbers are not compared, since the heading and any lines that gave no row shift them.
    Require(a.date == b.date && a.cents == b.cents && a.checkNumber == b.checkNumber && a.description == b.description,
            "each row reads back the same");
  }
  return 0;
}
