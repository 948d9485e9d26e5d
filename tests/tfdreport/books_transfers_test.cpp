// The tools read a whole ledger in about as many transfers as copying its files takes,
// each byte once, whichever way they walk it: a reader that fell back to one transfer a
// record would make tens of thousands.
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/test_dos.h"
#include "export/export_books.h"
#include "sample/sample_ledger.h"
#include "tfdreport/tfdreport_run.h"

namespace tf {
namespace {

ReportSelection Only(ReportChoice c) {
  ReportSelection s;
  s.Set(c);
  return s;
}

TEST(BooksTransfers, AWholeLedgerIsReadInAFewLargeTransfers) {
  struct Case {
    const char* reader;
    std::function<std::string(Dos&)> read;
  };
  const Case cases[] = {
      {"tfdexport's reading", [](Dos& dos) { Books books; return ReadBooks(dos, books); }},
      {"tfdreport's trial balance",
       [](Dos& dos) { return PrintReportsOfLedger(dos, Only(ChooseTrialBalance)).failure; }},
      {"tfdreport's journal", [](Dos& dos) { return PrintReportsOfLedger(dos, Only(ChooseJournal)).failure; }},
  };
  TestDos t;
  WriteLargeLedger(t.dos, 8000, 8000, 3);
  for (const Case& c : cases) {
    t.files->ResetCounts();
    EXPECT_EQ(c.read(t.dos), "") << c.reader;
    // Copying a file with 128 KiB transfers; a header or a last line may be read on
    // its own as well.
    for (const char* name : {"SCR.TFD", "LEDGER.TFD", "INDEX.TFD", "TRANJRNL.TFD"}) {
      const uint64_t size = t.FileBytes(name).size();
      const FaultInjectingFileSystem::Counts counts = t.files->CountsFor(name);
      EXPECT_LE(counts.reads, size / (128 * 1024) + 3) << c.reader << ": " << name;
      EXPECT_LE(counts.bytesRead, size + 725) << c.reader << ": " << name;
    }
  }
}

}  // namespace
}  // namespace tf
