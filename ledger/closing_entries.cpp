// The year-end close worked out in memory: the period balances zeroed, the revenues and
// then the expenses closed into the fund balances, and the closing lines they need.
#include "ledger/closes.h"

namespace tf {

namespace {

bool IsClosable(const ClosingAccount& a) { return !AmountsEqual(a.yearToDate, Real6(0.0)); }

// The balance as credit: what closing the account adds to its fund balance. Each
// account is closed on its own side, whatever its class would have it be, so that the
// books stay in balance: an expense marked C closes as a revenue does.
Real6 CreditValue(const ClosingAccount& a) { return a.debitSide ? -a.yearToDate : a.yearToDate; }
// The closing line's side: the one that brings the balance to zero.
char ClosingSide(const ClosingAccount& a) { return a.debitSide ? 'C' : 'D'; }
// A fund balance (or the clearing account) taking a credit of `credit`.
void TakeCredit(ClosingAccount& a, Real6 credit) {
  if (a.debitSide) a.yearToDate -= credit;
  else a.yearToDate += credit;
}

// Index of the first account not below `from`, in key order.
size_t FirstFrom(const YearEndClosing& y, std::string_view from) {
  size_t i = 0;
  while (i < y.accounts.size() && y.accounts[i].number < from) ++i;
  return i;
}

ClosingAccount* Find(YearEndClosing& y, const std::string& number) {
  const auto it = y.byNumber.find(number);
  return it == y.byNumber.end() ? nullptr : &y.accounts[it->second];
}

// The account's fourth to sixth digits; a damaged short number gives blanks, which
// the conversions refuse.
std::string ProgramAndFundDigits(const std::string& number) {
  std::string digits = number.size() > 3 ? number.substr(3, 3) : std::string();
  digits.resize(3, ' ');
  return digits;
}

AmountSum& TotalFor(Ledger& l, YearEndClosing& y, const std::string& digits) {
  const int16_t program = ProgramOfDigit(l, digits[0]);
  const int16_t fund = FundOfText(l, digits.substr(1, 2));
  return y.fundTotals.total[size_t(program)][size_t(fund)];
}

// Where a revenue or expense balance goes: its fund balance account's total when that
// account exists, else the unassigned total.
AmountSum& DestinationOf(Ledger& l, YearEndClosing& y, const ClosingAccount& a) {
  const std::string digits = ProgramAndFundDigits(a.number);
  if (Find(y, "300" + digits) == nullptr) return y.fundTotals.unassigned;
  return TotalFor(l, y, digits);
}

void ReadAllAccounts(Ledger& l, YearEndClosing& y) {
  LedgerFiles& f = l.files;
  ResetKeyPosition(f.index);
  int32_t recordNumber = 0;
  std::string key;
  for (NextKey(l.store, f.index, recordNumber, key); l.store.storeOK; NextKey(l.store, f.index, recordNumber, key)) {
    ClosingAccount a;
    a.number = key;
    a.recordNumber = recordNumber;
    ReadRecord(l.store, f.ledger, recordNumber, a.stored);
    a.yearToDate = a.openingYearToDate = GetReal6(a.stored, AccountYearToDateAt);
    a.debitSide = DecodeAccountRecord(a.stored).debitCredit == "D";
    const AccountBytes read = a.stored;
    PutReal6(a.stored, AccountPeriodBalanceAt, Real6(0.0));
    a.changed = a.stored != read;
    y.byNumber.emplace(a.number, y.accounts.size());
    y.accounts.push_back(std::move(a));
  }
}

void StartPhase(YearEndClosing& y) {
  y.fundTotals = FundTotals{};
  y.closingLineWritten = false;
}

// The marker line that ends a closing transaction, and the number it used.
void EndClosingTransaction(YearEndClosing& y, const std::string& memo) {
  if (!y.closingLineWritten) return;
  WriteClosingEntry(y, std::string(), ' ', Real6(0.0), memo);
  y.lastTransactionNumber = y.lineNumber;
  y.ended.push_back({y.lines.size(), y.lineNumber});
  y.lineNumber = NextTransactionNumber(y.lineNumber);
}

void CloseRevenues(Ledger& l, YearEndClosing& y) {
  StartPhase(y);
  for (size_t i = FirstFrom(y, "500000"); i < y.accounts.size() && y.accounts[i].number[0] == '5'; ++i) {
    ClosingAccount& a = y.accounts[i];
    if (!IsClosable(a)) continue;
    DestinationOf(l, y, a) += CreditValue(a);
    WriteClosingEntry(y, a.number, ClosingSide(a), a.yearToDate, ContinuationMemo);
    a.yearToDate = Real6(0.0);
  }
  CloseToFundBalances(l, y, 'C');
  EndClosingTransaction(y, RevenueClosingMemo);
}

// The expense totals are gathered first, so that the fund balance lines come before
// the expense lines in the transaction.
void CloseExpenses(Ledger& l, YearEndClosing& y) {
  StartPhase(y);
  const size_t first = FirstFrom(y, "600000");
  for (size_t i = first; i < y.accounts.size(); ++i) {
    const ClosingAccount& a = y.accounts[i];
    if (IsClosable(a)) DestinationOf(l, y, a) += CreditValue(a);
  }
  CloseToFundBalances(l, y, 'D');
  for (size_t i = first; i < y.accounts.size(); ++i) {
    ClosingAccount& a = y.accounts[i];
    if (!IsClosable(a)) continue;
    WriteClosingEntry(y, a.number, ClosingSide(a), a.yearToDate, ContinuationMemo);
    a.yearToDate = Real6(0.0);
  }
  EndClosingTransaction(y, ExpenseClosingMemo);
}

}  // namespace

void WriteClosingEntry(YearEndClosing& y, const std::string& account, char side, Real6 amount,
                       const std::string& memo) {
  JournalRecord r;
  r.transactionDate = y.lineDate;
  r.transactionNumber = y.lineNumber;
  if (side == 'D') r.debitAccount = account;
  if (side == 'C') r.creditAccount = account;
  r.amount = amount;
  r.memo = memo;
  y.lines.push_back(std::move(r));
  y.closingLineWritten = true;
}

void CloseToFundBalances(Ledger& l, YearEndClosing& y, char side) {
  for (size_t i = FirstFrom(y, "300000"); i < y.accounts.size() && y.accounts[i].number[0] == '3'; ++i) {
    ClosingAccount& a = y.accounts[i];
    // Fund balance accounts are numbered "300" and a program and fund; any other
    // number of the class (only a damaged ledger has one) shares their digits and
    // must not take the same total a second time.
    if (a.number.compare(0, 3, "300") != 0) continue;
    const Real6 total = TotalFor(l, y, ProgramAndFundDigits(a.number)).amount();
    if (AmountsEqual(total, Real6(0.0))) continue;
    TakeCredit(a, total);
    WriteClosingEntry(y, a.number, side, side == 'D' ? -total : total, ContinuationMemo);
  }
  const Real6 unassigned = y.fundTotals.unassigned.amount();
  if (AmountsEqual(unassigned, Real6(0.0))) return;
  ClosingAccount* clearing = Find(y, ClearingAccountNumber);
  if (clearing == nullptr) AccountNotFoundFatal(l, ClearingAccountNumber);
  TakeCredit(*clearing, unassigned);
  WriteClosingEntry(y, clearing->number, side, side == 'D' ? -unassigned : unassigned, ContinuationMemo);
}

YearEndClosing PlanYearEndClose(Ledger& l, const CalendarDate& yearEnd) {
  YearEndClosing y;
  ReadAllAccounts(l, y);
  y.lineDate = yearEnd;
  y.openingTransactionNumber = y.lastTransactionNumber = l.control.lastTransactionNumber;
  y.lineNumber = NextTransactionNumber(l.control.lastTransactionNumber);
  CloseRevenues(l, y);
  CloseExpenses(l, y);
  for (ClosingAccount& a : y.accounts) {
    if (a.yearToDate == a.openingYearToDate) continue;
    PutReal6(a.stored, AccountYearToDateAt, a.yearToDate);
    a.changed = true;
  }
  return y;
}

int16_t TransactionNumberBefore(const YearEndClosing& y, size_t line) {
  int16_t number = y.openingTransactionNumber;
  for (const EndedTransaction& t : y.ended)
    if (t.linesBefore <= line) number = t.number;
  return number;
}

}  // namespace tf
