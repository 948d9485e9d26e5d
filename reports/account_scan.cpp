/*
 * Walks the accounts through the account-number index: FirstAccountFrom sets the index position,
 * each NextAccount moves on from it, and both decode the ledger record found. The position and
 * l.accountKey belong to the Ledger, so two walks over one Ledger cannot be interleaved.
 */
#include "reports/account_scan.h"

#include <sys/mman.h>

#include <cstdint>

namespace tf {

namespace {

constexpr uintptr_t HugePage = 2 * 1024 * 1024;

bool ReadFoundAccount(Ledger& l, int32_t recordNumber, AccountRecord& a) {
  // Tells how the index call just before went, so it comes ahead of the read; on false `a` keeps
  // its former contents.
  if (!l.store.storeOK) return false;
  AccountBytes bytes;  // ReadRecord fills it whole: the ledger's records are this long
  ReadRecord(l.store, l.files.ledger, recordNumber, bytes);
  DecodeAccountRecordInto(bytes, a);
  return true;
}

}  // namespace

// Key i belongs to accounts[i], so reordering the accounts calls for new keys.
std::vector<uint32_t> ScopeKeysOf(const std::vector<AccountRecord>& accounts) {
  std::vector<uint32_t> keys;
  keys.reserve(accounts.size());
  for (const AccountRecord& a : accounts) keys.push_back(ScopeKey(a));
  return keys;
}

void ReserveAccountRoom(const Ledger& l, std::vector<AccountRecord>& accounts) {
  accounts.reserve(AccountRoom(l));
  // Only the whole huge pages inside the room: the advice is for the room's own memory.
  const auto start = reinterpret_cast<uintptr_t>(accounts.data());
  // Start rounds up, end down: room from 3 to 9 MiB gives 4 to 8. Room holding no whole huge page
  // gets no advice.
  const uintptr_t first = (start + HugePage - 1) / HugePage * HugePage;
  const uintptr_t end = (start + accounts.capacity() * sizeof(AccountRecord)) / HugePage * HugePage;
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

bool FirstAccountFrom(Ledger& l, std::string_view from, AccountRecord& a) {
  int32_t recordNumber = 0;
  if (from.empty()) {
    ResetKeyPosition(l.files.index);
    NextKey(l.store, l.files.index, recordNumber, l.accountKey);
  } else {
    l.accountKey = std::string(from);
    SearchKey(l.store, l.files.index, recordNumber, l.accountKey);
  }
  return ReadFoundAccount(l, recordNumber, a);
}

bool NextAccount(Ledger& l, AccountRecord& a) {
  int32_t recordNumber = 0;
  NextKey(l.store, l.files.index, recordNumber, l.accountKey);
  return ReadFoundAccount(l, recordNumber, a);
}

char ProgramDigit(const AccountRecord& a) { return a.accountNumber.size() > 3 ? a.accountNumber[3] : ' '; }

// The size test keeps substr from throwing on a short number; "12345" gives "5 ".
std::string FundCode(const AccountRecord& a) {
  std::string code = a.accountNumber.size() > 4 ? a.accountNumber.substr(4, 2) : std::string();
  code.resize(2, ' ');
  return code;
}

}  // namespace tf
