// The books as CSV (RFC 4180): a header line, fields quoted when they hold a comma, a
// quote or a line end, quotes doubled, lines ended with CR LF.
#include "export/export_books.h"

namespace tf {

namespace {

void AppendField(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (const char ch : field) {
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
}

void AppendRow(std::string& out, std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (const std::string_view f : fields) {
    if (!first) out += ',';
    AppendField(out, f);
    first = false;
  }
  out += "\r\n";
}

std::string Amount(Real6 v) { return CentsText(Cents(v)); }

}  // namespace

void ExportChartCsv(const Books& books, std::string& out) {
  out.reserve(out.size() + 120 * (books.accounts.size() + 1));
  AppendRow(out, {"account", "class", "program", "fund", "title", "debitCredit", "yearToDateBalance", "periodBalance",
                  "yearlyBudget", "periodBudget"});
  for (const AccountRecord& a : books.accounts) {
    const std::string number = SafeText(a.accountNumber);
    const bool digits = SixDigits(number);
    AppendRow(out, {number, AccountClassName(AccountClassOf(a.accountNumber)), digits ? number.substr(3, 1) : "",
                    digits ? number.substr(4, 2) : "", SafeText(a.title), SafeText(a.debitCredit),
                    Amount(a.yearToDateBalance), Amount(a.periodBalance), Amount(a.yearlyBudget),
                    Amount(a.periodBudget)});
  }
}

void ExportJournalCsv(const Books& books, std::string& out) {
  out.reserve(out.size() + 120 * (books.journal.size() + 1));
  AppendRow(out, {"line", "date", "transaction", "debitAccount", "creditAccount", "amount", "memo"});
  for (size_t i = 0; i < books.journal.size(); ++i) {
    const JournalRecord& j = books.journal[i];
    // The byte-29 marker only says that the memo is on the transaction's last line.
    const std::string memo = j.memo == ContinuationMemo ? std::string() : SafeText(j.memo);
    AppendRow(out, {std::to_string(i + 1), IsoDate(j.transactionDate), std::to_string(j.transactionNumber),
                    SafeText(j.debitAccount), SafeText(j.creditAccount), Amount(j.amount), memo});
  }
}

}  // namespace tf
