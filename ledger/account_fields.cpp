// The fields of the account forms that the add and change forms share.
#include "ledger/account_screen.h"

namespace tf {

void AcceptNewAccountNumber(Ledger& l) {
  Console& c = l.con;
  AccountRecord& a = l.account;
  // This has to come before the lookup, because different entries can fold into one key: 345610
  // and 312610 both become 300610.
  if (a.accountNumber.size() == 6 && a.accountNumber[0] == '3') {
    a.accountNumber.replace(1, 2, "00");  // fund balances are told apart by program and fund only
    ShowAccountNumber(c, a.accountNumber, 33, 6);
  }
  l.accountKey = a.accountNumber;
  int32_t ref = 0;
  FindKey(l.store, l.files.index, ref, l.accountKey);
  // Here storeOK means that the key was found, so success of the search is the refusal.
  if (l.store.storeOK) {
    ShowError(c, "ACCOUNT NUMBER ALREADY EXISTS");
    c.fieldStep = 1;
    return;
  }
  if (!ClassHasBudgets(a.accountNumber)) {
    // The values go as well as the display: the user may have typed budgets, gone back and changed
    // the number to a class without them.
    a.yearlyBudget = a.periodBudget = Real6(0.0);
    WriteAt(c, "         ", 33, 16);
    WriteAt(c, "         ", 33, 18);
    ClearLineFrom(c, 33, 20);
  }
  a.debitCredit = DefaultDebitCredit(a.accountNumber);
  WriteAt(c, a.debitCredit, 33, 10);
}

void EditDebitCredit(Ledger& l, int16_t nextField) {
  Console& c = l.con;
  std::string& code = l.account.debitCredit;
  EditText(c, code, 1, 33, 10);
  code = UpperText(code);
  WriteAt(c, code, 33, 10);
  // Checked only on the way forward, so a user with a wrong or empty code can still go back or
  // press Esc.
  if (c.fieldStep == nextField && code != "D" && code != "C") {
    ShowError(c, "DEBIT/CREDIT MUST BE 'D' OR 'C'");
    code.clear();
    c.fieldStep = int16_t(nextField - 1);
  }
}

void EditYearlyBudget(Ledger& l) {
  AccountRecord& a = l.account;
  EditAmount(l.con, a.yearlyBudget, 9, 2, 33, 16);
  // The remaining budget is worked out for display and not stored: 1000.00 with 250.00 used shows
  // 750.00.
  WriteAmountAt(l.con, a.yearlyBudget - a.yearToDateBalance, 9, 2, 33, 20);
}

void EditPeriodBudget(Ledger& l, int16_t nextField) {
  Console& c = l.con;
  AccountRecord& a = l.account;
  EditAmount(c, a.periodBudget, 9, 2, 33, 18);
  if (c.fieldStep == nextField && AmountGreater(a.periodBudget, a.yearlyBudget)) {
    ShowError(c, "PERIOD BUDGET MAY NOT BE GREATER THAN YEARLY BUDGET");
    c.fieldStep = int16_t(nextField - 1);
  }
}

void RunAccountFormField(Ledger& l, uint8_t& save, bool withBalance) {
  Console& c = l.con;
  AccountRecord& a = l.account;
  // Without the balance, the budgets and the save question move up one field.
  const int16_t yearlyField = withBalance ? 5 : 4;
  // A copy, because the editors below move c.fieldStep. After field 1 a step of 2 means it was
  // left forward, and only then is the number accepted.
  const int16_t step = c.fieldStep;
  if (step == 1) {
    EditAccountNumber(c, a.accountNumber, 33, 6);
    if (c.fieldStep == 2) AcceptNewAccountNumber(l);
  } else if (step == 2) {
    EditText(c, a.title, 28, 33, 8);
  } else if (step == 3) {
    EditDebitCredit(l, 4);
  } else if (withBalance && step == 4) {
    EditAmount(c, a.yearToDateBalance, 9, 2, 33, 12);
  } else if (step == yearlyField) {
    EditYearlyBudget(l);
  } else if (step == yearlyField + 1) {
    EditPeriodBudget(l, int16_t(yearlyField + 2));
  } else {
    SaveChangesPrompt(c, save);
  }
}

void AfterAccountField(Ledger& l, uint8_t& save, int16_t firstField, int16_t yearlyField, int16_t backField) {
  int16_t& step = l.con.fieldStep;
  if (step == FieldEscape) save = 0;
  if (step < firstField) step = firstField;
  if (ClassHasBudgets(l.account.accountNumber)) return;
  // With yearlyField 4 and backField 3, step 4 reached going forward becomes 6, the save question,
  // and step 5 reached going back from there becomes 3.
  if (step == yearlyField) step = int16_t(yearlyField + 2);
  else if (step == yearlyField + 1) step = backField;
}

}  // namespace tf
