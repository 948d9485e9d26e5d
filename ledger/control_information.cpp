// The SYSTEM CONTROL INFORMATION page: dates, data drive, account and journal counts.
#include "console/dates.h"
#include "ledger/data_files.h"
#include "ledger/system_control.h"

namespace tf {

namespace {

// The longest label, "Beginning of current period", is 27 characters from column 17 and so ends at
// column 43; values from 45 leave one blank after it.
constexpr int ValueColumn = 45;

void ShowControlLabels(Console& c) {
  WriteAt(c, "SYSTEM CONTROL INFORMATION", 23, 2);
  WriteAt(c, "Dates", 15, 4);
  const char* const dates[] = {"Current processing date", "Beginning of fiscal year", "Beginning of current period",
                               "End of current period", "End of fiscal year"};
  for (int i = 0; i < 5; ++i) WriteAt(c, dates[i], 17, 5 + i);
  WriteAt(c, "Data files are on drive", 15, 11);
  WriteAt(c, "Ledger accounts", 15, 13);
  WriteAt(c, "Maximum number of accounts", 17, 14);
  WriteAt(c, "Number used", 17, 15);
  WriteAt(c, "Number left", 17, 16);
  WriteAt(c, "Transaction Journal entries", 15, 18);
  WriteAt(c, "Maximum number allowed", 17, 19);
  WriteAt(c, "Number used", 17, 20);
  WriteAt(c, "Number left", 17, 21);
  WriteAt(c, "Last transaction number", 17, 22);
}

}  // namespace

// Shows the record handed in and does not read SCR.TFD itself. A drive whose free space cannot be
// found shows 0 bytes free, since DiskFreeBytes turns a failure into zero.
void ShowControlInformation(Console& c, const ControlRecord& r, char dataDrive) {
  const std::string freeBytes = FormatThousands(DiskFreeBytes(c.dos, dataDrive), 12, 0);
  ClearScreen(c);
  ShowControlLabels(c);
  // Same order as the labels in ShowControlLabels, as both loops put entry i on row 5 + i:
  // periodStart is entry 2 and lands on row 7.
  const CalendarDate dates[] = {r.lastProcessingDate, r.fiscalYearStart, r.periodStart, r.periodEnd, r.fiscalYearEnd};
  for (int i = 0; i < 5; ++i) WriteAt(c, FormatDate(dates[i]), ValueColumn, 5 + i);
  WriteAt(c, std::string(1, dataDrive) + "; " + freeBytes + " bytes are free.", 39, 11);
  WriteIntAt(c, r.maxAccounts, 5, ValueColumn, 14);
  WriteIntAt(c, r.accountsUsed, 5, ValueColumn, 15);
  // Not held at zero: 200 allowed and 203 used shows -3.
  WriteIntAt(c, int16_t(r.maxAccounts - r.accountsUsed), 5, ValueColumn, 16);
  WriteIntAt(c, r.journalCapacity, 5, ValueColumn, 19);
  WriteIntAt(c, r.journalEntriesUsed, 5, ValueColumn, 20);
  WriteIntAt(c, int16_t(r.journalCapacity - r.journalEntriesUsed), 5, ValueColumn, 21);
  WriteIntAt(c, r.lastTransactionNumber, 5, ValueColumn, 22);
  PauseForSpace(c);
  // PauseForSpace can leave FieldEscape here, so the step is reset before the caller sees it.
  c.fieldStep = 1;
}

}  // namespace tf
