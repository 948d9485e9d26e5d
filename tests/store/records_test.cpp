/*
 * Pins the byte layouts of the stored records: the six-byte real, counted texts, and the config,
 * control, account and journal records, together with account classes and transaction numbering.
 * The record tests encode a value, compare raw bytes at fixed offsets and then decode them, so an
 * error made alike in both directions still shows. Bytes builds the expected side and Slice cuts
 * out the encoded side, both as vectors that compare directly. The tests share no state and touch
 * no file, so their order does not matter.
 */
#include "store/records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tf {
namespace {

// Keeps the low eight bits of each int, so hex bytes, lengths and character literals can stand in
// one list.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> v;
  for (int b : list) v.push_back(uint8_t(b));
  return v;
}

// from + count must not exceed N, as the range is taken without a check.
template <size_t N>
std::vector<uint8_t> Slice(const std::array<uint8_t, N>& a, size_t from, size_t count) {
  return std::vector<uint8_t>(a.begin() + from, a.begin() + from + count);
}

// The first byte is the exponent plus 129; the other five hold the fraction, low byte first. The
// leading 1 bit is not stored, and the top bit of the last byte carries the sign instead. 365 is
// 1.42578125 times 2^8, so the first byte is 137 (0x89); 0.42578125 times 128 is 54.5, which gives
// 0x36 and, for the half, 0x80 in the byte before it.
TEST(Real6, WorkedExamplesEncodeExactly) {
  const auto one = Real6(1.0).ToBytes();
  EXPECT_EQ(std::vector<uint8_t>(one.begin(), one.end()), Bytes({0x81, 0, 0, 0, 0, 0}));
  const auto days = Real6(365.0).ToBytes();
  EXPECT_EQ(std::vector<uint8_t>(days.begin(), days.end()), Bytes({0x89, 0, 0, 0, 0x80, 0x36}));
  const auto minusOne = Real6(-1.0).ToBytes();
  EXPECT_EQ(std::vector<uint8_t>(minusOne.begin(), minusOne.end()), Bytes({0x81, 0, 0, 0, 0, 0x80}));
  EXPECT_EQ(Real6::FromBytes(Bytes({0x89, 0, 0, 0, 0x80, 0x36})).value(), 365.0);
}

// With the leading 1 implied, no fraction can mean zero, so the exponent byte alone decides it,
// even when the sign bit is set.
TEST(Real6, ZeroExponentReadsAsZeroWhateverTheOtherBytes) {
  EXPECT_EQ(Real6::FromBytes(Bytes({0, 0xff, 0x12, 0x34, 0x56, 0xff})).value(), 0.0);
  const auto zero = Real6(0.0).ToBytes();
  EXPECT_EQ(std::vector<uint8_t>(zero.begin(), zero.end()), Bytes({0, 0, 0, 0, 0, 0}));
}

TEST(Real6, ValuesRoundToFortySignificantBitsAndSurviveTheDisk) {
  // 1 + 2^-40 lies halfway below the next six-byte value; 1 + 2^-39 is representable.
  EXPECT_EQ(Real6(1.0 + std::ldexp(1.0, -39)).value(), 1.0 + std::ldexp(1.0, -39));
  // Values just above 1 are 2^-39 apart, so 2^-41 is a quarter step and drops away.
  EXPECT_EQ(Real6(1.0 + std::ldexp(1.0, -41)).value(), 1.0);
  for (double v : {0.01, 0.1, 1234.56, -99.99, 31999.99, 1e-7}) {
    Real6 r(v);
    EXPECT_EQ(Real6::FromBytes(r.ToBytes()).value(), r.value()) << v;
    // Rounding to 40 bits moves a value by at most 2^-40 of itself, about 9.1e-13, well inside
    // this bound.
    EXPECT_NEAR(r.value(), v, std::fabs(v) * 1e-11);
  }
  // A sum has to be rounded to six-byte precision too, or it would change once stored and read
  // back.
  Real6 sum = Real6(0.1) + Real6(0.2);
  EXPECT_EQ(Real6::FromBytes(sum.ToBytes()).value(), sum.value());
}

