// Pieces of the entry screen shared by its fields, the posting and the browser: the
// frame, the totals and the budget left on a line.
#include "ledger/transaction_entry.h"

namespace tf {

void DrawEntryFrame(Console& c) {
  ReverseVideo(c);
  WriteAt(c, "------ DEBITS ------     Remaining", 1, 1);
  WriteAt(c, "------ CREDITS -----     Remaining", 43, 1);
  WriteAt(c, "Acct #        Amount     in budget", 1, 2);
  WriteAt(c, "Acct #        Amount     in budget", 43, 2);
  NormalVideo(c);
  WriteAt(c, "TOTALS:", 1, 20);
  WriteAt(c, "Memo:", 1, 21);
}

// Bell, backspace, line feed and carriage return would act on the screen instead of showing. Each
// becomes one space, so the text keeps its length and columns.
std::string ScreenSafe(std::string_view text) {
  std::string safe(text);
  for (char& ch : safe)
    if (ch == 7 || ch == 8 || ch == 10 || ch == 13) ch = ' ';
  return safe;
}

// On a number that is not in the index it returns false and leaves `stored` untouched.
bool FindAccount(Ledger& l, std::string_view number, AccountBytes& stored, int32_t& recordNumber) {
  FindKey(l.store, l.files.index, recordNumber, number);
  if (!l.store.storeOK) return false;
  ReadRecord(l.store, l.files.ledger, recordNumber, stored);
  return true;
}

Real6 RemainingInBudget(const TransactionEntry& e, int n) {
  const AccountRecord& target = Line(e, n).account;
  if (AmountsEqual(target.yearlyBudget, Real6(0.0))) return Real6(0.0);
  Real6 net(0.0);
  for (int i = 1; i <= n; ++i) {
    const EntryLine& line = Line(e, i);
    if (line.account.accountNumber != target.accountNumber) continue;
    // The same rule as in PostLine: an amount on the account's own side uses up budget, one on the
    // other side gives it back.
    const bool ownSide = IsDebitLine(i) ? line.account.debitCredit == "D" : line.account.debitCredit == "C";
    net = ownSide ? net + line.amount : net - line.amount;
  }
  return (target.yearlyBudget - target.yearToDateBalance) - net;
}

// Sums all lines afresh on each call, so an edited or cleared amount needs no correction of the
// old totals.
void ShowTotals(Ledger& l, TransactionEntry& e) {
  e.debitTotal = Real6(0.0);
  e.creditTotal = Real6(0.0);
  for (int n = 1; n <= EntryLineCount; ++n) {
    Real6& total = IsDebitLine(n) ? e.debitTotal : e.creditTotal;
    total += Line(e, n).amount;
  }
  WriteAmountAt(l.con, e.debitTotal, 12, 2, 9, 20);
  WriteAmountAt(l.con, e.creditTotal, 12, 2, 51, 20);
}

namespace {

// The fixed line of modes 2 and 3 carries the total of the other column.
void FillFixedLine(Ledger& l, TransactionEntry& e, int fixed) {
  const int other = fixed == 1 ? LinesPerColumn + 1 : 1;
  Real6 sum(0.0);
  for (int n = other; n < other + LinesPerColumn; ++n) sum += Line(e, n).amount;
  // Stored before the budget is shown, because RemainingInBudget counts the line's own amount.
  Line(e, fixed).amount = sum;
  WriteAmountAt(l.con, sum, 9, 2, LineColumn(fixed) + 11, LineRow(fixed));
  if (!AmountsEqual(Line(e, fixed).account.yearlyBudget, Real6(0.0))) ShowRemainingBudget(l, e, fixed);
}

}  // namespace

void FillDebitFromCredits(Ledger& l, TransactionEntry& e) { FillFixedLine(l, e, 1); }

void FillCreditFromDebits(Ledger& l, TransactionEntry& e) { FillFixedLine(l, e, LinesPerColumn + 1); }

}  // namespace tf
