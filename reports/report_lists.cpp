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

// Whether the code came before, marking it: a program digit, or a fund's two
// characters (a code of another length is never marked, and looked for each time).
bool SeenBefore(std::vector<bool>& seen, char program) {
  const bool before = seen[uint8_t(program)];
  seen[uint8_t(program)] = true;
  return before;
}
bool SeenBefore(std::vector<bool>& seen, const std::string& fund) {
  if (fund.size() != 2) return false;
  const size_t number = size_t(uint8_t(fund[0])) << 8 | uint8_t(fund[1]);
  const bool before = seen[number];
  seen[number] = true;
  return before;
}

// The statements' copy of thirty thousand accounts names a few codes: each is looked
// for in the list only the first time it comes.
template <typename Entry, typename Take>
std::vector<Entry> GatherFrom(const std::vector<AccountRecord>& accounts, Take take) {
  std::vector<Entry> list;
  std::vector<bool> seen(65536);
  for (const AccountRecord& a : accounts) {
    const Entry e(take(a));
    if (!SeenBefore(seen, e)) AddOnce(list, e);
  }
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
