/*
 * Turns the text of a rules file into a BankRules and matches descriptions against its patterns.
 * ParseBankRules goes through the text line by line, and ParseLine takes each line apart word by
 * word, storing the values in a working copy. Settings that depend on each other are checked only
 * after the last line, since they may come in any order, and the caller's object is replaced only
 * when everything holds. FirstMatchingRule then tries the patterns in file order, so a general
 * pattern placed early hides the ones after it.
 */
#include "tfdbank/bank_rules.h"

#include <cctype>
#include <charconv>

namespace tf {

namespace {

// The cast matters: toupper is undefined for a negative char, which bytes above 127 are where char
// is signed.
char Folded(char ch) { return char(std::toupper(static_cast<unsigned char>(ch))); }

// Also takes off a trailing CR, so files with CR LF line ends read the same as those with LF.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The first word of `rest`, which keeps what follows it.
std::string_view NextWord(std::string_view& rest) {
  rest = Trimmed(rest);
  size_t end = 0;
  while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
  const std::string_view word = rest.substr(0, end);
  // Trimming here lets callers test `rest.empty()` to learn whether the line has more words. With
  // no words left, the word returned is empty and the readers below refuse it.
  rest = Trimmed(rest.substr(end));
  return word;
}

// The whole word has to be the number: "12x" is refused because from_chars stops before the x, and
// an empty word is an error. `out` changes only on success.
bool ReadNumber(std::string_view word, int low, int high, int& out) {
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || value < low || value > high) return false;
  out = value;
  return true;
}

bool IsAccountNumber(std::string_view word) {
  if (word.size() != 6) return false;
  for (char ch : word)
    if (ch < '0' || ch > '9') return false;
  return true;
}

bool ReadColumn(std::string_view word, int& column, std::string& problem) {
  if (ReadNumber(word, 1, MaxColumn, column)) return true;
  problem = "a column is a number from 1 to " + std::to_string(MaxColumn);
  return false;
}

bool ReadDateForm(std::string_view word, DateForm& form) {
  if (word == "MM/DD/YYYY") form = DateForm::MonthDayYear;
  else if (word == "DD/MM/YYYY") form = DateForm::DayMonthYear;
  else if (word == "YYYY-MM-DD") form = DateForm::YearMonthDay;
  else return false;
  return true;
}

// The double quote is refused because CSV needs it for quoting, and letters and digits because
// they occur in the fields themselves. A clash with the decimal mark is left to ParseBankRules, as
// the `decimal` line may come later.
bool ReadSeparator(std::string_view word, char& separator) {
  if (word == "tab") separator = '\t';
  else if (word == "space") separator = ' ';
  else if (word.size() == 1 && word[0] != '"' && !std::isalnum(static_cast<unsigned char>(word[0])))
    separator = word[0];
  else return false;
  return true;
}

// One line of the file; false with the problem set.
bool ParseLine(std::string_view line, int lineNumber, BankRules& r, std::string& problem) {
  std::string_view rest = line;
  const std::string_view keyword = NextWord(rest);
  // The pattern is all the text left on the line, inner spaces included: "rule 401000 ACME *
  // STORE" gives the pattern "ACME * STORE". This branch therefore returns before the check for
  // surplus words.
  if (keyword == "rule") {
    const std::string_view account = NextWord(rest);
    // The comma operator sets `problem` and then returns false; the same form is used for the
    // other errors.
    if (!IsAccountNumber(account)) return problem = "a rule starts with a six-digit account number", false;
    if (rest.empty()) return problem = "the rule has no pattern after its account", false;
    r.rules.push_back({std::string(account), std::string(rest), lineNumber});
    return true;
  }
  if (keyword == "description" || keyword == "amount" || keyword == "debit" || keyword == "credit" ||
      keyword == "check") {
    // Picks the field to fill by reference, so the five keywords share one reader. A keyword given
    // twice keeps the later value.
    int& column = keyword == "description" ? r.descriptionColumn
                  : keyword == "amount"    ? r.amountColumn
                  : keyword == "debit"     ? r.debitColumn
                  : keyword == "credit"    ? r.creditColumn
                                           : r.checkColumn;
    if (!ReadColumn(NextWord(rest), column, problem)) return false;
  } else if (keyword == "date") {
    if (!ReadColumn(NextWord(rest), r.dateColumn, problem)) return false;
    if (!ReadDateForm(NextWord(rest), r.dateForm))
      return problem = "the date's form is MM/DD/YYYY, DD/MM/YYYY or YYYY-MM-DD", false;
  } else if (keyword == "bank") {
    const std::string_view account = NextWord(rest);
    if (!IsAccountNumber(account)) return problem = "the bank account is a six-digit account number", false;
    r.bankAccount = std::string(account);
  } else if (keyword == "skip") {
    if (!ReadNumber(NextWord(rest), 0, 1000, r.skipLines)) return problem = "skip takes a number of lines, 0-1000", false;
  } else if (keyword == "match-days") {
    if (!ReadNumber(NextWord(rest), 0, 60, r.matchDays)) return problem = "match-days takes a number of days, 0-60", false;
  } else if (keyword == "decimal") {
    const std::string_view mark = NextWord(rest);
    if (mark != "." && mark != ",") return problem = "the decimal separator is . or ,", false;
    r.decimal = mark[0];
  } else if (keyword == "separator") {
    if (!ReadSeparator(NextWord(rest), r.separator))
      return problem = "the field separator is one mark such as , ; | or the word tab or space", false;
  } else {
    // Cut to 40 bytes so that a file of some other kind doesn't put a very long line into the
    // message.
    return problem = "unknown keyword '" + std::string(keyword.substr(0, 40)) + "'", false;
  }
  // Catches slips such as "skip 1 2", which would otherwise be read as "skip 1".
  if (!rest.empty()) return problem = "more words than '" + std::string(keyword) + "' takes", false;
  return true;
}

}  // namespace

