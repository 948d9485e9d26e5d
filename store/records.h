// The ledger's stored records, byte for byte, and the scalar encodings inside them.
// All multi-byte integers are little-endian.
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tf {

// Six-byte binary floating point: byte 0 the exponent biased by 129 (0 = zero),
// bytes 1-5 the fraction below an implied 1, least significant first, sign in bit 7
// of byte 5. In memory it is a double that always holds a value the six bytes can
// hold, so that what is in memory is what is on disk: every arithmetic result is
// rounded to nearest at 39 fraction bits.
class Real6 {
 public:
  constexpr Real6() = default;
  // Rounds to the nearest representable value: the 39 fraction bits of a six-byte real,
  // ties to even. Inline for the amounts of the usual range, which reports round by the
  // hundred thousand.
  Real6(double v) {
    constexpr int Dropped = 52 - 39;
    constexpr uint64_t Low = (uint64_t(1) << Dropped) - 1, Half = uint64_t(1) << (Dropped - 1);
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    const int ieeeExponent = int((bits >> 52) & 0x7ff);
    if (ieeeExponent < 1023 - 128 || ieeeExponent > 1023 + 125) {
      v_ = RoundedOutsideTheRange(v);
      return;
    }
    const uint64_t rest = bits & Low;
    uint64_t kept = bits & ~Low;
    if (rest > Half || (rest == Half && (kept & (Low + 1)) != 0)) kept += Low + 1;
    v_ = std::bit_cast<double>(kept);
  }
  double value() const { return v_; }
  explicit operator double() const { return v_; }

  static Real6 FromBytes(std::span<const uint8_t> six);
  // Below the smallest or above the largest six-byte real: what storing it keeps.
  static double RoundedOutsideTheRange(double v);
  std::array<uint8_t, 6> ToBytes() const;

  friend Real6 operator+(Real6 a, Real6 b) { return Real6(a.v_ + b.v_); }
  friend Real6 operator-(Real6 a, Real6 b) { return Real6(a.v_ - b.v_); }
  friend Real6 operator*(Real6 a, Real6 b) { return Real6(a.v_ * b.v_); }
  friend Real6 operator/(Real6 a, Real6 b) { return Real6(a.v_ / b.v_); }
  Real6 operator-() const { return Real6(-v_); }
  Real6& operator+=(Real6 b) { return *this = *this + b; }
  Real6& operator-=(Real6 b) { return *this = *this - b; }
  // Exact comparison of stored values; money compares with AmountsEqual/AmountGreater.
  friend bool operator==(Real6 a, Real6 b) { return a.v_ == b.v_; }

 private:
  double v_ = 0.0;
};

// A length byte and up to N characters; in memory the characters only.
// Stored texts are cut to the capacity; bytes after the length are ignored on read.
void PutCountedText(std::span<uint8_t> record, size_t offset, size_t capacity, std::string_view text);
std::string GetCountedText(std::span<const uint8_t> record, size_t offset, size_t capacity);

void PutInt16(std::span<uint8_t> record, size_t offset, int16_t v);
int16_t GetInt16(std::span<const uint8_t> record, size_t offset);
void PutInt32(std::span<uint8_t> record, size_t offset, int32_t v);
int32_t GetInt32(std::span<const uint8_t> record, size_t offset);
void PutReal6(std::span<uint8_t> record, size_t offset, Real6 v);
Real6 GetReal6(std::span<const uint8_t> record, size_t offset);

struct CalendarDate {
  int16_t year = 0, month = 0, day = 0;  // all zero: no date
  bool IsSet() const { return year != 0 || month != 0 || day != 0; }
  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};
void PutDate(std::span<uint8_t> record, size_t offset, const CalendarDate& d);
CalendarDate GetDate(std::span<const uint8_t> record, size_t offset);

constexpr size_t ConfigRecordSize = 128;
constexpr size_t ControlRecordSize = 199;
constexpr size_t AccountRecordSize = 66;
constexpr size_t JournalRecordSize = 96;

struct ConfigRecord {
  int16_t backgroundColour = 1;
  int16_t textColour = 7;
  std::string dataDrive;  // capacity 1
};
using ConfigBytes = std::array<uint8_t, ConfigRecordSize>;
ConfigBytes EncodeConfigRecord(const ConfigRecord& r);  // bytes 6-127 zero
ConfigRecord DecodeConfigRecord(std::span<const uint8_t> bytes);

struct ControlRecord {
  CalendarDate lastProcessingDate, fiscalYearStart, periodStart, periodEnd, fiscalYearEnd;
  uint8_t printerFlags = 1;  // bit 0: formFeedNewPage
  uint8_t reservedByte = 0;
  int16_t maxAccounts = 32000;
  int16_t accountsUsed = 0;
  int16_t journalCapacity = 32000;
  int16_t journalEntriesUsed = 0;
  int16_t lastTransactionNumber = 0;
  bool compressedPrint = true;
  std::string compressOnCodes = "\x0f";   // capacity 4
  std::string compressOffCodes = "\x12";  // capacity 4
  std::string organizationName;           // capacity 30
  std::array<std::string, 3> addressLines;  // capacity 30 each
  std::string federalEmployerId;          // capacity 9
  std::string stateTaxId;                 // capacity 11
};
using ControlBytes = std::array<uint8_t, ControlRecordSize>;
ControlBytes EncodeControlRecord(const ControlRecord& r);
ControlRecord DecodeControlRecord(std::span<const uint8_t> bytes);
constexpr uint8_t FormFeedNewPageBit = 0;

struct AccountRecord {
  int32_t recordStatus = 0;
  std::string accountNumber;  // capacity 6
  std::string title;          // capacity 28
  std::string debitCredit;    // capacity 1, "D" or "C"
  Real6 yearToDateBalance, periodBalance, yearlyBudget, periodBudget;
};
using AccountBytes = std::array<uint8_t, AccountRecordSize>;
// Where the balances stand in a stored AccountRecord, for writers that put back the
// record as it was read but for its balances.
constexpr size_t AccountYearToDateAt = 42, AccountPeriodBalanceAt = 48, AccountBalancesEnd = 54;
AccountBytes EncodeAccountRecord(const AccountRecord& r);
AccountRecord DecodeAccountRecord(std::span<const uint8_t> bytes);
// The same into `r`, whose strings keep their room: for scans of every account.
void DecodeAccountRecordInto(std::span<const uint8_t> bytes, AccountRecord& r);

struct JournalRecord {
  CalendarDate transactionDate;
  int16_t transactionNumber = 0;
  std::string debitAccount;   // capacity 6
  std::string creditAccount;  // capacity 6
  Real6 amount;
  std::string memo;           // capacity 67
};
using JournalBytes = std::array<uint8_t, JournalRecordSize>;
JournalBytes EncodeJournalRecord(const JournalRecord& r);
JournalRecord DecodeJournalRecord(std::span<const uint8_t> bytes);
// The same into `r`, whose strings keep their room: a report decodes line after line.
void DecodeJournalRecordInto(std::span<const uint8_t> bytes, JournalRecord& r);
// The memo of every line of a split transaction but its last.
inline const std::string ContinuationMemo = std::string(1, '\x1d');

// Account numbering.
inline const std::string ClearingAccountNumber = "400000";
inline const std::string ClearingAccountTitle = "Interfund Clearing Account";
int AccountClassOf(std::string_view accountNumber);  // 1-6, 0 when not a digit 1-6
const char* AccountClassName(int accountClass);      // "ASSETS" .. "EXPENSES", "" otherwise
std::string DefaultDebitCredit(std::string_view accountNumber);  // "D" for 1 and 6, else "C"
bool ClassHasBudgets(std::string_view accountNumber);            // first digit "5" or above
AccountRecord ClearingAccountRecord();

// The transaction number that follows `last`: after 32767 comes 1.
int16_t NextTransactionNumber(int16_t last);
// "TR" + five digits + ".TFD".
std::string JournalHistoryFileName(int16_t lastTransactionNumber);

}  // namespace tf
