// Importing a 10,000-row statement against the floor of posting the same lines through
// the posting code.
//
// Each iteration starts from the same ledger, copied in untimed. The import is the
// whole of `tfdbank import --post` but the reading of the files: the CSV read and
// checked, the rows matched with the rules and the register, the writer's lock, and
// the posting of every row with the register, in one change. The floor is the same
// transactions built and posted through PostTransaction in one BookChange on the same
// ledger, nothing else. Counters: ratio (import over floor, the limit 2) and rows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "ledger/book_change.h"
#include "ledger/data_files.h"
#include "ledger/transaction_entry.h"
#include "tests/support/test_dos.h"
#include "tfdbank/statement.h"
#include "tfdbank/tfdbank_run.h"

namespace tf {
namespace {

constexpr double RatioLimit = 2.0;
constexpr int Rows = 10000;

const char* const Others[] = {"510101", "610101", "620101", "630101"};
const char* const Descriptions[] = {"GRANT CITY", "RENT JULY", "OFFICE SUPPLIES", "STAMPS"};
const char* const RulesText =
    "bank 100000\ndate 1 MM/DD/YYYY\ndescription 2\namount 3\ncheck 4\nskip 1\n"
    "rule 510101 GRANT*\nrule 610101 RENT*\nrule 620101 *SUPPLIES*\nrule 630101 STAMPS*\n";

// Row i: a deposit for every fourth, else a check; dated across July.
std::string StatementText() {
  std::string text = "Date,Description,Amount,Check\n";
  for (int i = 0; i < Rows; ++i) {
    const int kind = i % 4;
    char line[128];
    std::snprintf(line, sizeof line, "07/%02d/1989,%s %d,%s%d.%02d,%s\n", 1 + i % 31, Descriptions[kind], i,
                  kind == 0 ? "" : "-", 10 + i % 900, i % 100, kind == 1 ? std::to_string(1000 + i).c_str() : "");
    text += line;
  }
  return text;
}

void MakeLedger(Dos& dos) {
  Console con(dos);
  Store store(dos);
  InitStore(store);
  RecordFile file;
  KeyIndex index;
  CreateRecordFile(store, file, "C:LEDGER.TFD", int(AccountRecordSize));
  CreateKeyIndex(store, index, "C:INDEX.TFD", 6);
  for (const char* number : {"400000", "100000", "510101", "610101", "620101", "630101"}) {
    AccountRecord a = std::string(number) == ClearingAccountNumber ? ClearingAccountRecord() : AccountRecord{};
    a.accountNumber = number;
    a.debitCredit = DefaultDebitCredit(number);
    int32_t recordNumber = 0;
    AddRecord(store, file, recordNumber, EncodeAccountRecord(a));
    AddKey(store, index, recordNumber, number);
  }
  CloseKeyIndex(store, index);
  CloseRecordFile(store, file);
  FileHandle h;
  DosCreate(dos, "C:SCR.TFD", h);
  ControlRecord control;
  control.fiscalYearStart = {1989, 1, 1};
  control.periodStart = {1989, 7, 1};
  control.periodEnd = {1989, 7, 31};
  control.fiscalYearEnd = {1989, 12, 31};
  control.lastProcessingDate = {1989, 7, 31};
  WritePlainRecord(dos, h, 0, EncodeControlRecord(control));
  DosClose(dos, h);
}

void Restore(const std::string& pristine, const std::string& folder) {
  for (const auto& e : std::filesystem::directory_iterator(folder)) std::filesystem::remove(e.path());
  for (const auto& e : std::filesystem::directory_iterator(pristine))
    std::filesystem::copy_file(e.path(), folder + "/" + e.path().filename().string());
}

// The floor: the statement's transactions through the posting code, one change.
void PostThroughThePostingCode(Dos& dos, const Statement& s) {
  LedgerSession session(dos);
  Ledger& l = session.ledger;
  OpenAccountFiles(l);
  BookChange change(l);
  OpenJournal(l);
  l.files.journalPosition = l.control.journalEntriesUsed;
  for (size_t i = 0; i < s.rows.size(); ++i) {
    const StatementRow& row = s.rows[i];
    const bool deposit = row.cents > 0;
    const std::string other = Others[i % 4], bank = "100000";
    TransactionEntry e;
    e.transactionNumber = NextTransactionNumber(l.control.lastTransactionNumber);
    e.lineDate = row.date;
    e.memo = row.description;
    const Real6 amount(double(deposit ? row.cents : -row.cents) / 100.0);
    AccountBytes stored{};
    int32_t record = 0;
    EntryLine& debit = Line(e, 1);
    EntryLine& credit = Line(e, LinesPerColumn + 1);
    debit.accountNumber = deposit ? bank : other;
    credit.accountNumber = deposit ? other : bank;
    FindAccount(l, debit.accountNumber, stored, record);
    SetLineAccount(debit, stored);
    FindAccount(l, credit.accountNumber, stored, record);
    SetLineAccount(credit, stored);
    debit.amount = credit.amount = amount;
    e.debitTotal = e.creditTotal = amount;
    PostTransaction(l, e);
  }
  change.Commit();
  CloseJournal(l);
  CloseAccountFiles(l);
}

double Seconds(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ImportAgainstPostingFloor(benchmark::State& state) {
  TestDos t;
  TempDir pristine;
  {
    TestDos maker;
    MakeLedger(maker.dos);
    for (const char* name : {"SCR.TFD", "LEDGER.TFD", "INDEX.TFD"})
      std::filesystem::copy_file(maker.File(name), pristine.File(name));
  }
  const std::string text = StatementText();
  BankRules rules;
  Statement floorRows;
  if (!ParseBankRules(RulesText, "bench.rules", rules).empty() ||
      !ReadCsvStatement(text, "bench.csv", rules, floorRows).empty()) {
    state.SkipWithError("the statement cannot be read");
    return;
  }
  double import = 0, floor = 0;
  for (auto _ : state) {
    Restore(pristine.path(), t.driveC.path());
    t.Restart();
    const double once = Seconds([&] {
      Statement s;
      ReadCsvStatement(text, "bench.csv", rules, s);
      const BankRun run = RunBankImport(t.dos, {s, rules, true});
      if (run.output.find("Posted " + std::to_string(Rows) + " rows") == std::string::npos)
        state.SkipWithError(("not every row was posted: " + run.failure).c_str());
    });
    import += once;
    Restore(pristine.path(), t.driveC.path());
    t.Restart();
    floor += Seconds([&] { PostThroughThePostingCode(t.dos, floorRows); });
    state.SetIterationTime(once);
  }
  if (floor <= 0) return;
  const double ratio = import / floor;
  state.counters["rows"] = Rows;
  state.counters["ratio"] = ratio;
  state.counters["target"] = RatioLimit;
  state.SetLabel(ratio <= RatioLimit ? "within the limit of 2" : "ABOVE the limit of 2");
}

BENCHMARK(ImportAgainstPostingFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace tf

BENCHMARK_MAIN();
