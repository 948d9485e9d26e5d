/*
 * Builds the bank account's lines from journal records and sets a statement's rows against them.
 * Reconcile first marks the lines and rows the register already holds as cleared, then lets the
 * remaining rows claim open lines through RowFitsLine and OlderLine, and last sums what stays
 * open. The cleared flag on the caller's lines is the shared state, set afresh from the register
 * at the start. Results refer to lines by index, so the vector must keep its order afterwards.
 */
#include "tfdbank/reconcile.h"

#include <algorithm>
#include <numeric>
#include <set>

namespace tf {

namespace {

// Days since 1 March of year 0 (Howard Hinnant's days_from_civil).
long DayNumberOf(const CalendarDate& d) {
  // January and February count to the year before, which puts the leap day at the end of the
  // counted year.
  const long y = d.year - (d.month <= 2 ? 1 : 0);
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
}

// "#1234 rent" gives "1234"; a memo without the leading # gives an empty text, which RowFitsLine
// takes as no number to compare.
std::string CheckNumberOfMemo(const std::string& memo) {
  if (memo.empty() || memo[0] != '#') return {};
  size_t end = 1;
  while (end < memo.size() && end <= MaxCheckNumberLength && memo[end] != ' ') ++end;
  return memo.substr(1, end - 1);
}

int64_t CentsOf(Real6 amount) { return int64_t(PrintedCents(amount)); }

}  // namespace

bool RowFitsLine(const StatementRow& row, const BankLine& line, const BankRules& rules) {
  if (line.cleared || line.deposit != (row.cents > 0)) return false;
  if (line.key.cents != (row.cents > 0 ? row.cents : -row.cents)) return false;
  if (!row.checkNumber.empty() && !line.checkNumber.empty() && row.checkNumber != line.checkNumber) return false;
  // Positive when the bank is later than the books. With matchDays 5, a line of 28 March and a row
  // of 2 April fit; a row of 3 April does not.
  const int days = DaysApart(line.key.date, row.date);
  return days <= rules.matchDays && days >= -rules.matchDays;
}

bool OlderLine(const std::vector<BankLine>& lines, int a, int b) {
  const long da = DayNumberOf(lines[size_t(a)].key.date), db = DayNumberOf(lines[size_t(b)].key.date);
  return da != db ? da < db : a < b;
}

int DaysApart(const CalendarDate& a, const CalendarDate& b) { return int(DayNumberOf(b) - DayNumberOf(a)); }

void AddBankLines(const std::vector<JournalRecord>& journal, const std::string& bankAccount,
                  std::vector<BankLine>& lines) {
  std::map<LineKey, int16_t> seen;
  for (size_t i = 0; i < journal.size(); ++i) {
    const JournalRecord& j = journal[i];
    const bool debits = j.debitAccount == bankAccount, credits = j.creditAccount == bankAccount;
    // Neither side names the bank account, or both do and its balance does not change.
    if (debits == credits) continue;
    // The memo stands on the transaction's last line.
    size_t last = i;
    while (last + 1 < journal.size() && journal[last + 1].transactionNumber == j.transactionNumber &&
           journal[last].memo == ContinuationMemo)
      ++last;
    BankLine line;
    line.key = {j.transactionDate, j.transactionNumber, j.debitAccount, j.creditAccount, CentsOf(j.amount), 0};
    // The count is taken while ordinal is still 0, so two otherwise equal lines share one counter
    // and get ordinals 0 and 1, which keeps their keys distinct.
    line.key.ordinal = seen[line.key]++;
    line.deposit = debits;
    line.memo = journal[last].memo == ContinuationMemo ? std::string() : journal[last].memo;
    line.checkNumber = CheckNumberOfMemo(line.memo);
    lines.push_back(std::move(line));
  }
}

Reconciliation Reconcile(const Statement& statement, const BankRules& rules, std::vector<BankLine>& lines,
                         const BankRegister& reg, Real6 bookBalance, int64_t endingBalance) {
  Reconciliation rec;
  rec.endingBalance = endingBalance;
  std::set<LineKey> clearedLines;
  for (const RegisterEntry& e : reg.entries)
    if (e.kind == RegisterKind::Cleared) clearedLines.insert(e.line);
  for (BankLine& line : lines) line.cleared = clearedLines.count(line.key) != 0;

  std::map<RowKey, int> clearedRows = reg.CountRows(RegisterKind::Cleared), seen;
  for (const StatementRow& row : statement.rows) {
    RowOutcome o;
    o.row = &row;
    const RowKey key = KeyOfRow(row);
    const auto found = clearedRows.find(key);
    // Equal rows are counted off: if the register holds this key once and the statement shows it
    // twice, the first row is done and the second still looks for a line.
    o.clearedBefore = found != clearedRows.end() && ++seen[key] <= found->second;
    rec.rows.push_back(o);
  }
  // Sorting indexes instead of the rows leaves rec.rows in the file's order for the report.
  std::vector<size_t> order(rec.rows.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return DayNumberOf(rec.rows[a].row->date) < DayNumberOf(rec.rows[b].row->date);
  });
  for (size_t at : order) {
    RowOutcome& o = rec.rows[at];
    if (o.clearedBefore) continue;
    for (int i = 0; i < int(lines.size()); ++i) {
      if (!RowFitsLine(*o.row, lines[size_t(i)], rules)) continue;
      ++o.candidates;
      if (o.line < 0 || OlderLine(lines, i, o.line)) o.line = i;
    }
    if (o.line < 0) continue;
    BankLine& line = lines[size_t(o.line)];
    // Marked at once, so that a later row of the same amount goes on to the next open line.
    line.cleared = true;
    rec.newlyCleared.push_back({RegisterKind::Cleared, KeyOfRow(*o.row), line.key});
  }

  for (int i = 0; i < int(lines.size()); ++i) {
    const BankLine& line = lines[size_t(i)];
    if (line.cleared) continue;
    const Real6 amount(double(line.key.cents) / 100.0);
    if (line.deposit) {
      rec.depositsInTransit.push_back(i);
      rec.inTransit += amount;
    } else {
      rec.outstandingChecks.push_back(i);
      rec.outstanding += amount;
    }
  }
  auto byDate = [&](int a, int b) { return OlderLine(lines, a, b); };
  std::stable_sort(rec.depositsInTransit.begin(), rec.depositsInTransit.end(), byDate);
  std::stable_sort(rec.outstandingChecks.begin(), rec.outstandingChecks.end(), byDate);
  // With 1,000.00 at the bank, 200.00 in transit and 150.00 outstanding this is 1,050.00; a
  // positive difference then means the books hold more.
  rec.adjustedBank = AmountSum(Real6(double(endingBalance) / 100.0)) + rec.inTransit - rec.outstanding;
  rec.books = AmountSum(bookBalance);
  rec.difference = rec.books - rec.adjustedBank;
  return rec;
}

}  // namespace tf
