// The field handlers of the entry grid: account and amount of a line, where the
// cursor goes next, and closing up an emptied line.
#include "ledger/account_screen.h"
#include "ledger/transaction_entry.h"

namespace tf {

namespace {

// LineBlanks wipes one row of a line within its own column, leaving the other column alone. The
// template has 6 places for the number, 5 blanks and 9 places for the amount, which is why amounts
// start at column + 11.
const std::string LineBlanks(36, ' ');
const std::string EmptyLineTemplate = "______     _________";

// Modes 2 and 3 keep the fixed line equal to the other column's total.
void RefillFixedLine(Ledger& l, TransactionEntry& e) {
  if (e.mode == DepositMode) FillDebitFromCredits(l, e);
  if (e.mode == CheckMode) FillCreditFromDebits(l, e);
}

// The account field of the first empty line of n's column, scanning from its top.
int FirstEmptyAccountField(const TransactionEntry& e, int n) {
  int u = ColumnFirstLine(n);
  while (u < n && !Line(e, u).accountNumber.empty()) ++u;
  return 2 * u - 1;
}

}  // namespace

void ShowRemainingBudget(Ledger& l, const TransactionEntry& e, int n) {
  const int column = LineColumn(n) + 24;
  // An account with no yearly budget shows no remainder; the ten blanks cover a figure left from
  // the account shown there before.
  if (AmountsEqual(Line(e, n).account.yearlyBudget, Real6(0.0)))
    WriteAt(l.con, "          ", column, LineRow(n));
  else
    WriteAmountAt(l.con, RemainingInBudget(e, n), 10, 2, column, LineRow(n));
}

void DrawEntryLine(Ledger& l, const TransactionEntry& e, int n) {
  Console& c = l.con;
  const int column = LineColumn(n), row = LineRow(n);
  const EntryLine& line = Line(e, n);
  // Both rows are wiped first, since the line may have held a longer title or a budget figure
  // before lines were moved up.
  WriteAt(c, LineBlanks, column, row);
  WriteAt(c, LineBlanks, column, row + 1);
  if (line.accountNumber.empty()) {
    WriteAt(c, EmptyLineTemplate, column, row);
    return;
  }
  WriteAt(c, line.accountNumber, column, row);
  WriteAmountAt(c, line.amount, 9, 2, column + 11, row);
  ShowRemainingBudget(l, e, n);
  WriteAt(c, ScreenSafe(line.account.title), column + 3, row + 1);
}

// Repeats until the number passes its check or may go unchecked. A grid line may be left empty;
// any other field skips the check when it is left backward. Esc always gets out.
void EditNumberField(Console& c, std::string& number, int column, int row, bool lineField) {
  for (;;) {
    const int16_t step = c.fieldStep;
    EditText(c, number, 6, column, row);
    if (c.fieldStep == FieldEscape) break;
    const bool skipCheck = lineField ? number.empty() : c.fieldStep < step;
    if (skipCheck || CheckAccountNumber(c, number)) break;
    // The edit has already moved the step on, so it is put back to keep the cursor in the refused
    // field.
    c.fieldStep = step;
  }
  // The underscores mark the field as open again after its number was erased.
  if (lineField && number.empty()) WriteAt(c, "______", column, row);
}

// False means a message was shown and the caller must ask again. A newly found account is loaded
// into the line and its budget and title are drawn.
bool CheckLineAccount(Ledger& l, TransactionEntry& e, int n) {
  EntryLine& line = Line(e, n);
  if (e.mode == DepositMode && line.accountNumber == Line(e, 1).accountNumber) {
    ShowError(l.con, "YOU MAY NOT POST TO THE DEBIT ACCOUNT");
    return false;
  }
  if (e.mode == CheckMode && line.accountNumber == Line(e, LinesPerColumn + 1).accountNumber) {
    ShowError(l.con, "YOU MAY NOT POST TO THE CREDIT ACCOUNT");
    return false;
  }
  // An unchanged number already has its account loaded, and an empty one has none to find, so the
  // index is not searched.
  if (line.accountNumber.empty() || line.accountNumber == e.oldAccountNumber) return true;
  AccountBytes stored{};
  int32_t recordNumber = 0;
  if (!FindAccount(l, line.accountNumber, stored, recordNumber)) {
    ShowError(l.con, "ACCOUNT NUMBER NOT FOUND");
    return false;
  }
  SetLineAccount(line, stored);
  const int column = LineColumn(n), row = LineRow(n);
  ShowRemainingBudget(l, e, n);
  WriteAt(l.con, LineBlanks, column, row + 1);
  WriteAt(l.con, ScreenSafe(line.account.title), column + 3, row + 1);
  return true;
}

void EditLineAccount(Ledger& l, TransactionEntry& e) {
  Console& c = l.con;
  const int n = (c.fieldStep + 1) / 2;
  EntryLine& line = Line(e, n);
  // Remembered once: a refused number must not count as the line's old one.
  e.oldAccountNumber = line.accountNumber;
  for (;;) {
    EditNumberField(c, line.accountNumber, LineColumn(n), LineRow(n), true);
    if (c.fieldStep == FieldEscape) return;
    if (CheckLineAccount(l, e, n)) break;
    // previousField still holds the field being edited, set by the entry loop before this call.
    c.fieldStep = e.previousField;
  }
  // Settling may move lines up, so the fixed line and the totals are worked out only afterwards.
  SettleCursor(l, e, n);
  RefillFixedLine(l, e);
  ShowTotals(l, e);
}

// Decides where the cursor goes after an account field, or after the memo when n is 0. It relies
// on e.previousField for the direction and on e.oldAccountNumber to tell a line just emptied from
// one that was empty all along.
void SettleCursor(Ledger& l, TransactionEntry& e, int n) {
  Console& c = l.con;
  const bool emptied = n > 0 && Line(e, n).accountNumber.empty() && !e.oldAccountNumber.empty();
  if (c.fieldStep < 1) {
    if (emptied) CloseLineGap(l, e, n);
    return;
  }
  if (c.fieldStep > 2 * EntryLineCount) return;
  if (c.fieldStep > e.previousField) {
    if (n == 0 || !Line(e, n).accountNumber.empty()) return;
    // Moving forward from a line that was never filled ends the column: debits lead to the first
    // credit account, credits to the memo.
    if (e.oldAccountNumber.empty())
      c.fieldStep = int16_t(IsDebitLine(n) ? 2 * LinesPerColumn + 1 : MemoField);
    else
      CloseLineGap(l, e, n);
    return;
  }
  if (emptied) CloseLineGap(l, e, n);
  const int reached = c.fieldStep / 2;  // the line whose amount field was reached
  if (reached < 1 || !Line(e, reached).accountNumber.empty()) return;
  c.fieldStep = int16_t(FirstEmptyAccountField(e, reached));
}

void CloseLineGap(Ledger& l, TransactionEntry& e, int n) {
  const int last = ColumnLastLine(n);
  // Lines move up within n's own column only, and the last one becomes empty.
  for (int i = n; i < last; ++i) {
    Line(e, i) = Line(e, i + 1);
    DrawEntryLine(l, e, i);
  }
  Line(e, last) = EntryLine{};
  DrawEntryLine(l, e, last);
  // After a forward move the cursor stays put, because the next line has just moved into this
  // place; a backward move is left as it is.
  if (e.previousField < l.con.fieldStep) l.con.fieldStep = e.previousField;
}

void EditLineAmount(Ledger& l, TransactionEntry& e) {
  Console& c = l.con;
  const int n = c.fieldStep / 2;
  EditAmount(c, Line(e, n).amount, 9, 2, LineColumn(n) + 11, LineRow(n));
  if (c.fieldStep == FieldEscape) return;
  ShowRemainingBudget(l, e, n);
  RefillFixedLine(l, e);
  ShowTotals(l, e);
}

}  // namespace tf
