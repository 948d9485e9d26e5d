#include "reports/account_scan.h"

namespace tf {

namespace {

bool ReadFoundAccount(Ledger& l, int32_t recordNumber, AccountRecord& a) {
  if (!l.store.storeOK) return false;
  AccountBytes bytes;  // ReadRecord fills it whole: the ledger's records are this long
  ReadRecord(l.store, l.files.ledger, recordNumber, bytes);
  DecodeAccountRecordInto(bytes, a);
  return true;
}

}  // namespace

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

std::string FundCode(const AccountRecord& a) {
  std::string code = a.accountNumber.size() > 4 ? a.accountNumber.substr(4, 2) : std::string();
  code.resize(2, ' ');
  return code;
}

}  // namespace tf
