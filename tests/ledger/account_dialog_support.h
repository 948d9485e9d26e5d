// For the account dialogue tests: running a dialogue on a script of keys, what the user
// sees of it, and expected LEDGER.TFD records written out by hand from the layout.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "ledger/account_screen.h"
#include "tests/support/ledger/ledger_fixture.h"

namespace tf {

// MaintainAccounts in the mode given, until the dialogue returns (-1) or the keys run out.
inline int RunAccounts(LedgerFixture& f, AccountMode mode, std::string_view keys) {
  f.t.Keys(keys);
  return RunToEnd(f.t.dos, [&] { MaintainAccounts(f.ledger, mode); });
}

// A ShowError message as row 23 shows it: at column (80 - length) / 2.
inline std::string CentredMessage(const std::string& message) {
  return ScreenLine({{int(80 - message.size()) / 2, message}});
}

inline int TonesOf(const LedgerFixture& f, int frequency) {
  int n = 0;
  for (const ToneRecord& t : f.t.speaker.tones) n += t.frequency == frequency;
  return n;
}
inline int ErrorBeeps(const LedgerFixture& f) { return TonesOf(f, 456); }
inline int Buzzes(const LedgerFixture& f) { return TonesOf(f, 50); }

// Six Real6 bytes, exponent first.
inline std::string Real6Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(char(b));
  return s;
}
inline const std::string Zero6 = Real6Bytes({0, 0, 0, 0, 0, 0});
inline const std::string R250 = Real6Bytes({0x88, 0, 0, 0, 0, 0x7A});
inline const std::string R300 = Real6Bytes({0x89, 0, 0, 0, 0, 0x16});
inline const std::string R500 = Real6Bytes({0x89, 0, 0, 0, 0, 0x7A});
inline const std::string R1000 = Real6Bytes({0x8A, 0, 0, 0, 0, 0x7A});
inline const std::string R1200 = Real6Bytes({0x8B, 0, 0, 0, 0, 0x16});

struct ExpectedAccount {
  std::string number, title, debitCredit;
  std::string yearToDate = Zero6, period = Zero6, yearlyBudget = Zero6, periodBudget = Zero6;
};

// A little-endian int32 of a file's bytes.
inline int32_t Int32At(const std::string& bytes, size_t offset) {
  return int32_t(uint32_t(uint8_t(bytes[offset])) | uint32_t(uint8_t(bytes[offset + 1])) << 8 |
                 uint32_t(uint8_t(bytes[offset + 2])) << 16 | uint32_t(uint8_t(bytes[offset + 3])) << 24);
}

inline std::string LedgerRecordBytes(LedgerFixture& f, int recordNumber) {
  const std::string file = f.t.FileBytes("LEDGER.TFD");
  if (file.size() < size_t(recordNumber + 1) * 66) return {};
  return file.substr(size_t(recordNumber) * 66, 66);
}

// Compares the bytes that carry meaning: the tails of counted texts and the mantissa of
// a zero amount do not.
inline void ExpectAccountBytes(const std::string& b, const ExpectedAccount& e) {
  ASSERT_EQ(b.size(), 66u);
  auto text = [&](size_t offset, const std::string& t) {
    EXPECT_EQ(uint8_t(b[offset]), t.size()) << "length at " << offset;
    EXPECT_EQ(b.substr(offset + 1, t.size()), t) << "text at " << offset;
  };
  auto amount = [&](size_t offset, const std::string& r) {
    if (r[0] == 0) EXPECT_EQ(b[offset], 0) << "zero at " << offset;
    else EXPECT_EQ(b.substr(offset, 6), r) << "amount at " << offset;
  };
  EXPECT_EQ(b.substr(0, 4), std::string(4, '\0')) << "recordStatus";
  text(4, e.number);
  text(11, e.title);
  text(40, e.debitCredit);
  amount(42, e.yearToDate);
  amount(48, e.period);
  amount(54, e.yearlyBudget);
  amount(60, e.periodBudget);
}

}  // namespace tf
