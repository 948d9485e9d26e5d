// The service programs and funding sources in use, gathered from the revenue and
// expense accounts. Entries are unique, so an ascending sort gives the lists the
// exchange sort of the old program gave.
#include <algorithm>

#include "reports/account_scan.h"
#include "reports/report_lists.h"

namespace tf {

namespace {

bool ByCode(char x, char y) { return uint8_t(x) < uint8_t(y); }
bool ByCode(const std::string& x, const std::string& y) { return x < y; }  // byte order

template <typename Entry, typename Take>
std::vector<Entry> GatherFromRevenues(Ledger& l, Take take) {
  std::vector<Entry> list;
  AccountRecord a;
  for (bool found = FirstAccountFrom(l, "500000", a); found; found = NextAccount(l, a)) {
    Entry e = take(a);
    if (std::find(list.begin(), list.end(), e) == list.end()) list.push_back(e);
  }
  std::sort(list.begin(), list.end(), [](const Entry& x, const Entry& y) { return ByCode(x, y); });
  return list;
}

}  // namespace

void BuildProgramList(Reports& r) {
  r.programList = GatherFromRevenues<char>(r.ledger, ProgramDigit);
}

void BuildFundList(Reports& r) {
  r.fundList = GatherFromRevenues<std::string>(r.ledger, FundCode);
}

}  // namespace tf
