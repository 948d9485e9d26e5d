// Account maintenance: the account screen, the account-number field and the three
// dialogues of main-menu choices 5, 6 and 7. The screen pieces are shared with TFDSTART.
#pragma once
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

}  // namespace tf
