// A report whose printer stops in the middle of a line: the critical-error window names
// LPT1, and Enter once the printer is back goes on from the first byte it did not take.
#include <gtest/gtest.h>

#include "console/console.h"
#include "tests/reports/report_fixture.h"
#include "tests/support/watching_keyboard.h"

namespace tf {
namespace {

// Takes half of the n-th write and then nothing, out of paper, until it is cleared;
// the keys for the window are typed when it stops.
class JammingPrinter : public Printer {
 public:
  JammingPrinter(Printer& inner, int jamAt, std::function<void()> onJam)
      : inner_(inner), jamAt_(jamAt), onJam_(std::move(onJam)) {}
  DosResult Write(std::span<const uint8_t> bytes, size_t& taken) override {
    taken = 0;
    if (++writes_ == jamAt_) {
      inner_.Write(bytes.first(bytes.size() / 2), taken);
      jammed_ = true;
      onJam_();
    }
    if (jammed_) return DosResult{CriticalPrinterOutOfPaper + 19, CriticalPrinterOutOfPaper};
    return inner_.Write(bytes, taken);
  }
  void Clear() { jammed_ = false; }
  int writes() const { return writes_; }

 private:
  Printer& inner_;
  int jamAt_;
  std::function<void()> onJam_;
  int writes_ = 0;
  bool jammed_ = false;
};

void AddAccounts(ReportLedger& p) {
  p.Add("100100", "Cash", "D", 1500);
  p.Add("510100", "Grants", "C", 2000);
  p.Add("610100", "Salaries", "D", 500);
}

TEST(PrinterFault, EnterAfterThePrinterIsBackContinuesTheReportWithNoByteLostOrDoubled) {
  ReportLedger clean;
  AddAccounts(clean);
  JammingPrinter counting(clean.f.t.printer, 0, [] {});
  clean.f.t.dos.printer = &counting;
  const std::string expected = clean.Print(PrintTrialBalance);
  ASSERT_GT(expected.size(), 400u);
  ASSERT_GE(counting.writes(), 2);

  for (int jamAt : {1, counting.writes()}) {  // the first write and the last
    SCOPED_TRACE(jamAt);
    ReportLedger p;
    AddAccounts(p);
    InstallCriticalErrorHandler(p.f.ledger.con);
    JammingPrinter printer(p.f.t.printer, jamAt, [&] { p.f.t.Keys("x{ENTER}"); });
    p.f.t.dos.printer = &printer;
    WatchingKeyboard keys(p.f.t.dos, p.f.t.keyboard);
    keys.Before(1, [&] { printer.Clear(); });  // back on line while the window waits
    p.f.t.dos.keyboard = &keys;

    EXPECT_EQ(p.Print(PrintTrialBalance), expected);
    EXPECT_EQ(p.status, -1);
    ASSERT_EQ(keys.seen.size(), 2u);  // the "x" changed nothing, Enter retried once
    EXPECT_EQ(RowBytes(keys.seen[0], 9).substr(16, 41), "There is a problem with the printer, LPT1");
    EXPECT_EQ(keys.seen[1].cells, keys.seen[0].cells);
    EXPECT_EQ(p.f.t.dos.screen.cells, clean.f.t.dos.screen.cells);  // the window is gone
  }
}

}  // namespace
}  // namespace tf
