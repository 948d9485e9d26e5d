// The chart of accounts on the screen: every account in number order under its class
// heading, scrolling below the two header rows and pausing every 21 lines.
#include "ledger/posting.h"
#include "ledger/transaction_entry.h"

namespace tf {

namespace {

// The digit at `index` of a number, a blank where a damaged number has none.
std::string DigitsOf(const std::string& number, size_t index, size_t count) {
  // The length test comes first because substr throws when the index lies beyond the end. A number
  // cut short is filled up: for "12345", index 4 and count 2 give "5" and a blank.
  std::string digits = index < number.size() ? number.substr(index, count) : std::string();
  digits.resize(count, ' ');
  return digits;
}

}  // namespace

// Sets goOn from the key but leaves the line count alone; ChartWrite resets it.
void ChartPause(Ledger& l, ChartView& v) {
  Console& c = l.con;
  EmphasisOn(c);
  WriteText(c.dos.screen, "Press Enter (\x11\xd9) to continue or Esc to quit");
  EmphasisOff(c);
  EditKey key = 0;
  do key = ReadEditKey(c);
  while (key != KeyEnter && key != KeyEsc);
  WriteLine(c.dos.screen);
  v.goOn = key == KeyEnter;
}

void ChartWrite(Ledger& l, ChartView& v, std::string_view text) {
  // The pause comes before the 22nd line, not after the 21st, so a chart that ends on a full
  // screen does not ask to continue.
  if (v.lines > 20) {
    ChartPause(l, v);
    v.lines = 0;
  }
  if (!v.goOn) return;
  WriteLine(l.con.dos.screen, text);
  ++v.lines;
}

void ChartLine(Ledger& l, ChartView& v, const AccountRecord& a) {
  const char accountClass = a.accountNumber.empty() ? ' ' : a.accountNumber[0];
  if (accountClass != v.lastClass) {
    ChartWrite(l, v, AccountClassName(AccountClassOf(a.accountNumber)));
    // The heading itself may have met the pause and been refused with Esc.
    if (!v.goOn) return;
    v.lastClass = accountClass;
  }
  // After the five leading blanks, a text padded to 41 puts D in column 47 or C in column 49,
  // under Dr/Cr. The fourth digit of the number then lands in column 59 and the fifth and sixth in
  // 71 and 72. Any side other than "D" is shown as credit.
  std::string line = PadRight(ScreenSafe(a.accountNumber + "  " + a.title), ' ', 41);
  line += a.debitCredit == "D" ? "D  " : "  C";
  line += std::string(9, ' ') + DigitsOf(a.accountNumber, 3, 1);
  line += std::string(11, ' ') + DigitsOf(a.accountNumber, 4, 2);
  ChartWrite(l, v, "     " + line);
}

void ViewChartOfAccounts(Ledger& l) {
  Console& c = l.con;
  Screen& screen = c.dos.screen;
  ClearScreen(c);
  ReverseVideo(c);
  WriteAt(c, "     ACCT #  TITLE                           Dr/Cr     Service     Funding     ", 1, 1);
  WriteAt(c, "                                                       Program      Source     ", 1, 2);
  NormalVideo(c);
  ChartView v;
  // The window keeps the two header rows out of the scrolling; it is widened to the full screen
  // again before the final pause.
  SetWindow(screen, 1, 3, ScreenColumns, 24);
  ResetKeyPosition(l.files.index);
  int32_t recordNumber = 0;
  std::string key;
  while (v.goOn) {
    NextKey(l.store, l.files.index, recordNumber, key);
    if (!l.store.storeOK) break;
    AccountBytes bytes{};
    ReadRecord(l.store, l.files.ledger, recordNumber, bytes);
    ChartLine(l, v, DecodeAccountRecord(bytes));
  }
  WriteLine(screen);
  FullScreenWindow(screen);
  // Esc at a pause has already said to leave; a chart that ran to its end waits so that its last
  // lines can be read.
  if (v.goOn) PauseForSpace(c);
  c.fieldStep = 1;
}

}  // namespace tf
