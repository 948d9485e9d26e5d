// The ORGANIZATION INFORMATION screen: name, address and the two tax numbers.
#include "ledger/book_change.h"
#include "ledger/data_files.h"
#include "startup/tfdstart.h"

namespace tf {

namespace {

struct TextField {
  int width, column, row;
};
// Fields 1-6: the name, the three address lines, the federal and the state number.
constexpr TextField TextFields[] = {
    {30, 19, 5}, {30, 19, 7}, {30, 19, 9}, {30, 19, 11}, {9, 37, 14}, {11, 37, 16},
};

std::string& TextOfField(ControlRecord& r, int field) {
  switch (field) {
    case 1: return r.organizationName;
    case 5: return r.federalEmployerId;
    case 6: return r.stateTaxId;
    default: return r.addressLines[size_t(field - 2)];
  }
}

}  // namespace

void EnterOrganization(Ledger& l) {
  Console& c = l.con;
  ShowStartupScreen(l, StartupOrganizationScreen);
  OpenControlFile(l);
  ReadControlRecord(l);
  const ControlRecord stored = l.control;
  for (int field = 1; field <= 6; ++field) {
    const TextField& t = TextFields[field - 1];
    WriteAt(c, TextOfField(l.control, field), t.column, t.row);
  }
  c.fieldStep = 1;
  while (c.fieldStep <= 7) {
    const int field = c.fieldStep;
    if (field == 7) {
      PauseOrGoBack(c);
    } else {
      const TextField& t = TextFields[field - 1];
      EditText(c, TextOfField(l.control, field), t.width, t.column, t.row);
    }
    if (c.fieldStep < 1) c.fieldStep = 1;
  }
  // Cancelled texts must not reach SCR.TFD with a later write of the record either.
  if (c.fieldStep == FieldEscape) l.control = stored;
  else SaveControlRecord(l);
  CloseControlFile(l);
  c.fieldStep = 1;
}

}  // namespace tf
