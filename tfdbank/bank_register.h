// BANKREG.TFD, beside the books: the statement rows already posted and the journal lines
// that statements have cleared. It changes only inside the books' own changes, so it
// stands or falls with them. Layout: tallyfold(5).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "ledger/ledger.h"
#include "tfdbank/statement.h"

namespace tf {

constexpr const char* BankRegisterFileName = "BANKREG.TFD";
constexpr size_t BankRegisterRecordSize = 160;
constexpr size_t RegisterDescriptionLength = 80;

// A statement row as the register knows it: what a statement read again shows the same.
struct RowKey {
  CalendarDate date;
  int64_t cents = 0;
  std::string checkNumber;
  std::string description;  // cut to RegisterDescriptionLength bytes
  auto Tied() const { return std::tie(date.year, date.month, date.day, cents, checkNumber, description); }
  friend bool operator<(const RowKey& a, const RowKey& b) { return a.Tied() < b.Tied(); }
  friend bool operator==(const RowKey& a, const RowKey& b) { return a.Tied() == b.Tied(); }
};
RowKey KeyOfRow(const StatementRow& row);

// A journal line wherever it is kept (TRANJRNL.TFD or a history file): the same lines of
// one transaction are told apart by their order.
struct LineKey {
  CalendarDate date;
  int16_t number = 0;
  std::string debitAccount, creditAccount;
  int64_t cents = 0;
  int16_t ordinal = 0;
  auto Tied() const {
    return std::tie(date.year, date.month, date.day, number, debitAccount, creditAccount, cents, ordinal);
  }
  friend bool operator<(const LineKey& a, const LineKey& b) { return a.Tied() < b.Tied(); }
  friend bool operator==(const LineKey& a, const LineKey& b) { return a.Tied() == b.Tied(); }
};

enum class RegisterKind : uint8_t { Imported = 'I', Cleared = 'C' };

struct RegisterEntry {
  RegisterKind kind = RegisterKind::Imported;
  RowKey row;
  LineKey line;  // Imported: the line the row was posted as; Cleared: the line it cleared
};

struct BankRegister {
  std::vector<RegisterEntry> entries;
  // How many rows of each kind the register holds (the same row may come twice).
  std::map<RowKey, int> CountRows(RegisterKind kind) const;
};

using RegisterBytes = std::array<uint8_t, BankRegisterRecordSize>;
RegisterBytes EncodeRegisterEntry(const RegisterEntry& e);
// False when the record is none the register writes.
bool DecodeRegisterEntry(std::span<const uint8_t> bytes, RegisterEntry& e);

// The register of the data drive (none: empty). An empty text, else why it cannot be used.
std::string ReadBankRegister(Ledger& l, BankRegister& reg);
// Adds the entries at the register's end, inside the caller's BookChange; a failed
// write ends the program with the run-time error, and the change is undone.
void AppendToBankRegister(Ledger& l, const BankRegister& held, const std::vector<RegisterEntry>& entries);
std::string BankRegisterName(const Ledger& l);  // "C:BANKREG.TFD"

}  // namespace tf
