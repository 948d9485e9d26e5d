/*
 * Seeds, changes and reads back a test ledger by driving the store and the DOS layer directly. The
 * accounts go through one record file and one key index that the methods share, and each method
 * that touches them opens both and closes both again, so calls can follow in whatever order a test
 * likes. The control record and the journal are plain files opened by name for a single call. Post
 * takes the other path: it works through the ledger's own file set and the control record held in
 * memory. BooksProblems ties the readers together into one verdict.
 */
#include "tests/support/ledger/ledger_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ledger/data_files.h"
#include "ledger/transaction_entry.h"
#include "store/store_check.h"

namespace tf {

// The debits fill entry lines from 1 and the credits from LinesPerColumn + 1, so a debit list
// longer than LinesPerColumn would run into the credit lines.
void LedgerFixture::Post(CalendarDate date, const PostingLines& debits, const PostingLines& credits,
                         const std::string& memo) {
  OpenAccountFiles(ledger);
  OpenJournal(ledger);
  // Starting at the count of entries already used puts the new lines after the existing ones.
  ledger.files.journalPosition = ledger.control.journalEntriesUsed;
  TransactionEntry e;
  auto fill = [&](const PostingLines& side, int first) {
    for (size_t i = 0; i < side.size(); ++i) {
      EntryLine& line = Line(e, first + int(i));
      line.accountNumber = side[i].first;
      line.amount = Real6(side[i].second);
      int32_t recordNumber = 0;
      AccountBytes stored{};
      EXPECT_TRUE(FindAccount(ledger, line.accountNumber, stored, recordNumber)) << line.accountNumber;
      SetLineAccount(line, stored);
    }
  };
  fill(debits, 1);
  fill(credits, LinesPerColumn + 1);
  e.memo = memo;
  e.transactionNumber = NextTransactionNumber(ledger.control.lastTransactionNumber);
  // The entry itself is given no date here; the date goes in through the control record, so it has
  // to be set before PostTransaction.
  ledger.control.lastProcessingDate = date;
  PostTransaction(ledger, e);
  CloseJournal(ledger);
  CloseAccountFiles(ledger);
}

ControlRecord JulyControlRecord() {
  ControlRecord r;
  r.fiscalYearStart = {1989, 1, 1};
  r.periodStart = {1989, 7, 1};
  r.periodEnd = {1989, 7, 31};
  r.fiscalYearEnd = {1989, 12, 31};
  r.lastProcessingDate = {1989, 7, 15};
  r.organizationName = "Hillside Community Services";
  return r;
}

// Column 1 is index 0: {1, "AB"} and {5, "C"} give "AB  C". With no text at all, find_last_not_of
// returns npos, which plus 1 wraps to 0 and yields an empty row.
std::string ScreenLine(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string row(80, ' ');
  for (const auto& [column, text] : parts) row.replace(size_t(column - 1), text.size(), text);
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

LedgerFixture::LedgerFixture() {
  InitStore(store);
  SetStandardTerminators(con);
  SetDataFileNames(ledger.files, 'C');
  CreateRecordFile(store, ledgerFile_, "C:LEDGER.TFD", int(AccountRecordSize));
  CreateKeyIndex(store, index_, "C:INDEX.TFD", 6);
  // Both files are closed first because AddAccount opens them for itself.
  CloseKeyIndex(store, index_);
  CloseRecordFile(store, ledgerFile_);
  AddAccount(ClearingAccountRecord());
  WriteControl(JulyControlRecord());
}

// Changes only SCR.TFD; ledger.control in memory stays as it was.
void LedgerFixture::WriteControl(const ControlRecord& r) {
  FileHandle h;
  ASSERT_TRUE(DosCreate(t.dos, "C:SCR.TFD", h).ok());
  const ControlBytes bytes = EncodeControlRecord(r);
  ASSERT_EQ(WritePlainRecord(t.dos, h, 0, bytes), DosOK);
  DosClose(t.dos, h);
}

// Uses EXPECT where WriteControl uses ASSERT, since a fatal assertion can't be used in a function
// that returns a value.
ControlRecord LedgerFixture::ReadControl() {
  FileHandle h;
  ControlBytes bytes{};
  EXPECT_TRUE(DosOpen(t.dos, "C:SCR.TFD", OpenMode::ReadOnly, h).ok());
  EXPECT_EQ(ReadPlainRecord(t.dos, h, 0, bytes), DosOK);
  DosClose(t.dos, h);
  return DecodeControlRecord(bytes);
}

void LedgerFixture::OpenFiles() {
  OpenRecordFile(store, ledgerFile_, "C:LEDGER.TFD", int(AccountRecordSize));
  ASSERT_TRUE(store.storeOK);
  OpenKeyIndex(store, index_, "C:INDEX.TFD", 6);
  ASSERT_TRUE(store.storeOK);
}

void LedgerFixture::CloseFiles() {
  CloseKeyIndex(store, index_);
  CloseRecordFile(store, ledgerFile_);
}

void LedgerFixture::AddAccount(const AccountRecord& a) {
  OpenFiles();
  int32_t n = 0;
  const AccountBytes bytes = EncodeAccountRecord(a);
  AddRecord(store, ledgerFile_, n, bytes);
  // The record goes in first because AddRecord sets n, the record number the key must point to.
  AddKey(store, index_, n, a.accountNumber);
  EXPECT_TRUE(store.storeOK) << "duplicate account " << a.accountNumber;
  CloseFiles();
}

void LedgerFixture::AddAccount(std::string number, std::string title, Real6 yearToDate, Real6 yearlyBudget,
                               Real6 periodBudget) {
  AccountRecord a;
  // Has to come before the move below, which leaves number unspecified.
  a.debitCredit = DefaultDebitCredit(number);
  a.accountNumber = std::move(number);
  a.title = std::move(title);
  a.yearToDateBalance = yearToDate;
  a.periodBalance = yearToDate;
  a.yearlyBudget = yearlyBudget;
  a.periodBudget = periodBudget;
  AddAccount(a);
}

// Numbers follow from the record count: with 1 record in use and a count of 3, it adds 100001 and
// 100002. A count already reached adds nothing.
void LedgerFixture::FillWithAssets(int count) {
  OpenFiles();
  for (int i = UsedRecordCount(ledgerFile_); i < count; ++i) {
    AccountRecord a;
    a.accountNumber = std::to_string(100000 + i);
    a.title = "Asset " + std::to_string(i);
    a.debitCredit = "D";
    int32_t n = 0;
    const AccountBytes bytes = EncodeAccountRecord(a);
    AddRecord(store, ledgerFile_, n, bytes);
    AddKey(store, index_, n, a.accountNumber);
  }
  CloseFiles();
}

bool LedgerFixture::HasAccount(const std::string& number) {
  OpenFiles();
  int32_t ref = 0;
  FindKey(store, index_, ref, number);
  // Saved before closing, as CloseFiles works on the same store and its status.
  const bool found = store.storeOK;
  CloseFiles();
  return found;
}

AccountRecord LedgerFixture::ReadAccount(const std::string& number) {
  OpenFiles();
  int32_t ref = 0;
  FindKey(store, index_, ref, number);
  AccountBytes bytes{};
  if (store.storeOK) ReadRecord(store, ledgerFile_, ref, bytes);
  else ADD_FAILURE() << "no account " << number;
  CloseFiles();
  return DecodeAccountRecord(bytes);
}

std::vector<AccountRecord> LedgerFixture::AllAccounts() {
  OpenFiles();
  std::vector<AccountRecord> all;
  // Rewinds the index so that the walk begins at the first key; it ends when NextKey clears
  // storeOK.
  ResetKeyPosition(index_);
  int32_t ref = 0;
  std::string key;
  for (NextKey(store, index_, ref, key); store.storeOK; NextKey(store, index_, ref, key)) {
    AccountBytes bytes{};
    ReadRecord(store, ledgerFile_, ref, bytes);
    all.push_back(DecodeAccountRecord(bytes));
  }
  CloseFiles();
  return all;
}

// The entry count in SCR.TFD isn't updated, so BooksProblems reports a mismatch unless the control
// record is written to agree.
void LedgerFixture::WriteJournal(const std::vector<JournalRecord>& lines) {
  FileHandle h;
  ASSERT_TRUE(DosCreate(t.dos, "C:TRANJRNL.TFD", h).ok());
  for (size_t i = 0; i < lines.size(); ++i) {
    const JournalBytes bytes = EncodeJournalRecord(lines[i]);
    ASSERT_EQ(WritePlainRecord(t.dos, h, int32_t(i), bytes), DosOK);
  }
  DosClose(t.dos, h);
}

std::vector<JournalRecord> LedgerFixture::ReadJournal() {
  std::vector<JournalRecord> lines;
  FileHandle h;
  if (!DosOpen(t.dos, "C:TRANJRNL.TFD", OpenMode::ReadOnly, h).ok()) return lines;
  const int32_t count = PlainRecordCount(t.dos, h, JournalRecordSize);
  for (int32_t i = 0; i < count; ++i) {
    JournalBytes bytes{};
    EXPECT_EQ(ReadPlainRecord(t.dos, h, i, bytes), DosOK);
    lines.push_back(DecodeJournalRecord(bytes));
  }
  DosClose(t.dos, h);
  return lines;
}

// Only the key goes; the account's record stays in LEDGER.TFD with nothing pointing to it.
void LedgerFixture::DeleteIndexKey(const std::string& number) {
  OpenFiles();
  int32_t ref = 0;
  DeleteKey(store, index_, ref, number);
  EXPECT_TRUE(store.storeOK);
  CloseFiles();
}

std::vector<std::string> LedgerFixture::BooksProblems() {
  std::vector<std::string> problems = CheckKeyedStore(t.dos, "C:LEDGER.TFD", "C:INDEX.TFD");
  if (!problems.empty()) return problems;  // reading a damaged store would end the test
  const ControlRecord control = ReadControl();
  const size_t lines = ReadJournal().size();
  if (lines != size_t(control.journalEntriesUsed)) {
    problems.push_back("the journal holds " + std::to_string(lines) + " lines, SCR.TFD counts " +
                       std::to_string(control.journalEntriesUsed));
  }
  double debits = 0, credits = 0;
  // An account marked other than "D" counts as a credit.
  for (const AccountRecord& a : AllAccounts()) (a.debitCredit == "D" ? debits : credits) += a.yearToDateBalance.value();
  // Half a cent absorbs rounding in the sums of doubles, while a real difference of one cent, such
  // as 100.00 against 99.99, is still reported.
  if (std::abs(debits - credits) > 0.005) {
    problems.push_back("debits " + std::to_string(debits) + " against credits " + std::to_string(credits));
  }
  return problems;
}

}  // namespace tf
