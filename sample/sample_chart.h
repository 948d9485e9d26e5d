// The chart of accounts of the sample ledger: a small community-services non-profit
// with three service programs and four funding sources.
#pragma once
#include <string>
#include <vector>

namespace tf::sample {

// One row of the chart, which AddSampleAccounts turns into an account record. It holds neither the
// debit or credit side, which is derived from the number, nor the period budget, which is a
// quarter of the yearly one.
struct SampleAccount {
  // Class digit, two digits within the class, program digit, two fund digits: "610304" is class 6,
  // account 10, program 3 (Senior meals), fund 04 (Cedar Foundation). The reports by program and
  // by fund take their codes from these positions, so a new number must keep to them.
  const char* number;
  const char* title;
  // A negative amount lowers its own side, as accumulated depreciation does among the assets. For
  // numbers starting with 5 or 6 this value is not used: their opening is worked out from the
  // yearly budget.
  double opening;       // year-to-date balance on the account's own side at set-up
  // It also sets the opening balance: 42,000.00 of contributions opens at 71 percent, 29,820.00,
  // and gets a period budget of 10,500.00.
  double yearlyBudget;  // revenues and expenses only
};

// Programs: 1 Food pantry, 2 Youth tutoring, 3 Senior meals; 0 management and general.
// Funds: 01 unrestricted, 02 United Way, 03 County grant, 04 Cedar Foundation.
inline const std::vector<SampleAccount>& SampleChart() {
  // Checking must stay the first row, because AddSampleAccounts adds the year's surplus to the
  // front account. The openings have to balance as they stand: assets of 74,250.00 equal
  // liabilities of 18,630.00 plus fund balances of 55,620.00. Change one and another must change
  // with it. Rows are grouped by program rather than sorted by number, and each account that
  // SampleQuarterPlan posts to needs a row here.
  static const std::vector<SampleAccount> chart = {
      // Assets (program 0 unless the asset belongs to one program's fund)
      {"100001", "Checking - First Valley Bank", 18450.00, 0},
      {"101001", "Savings - Credit Union", 25000.00, 0},
      {"102001", "Petty cash", 150.00, 0},
      {"103002", "United Way receivable", 4200.00, 0},
      {"103003", "County grant receivable", 6000.00, 0},
      {"104001", "Prepaid insurance", 1800.00, 0},
      {"105001", "Food inventory", 2350.00, 0},
      {"106001", "Van and equipment", 21500.00, 0},
      {"107001", "Accumulated depreciation", -6400.00, 0},
      {"108001", "Security deposit", 1200.00, 0},
      // Liabilities
      {"200001", "Accounts payable", 3150.00, 0},
      {"201001", "Payroll taxes payable", 1280.00, 0},
      {"202001", "Accrued wages", 2400.00, 0},
      {"203003", "County grant deferred rev.", 2000.00, 0},
      {"204001", "Van loan - First Valley Bank", 9800.00, 0},
      // Fund balances: 300 + program + fund for the pairs in use
      {"300001", "Fund bal - general unrestr.", 29420.00, 0},
      {"300101", "Fund bal - pantry unrestr.", 8000.00, 0},
      {"300102", "Fund bal - pantry United Way", 4200.00, 0},
      {"300104", "Fund bal - pantry Cedar", 5000.00, 0},
      {"300201", "Fund bal - tutoring unrestr.", 2000.00, 0},
      {"300203", "Fund bal - tutoring County", 4000.00, 0},
      {"300301", "Fund bal - meals unrestr.", 1000.00, 0},
      {"300303", "Fund bal - meals County", 0.00, 0},
      {"300304", "Fund bal - meals Cedar", 2000.00, 0},
      // Revenues
      {"500001", "Individual contributions", 0, 42000.00},
      {"501001", "Special events - fall dinner", 0, 12000.00},
      {"502001", "Interest income", 0, 600.00},
      {"500101", "Pantry contributions", 0, 15000.00},
      {"503102", "United Way alloc. - pantry", 0, 16800.00},
      {"504104", "Cedar Fdn grant - pantry", 0, 10000.00},
      {"505101", "Grocery rescue donations", 0, 8000.00},
      {"500201", "Tutoring contributions", 0, 4000.00},
      {"506203", "County youth grant", 0, 24000.00},
      {"507201", "Tutoring program fees", 0, 3000.00},
      {"500301", "Meals contributions", 0, 6000.00},
      {"506303", "County senior meals grant", 0, 30000.00},
      {"504304", "Cedar Fdn grant - meals", 0, 8000.00},
      {"508301", "Meal participant donations", 0, 5500.00},
      // Expenses
      {"600001", "Salaries - admin.", 0, 28000.00},
      {"601001", "Payroll taxes - admin.", 0, 2300.00},
      {"602001", "Rent", 0, 14400.00},
      {"603001", "Utilities", 0, 4200.00},
      {"604001", "Insurance", 0, 3600.00},
      {"605001", "Office supplies", 0, 1500.00},
      {"606001", "Audit and accounting", 0, 4500.00},
      {"607001", "Bank charges", 0, 240.00},
      {"608001", "Fundraising - fall dinner", 0, 3500.00},
      {"600101", "Salaries - pantry coord.", 0, 18000.00},
      {"601101", "Payroll taxes - pantry", 0, 1500.00},
      {"610102", "Food - pantry United Way", 0, 14000.00},
      {"610104", "Food - pantry Cedar", 0, 8000.00},
      {"611101", "Pantry supplies", 0, 2400.00},
      {"612101", "Van fuel and repairs", 0, 3000.00},
      {"600201", "Salaries - tutoring staff", 0, 2500.00},
      {"600203", "Salaries - tutors County", 0, 18000.00},
      {"613203", "Books and learning materials", 0, 3000.00},
      {"614201", "Field trips", 0, 1200.00},
      {"615203", "Tutor training", 0, 1500.00},
      {"600303", "Salaries - meals cook County", 0, 19500.00},
      {"610303", "Food - meals County", 0, 9000.00},
      {"610304", "Food - meals Cedar", 0, 6000.00},
      {"616301", "Kitchen supplies", 0, 2000.00},
      {"617301", "Meal delivery mileage", 0, 2600.00},
      {"618301", "Kitchen equipment repair", 0, 1000.00},
      {"619001", "Depreciation", 0, 4300.00},
  };
  return chart;
}

}  // namespace tf::sample