TEST(Real6, HalfwayValuesRoundToEvenAndTheLimitsHold) {
  struct Case {
    double value;
    std::vector<uint8_t> bytes;
  };
  // Just above 1, one step adds 1 to the second byte. 1 + 3 * 2^-40 is one and a half steps up,
  // between the odd 1 and the even 2, so it goes to 2. Exponent bytes 1 to 255 cover 2^-128 to
  // 2^126; a value past the top stops at the largest and keeps its sign.
  const Case cases[] = {
      {1.0 + std::ldexp(1.0, -40), {0x81, 0, 0, 0, 0, 0}},              // halfway: to the even 1
      {1.0 + 3 * std::ldexp(1.0, -40), {0x81, 2, 0, 0, 0, 0}},          // halfway: to the even 1 + 2^-38
      {2.0 - std::ldexp(1.0, -41), {0x82, 0, 0, 0, 0, 0}},              // rounds up into the next exponent
      {-1e39, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},                    // beyond the largest: the largest
      {1e-40, {0, 0, 0, 0, 0, 0}},                                      // below the smallest: zero
      {std::ldexp(1.0, -128), {0x01, 0, 0, 0, 0, 0}},                   // the smallest
      {std::ldexp(1.0, -129), {0, 0, 0, 0, 0, 0}},                      // half of it: zero
      {std::ldexp(2.0 - std::ldexp(1.0, -39), 126), {0xff, 0xff, 0xff, 0xff, 0xff, 0x7f}},  // the largest
      {std::ldexp(2.0 - std::ldexp(1.0, -41), 125), {0xff, 0, 0, 0, 0, 0}},  // up into the top exponent
      {-std::ldexp(2.0 - std::ldexp(1.0, -41), 126), {0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},  // up past it
  };
  for (const Case& c : cases) {
    const auto bytes = Real6(c.value).ToBytes();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), c.bytes) << c.value;
  }
}

TEST(CountedText, CutToCapacityAndTailIgnoredOnRead) {
  AccountRecord a;
  a.title = std::string(28, 'T');
  auto bytes = EncodeAccountRecord(a);
  EXPECT_EQ(bytes[11], 28);
  EXPECT_EQ(Slice(bytes, 12, 28), std::vector<uint8_t>(28, 'T'));
  EXPECT_EQ(bytes[40], 0);  // debitCredit length, right after the title

  // An overlong title must be cut in both its length byte and its text, or it would run into
  // debitCredit at offset 40.
  a.title = std::string(40, 'X');
  bytes = EncodeAccountRecord(a);
  EXPECT_EQ(bytes[11], 28);
  EXPECT_EQ(DecodeAccountRecord(bytes).title, std::string(28, 'X'));

  bytes[11] = 3;  // the rest of the old text stays on disk but means nothing
  EXPECT_EQ(DecodeAccountRecord(bytes).title, "XXX");
  bytes[11] = 200;  // a damaged length is cut to the capacity
  EXPECT_EQ(DecodeAccountRecord(bytes).title.size(), 28u);
}

TEST(ConfigRecord, LayoutIsColoursDriveAndZeros) {
  ConfigRecord c{4, 14, "D"};
  const auto b = EncodeConfigRecord(c);
  // Both colours are 16-bit, low byte first; the drive is a counted text, length before letter.
  EXPECT_EQ(Slice(b, 0, 6), Bytes({4, 0, 14, 0, 1, 'D'}));
  EXPECT_EQ(Slice(b, 6, 122), std::vector<uint8_t>(122, 0));
  const auto back = DecodeConfigRecord(b);
  EXPECT_EQ(back.backgroundColour, 4);
  EXPECT_EQ(back.textColour, 14);
  EXPECT_EQ(back.dataDrive, "D");
}

TEST(ControlRecord, FieldsSitAtTheirOffsets) {
  ControlRecord r;
  r.lastProcessingDate = {1989, 7, 15};
  r.fiscalYearStart = {1989, 1, 2};
  r.periodStart = {1989, 7, 1};
  r.periodEnd = {1989, 7, 31};
  r.fiscalYearEnd = {1989, 12, 31};
  // The two bytes differ, so a swapped byte order would show.
  r.accountsUsed = 0x0102;
  r.journalEntriesUsed = 0x0304;
  r.lastTransactionNumber = -2;
  r.organizationName = "Hillside Food Pantry";
  r.addressLines = {"12 Elm St", "Box 4", "Lakeview"};
  r.federalEmployerId = "123456789";
  r.stateTaxId = "ST-99";
  const auto b = EncodeControlRecord(r);
  EXPECT_EQ(Slice(b, 0, 6), Bytes({0xc5, 0x07, 7, 0, 15, 0}));
  EXPECT_EQ(Slice(b, 6, 6), Bytes({0xc5, 0x07, 1, 0, 2, 0}));
  EXPECT_EQ(Slice(b, 24, 6), Bytes({0xc5, 0x07, 12, 0, 31, 0}));
  // Six 16-bit numbers: 0x00, 0x7d is 32000, 0x0102 is stored as 2, 1, and -2 as 0xfe, 0xff.
  EXPECT_EQ(Slice(b, 30, 12), Bytes({1, 0, 0x00, 0x7d, 2, 1, 0x00, 0x7d, 4, 3, 0xfe, 0xff}));
  EXPECT_EQ(Slice(b, 42, 11), Bytes({1, 1, 15, 0, 0, 0, 1, 18, 0, 0, 0}));
  EXPECT_EQ(b[53], 20);
  EXPECT_EQ(b[54], 'H');
  EXPECT_EQ(b[84], 9);
  EXPECT_EQ(b[115], 5);
  EXPECT_EQ(b[146], 8);
  EXPECT_EQ(b[147], 'L');
  EXPECT_EQ(b[177], 9);
  EXPECT_EQ(b[187], 5);
  // The last byte of the stateTaxId slot, which has room for 11 characters; the unused tail is
  // written as zeros.
  EXPECT_EQ(b[198], 0);

  const auto back = DecodeControlRecord(b);
  EXPECT_EQ(back.lastProcessingDate, r.lastProcessingDate);
  EXPECT_EQ(back.fiscalYearEnd, r.fiscalYearEnd);
  EXPECT_EQ(back.lastTransactionNumber, -2);
  EXPECT_EQ(back.addressLines[2], "Lakeview");
  EXPECT_EQ(back.stateTaxId, "ST-99");
  EXPECT_EQ(back.compressOffCodes, "\x12");
}

