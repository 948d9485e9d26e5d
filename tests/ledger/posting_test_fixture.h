// The posting menu on a fixture ledger: a few accounts, the menu run on a key script,
// and the sounds and screen rows a test looks at.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "ledger/posting.h"
#include "tests/support/ledger/ledger_fixture.h"

namespace tf {

// Bytes of a journal record at the offsets of its layout.
constexpr size_t JournalDateAt = 0, JournalNumberAt = 6, JournalDebitAt = 8, JournalCreditAt = 15,
                 JournalAmountAt = 22, JournalMemoAt = 28;

// A fixture ledger with a few accounts of every side, and the posting menu run on a
// key script. Each run needs a fresh one: the end of the keys is a hang-up.
struct PostingLedger {
  PostingLedger() {
    InstallLedgerHangUpHook(f.ledger);
    f.AddAccount("100000", "Cash in bank");                                   // D
    f.AddAccount("210000", "Accounts payable");                               // C
    f.AddAccount("510101", "Grants", Real6(0.0), Real6(5000.0), Real6(500.0));  // C
    f.AddAccount("610101", "Rent", Real6(300.0), Real6(1200.0), Real6(100.0));  // D
    f.AddAccount("620101", "Supplies", Real6(0.0), Real6(400.0), Real6(40.0));  // D
    f.AddAccount("630101", "Postage");                                        // D
  }

  // Runs the posting menu on the keys; the exit status, or -1 for an orderly return.
  int Run(std::string_view keys) {
    f.t.Keys(keys);
    return RunToEnd(f.t.dos, [&] { PostLedgerAccounts(f.ledger); });
  }
  int Tones(int frequency) const {
    int n = 0;
    for (const ToneRecord& t : f.t.speaker.tones) n += t.frequency == frequency ? 1 : 0;
    return n;
  }
  int Buzzes() const { return Tones(50); }
  int Beeps() const { return Tones(456); }
  std::string Row(int row) const { return f.t.RowText(row); }
  int CursorColumn() const { return f.t.dos.screen.cursorColumn; }
  int CursorRow() const { return f.t.dos.screen.cursorRow; }
  double Ytd(const std::string& number) { return f.ReadAccount(number).yearToDateBalance.value(); }
  double Period(const std::string& number) { return f.ReadAccount(number).periodBalance.value(); }
  std::string JournalBytes() const { return f.t.FileBytes("TRANJRNL.TFD"); }

  LedgerFixture f;
};

// Where the cursor waits after each key script, on a fresh ledger each.
struct CursorCase {
  const char* keys;
  int column, row;
};
inline void ExpectCursorAfter(std::initializer_list<CursorCase> cases) {
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.keys);
    PostingLedger p;
    p.Run(c.keys);
    EXPECT_EQ(p.CursorColumn(), c.column);
    EXPECT_EQ(p.CursorRow(), c.row);
  }
}

// A message of ShowError as row 23 shows it.
inline std::string ErrorRow(const std::string& message) {
  return ScreenLine({{(80 - int(message.size())) / 2, message}});
}

// A keyboard that runs an action just before a chosen key byte is handed out the first
// time: a test's way to change the files in the middle of a dialog.
class HookedKeyboard : public Keyboard {
 public:
  HookedKeyboard(Keyboard& inner, uint8_t trigger, std::function<void()> action)
      : inner_(inner), trigger_(trigger), action_(std::move(action)) {}
  int ReadKeyByte() override {
    const int key = inner_.ReadKeyByte();
    if (key == trigger_ && action_) std::exchange(action_, nullptr)();
    return key;
  }
  bool KeyWaiting() override { return inner_.KeyWaiting(); }

 private:
  Keyboard& inner_;
  int trigger_;
  std::function<void()> action_;
};

inline JournalRecord JournalLine(int16_t number, std::string debit, std::string credit, double amount,
                                 std::string memo) {
  return JournalEntry({1989, 7, 3}, number, std::move(debit), std::move(credit), amount, std::move(memo));
}

}  // namespace tf
