// The DATES screen: the fiscal year and the current period.
#include "console/dates.h"
#include "startup/tfdstart.h"

namespace tf {

namespace {

struct DateField {
  CalendarDate ControlRecord::*date;
  int row;
};
// In screen order and in the order the dates must follow; field n on the screen is element n - 1.
constexpr DateField DateFields[] = {
    {&ControlRecord::fiscalYearStart, 10},
    {&ControlRecord::periodStart, 12},
    {&ControlRecord::periodEnd, 14},
    {&ControlRecord::fiscalYearEnd, 16},
};
constexpr int DateColumn = 49;

// Fields 2-4, checked on moving to the next field: the date before must not be later.
const char* const OrderMessages[] = {
    "DATE MAY NOT BE EARLIER THAN BEGINNING OF FISCAL YEAR",
    "DATE MAY NOT BE EARLIER THAN BEGINNING OF CURRENT PERIOD",
    "DATE MAY NOT BE EARLIER THAN END OF CURRENT PERIOD",
};

// Runs after field has been edited, and sends the user back to it by resetting fieldStep.
void CheckDateField(Ledger& l, int field) {
  Console& c = l.con;
  const ControlRecord& r = l.control;
  if (field == 1) {
    // The first date cannot be left forwards while unset; ESC still gets out.
    if (c.fieldStep > 1 && c.fieldStep != FieldEscape && !r.fiscalYearStart.IsSet()) {
      ErrorBeep(c);
      c.fieldStep = 1;
    }
    return;
  }
  // Going back or pressing ESC is not checked, so an earlier date can be corrected first.
  if (c.fieldStep != field + 1) return;
  const CalendarDate& before = r.*DateFields[field - 2].date;
  const CalendarDate& date = r.*DateFields[field - 1].date;
  // Equal dates pass. For field 3 this compares periodStart with periodEnd and uses the second
  // message.
  if (CompareDates(before, date) == 1) {
    ShowError(c, OrderMessages[field - 2]);
    c.fieldStep = int16_t(field);
  }
}

}  // namespace

bool EnterDates(Ledger& l) {
  Console& c = l.con;
  ControlRecord& r = l.control;
  ShowStartupScreen(l, StartupDatesScreen);
  const ControlRecord kept = r;
  l.store.storeOK = true;
  for (const DateField& d : DateFields) ShowDate(c, r.*d.date, DateColumn, d.row);
  c.fieldStep = 1;
  // Steps 1 to 4 are the dates and 5 is the closing pause; a step above 5 ends the loop.
  while (c.fieldStep <= 5) {
    const int field = c.fieldStep;
    if (field == 5) {
      PauseOrGoBack(c);
    } else {
      EditDate(c, r.*DateFields[field - 1].date, DateColumn, DateFields[field - 1].row);
      CheckDateField(l, field);
    }
    if (c.fieldStep < 1) c.fieldStep = 1;
  }
  if (c.fieldStep == FieldEscape) {
    // ESC puts back the four dates as they were on entry, and storeOK carries the refusal to the
    // caller.
    for (const DateField& d : DateFields) r.*d.date = kept.*d.date;
    l.store.storeOK = false;
  } else {
    // Once the dates are accepted, processing starts at the first day of the current period.
    r.lastProcessingDate = r.periodStart;
  }
  c.fieldStep = 1;
  return l.store.storeOK;
}

}  // namespace tf
