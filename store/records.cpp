/*
 * Turns the ledger's in-memory records into fixed-size byte arrays and back. Each encoder starts
 * from a zeroed array and places its fields at fixed offsets through the Put helpers; its decoder
 * reads the same offsets through the Get helpers, so a layout change has to be made in both.
 * Amounts pass through the six-byte real conversion, which also settles how arithmetic results
 * outside the usual range are rounded. The helpers do not check offsets against the span, so
 * callers must pass a whole record. The functions at the end derive class, default side and file
 * name from account and transaction numbers.
 */
#include "store/records.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

namespace tf {

namespace {

// Five bytes give 40 bits, and the top one holds the sign, which leaves 39 for the fraction.
constexpr int FractionBits = 39;
constexpr uint64_t FractionLimit = uint64_t(1) << FractionBits;

// The six-byte form straight from the double's own fields: its 52 fraction bits rounded
// to nearest (ties to even) at 39, its exponent rebiased.
std::array<uint8_t, 6> EncodeReal6(double v) {
  // All zeros is the encoding of zero, so the early returns below store zero; a negative zero
  // loses its sign this way.
  std::array<uint8_t, 6> b{};
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  const bool negative = (bits >> 63) != 0;
  const int ieeeExponent = int((bits >> 52) & 0x7ff);
  const uint64_t ieeeFraction = bits & ((uint64_t(1) << 52) - 1);
  if (ieeeExponent == 0x7ff && ieeeFraction != 0) return b;  // NaN
  if (ieeeExponent == 0) return b;                            // zero, or far below the smallest six-byte real
  // 1.0 has the double exponent 1023 and gets 129; 10.0, which is 1.25 times 2 to the 3rd, gets
  // 132 and the bytes 84 00 00 00 00 20.
  int biased = ieeeExponent - 1023 + 129;
  uint64_t fraction = 0;
  if (ieeeExponent == 0x7ff) {
    // One past the largest exponent, so that infinity takes the same clamp as a finite value that
    // is too large.
    biased = 256;
  } else {
    constexpr int Dropped = 52 - FractionBits;
    constexpr uint64_t Half = uint64_t(1) << (Dropped - 1);
    fraction = ieeeFraction >> Dropped;
    const uint64_t rest = ieeeFraction & ((uint64_t(1) << Dropped) - 1);
    // 13 bits are dropped, so Half is 4096: a rest of 4097 rounds up, 4095 rounds down, and
    // exactly 4096 rounds up only when the kept fraction is odd.
    if (rest > Half || (rest == Half && (fraction & 1) != 0)) ++fraction;
    // Rounding up a fraction of all ones reaches 2 to the 39th, meaning a mantissa of 2.0, which
    // is written as fraction 0 with the next exponent.
    if (fraction >= FractionLimit) {
      fraction = 0;
      ++biased;
    }
  }
  // Tested after rounding, since a carry can lift a value from exponent 0 to 1, the smallest that
  // can be stored. An exponent byte of 0 would read back as zero whatever the fraction.
  if (biased < 1) return b;
  // Values too large become the largest magnitude and keep their sign; a carry out of exponent 255
  // ends here too.
  if (biased > 255) {
    biased = 255;
    fraction = FractionLimit - 1;
  }
  b[0] = uint8_t(biased);
  for (int i = 0; i < 5; ++i) b[1 + i] = uint8_t(fraction >> (8 * i));
  // The fraction is below 2 to the 39th, so this bit is still clear and free for the sign.
  if (negative) b[5] |= 0x80;
  return b;
}

double DecodeReal6(std::span<const uint8_t> b) {
  // The exponent byte alone decides zero; the other five bytes are then ignored.
  if (b[0] == 0) return 0.0;
  uint64_t fraction = 0;
  for (int i = 0; i < 5; ++i) fraction |= uint64_t(b[1 + i]) << (8 * i);
  // Removes the sign bit, which came in with the last byte as bit 39.
  fraction &= FractionLimit - 1;
  // Exponents 1-255 less 129 lie well inside the double's normal range.
  const uint64_t bits = (uint64_t(b[5] & 0x80) << 56) | (uint64_t(int(b[0]) - 129 + 1023) << 52) |
                        (fraction << (52 - FractionBits));
  return std::bit_cast<double>(bits);
}

}  // namespace

// Arithmetic rounds every result: where the six-byte exponent needs no clamping, even
// after a carry, the double's own fraction is rounded at 39 bits in place (a carry out
// of it moves the exponent on, as the six-byte form does).
static_assert(FractionBits == 39, "Real6's rounding in records.h keeps 39 fraction bits");

// Takes the value through the six bytes and back, so memory holds just what a store and reload
// would give. The inline constructor handles stored exponents 1 to 254; 255 comes here because a
// carry there would need the clamp.
double Real6::RoundedOutsideTheRange(double v) { return DecodeReal6(EncodeReal6(v)); }

// Sets the double directly, as a decoded value has at most 39 fraction bits and needs no rounding.
Real6 Real6::FromBytes(std::span<const uint8_t> six) {
  Real6 r;
  r.v_ = DecodeReal6(six);
  return r;
}

std::array<uint8_t, 6> Real6::ToBytes() const { return EncodeReal6(v_); }

// Takes capacity + 1 bytes at the offset and leaves those after the text as they were; the
// encoders rely on their zeroed array for the rest. The capacity must not exceed 255, the most the
// length byte can hold.
void PutCountedText(std::span<uint8_t> record, size_t offset, size_t capacity, std::string_view text) {
  const size_t n = std::min(text.size(), capacity);
  record[offset] = uint8_t(n);
  std::copy_n(text.begin(), n, record.begin() + offset + 1);
}

std::string GetCountedText(std::span<const uint8_t> record, size_t offset, size_t capacity) {
  // A length byte of 200 in a field of capacity 6 yields 6 characters, so the read stays out of
  // the next field.
  const size_t n = std::min<size_t>(record[offset], capacity);  // a damaged length is cut
  return std::string(record.begin() + offset + 1, record.begin() + offset + 1 + n);
}

void PutInt16(std::span<uint8_t> record, size_t offset, int16_t v) {
  record[offset] = uint8_t(uint16_t(v));
  record[offset + 1] = uint8_t(uint16_t(v) >> 8);
}

int16_t GetInt16(std::span<const uint8_t> record, size_t offset) {
  // Going through uint16_t restores the sign: the bytes FE FF come back as -2.
  return int16_t(uint16_t(record[offset] | (record[offset + 1] << 8)));
}

void PutInt32(std::span<uint8_t> record, size_t offset, int32_t v) {
  for (int i = 0; i < 4; ++i) record[offset + i] = uint8_t(uint32_t(v) >> (8 * i));
}

int32_t GetInt32(std::span<const uint8_t> record, size_t offset) {
  uint32_t v = 0;
  // Widened to unsigned first, so that shifting the top byte by 24 cannot overflow a signed int.
  // Four FF bytes give -1, the value that ends a record file's free chain.
  for (int i = 0; i < 4; ++i) v |= uint32_t(record[offset + i]) << (8 * i);
  return int32_t(v);
}

void PutReal6(std::span<uint8_t> record, size_t offset, Real6 v) {
  const auto b = v.ToBytes();
  std::copy(b.begin(), b.end(), record.begin() + offset);
}

Real6 GetReal6(std::span<const uint8_t> record, size_t offset) {
  return Real6::FromBytes(record.subspan(offset, 6));
}

// Six bytes with no calendar check, so the all-zero "no date" is stored and read back like any
// other.
void PutDate(std::span<uint8_t> record, size_t offset, const CalendarDate& d) {
  PutInt16(record, offset, d.year);
  PutInt16(record, offset + 2, d.month);
  PutInt16(record, offset + 4, d.day);
}

CalendarDate GetDate(std::span<const uint8_t> record, size_t offset) {
  return {GetInt16(record, offset), GetInt16(record, offset + 2), GetInt16(record, offset + 4)};
}

ConfigBytes EncodeConfigRecord(const ConfigRecord& r) {
  ConfigBytes b{};
  PutInt16(b, 0, r.backgroundColour);
  PutInt16(b, 2, r.textColour);
  PutCountedText(b, 4, 1, r.dataDrive);
  return b;
}

ConfigRecord DecodeConfigRecord(std::span<const uint8_t> b) {
  ConfigRecord r;
  r.backgroundColour = GetInt16(b, 0);
  r.textColour = GetInt16(b, 2);
  r.dataDrive = GetCountedText(b, 4, 1);
  return r;
}

namespace ControlAt {
// Each offset is the one before plus that field's size: 6 for a date, capacity + 1 for a counted
// text. The name at 53 with capacity 30 ends at 84, three address lines of 31 end at 177, and the
// last text, 12 bytes from 187, ends at 199, the record size.
constexpr size_t lastProcessingDate = 0, fiscalYearStart = 6, periodStart = 12, periodEnd = 18,
                 fiscalYearEnd = 24, printerFlags = 30, reservedByte = 31, maxAccounts = 32,
                 accountsUsed = 34, journalCapacity = 36, journalEntriesUsed = 38,
                 lastTransactionNumber = 40, compressedPrint = 42, compressOnCodes = 43,
                 compressOffCodes = 48, organizationName = 53, addressLines = 84,
                 federalEmployerId = 177, stateTaxId = 187;
constexpr size_t addressLineStride = 31;
}  // namespace ControlAt

ControlBytes EncodeControlRecord(const ControlRecord& r) {
  using namespace ControlAt;
  ControlBytes b{};
  PutDate(b, ControlAt::lastProcessingDate, r.lastProcessingDate);
  PutDate(b, ControlAt::fiscalYearStart, r.fiscalYearStart);
  PutDate(b, ControlAt::periodStart, r.periodStart);
  PutDate(b, ControlAt::periodEnd, r.periodEnd);
  PutDate(b, ControlAt::fiscalYearEnd, r.fiscalYearEnd);
  b[ControlAt::printerFlags] = r.printerFlags;
  b[ControlAt::reservedByte] = r.reservedByte;
  PutInt16(b, ControlAt::maxAccounts, r.maxAccounts);
  PutInt16(b, ControlAt::accountsUsed, r.accountsUsed);
  PutInt16(b, ControlAt::journalCapacity, r.journalCapacity);
  PutInt16(b, ControlAt::journalEntriesUsed, r.journalEntriesUsed);
  PutInt16(b, ControlAt::lastTransactionNumber, r.lastTransactionNumber);
  b[ControlAt::compressedPrint] = r.compressedPrint ? 1 : 0;
  PutCountedText(b, ControlAt::compressOnCodes, 4, r.compressOnCodes);
  PutCountedText(b, ControlAt::compressOffCodes, 4, r.compressOffCodes);
  PutCountedText(b, ControlAt::organizationName, 30, r.organizationName);
  for (size_t i = 0; i < 3; ++i)
    PutCountedText(b, ControlAt::addressLines + i * addressLineStride, 30, r.addressLines[i]);
  PutCountedText(b, ControlAt::federalEmployerId, 9, r.federalEmployerId);
  PutCountedText(b, ControlAt::stateTaxId, 11, r.stateTaxId);
  return b;
}

ControlRecord DecodeControlRecord(std::span<const uint8_t> b) {
  using namespace ControlAt;
  ControlRecord r;
  r.lastProcessingDate = GetDate(b, ControlAt::lastProcessingDate);
  r.fiscalYearStart = GetDate(b, ControlAt::fiscalYearStart);
  r.periodStart = GetDate(b, ControlAt::periodStart);
  r.periodEnd = GetDate(b, ControlAt::periodEnd);
  r.fiscalYearEnd = GetDate(b, ControlAt::fiscalYearEnd);
  r.printerFlags = b[ControlAt::printerFlags];
  r.reservedByte = b[ControlAt::reservedByte];
  r.maxAccounts = GetInt16(b, ControlAt::maxAccounts);
  r.accountsUsed = GetInt16(b, ControlAt::accountsUsed);
  r.journalCapacity = GetInt16(b, ControlAt::journalCapacity);
  r.journalEntriesUsed = GetInt16(b, ControlAt::journalEntriesUsed);
  r.lastTransactionNumber = GetInt16(b, ControlAt::lastTransactionNumber);
  // Any nonzero byte counts as true, though the encoder writes only 1 or 0.
  r.compressedPrint = b[ControlAt::compressedPrint] != 0;
  r.compressOnCodes = GetCountedText(b, ControlAt::compressOnCodes, 4);
  r.compressOffCodes = GetCountedText(b, ControlAt::compressOffCodes, 4);
  r.organizationName = GetCountedText(b, ControlAt::organizationName, 30);
  for (size_t i = 0; i < 3; ++i)
    r.addressLines[i] = GetCountedText(b, ControlAt::addressLines + i * addressLineStride, 30);
  r.federalEmployerId = GetCountedText(b, ControlAt::federalEmployerId, 9);
  r.stateTaxId = GetCountedText(b, ControlAt::stateTaxId, 11);
  return r;
}

// The balances at 42 and 48 must stay in step with AccountYearToDateAt, AccountPeriodBalanceAt and
// AccountBalancesEnd in the header, which writers use to replace the balances alone.
AccountBytes EncodeAccountRecord(const AccountRecord& r) {
  AccountBytes b{};
  PutInt32(b, 0, r.recordStatus);
  PutCountedText(b, 4, 6, r.accountNumber);
  PutCountedText(b, 11, 28, r.title);
  PutCountedText(b, 40, 1, r.debitCredit);
  PutReal6(b, 42, r.yearToDateBalance);
  PutReal6(b, 48, r.periodBalance);
  PutReal6(b, 54, r.yearlyBudget);
  PutReal6(b, 60, r.periodBudget);
  return b;
}

namespace {

// GetCountedText into a string that keeps its room from the record before.
void AssignCountedText(std::string& to, std::span<const uint8_t> record, size_t offset, size_t capacity) {
  const size_t n = std::min<size_t>(record[offset], capacity);
  to.assign(reinterpret_cast<const char*>(record.data() + offset + 1), n);
}

}  // namespace

// Sets every field, so nothing of the previous record remains in a reused `r`.
void DecodeAccountRecordInto(std::span<const uint8_t> b, AccountRecord& r) {
  r.recordStatus = GetInt32(b, 0);
  AssignCountedText(r.accountNumber, b, 4, 6);
  AssignCountedText(r.title, b, 11, 28);
  AssignCountedText(r.debitCredit, b, 40, 1);
  r.yearToDateBalance = GetReal6(b, 42);
  r.periodBalance = GetReal6(b, 48);
  r.yearlyBudget = GetReal6(b, 54);
  r.periodBudget = GetReal6(b, 60);
}

AccountRecord DecodeAccountRecord(std::span<const uint8_t> b) {
  AccountRecord r;
  DecodeAccountRecordInto(b, r);
  return r;
}

JournalBytes EncodeJournalRecord(const JournalRecord& r) {
  JournalBytes b{};
  PutDate(b, 0, r.transactionDate);
  PutInt16(b, 6, r.transactionNumber);
  PutCountedText(b, 8, 6, r.debitAccount);
  PutCountedText(b, 15, 6, r.creditAccount);
  PutReal6(b, 22, r.amount);
  // The length byte and 67 characters fill bytes 28 to 95, the end of the 96-byte record.
  PutCountedText(b, 28, 67, r.memo);
  return b;
}

void DecodeJournalRecordInto(std::span<const uint8_t> b, JournalRecord& r) {
  r.transactionDate = GetDate(b, 0);
  r.transactionNumber = GetInt16(b, 6);
  AssignCountedText(r.debitAccount, b, 8, 6);
  AssignCountedText(r.creditAccount, b, 15, 6);
  r.amount = GetReal6(b, 22);
  AssignCountedText(r.memo, b, 28, 67);
}

JournalRecord DecodeJournalRecord(std::span<const uint8_t> b) {
  JournalRecord r;
  DecodeJournalRecordInto(b, r);
  return r;
}

// Looks at the first character only: "400000" is class 4.
int AccountClassOf(std::string_view accountNumber) {
  if (accountNumber.empty() || accountNumber[0] < '1' || accountNumber[0] > '6') return 0;
  return accountNumber[0] - '0';
}

const char* AccountClassName(int accountClass) {
  // The empty entry at 0 lets the class number serve directly as the index.
  static constexpr const char* names[] = {"",         "ASSETS",   "LIABILITIES", "FUND BALANCES",
                                          "CLEARING ACCOUNTS", "REVENUES", "EXPENSES"};
  return accountClass >= 1 && accountClass <= 6 ? names[accountClass] : "";
}

std::string DefaultDebitCredit(std::string_view accountNumber) {
  // An empty number is treated as a blank and so gets "C".
  const char d = accountNumber.empty() ? ' ' : accountNumber[0];
  return (d == '1' || d == '6') ? "D" : "C";
}

bool ClassHasBudgets(std::string_view accountNumber) {
  return !accountNumber.empty() && accountNumber[0] >= '5';
}

AccountRecord ClearingAccountRecord() {
  // Filled by position, so it depends on the order of AccountRecord's fields; the four empty
  // braces are zero amounts.
  return AccountRecord{0, ClearingAccountNumber, ClearingAccountTitle, std::string(1, 'C'), {}, {}, {}, {}};
}

// Without the wrap, 32768 would not fit in int16_t. Zero does not follow 32767; the numbering
// restarts at 1.
int16_t NextTransactionNumber(int16_t last) { return last == 32767 ? 1 : int16_t(last + 1); }

std::string JournalHistoryFileName(int16_t lastTransactionNumber) {
  // Number 42 gives "TR00042.TFD", 11 characters and the terminator; even -32768 needs only 13
  // bytes.
  char name[16];
  std::snprintf(name, sizeof name, "TR%05d.TFD", int(lastTransactionNumber));
  return name;
}

}  // namespace tf
