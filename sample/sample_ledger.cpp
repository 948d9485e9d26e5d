/*
 * Builds complete ledgers through the ledger's own record, index and posting calls: a fixed sample
 * with a quarter of postings, or a large one with random accounts and amounts. Both ways run
 * alike: the control record is filled in memory, a single BookChange is opened, empty data files
 * are written, accounts are added, and then transactions are posted against them. The control
 * record in the Ledger is the shared state, from which transaction numbers, the processing date
 * and the journal position are taken. It is written back after the last posting, and the change is
 * committed after the files are closed.
 */
#include "sample/sample_ledger.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/dates.h"
#include "ledger/book_change.h"
#include "ledger/data_files.h"
#include "ledger/transaction_entry.h"
#include "startup/tfdstart.h"
#include "store/store.h"
#include "sample/sample_chart.h"

namespace tf {

namespace {

using Amounts = std::vector<std::pair<std::string, double>>;

// Rounds to whole cents, halves away from zero, so that shares of a budget carry no stray
// fractions into the books.
double Cents(double v) { return std::round(v * 100.0) / 100.0; }

// A small deterministic generator, the same on every machine.
struct Rng {
  uint64_t state;
  // The added 1 gives seed 0 a state of 1. A state of zero would stay zero through every shift and
  // yield only zeros.
  explicit Rng(uint32_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return uint32_t(state >> 11);
  }
  // A number from 0 to n - 1; n must be above zero, since it is the divisor.
  int Below(int n) { return int(Next() % uint32_t(n)); }
};


ControlRecord SampleControlRecord() {
  ControlRecord r;  // the seed values of a new ledger
  r.fiscalYearStart = {2026, 1, 1};
  r.periodStart = {2026, 10, 1};
  r.periodEnd = {2026, 12, 31};
  r.fiscalYearEnd = {2026, 12, 31};
  // The processing date begins at the start of the period, so the first posting, on October 2,
  // moves it forward.
  r.lastProcessingDate = r.periodStart;
  r.organizationName = "Riverbend Community Services";
  r.addressLines = {"214 Mill Street", "P.O. Box 88", "Riverbend, OR 97401"};
  r.federalEmployerId = "931234567";
  r.stateTaxId = "4471-02-OR";
  return r;
}

// The record goes in first because the index key needs the record number it was given.
void AddAccountRecord(Ledger& l, const AccountRecord& a) {
  int32_t recordNumber = 0;
  const AccountBytes bytes = EncodeAccountRecord(a);
  AddRecord(l.store, l.files.ledger, recordNumber, bytes);
  AddKey(l.store, l.files.index, recordNumber, a.accountNumber);
}

// Posts one transaction dated `date` the way the entry screen hands it over.
void Post(Ledger& l, const CalendarDate& date, const Amounts& debits, const Amounts& credits, std::string memo) {
  // Debits fill the lines from 1 and credits those from LinesPerColumn + 1. A side can hold
  // LinesPerColumn pairs, and pairs beyond that are left out. The two sides are not compared here,
  // so callers pass sides that add up to the same sum.
  TransactionEntry e;
  auto fill = [&](const Amounts& side, int first) {
    for (size_t i = 0; i < side.size() && i < size_t(LinesPerColumn); ++i) {
      EntryLine& line = Line(e, first + int(i));
      line.accountNumber = side[i].first;
      line.amount = Real6(side[i].second);
      int32_t recordNumber = 0;
      AccountBytes stored{};
      // The accounts must be in the files before any posting, as a line takes its account's
      // details from the stored record.
      if (FindAccount(l, line.accountNumber, stored, recordNumber)) SetLineAccount(line, stored);
    }
  };
  fill(debits, 1);
  fill(credits, LinesPerColumn + 1);
  e.memo = std::move(memo);
  e.transactionNumber = NextTransactionNumber(l.control.lastTransactionNumber);
  // Number and date both come from the control record in memory, so each posting builds on the one
  // before it.
  l.control.lastProcessingDate = date;
  PostTransaction(l, e);
}

void OpenForPosting(Ledger& l) {
  OpenAccountFiles(l);
  OpenJournal(l);
  // Journal lines are added after those the control record already counts.
  l.files.journalPosition = l.control.journalEntriesUsed;
}

void CloseAfterPosting(Ledger& l) {
  // Posting changes the counters in memory, so the control record is written once they are final.
  WriteControlRecord(l);
  CloseJournal(l);
  CloseAccountFiles(l);
}

void AddSampleAccounts(Ledger& l) {
  double revenues = 0, expenses = 0;
  // The records are held back until the whole chart has been read, because the first one,
  // checking, needs the surplus of all the others. With this chart revenues open at 131,279.00 and
  // expenses at 124,020.60; the difference of 7,258.40 raises checking from 18,450.00 to
  // 25,708.40.
  std::vector<AccountRecord> accounts;
  for (const sample::SampleAccount& s : sample::SampleChart()) {
    AccountRecord a;
    a.accountNumber = s.number;
    a.title = s.title;
    a.debitCredit = DefaultDebitCredit(s.number);
    a.yearlyBudget = Real6(s.yearlyBudget);
    a.periodBudget = Real6(Cents(s.yearlyBudget / 4));
    // Revenues and expenses carry the first nine months of the year.
    double opening = s.opening;
    // The inner assignment replaces the chart's opening, and the same rounded amount goes into the
    // sum. Summing unrounded amounts could leave the books out by a cent.
    if (s.number[0] == '5') revenues += opening = Cents(s.yearlyBudget * 0.71);
    if (s.number[0] == '6') expenses += opening = Cents(s.yearlyBudget * 0.69);
    a.yearToDateBalance = Real6(opening);
    accounts.push_back(a);
  }
  // The year's surplus so far sits in the checking account, so the books balance.
  accounts.front().yearToDateBalance += Real6(revenues - expenses);
  for (const AccountRecord& a : accounts) AddAccountRecord(l, a);
}

// A transaction waiting to be sorted by date; its debits and credits must add up to the same sum.
struct PlannedPosting {
  CalendarDate date;
  Amounts debits, credits;
  std::string memo;
};

// The quarter's work as it was planned, month by month and then the one-off items.
std::vector<PlannedPosting> SampleQuarterPlan() {
  // Gives 34 transactions: six in each of the three months, three more in October and in November,
  // and ten single items. They are not in date order, so PostSampleQuarter has to sort them.
  std::vector<PlannedPosting> plan;
  auto add = [&](CalendarDate date, Amounts debits, Amounts credits, std::string memo) {
    plan.push_back({date, std::move(debits), std::move(credits), std::move(memo)});
  };
  static const char* months[] = {"October", "November", "December"};
  for (int m = 0; m < 3; ++m) {
    const int16_t month = int16_t(10 + m);
    const std::string name = months[m];
    auto day = [&](int d) { return CalendarDate{2026, month, int16_t(d)}; };
    add(day(2), {{"602001", 1200.00}}, {{"100001", 1200.00}}, "Rent - " + name + " - Mill St Properties");
    add(day(5), {{"100001", 3815.00}},
        {{"500001", 2140.00}, {"500101", 975.00}, {"500301", 420.00}, {"508301", 280.00}},
        "Deposit - contributions, first week of " + name);
    add(day(8), {{"100001", 5900.00}}, {{"503102", 1400.00}, {"506203", 2000.00}, {"506303", 2500.00}},
        "Deposit - United Way and County grant draws");
    add(day(10), {{"610102", 1164.20}, {"610303", 742.85}, {"611101", 96.40}}, {{"100001", 2003.45}},
        "Valley Wholesale Foods - " + name + " order");
    add(day(12), {{"603001", 348.72}, {"612101", 212.60}, {"617301", 188.30}}, {{"100001", 749.62}},
        "Utilities, van fuel and delivery mileage");
    // The six debits make this the longest side in the plan, and they add up to the 3,637.50 paid
    // from checking.
    add(day(15),
        {{"600001", 1166.67}, {"600101", 750.00}, {"600203", 750.00}, {"600303", 812.50}, {"601001", 95.83},
         {"601101", 62.50}},
        {{"100001", 3637.50}}, "Payroll - first half of " + name);
    // December leaves out the second payroll, the depreciation and the interest, so nothing in the
    // plan is dated after December 18.
    if (m < 2) {
      add(day(28),
          {{"600001", 1166.67}, {"600101", 750.00}, {"600203", 750.00}, {"600303", 812.50}, {"601001", 95.83},
           {"601101", 62.50}},
          {{"100001", 3637.50}}, "Payroll - second half of " + name);
      add(day(30), {{"619001", 358.33}}, {{"107001", 358.33}}, "Depreciation - van and equipment");
      add(day(30), {{"101001", 10.42}}, {{"502001", 10.42}}, "Credit union interest");
    }
  }
  const CalendarDate nov20{2026, 11, 20}, dec18{2026, 12, 18};
  add({2026, 10, 20}, {{"613203", 412.18}, {"615203", 150.00}}, {{"100001", 562.18}},
      "Riverbend Books - tutoring materials and training");
  add(nov20, {{"100001", 5000.00}}, {{"101001", 5000.00}}, "Transfer from savings for year-end purchases");
  add(nov20, {{"100001", 11250.00}}, {{"501001", 11250.00}}, "Deposit - fall dinner tickets and sponsors");
  add(nov20, {{"608001", 3180.40}}, {{"100001", 3180.40}}, "Grange Hall catering - fall dinner");
  add({2026, 12, 1}, {{"100001", 5000.00}}, {{"504104", 2500.00}, {"504304", 2500.00}},
      "Deposit - Cedar Foundation second installment");
  add({2026, 12, 3}, {{"604001", 900.00}}, {{"104001", 900.00}}, "Insurance expense for the quarter");
  add({2026, 12, 4}, {{"200001", 1875.00}}, {{"100001", 1875.00}}, "Pay Lakeside Printing invoice 3318");
  add({2026, 12, 9}, {{"605001", 143.27}, {"607001", 18.00}, {"614201", 240.00}}, {{"100001", 401.27}},
      "Office supplies, bank fee, museum field trip");
  add(dec18, {{"610104", 1320.00}, {"610304", 860.00}}, {{"100001", 2180.00}},
      "Holiday food boxes - Cedar Foundation funds");
  add(dec18, {{"100001", 2560.00}}, {{"500001", 1985.00}, {"505101", 575.00}}, "Deposit - holiday appeal");
  return plan;
}

// Posted day by day as the bookkeeper would have: TFD's processing date never goes
// back, so neither may the journal's dates.
void PostSampleQuarter(Ledger& l) {
  std::vector<PlannedPosting> plan = SampleQuarterPlan();
  // The sort is stable, so items of one day stay in the order planned: on November 20 the transfer
  // from savings comes before the dinner deposit and the catering bill.
  std::stable_sort(plan.begin(), plan.end(), [](const PlannedPosting& a, const PlannedPosting& b) {
    return CompareDates(a.date, b.date) == 2;
  });
  for (PlannedPosting& p : plan) Post(l, p.date, p.debits, p.credits, std::move(p.memo));
}

}  // namespace

SampleLedgerSummary WriteSampleLedger(Dos& dos) {
  LedgerSession session(dos);
  Ledger& l = session.ledger;
  l.control = SampleControlRecord();
  // Opened before the first file is written, so that files, accounts and postings all belong to
  // one change.
  BookChange whole(l);
  WriteNewDataFiles(l);
  OpenForPosting(l);
  AddSampleAccounts(l);
  // The count is taken from the ledger file itself, after the last account has been added.
  l.control.accountsUsed = int16_t(UsedRecordCount(l.files.ledger));
  PostSampleQuarter(l);
  // Read after the postings, which move the transaction and journal counters.
  SampleLedgerSummary summary{l.control.accountsUsed, l.control.lastTransactionNumber, l.control.journalEntriesUsed};
  CloseAfterPosting(l);
  // Comes last, so the control record written on closing is part of the change.
  whole.Commit();
  return summary;
}

namespace {

// Every number the numbering scheme allows, the clearing account left out.
std::vector<std::string> AllAccountNumbers() {
  // Class 3 has only 00 as its second and third digits, giving 200 numbers; each of the other five
  // classes gives 100 x 10 x 20 = 20,000. That is far more than the 31,999 that WriteLargeLedger
  // can ask for.
  std::vector<std::string> numbers;
  char text[16];
  for (int cls = 1; cls <= 6; ++cls)
    for (int within = 0; within <= (cls == 3 ? 0 : 99); ++within)
      for (int program = 0; program <= 9; ++program)
        for (int fund = 0; fund <= 19; ++fund) {
          // Class 6, account 10, program 3 and fund 4 make "610304".
          std::snprintf(text, sizeof text, "%d%02d%d%02d", cls, within, program, fund);
          if (ClearingAccountNumber != text) numbers.push_back(text);
        }
  return numbers;
}

void AddRandomAccounts(Ledger& l, int count, Rng& rng, std::vector<std::string>& chosen) {
  std::vector<std::string> numbers = AllAccountNumbers();
  for (int i = 0; i < count; ++i) {
    // Picks from the part of the list not yet used and swaps the pick to the front, so no number
    // comes up twice. `count` may not exceed the length of the list.
    const int pick = i + rng.Below(int(numbers.size()) - i);
    std::swap(numbers[size_t(i)], numbers[size_t(pick)]);
    AccountRecord a;
    a.accountNumber = numbers[size_t(i)];
    a.title = std::string(AccountClassName(AccountClassOf(a.accountNumber))) + " account " + a.accountNumber;
    a.debitCredit = DefaultDebitCredit(a.accountNumber);
    if (ClassHasBudgets(a.accountNumber)) {
      // Whole amounts from 1,000 to 99,999.
      a.yearlyBudget = Real6(double(1000 + rng.Below(99000)));
      a.periodBudget = Real6(Cents(a.yearlyBudget.value() / 4));
    }
    AddAccountRecord(l, a);
    chosen.push_back(a.accountNumber);
  }
}

// Posts until exactly `lines` are reached, counting 3 for a split and 1 for a plain posting.
// `accounts` must not be empty, or there is nothing to draw from.
void PostRandomLines(Ledger& l, int lines, Rng& rng, const std::vector<std::string>& accounts) {
  auto account = [&] { return accounts[size_t(rng.Below(int(accounts.size())))]; };
  // From 0.01 to 5,000.00, in whole cents.
  auto amount = [&] { return double(1 + rng.Below(500000)) / 100.0; };
  const CalendarDate start = l.control.periodStart;
  int posted = 0;
  for (int t = 0; posted < lines; ++t) {
    // Spreads the postings over days 1 to 28 without ever going back: with 1,000 lines, the
    // posting after the first 500 falls on day 15. `posted` is below `lines`, so the quotient
    // stays at 27 or less.
    const CalendarDate date{start.year, start.month, int16_t(1 + (posted * 28) / std::max(lines, 1))};
    // Each tenth posting is a split if three lines are still wanted. With 12 lines, nine plain
    // postings and one split fill them; with 11, two are left at that point and plain postings
    // finish the count.
    if (lines - posted >= 3 && t % 10 == 9) {  // now and then a split: two debits, one credit
      const double a = amount(), b = amount();
      Post(l, date, {{account(), a}, {account(), b}}, {{account(), a + b}}, "Split posting " + std::to_string(t));
      posted += 3;
    } else {
      const double a = amount();
      Post(l, date, {{account(), a}}, {{account(), a}}, "Posting " + std::to_string(t));
      posted += 1;
    }
  }
}

}  // namespace

SampleLedgerSummary WriteLargeLedger(Dos& dos, int accounts, int journalLines, uint32_t seed) {
  LedgerSession session(dos);
  Ledger& l = session.ledger;
  Rng rng(seed);
  l.control = SampleControlRecord();
  // The period is cut to December, the month PostRandomLines dates its postings in, and the
  // processing date is moved to match.
  l.control.periodStart = {2026, 12, 1};
  l.control.lastProcessingDate = l.control.periodStart;
  // One change for the whole ledger: a new ledger is there whole or not at all, and its
  // postings are not flushed one by one.
  BookChange whole(l);
  WriteNewDataFiles(l);
  OpenForPosting(l);
  // The clearing account counts as one of the accounts asked for, so 500 means 499 random ones.
  // Being in the list, it can be drawn for postings too.
  std::vector<std::string> numbers{ClearingAccountNumber};
  AddRandomAccounts(l, std::clamp(accounts, 2, 32000) - 1, rng, numbers);
  l.control.accountsUsed = int16_t(UsedRecordCount(l.files.ledger));
  // The clamps hold the counts to the limits of the command line whoever calls, and 32,000 still
  // fits the 16-bit account counter.
  PostRandomLines(l, std::clamp(journalLines, 0, 32000), rng, numbers);
  SampleLedgerSummary summary{l.control.accountsUsed, l.control.lastTransactionNumber, l.control.journalEntriesUsed};
  CloseAfterPosting(l);
  whole.Commit();
  return summary;
}

}  // namespace tf
