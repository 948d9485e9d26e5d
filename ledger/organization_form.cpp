// The ORGANIZATION INFORMATION form: name, address and the two tax numbers.
#include "ledger/system_control.h"

namespace tf {

namespace {

struct TextField {
  int width, column, row;
};
// Fields 1-6: the name, the three address lines, the federal and the state number.
constexpr TextField TextFields[] = {
    {30, 19, 5}, {30, 19, 7}, {30, 19, 9}, {30, 19, 11}, {9, 37, 14}, {11, 37, 16},
};
constexpr int LastTextField = 6;

std::string& TextOfField(ControlRecord& r, int field) {
  switch (field) {
    case 1: return r.organizationName;
    case 5: return r.federalEmployerId;
    case 6: return r.stateTaxId;
    default: return r.addressLines[size_t(field - 2)];
  }
}

}  // namespace

void ShowOrganizationLabels(Console& c) {
  WriteAt(c, "ORGANIZATION INFORMATION", 25, 2);
  WriteAt(c, "Name:", 9, 5);
  for (int row : {7, 9, 11}) WriteAt(c, "Address:", 9, row);
  WriteAt(c, "Federal Employer ID Number:", 9, 14);
  WriteAt(c, "State Tax or ID Number:", 9, 16);
}

bool RunOrganizationForm(Console& c, ControlRecord& r) {
  const ControlRecord kept = r;
  for (int field = 1; field <= LastTextField; ++field) {
    const TextField& t = TextFields[field - 1];
    WriteAt(c, TextOfField(r, field), t.column, t.row);
  }
  c.fieldStep = 1;
  while (c.fieldStep <= LastTextField + 1) {
    const int field = c.fieldStep;
    if (field == LastTextField + 1) {
      PauseOrGoBack(c);
    } else {
      const TextField& t = TextFields[field - 1];
      EditText(c, TextOfField(r, field), t.width, t.column, t.row);
    }
    if (c.fieldStep < 1) c.fieldStep = 1;
  }
  // Cancelled texts must not reach SCR.TFD with a later write of the record either.
  if (c.fieldStep == FieldEscape) {
    r = kept;
    return false;
  }
  return true;
}

}  // namespace tf
