// The transaction being typed on the two-column entry screen, its field handlers and
// the posting steps. Lines 1-8 form the debit column, 9-16 the credit column.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ledger/ledger.h"

namespace tf {

constexpr int EntryLineCount = 16;
constexpr int LinesPerColumn = 8;
constexpr int MemoField = 33;
constexpr int SavePromptField = 34;

enum PostingMode { GeneralJournalMode = 1, DepositMode = 2, CheckMode = 3 };

struct EntryLine {
  std::string accountNumber;  // empty: an empty line
  Real6 amount;
  AccountRecord account;      // read when the number was accepted
  AccountBytes stored{};      // the same record as stored; posting patches its balances
};

struct TransactionEntry {
  int mode = GeneralJournalMode;
  std::array<EntryLine, EntryLineCount> lines;  // line n is lines[n - 1]
  Real6 debitTotal, creditTotal;
  std::string memo;
  int16_t transactionNumber = 0;
  std::string oldAccountNumber;  // of the line being edited, before the edit
  uint8_t postAnswer = 0;
  uint8_t postMore = 0;
  int16_t previousField = 1;       // FieldStep at the start of this pass of the field loop
  int32_t fixedRecordNumber = 0;   // modes 2 and 3: the account chosen in the menu
  // The date of the journal lines when set (a bank statement's row); else the
  // processing date, as at the entry screen.
  CalendarDate lineDate;
};

inline EntryLine& Line(TransactionEntry& e, int n) { return e.lines[size_t(n - 1)]; }
inline const EntryLine& Line(const TransactionEntry& e, int n) { return e.lines[size_t(n - 1)]; }
inline bool IsDebitLine(int n) { return n <= LinesPerColumn; }
inline int ColumnFirstLine(int n) { return IsDebitLine(n) ? 1 : LinesPerColumn + 1; }
inline int ColumnLastLine(int n) { return ColumnFirstLine(n) + LinesPerColumn - 1; }
inline int LineColumn(int n) { return IsDebitLine(n) ? 1 : 43; }
inline int LineRow(int n) { return 2 * ((n - 1) % LinesPerColumn + 1) + 2; }
inline int FixedLine(int mode) { return mode == DepositMode ? 1 : LinesPerColumn + 1; }

// Rows 1, 2, 20 and 21, shared with the transaction browser.
void DrawEntryFrame(Console& c);
// Texts from the data files on the screen: the bytes the screen would act on as
// controls are shown as blanks, so a damaged record cannot move the cursor.
std::string ScreenSafe(std::string_view text);
// FindKey and ReadRecord of an account: false when it is not in the index.
bool FindAccount(Ledger& l, std::string_view number, AccountBytes& stored, int32_t& recordNumber);
inline void SetLineAccount(EntryLine& line, const AccountBytes& stored) {
  line.stored = stored;
  line.account = DecodeAccountRecord(stored);
}

void EnterTransactions(Ledger& l, int mode, int32_t fixedRecordNumber);
void StartTransaction(Ledger& l, TransactionEntry& e);

// Field handlers of the grid; the field is c.fieldStep.
void EditLineAccount(Ledger& l, TransactionEntry& e);
bool CheckLineAccount(Ledger& l, TransactionEntry& e, int n);
// After an account field (line n) or the memo (n = 0).
void SettleCursor(Ledger& l, TransactionEntry& e, int n);
void CloseLineGap(Ledger& l, TransactionEntry& e, int n);
void EditLineAmount(Ledger& l, TransactionEntry& e);
// Edits an account number until it is well formed or Esc: the lines accept an empty
// number; the menu's field refuses it and is not checked when left upwards.
void EditNumberField(Console& c, std::string& number, int column, int row, bool lineField);
// Account, amount, remaining budget and title of line n, or the empty-line template.
void DrawEntryLine(Ledger& l, const TransactionEntry& e, int n);
void ShowRemainingBudget(Ledger& l, const TransactionEntry& e, int n);

Real6 RemainingInBudget(const TransactionEntry& e, int n);
void ShowTotals(Ledger& l, TransactionEntry& e);
void FillDebitFromCredits(Ledger& l, TransactionEntry& e);
void FillCreditFromDebits(Ledger& l, TransactionEntry& e);

void PostTransaction(Ledger& l, TransactionEntry& e);
// Line n onto its account, stored as record `recordNumber`.
void PostLine(Ledger& l, TransactionEntry& e, int n, int32_t recordNumber);

}  // namespace tf
