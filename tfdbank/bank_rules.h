// The rules file of a bank statement: how its CSV layout reads, which account is the
// bank's, and which account each description goes to (the first rule that matches).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tf {

enum class DateForm { MonthDayYear, DayMonthYear, YearMonthDay };

struct AccountRule {
  std::string account;  // the account on the other side of the bank account
  std::string pattern;  // * any run of characters, ? one; letters case-blind
  int line = 0;         // in the rules file
};

struct BankRules {
  std::string bankAccount;
  // CSV columns, 1-based; 0 where the statement has none.
  int dateColumn = 0, descriptionColumn = 0, amountColumn = 0, debitColumn = 0, creditColumn = 0,
      checkColumn = 0;
  DateForm dateForm = DateForm::MonthDayYear;
  int skipLines = 0;
  char decimal = '.';
  char separator = ',';
  int matchDays = 7;  // a statement row and a journal line match this many days apart at most
  std::vector<AccountRule> rules;
};

constexpr int MaxColumn = 200;
constexpr size_t MaxRulesFileBytes = 1 << 20;

// An empty text, else "FILE, line N: WHAT" for the first line that cannot be used.
std::string ParseBankRules(std::string_view text, std::string_view fileName, BankRules& rules);
// The first rule whose pattern matches the whole description, or null.
const AccountRule* FirstMatchingRule(const BankRules& rules, std::string_view description);
bool PatternMatches(std::string_view pattern, std::string_view text);

}  // namespace tf
