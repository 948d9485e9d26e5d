// TRANJRNL.TFD, mutated, beside the sample ledger's other files, read as JRNLINFO reads
// it, as TFD's journal report prints it (with SCR.TFD counting it as the start-up
// demands) and as tfdexport exports it; then the same bytes as a history file, read for
// the books' past. Whatever the bytes, each reads them or says what is wrong, and none
// writes a data file.
#include "jrnlinfo/jrnlinfo.h"
#include "ledger/data_files.h"
#include "reports/account_history.h"
#include "reports/reports.h"
#include "tests/fuzz/fuzz_machine.h"
#include "export/export_books.h"

namespace tf {
namespace {

// The sample's SCR.TFD with counters that agree with the journal, so that the report
// gets what the start-up lets through.
std::string ControlCounting(std::span<const uint8_t> journal) {
  static const std::string sample = SampleFile("SCR.TFD");
  ControlRecord c = DecodeControlRecord(std::span(reinterpret_cast<const uint8_t*>(sample.data()), sample.size()));
  const size_t records = journal.size() / JournalRecordSize;
  c.journalEntriesUsed = int16_t(std::min<size_t>(records, 32767));
  c.lastTransactionNumber =
      records == 0 ? c.lastTransactionNumber
                   : DecodeJournalRecord(journal.subspan((records - 1) * JournalRecordSize, JournalRecordSize))
                         .transactionNumber;
  const ControlBytes bytes = EncodeControlRecord(c);
  return std::string(bytes.begin(), bytes.end());
}

void PutLedger(FuzzFolder& folder, std::span<const uint8_t> journal, bool counted) {
  PutSampleLedger(folder, "TRANJRNL.TFD", journal);
  if (counted) folder.Put("SCR.TFD", ControlCounting(journal));
}

void ReadAsJrnlinfo(FuzzFolder& folder) {
  FuzzMachine m(folder);
  TestLineBackend backend;
  LineConsole console{&backend, &m.clock};
  console.dos = &m.dos;
  std::string damage;
  const std::vector<std::string> args = {"TRANJRNL.TFD"};
  const int status = RunLineProgram(console, [&] { return RunJrnlinfo(args, console, m.dos, &damage); });
  Require(status == 0, "jrnlinfo reports any journal that can be read");
  Require(backend.output.find("physical records.") != std::string::npos ||
              backend.output.find("contains no transactions.") != std::string::npos,
          "jrnlinfo's report is given");
}

// The report as the selection prints it; no key answers its clearing question.
void PrintAsTheJournalReport(FuzzFolder& folder) {
  FuzzMachine m(folder);
  LedgerSession session(m.dos);
  Ledger& l = session.ledger;
  Reports r(l);
  RunInput([&] {
    OpenAccountFiles(l);
    OpenJournal(l);
    PrintJournal(r);
  });
  CloseJournal(l);
  CloseAccountFiles(l);
  Require(!m.printer.data.empty(), "the journal report prints, whatever the journal holds");
}

void ExportAsTfdexport(FuzzFolder& folder) {
  FuzzMachine m(folder);
  Books books;
  if (!ReadBooks(m.dos, books).empty()) return;  // refused, with the reason
  std::string out;
  ExportJournal(books, out);
  ExportChartCsv(books, out);
  ExportJournalCsv(books, out);
}

// A history file beside the journal: exported with it, printed as the journal report
// prints one, and read for every account's history.
void ReadAsHistoryFile(FuzzFolder& folder) {
  FuzzMachine m(folder);
  Books books;
  if (ReadBooks(m.dos, books, true).empty()) {
    std::string out;
    ExportJournal(books, out);
  }
  LedgerSession session(m.dos);
  Ledger& l = session.ledger;
  Reports r(l);
  RunInput([&] {
    OpenAccountFiles(l);
    OpenJournal(l);
    AccountHistories histories;
    if (ReadAccountHistories(l, {{"000000", "999999"}}, histories).empty()) PrintAccountHistories(r, histories);
    HistoryJournal history{"C:TR00001.TFD", {}};
    if (ReadJournalFile(l, history.fileName, history.lines).empty()) PrintHistoryJournal(r, history);
  });
  CloseJournal(l);
  CloseAccountFiles(l);
}

}  // namespace
}  // namespace tf

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tf;
  static FuzzFolder folder;
  const std::span<const uint8_t> journal(data, size);
  PutLedger(folder, journal, false);
  ReadAsJrnlinfo(folder);
  Require(folder.AllWrites() == 0, "jrnlinfo writes nothing");
  PutLedger(folder, journal, true);
  PrintAsTheJournalReport(folder);
  Require(folder.AllWrites() == 0, "printing the journal writes no data file");
  ExportAsTfdexport(folder);
  Require(folder.AllWrites() == 0, "tfdexport writes nothing");
  folder.Put("TR00001.TFD", journal);
  ReadAsHistoryFile(folder);
  Require(folder.AllWrites() == 0, "reading a history file writes nothing");
  return 0;
}
