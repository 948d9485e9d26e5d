// The account screen shared by the account dialogues of TFD and TFDSTART.
#include "ledger/account_screen.h"

#include "ledger/book_change.h"
#include "ledger/transaction_entry.h"

namespace tf {

namespace {

constexpr int ValueColumn = 33;
constexpr int CountColumn = 67;
const std::string AmountBlanks(9, ' ');

void WriteMoney(Console& c, Real6 value, int row) { WriteAmountAt(c, value, 9, 2, ValueColumn, row); }

}  // namespace

void DrawAccountLabels(Ledger& l) {
  Console& c = l.con;
  WriteAt(c, "Account number:", 9, 6);
  WriteAt(c, "Account title:", 9, 8);
  WriteAt(c, "Debit/Credit (D/C) :", 9, 10);
  WriteAt(c, "Year-to-date balance: $", 9, 12);
  WriteAt(c, "This period balance:  $", 9, 14);
  WriteAt(c, "Yearly budget:        $", 9, 16);
  WriteAt(c, "Period budget:        $", 9, 18);
  WriteAt(c, "Remaining in budget:  $", 9, 20);
  WriteAt(c, "Max accounts:", 53, 14);
  // The maximum is drawn with the labels and ShowAccountCounts does not repeat it, so a changed
  // limit shows only after the labels are drawn again.
  WriteIntAt(c, l.control.maxAccounts, 5, CountColumn, 14);
  WriteAt(c, "Number used:", 53, 16);
  WriteAt(c, "Number left:", 53, 18);
}

// The number left is derived from the control record in memory: 200 allowed and 45 used show 155.
// Update accountsUsed before calling.
void ShowAccountCounts(Ledger& l) {
  WriteIntAt(l.con, l.control.accountsUsed, 5, CountColumn, 16);
  WriteIntAt(l.con, int16_t(l.control.maxAccounts - l.control.accountsUsed), 5, CountColumn, 18);
}

void ClearAccountValues(Ledger& l) {
  Console& c = l.con;
  for (int row : {6, 8, 10}) ClearLineFrom(c, ValueColumn, row);
  // Only nine places are blanked, because rows 16 and 18 also hold the counts at column 67.
  for (int row : {12, 16, 18}) WriteAt(c, AmountBlanks, ValueColumn, row);
  ShowAccountCounts(l);
  ClearLineFrom(c, ValueColumn, 20);
}

void ShowAccount(Ledger& l) {
  Console& c = l.con;
  const AccountRecord& a = l.account;
  ClearAccountValues(l);
  // Stored texts: a damaged record must not move the cursor off its row.
  ShowAccountNumber(c, ScreenSafe(a.accountNumber), ValueColumn, 6);
  WriteAt(c, ScreenSafe(a.title), ValueColumn, 8);
  WriteAt(c, ScreenSafe(a.debitCredit), ValueColumn, 10);
  WriteMoney(c, a.yearToDateBalance, 12);
  WriteMoney(c, a.periodBalance, 14);
  // Classes without budgets keep the blanks that ClearAccountValues left on rows 16, 18 and 20.
  if (!ClassHasBudgets(a.accountNumber)) return;
  WriteMoney(c, a.yearlyBudget, 16);
  WriteMoney(c, a.periodBudget, 18);
  WriteMoney(c, a.yearlyBudget - a.yearToDateBalance, 20);
}

// Replaces whatever the buffer held, unsaved edits included; l.accountRecordNumber must be set
// first.
void ReadAccount(Ledger& l) {
  AccountBytes bytes{};
  ReadRecord(l.store, l.files.ledger, l.accountRecordNumber, bytes);
  l.account = DecodeAccountRecord(bytes);
}

// Writes the ledger record only and leaves the index alone, so the number in the buffer must still
// match the key that leads to this record.
void WriteAccount(Ledger& l) {
  const AccountBytes bytes = EncodeAccountRecord(l.account);
  BookChange change(l);  // a torn record would lose the account
  WriteRecord(l.store, l.files.ledger, l.accountRecordNumber, bytes);
  // Without this the destructor of the change would undo the write.
  change.Commit();
}

}  // namespace tf
