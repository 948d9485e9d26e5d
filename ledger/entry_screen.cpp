// The entry loop of one posting mode: a transaction at a time on the two-column
// screen, each posted only when it balances and the user says so.
#include "ledger/data_files.h"
#include "ledger/transaction_entry.h"

namespace tf {

namespace {

constexpr int LastGridField = 2 * EntryLineCount;
// Each line has two fields, so the debits take fields 1 to 2 * LinesPerColumn and the first credit
// account is the next one.
constexpr int FirstCreditField = 2 * LinesPerColumn + 1;

void DrawEntryScreen(Console& c) {
  ClearScreen(c);
  DrawEntryFrame(c);
  ReverseVideo(c);
  WriteAt(c, CentreText("Press ESC to cancel; move cursor to end to post", 76), 1, 22);
  NormalVideo(c);
}

// Modes 2 and 3: the account chosen in the menu, read again for every transaction.
void LoadFixedLine(Ledger& l, TransactionEntry& e) {
  // StartTransaction has just emptied every line, this one too, so it must have run before.
  const int fixed = FixedLine(e.mode);
  EntryLine& line = Line(e, fixed);
  AccountBytes stored{};
  // Read by record number, with no search of the index; the line's account number is then taken
  // from the record itself.
  ReadRecord(l.store, l.files.ledger, e.fixedRecordNumber, stored);
  SetLineAccount(line, stored);
  line.accountNumber = line.account.accountNumber;
  const int column = LineColumn(fixed);
  // Rows 4 and 5 can be written directly, as the fixed line is the first of its column.
  WriteAt(l.con, line.accountNumber, column, 4);
  WriteAt(l.con, ScreenSafe(line.account.title), column + 3, 5);
  if (e.mode == DepositMode)
    FillDebitFromCredits(l, e);
  else
    FillCreditFromDebits(l, e);
}

// Mode 2 keeps the cursor out of the debit column; mode 3 out of the credit column,
// which it leaves forward to the memo and backward to the end of the debits.
void ApplyModeRules(Console& c, const TransactionEntry& e) {
  if (e.mode == DepositMode && c.fieldStep < FirstCreditField) c.fieldStep = FirstCreditField;
  if (e.mode != CheckMode || c.fieldStep < FirstCreditField || c.fieldStep > LastGridField) return;
  if (c.fieldStep > e.previousField) {
    c.fieldStep = MemoField;
    return;
  }
  for (int u = 1; u < LinesPerColumn; ++u) {
    if (Line(e, u).accountNumber.empty()) {
      c.fieldStep = int16_t(2 * u - 1);
      return;
    }
  }
  c.fieldStep = int16_t(Line(e, LinesPerColumn).accountNumber.empty() ? 2 * LinesPerColumn - 1
                                                                       : 2 * LinesPerColumn);
}

// Runs one field at a time until the step passes the save prompt, which Esc also does. The
// handlers change only c.fieldStep; the limits of the grid and of the mode are applied after each
// of them.
void RunEntryFields(Ledger& l, TransactionEntry& e) {
  Console& c = l.con;
  while (c.fieldStep <= SavePromptField) {
    // The handlers and ApplyModeRules compare the new step with this one to tell forward from
    // backward, so it must be set before the field is edited.
    e.previousField = c.fieldStep;
    if (c.fieldStep == MemoField) {
      EditText(c, e.memo, 67, 7, 21);
      SettleCursor(l, e, 0);
    } else if (c.fieldStep == SavePromptField) {
      // The prompt is reached only with equal totals; otherwise the cursor returns to the start of
      // the grid, and ApplyModeRules moves it to the credits in mode 2.
      if (AmountsEqual(e.debitTotal, e.creditTotal)) {
        SaveChangesPrompt(c, e.postAnswer);
      } else {
        ShowError(c, "NOT IN BALANCE");
        c.fieldStep = 1;
      }
    } else if (c.fieldStep % 2 == 1) {
      EditLineAccount(l, e);
    } else {
      EditLineAmount(l, e);
    }
    // Moving back from the first field would leave the grid, so the step is held at 1 before the
    // mode's own limits are applied.
    if (c.fieldStep <= 0) c.fieldStep = 1;
    ApplyModeRules(c, e);
  }
  // Esc overrides whatever answer the prompt was given, so nothing is posted.
  if (c.fieldStep == FieldEscape) e.postAnswer = 0;
}

void FinishTransaction(Ledger& l, TransactionEntry& e) {
  Console& c = l.con;
  if (e.postAnswer == 1)
    PostTransaction(l, e);
  else
    WriteAt(c, "NOT POSTED", 9, 23);
  WriteAt(c, "Do you wish to post more? (Y/N)", 9, 24);
  e.postMore = 0;
  AskYesNo(c, e.postMore, 41, 24);
  // Space is checked only when another transaction is wanted; without room the loop in
  // EnterTransactions ends here.
  if (e.postMore && !EnoughSpaceOnDataDrive(l)) e.postMore = 0;
}

}  // namespace

void StartTransaction(Ledger& l, TransactionEntry& e) {
  Console& c = l.con;
  // Lines, totals and memo are all cleared, so nothing of the last transaction can be posted
  // again.
  e.lines.fill(EntryLine{});
  e.debitTotal = Real6(0.0);
  e.creditTotal = Real6(0.0);
  e.memo.clear();
  e.postAnswer = 0;
  for (int row = 4; row <= 19; ++row) ClearLineFrom(c, 1, row);
  ClearLineFrom(c, 9, 20);
  ClearLineFrom(c, 7, 21);
  ClearLineFrom(c, 1, 23);
  ClearLineFrom(c, 1, 24);
  for (int n = 1; n <= EntryLineCount; ++n) {
    // Mode 2 draws only credit lines, as true differs from IsDebitLine there, and mode 3 only
    // debit lines; the general journal draws both columns.
    const bool editable = e.mode == GeneralJournalMode || (e.mode == DepositMode) != IsDebitLine(n);
    if (editable) DrawEntryLine(l, e, n);
  }
  e.transactionNumber = NextTransactionNumber(l.control.lastTransactionNumber);
  WriteAt(c, CentreText("Transaction # " + IntToText(e.transactionNumber), 76), 1, 23);
}

void EnterTransactions(Ledger& l, int mode, int32_t fixedRecordNumber) {
  Console& c = l.con;
  TransactionEntry e;
  e.mode = mode;
  e.fixedRecordNumber = fixedRecordNumber;
  DrawEntryScreen(c);
  do {
    StartTransaction(l, e);
    // This must follow StartTransaction, which would empty the fixed line again.
    if (mode != GeneralJournalMode) LoadFixedLine(l, e);
    // In mode 2 the debit side is fixed, so entry begins with the first credit account.
    c.fieldStep = int16_t(mode == DepositMode ? FirstCreditField : 1);
    RunEntryFields(l, e);
    FinishTransaction(l, e);
  } while (e.postMore);
  c.fieldStep = 1;
}

}  // namespace tf