TEST(AccountAndJournalRecords, RoundTripAtTheirOffsets) {
  AccountRecord a{0, "612345", "Program supplies", "D", Real6(1.0), Real6(365.0), Real6(0), Real6(0)};
  const auto ab = EncodeAccountRecord(a);
  EXPECT_EQ(Slice(ab, 0, 11), Bytes({0, 0, 0, 0, 6, '6', '1', '2', '3', '4', '5'}));
  EXPECT_EQ(Slice(ab, 40, 8), Bytes({1, 'D', 0x81, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Slice(ab, 48, 6), Bytes({0x89, 0, 0, 0, 0x80, 0x36}));
  EXPECT_EQ(DecodeAccountRecord(ab).periodBalance.value(), 365.0);

  JournalRecord j{{1989, 5, 3}, 32767, "612345", "", Real6(1.0), ContinuationMemo};
  const auto jb = EncodeJournalRecord(j);
  // The empty credit account still takes its full seven bytes, from 15 to 21, so the amount stays
  // at 22.
  EXPECT_EQ(Slice(jb, 0, 16), Bytes({0xc5, 0x07, 5, 0, 3, 0, 0xff, 0x7f, 6, '6', '1', '2', '3', '4', '5', 0}));
  EXPECT_EQ(Slice(jb, 22, 8), Bytes({0x81, 0, 0, 0, 0, 0, 1, 0x1d}));
  const auto back = DecodeJournalRecord(jb);
  EXPECT_EQ(back.creditAccount, "");
  EXPECT_EQ(back.memo, ContinuationMemo);
}

TEST(AccountNumbering, ClassesSidesBudgetsAndTheClearingAccount) {
  struct Case { const char* number; int cls; const char* name; const char* side; bool budgets; };
  // The first digit alone sets the class: 510101 is class 5, a credit account with budgets.
  for (const Case& c : {Case{"100000", 1, "ASSETS", "D", false}, Case{"200101", 2, "LIABILITIES", "C", false},
                        Case{"300101", 3, "FUND BALANCES", "C", false},
                        Case{"400000", 4, "CLEARING ACCOUNTS", "C", false},
                        Case{"510101", 5, "REVENUES", "C", true}, Case{"610119", 6, "EXPENSES", "D", true}}) {
    EXPECT_EQ(AccountClassOf(c.number), c.cls) << c.number;
    EXPECT_STREQ(AccountClassName(c.cls), c.name);
    EXPECT_EQ(DefaultDebitCredit(c.number), c.side) << c.number;
    EXPECT_EQ(ClassHasBudgets(c.number), c.budgets) << c.number;
  }
  EXPECT_EQ(AccountClassOf("712345"), 0);
  const auto clearing = ClearingAccountRecord();
  EXPECT_EQ(clearing.accountNumber, "400000");
  EXPECT_EQ(clearing.title, "Interfund Clearing Account");
  EXPECT_EQ(clearing.debitCredit, "C");
}

TEST(TransactionNumbers, AfterTheLargestComesOneAndHistoryNamesHaveFiveDigits) {
  EXPECT_EQ(NextTransactionNumber(0), 1);
  EXPECT_EQ(NextTransactionNumber(41), 42);
  // 32767 is the largest signed 16-bit value, which is how a journal record stores the number.
  EXPECT_EQ(NextTransactionNumber(32767), 1);
  EXPECT_EQ(JournalHistoryFileName(7), "TR00007.TFD");
  EXPECT_EQ(JournalHistoryFileName(123), "TR00123.TFD");
  EXPECT_EQ(JournalHistoryFileName(32767), "TR32767.TFD");
}

}  // namespace
}  // namespace tf
