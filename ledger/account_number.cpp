// The account-number field: its checks, its entry and its display.
#include <algorithm>

#include "ledger/account_screen.h"

namespace tf {

namespace {

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

}  // namespace

// Six blanks go first, so that a shorter or empty number leaves no digits of the previous one
// standing.
void ShowAccountNumber(Console& c, std::string_view number, int column, int row) {
  WriteAt(c, "      ", column, row);
  WriteAt(c, number, column, row);
}

bool CheckAccountNumber(Console& c, std::string_view text) {
  const char* message = nullptr;
  // The length test must stay first, since later tests index characters 0 and 4. The first rule
  // broken gives the message: 123410 passes, 123420 fails on its fifth digit.
  if (text.size() != 6)
    message = "ACCOUNT NUMBER MUST BE SIX DIGITS";
  else if (std::find_if_not(text.begin(), text.end(), IsDigit) != text.end())
    message = "ACCOUNT NUMBER MUST BE NUMERIC";
  else if (text[0] < '1' || text[0] > '6')
    message = "FIRST DIGIT MUST BE 1 THROUGH 6";
  else if (text[4] != '0' && text[4] != '1')
    message = "FIFTH DIGIT MUST BE 0 OR 1";
  if (message == nullptr) return true;
  ShowError(c, message);
  return false;
}

void EditAccountNumber(Console& c, std::string& text, int column, int row) {
  const int16_t fieldStep = c.fieldStep;
  const std::string previous = text;
  for (;;) {
    EditText(c, text, 6, column, row);
    if (c.fieldStep == FieldEscape) {
      text = previous;
      ShowAccountNumber(c, text, column, row);
      return;
    }
    // Checked whichever way the field was left: a bad number never stands.
    if (CheckAccountNumber(c, text)) return;
    // EditText has already moved the step; it is put back so that the next try counts from this
    // field again.
    c.fieldStep = fieldStep;
  }
}

}  // namespace tf
