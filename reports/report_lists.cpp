// The service programs and funding sources in use, gathered from the revenue and
// expense accounts. Entries are unique, so a plain ascending sort gives the order
// the diminishing-gap exchange sort of the printed lists gives.
#include <algorithm>

#include "reports/account_scan.h"
#include "reports/report_lists.h"

namespace tf {

namespace {

bool ByCode(char x, char y) { return uint8_t(x) < uint8_t(y); }
bool ByCode(const std::string& x, const std::string& y) { return x < y; }  // byte order

template <typename Entry>
void AddOnce(std::vector<Entry>& list, const Entry& e) {
  if (std::find(list.begin(), list.end(), e) == list.end()) list.push_back(e);
}

template <typename Entry>
void SortByCode(std::vector<Entry>& list) {
  std::sort(list.begin(), list.end(), [](const Entry& x, const Entry& y) { return ByCode(x, y); });
}

template <typename Entry, typename Take>
std::vector<Entry> GatherFromRevenues(Ledger& l, Take take) {
  std::vector<Entry> list;
  AccountRecord a;
  for (bool found = FirstAccountFrom(l, "500000", a); found; found = NextAccount(l, a)) AddOnce(list, Entry(take(a)));
  SortByCode(list);
  return list;
}

template <typename Entry, typename Take>
std::vector<Entry> GatherFrom(const std::vector<AccountRecord>& accounts, Take take) {
  std::vector<Entry> list;
  for (const AccountRecord& a : accounts) AddOnce(list, Entry(take(a)));
  SortByCode(list);
  return list;
}

}  // namespace

void BuildProgramList(Reports& r) { r.programList = GatherFromRevenues<char>(r.ledger, ProgramDigit); }

void BuildFundList(Reports& r) { r.fundList = GatherFromRevenues<std::string>(r.ledger, FundCode); }

std::vector<char> ProgramListOf(const std::vector<AccountRecord>& accounts) {
  return GatherFrom<char>(accounts, ProgramDigit);
}

std::vector<std::string> FundListOf(const std::vector<AccountRecord>& accounts) {
  return GatherFrom<std::string>(accounts, FundCode);
}

}  // namespace tf
