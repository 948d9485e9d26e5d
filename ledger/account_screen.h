// Account maintenance: the account screen, the account-number field and the three
// dialogues of main-menu choices 5, 6 and 7. The screen pieces are shared with TFDSTART.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "ledger/ledger.h"

namespace tf {

enum AccountMode { ViewMode = 0, AddMode = 1, DeleteMode = 2 };
void MaintainAccounts(Ledger& l, int mode);
void ViewAccounts(Ledger& l);
void AddAccounts(Ledger& l);
void DeleteAccounts(Ledger& l);
void ChangeAccount(Ledger& l);

// Shared pieces: they show l.account and the counts of l.control.
void DrawAccountLabels(Ledger& l);
void ClearAccountValues(Ledger& l);
void ShowAccount(Ledger& l);
void ShowAccountNumber(Console& c, std::string_view number, int column, int row);
bool CheckAccountNumber(Console& c, std::string_view text);
void EditAccountNumber(Console& c, std::string& text, int column, int row);

// Fields of the account forms (add, change, and TFDSTART's), on l.account. Each applies
// its rule when it is left towards `nextField` and sends the user back otherwise.
// The number of a new account, left forward: class 3 gets "00" as its second and third
// digits, a number in use is refused (FieldStep back to 1), and the class sets the
// default debit/credit code and clears the budgets of classes without them.
void AcceptNewAccountNumber(Ledger& l);
void EditDebitCredit(Ledger& l, int16_t nextField);
void EditYearlyBudget(Ledger& l);  // and the remaining budget on row 20
void EditPeriodBudget(Ledger& l, int16_t nextField);
// One field (FieldStep) of the form for a new account: number, title, debit/credit,
// with `withBalance` (TFDSTART's opening accounts) the year-to-date balance, the
// yearly and period budgets, then the save question.
void RunAccountFormField(Ledger& l, uint8_t& save, bool withBalance);
// The rules applied after every field of an account form whose budgets are fields
// `yearlyField` and `yearlyField` + 1, followed by the save question: Esc answers no,
// going back from `firstField` stays on it, and an account without budgets passes over
// them, forward to the save question and back to `backField`.
void AfterAccountField(Ledger& l, uint8_t& save, int16_t firstField, int16_t yearlyField, int16_t backField);

// The working buffer and LEDGER.TFD: record l.accountRecordNumber of the open files.
void ReadAccount(Ledger& l);
void WriteAccount(Ledger& l);
// "Number used:" and "Number left:" values at column 67 of rows 16 and 18.
void ShowAccountCounts(Ledger& l);
// Before each account is added: a full ledger, or no free record and a nearly full
// drive, refuses with its message. `again` is set for the checks after the first.
bool RoomForAnotherAccount(Ledger& l, bool again);
// A new account: the buffer emptied (amounts zero) and its values cleared on the screen.
void StartNewAccount(Ledger& l);
// The account in the buffer into LEDGER.TFD and the index, accountsUsed recounted;
// false (nothing stored) when the index refuses its number.
bool StoreNewAccount(Ledger& l);
// The number prompt of the delete dialogues, on a cleared screen: true with an account other than the
// clearing account found in the index (l.accountKey, l.accountRecordNumber), false
// when the user pressed Esc.
bool ChooseAccountToDelete(Ledger& l);
// Takes the key l.accountKey out of the index and its record out of LEDGER.TFD,
// accountsUsed recounted; false, with the message shown, when the key is not there.
bool RemoveAccount(Ledger& l);
// The number prompt of the view dialogue, under the given title: true with the account
// found (or the closest one accepted) in l.accountKey and l.accountRecordNumber, false
// when the user pressed Esc.
bool ChooseAccountToShow(Ledger& l, std::string_view title, int titleColumn);
// The P/N/F/L/C browser on the account in the buffer; C runs `change`. Ends on Esc.
void BrowseAccounts(Ledger& l, const std::function<void(Ledger&)>& change);

}  // namespace tf
