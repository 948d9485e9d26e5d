// The reports read the accounts in key order of the account-number index.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/ledger.h"

namespace tf {

// The first account whose number is not less than `from` ("" for the first of all);
// false when the index holds none.
bool FirstAccountFrom(Ledger& l, std::string_view from, AccountRecord& a);
// The account after the last one found; false at the end of the index.
bool NextAccount(Ledger& l, AccountRecord& a);

// Room for a copy of every account a walk can find, reserved before a report keeps
// them: the ledger file's records, which its size bounds whatever its header says. A
// copy grown step by step would touch its memory over again at every step.
inline size_t AccountRoom(const Ledger& l) { return size_t(std::max(0, FileRecordCount(l.files.ledger))); }
// That room reserved in `accounts`, its memory asked for in huge pages where the system
// gives them: a fault for each 2 MiB filled rather than for each 4 KiB.
void ReserveAccountRoom(const Ledger& l, std::vector<AccountRecord>& accounts);

// The class digit of an account number, and its first three digits (a group).
inline char ClassDigit(const AccountRecord& a) { return a.accountNumber.empty() ? ' ' : a.accountNumber[0]; }
inline std::string GroupPrefix(const AccountRecord& a) { return a.accountNumber.substr(0, 3); }
// The fourth digit, and the fifth and sixth; blanks where a damaged number has none.
char ProgramDigit(const AccountRecord& a);
std::string FundCode(const AccountRecord& a);
// FundCode(a) == fund, without making the code: the statements ask it of every account
// for every fund, inline.
inline bool FundCodeIs(const AccountRecord& a, std::string_view fund) {
  if (fund.size() != 2) return false;
  const std::string& n = a.accountNumber;
  return (n.size() > 4 ? n[4] : ' ') == fund[0] && (n.size() > 5 ? n[5] : ' ') == fund[1];
}

// An account's program digit (low byte) and funding code (the two bytes above), blanks
// where a damaged number has none, packed so that a statement of one program or fund can
// find its accounts in a short array beside its copy rather than in every record again.
inline uint32_t ScopeKey(const AccountRecord& a) {
  const std::string& n = a.accountNumber;
  const auto at = [&n](size_t i) { return uint32_t(uint8_t(n.size() > i ? n[i] : ' ')); };
  return at(3) | at(4) << 8 | at(5) << 16;
}
// The key's bytes a scope compares and what they must be; every account by default.
struct ScopeTest {
  uint32_t key = 0, mask = 0;
  bool none = false;  // a funding code not of two characters matches no account
};
inline ScopeTest ProgramTest(char digit) { return {uint32_t(uint8_t(digit)), 0xFF, false}; }
inline ScopeTest FundTest(std::string_view fund) {
  if (fund.size() != 2) return {0, 0, true};
  return {uint32_t(uint8_t(fund[0])) << 8 | uint32_t(uint8_t(fund[1])) << 16, 0xFFFF00, false};
}
inline bool InScope(const ScopeTest& t, uint32_t key) { return !t.none && (key & t.mask) == t.key; }
std::vector<uint32_t> ScopeKeysOf(const std::vector<AccountRecord>& accounts);

}  // namespace tf