std::string ParseBankRules(std::string_view text, std::string_view fileName, BankRules& rules) {
  const std::string name(fileName);
  if (text.size() > MaxRulesFileBytes) return name + ": the file is larger than 1 MiB";
  BankRules r;
  int lineNumber = 0;
  while (!text.empty()) {
    // Counted before blank lines and # lines are passed over, so the numbers in messages agree
    // with an editor's.
    ++lineNumber;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack its newline; then all that remains is removed and the loop ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.find('\0') != std::string_view::npos) return name + ", line " + std::to_string(lineNumber) + ": a NUL byte";
    line = Trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    std::string problem;
    if (!ParseLine(line, lineNumber, r, problem)) return name + ", line " + std::to_string(lineNumber) + ": " + problem;
  }
  const std::string at = name + ": ";
  // A missing date or description column is no error here; ReadCsvStatement asks for those itself,
  // while the OFX reader uses no columns at all.
  if (r.bankAccount.empty()) return at + "no 'bank' line names the bank account";
  if (r.amountColumn != 0 && (r.debitColumn != 0 || r.creditColumn != 0))
    return at + "an amount column and debit or credit columns: give one or the other";
  // With only one of the two, rows moving money the other way would have no amount to read.
  if ((r.debitColumn != 0) != (r.creditColumn != 0)) return at + "a debit column needs a credit column, and the reverse";
  if (r.separator == r.decimal) return at + "the field separator and the decimal separator are the same";
  rules = std::move(r);
  return {};
}

// The pattern has to cover the whole text. Only the last * needs remembering, since an earlier one
// gains nothing by taking more. "A*C" against "ABCC": the * first takes nothing, C fails on B, so
// it takes B; C then matches but a character is left over, so it takes one C more and the last C
// ends the match.
bool PatternMatches(std::string_view pattern, std::string_view text) {
  // The classic iterative match: on a mismatch, the last * takes one more character.
  size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || Folded(pattern[p]) == Folded(text[t]))) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Stars left at the end match nothing, so "ACME*" fits "ACME". Any other pattern character left
  // over means the text was too short.
  return p == pattern.size();
}

// The pointer returned refers into `rules.rules`, so it is valid only while that vector lives and
// is not changed.
const AccountRule* FirstMatchingRule(const BankRules& rules, std::string_view description) {
  for (const AccountRule& rule : rules.rules)
    if (PatternMatches(rule.pattern, description)) return &rule;
  return nullptr;
}

}  // namespace tf
