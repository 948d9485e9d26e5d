/*
 * Reads what a page shows from one copy of the data files held in memory. PageBooks takes that
 * copy from disk once; each ReadWeb function and PrintWebReport then puts a ReadMachine over it
 * and runs the ledger's own reading code, so all parts of a page agree with each other. Each of
 * them first returns the failure of the copy, if there was one. ReportPdf turns printed bytes into
 * a PDF, and BooksStamp and FindBooks look at the files on disk without opening them.
 */
#include "tfdweb/web_books.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>

#include "ledger/journal_history.h"
#include "ledger/ledger.h"
#include "reports/reports.h"
#include "printout/printout.h"
#include "export/read_books.h"
#include "tfdreport/tfdreport_run.h"
#include "platform/host/run_program.h"
#include "platform/host/tool_machine.h"

namespace tf {

namespace {

// The machine of one read: the ledger's own reading code, on the page's copy. The run
// stamp of a report is the time of printing, as in tfd (DOS_CLOCK or the real clock);
// the server checked at its start that it can be read.
struct ReadMachine {
  // The DOS layer gets plain pointers to the copy and to the clock: the copy must outlive this
  // machine, and `clock` is a member so that it lives as long as the reads do.
  ReadMachine(const std::string& dir, FileSystem& copy) : machine(dir, DosDateTime{}) {
    machine.dos.files = &copy;
    machine.dos.rollback = nullptr;  // nothing is changed, so nothing is to be undone
    std::string error;
    clock = ClockFromEnvironment(error);
    if (clock) machine.dos.clock = clock.get();
  }
  explicit ReadMachine(PageBooks& page) : ReadMachine(page.files().folder(), page.files()) {}
  ToolMachine machine;
  std::unique_ptr<Clock> clock;
};

}  // namespace

PageBooks::PageBooks(const std::string& dir, bool withHistory, JournalCopy journal) {
  ToolMachine disk(dir, DosDateTime{});
  std::string folder = dir;
  std::vector<MemoryFile> files;
  // The one read from disk. After a failure the files are dropped but files_ is still made, so
  // files() has an object to refer to and failure() tells the readers to stop.
  failure_ = CopyStandingBooks(disk.dos, withHistory, folder, files, undone_, journal);
  if (!failure_.empty()) files.clear();
  files_ = std::make_unique<MemoryFileSystem>(folder, std::move(files));
}

std::string ReadWebBooks(PageBooks& page, Books& books) {
  if (!page.failure().empty()) return page.failure();
  ReadMachine m(page);
  const std::string failure = ReadBooks(m.machine.dos, books);
  // A change undone while the copy was made no longer shows in the copy, so the page's own flag is
  // added to what this read found.
  books.changeUndone = books.changeUndone || page.changeUndone();
  return failure;
}

std::string ReadWebAccountHistory(PageBooks& page, const std::string& number, AccountHistories& histories) {
  if (!page.failure().empty()) return page.failure();
  ReadMachine m(page);
  // One account is asked for as a range that starts and ends at the same number.
  return ReadAccountHistoriesOfLedger(m.machine.dos, {AccountRange{number, number}}, histories).failure;
}

std::string ReadWebControl(PageBooks& page, ControlRecord& control) {
  if (!page.failure().empty()) return page.failure();
  ReadMachine m(page);
  bool undone = false;
  // With no function to read more, this stops at the control record.
  return ReadStandingBooks(m.machine.dos, control, {}, undone);
}

namespace {

// SCR.TFD and `accounts`, then the journal's length checked against SCR.TFD.
std::string ReadAccountsAlone(PageBooks& page, ControlRecord& control, const BooksRead& accounts,
                              const std::function<void()>& beforeEachRead) {
  // Shared by the two account readers, which differ only in `accounts`.
  if (!page.failure().empty()) return page.failure();
  ReadMachine m(page);
  bool undone = false;
  return ReadStandingBooks(
      m.machine.dos, control,
      [&accounts](Ledger& l) {
        // The rows are handed out before the journal's length is checked, so a failure can follow
        // rows already given: the caller must not use them until the returned text is empty.
        // `beforeEachRead` is where it drops rows gathered by an earlier try.
        if (std::string why = accounts(l); !why.empty()) return why;
        return CheckJournalAgainstControl(l, l.control);
      },
      undone, beforeEachRead);
}

}  // namespace

std::string ReadWebAccounts(PageBooks& page, ControlRecord& control, const EachAccount& each,
                            const std::function<void()>& beforeEachRead, const WantedAccount& wanted) {
  return ReadAccountsAlone(
      page, control, [&](Ledger& l) { return ReadEachAccount(l, each, wanted); }, beforeEachRead);
}

std::string ReadWebAccountsAsStored(PageBooks& page, ControlRecord& control, const EachAccount& each,
                                    const std::function<void()>& beforeEachRead) {
  return ReadAccountsAlone(
      page, control, [&](Ledger& l) { return ReadEachAccountAsStored(l, each); }, beforeEachRead);
}

std::string ReadWebJournal(PageBooks& page, Books& books) {
  if (!page.failure().empty()) return page.failure();
  ReadMachine m(page);
  const std::string failure = ReadStandingBooks(
      m.machine.dos, books.control,
      [&books](Ledger& l) {
        // Here the length is checked first, so no line is read from a journal that disagrees with
        // the control record.
        if (std::string why = CheckJournalAgainstControl(l, l.control); !why.empty()) return why;
        return ReadCountedJournalLines(l, books.journal);
      },
      books.changeUndone, [&books] { books.journal.clear(); });
  books.changeUndone = books.changeUndone || page.changeUndone();
  return failure;
}

std::string PrintWebReport(PageBooks& page, int choice, std::string& bytes) {
  if (!page.failure().empty()) return page.failure();
  ReadMachine m(page);
  ReportSelection selection;
  // The number is cast unchecked, so the caller must pass one that is a ReportChoice.
  selection.Set(ReportChoice(choice));
  const ReportsRun run = PrintReportsOfLedger(m.machine.dos, selection);
  if (!run.failure.empty()) return run.failure;
  // Moved, not copied, as the machine ends with this function. On failure `bytes` is left as it
  // was.
  bytes = std::move(m.machine.printer.data);
  return {};
}

namespace {

// Fontconfig's and cairo's font caches are shared by the whole process: one drawing at
// a time.
std::mutex drawing;
// Whether the caches may hold anything; read and written only under `drawing`.
bool drew = false;

}  // namespace

void ReleasePdfCaches() {
  const std::lock_guard<std::mutex> hold(drawing);
  if (!drew) return;
  // Cairo first: its font caches hold fontconfig objects, which must be let go before FcFini.
  cairo_debug_reset_static_data();
  FcFini();
  drew = false;
}

std::string ReportPdf(const std::string& bytes, std::string& pdf) {
  const std::lock_guard<std::mutex> hold(drawing);
  drew = true;
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  if (!out) return "no memory for the PDF";
  std::string error;
  bool finished = false;
  {
    // The block ends the printout before the stream it writes to is closed.
    PdfPrintout printout(out);
    PrintoutReader reader([&](const PrintedPage& page) { printout.AddPage(page); });
    reader.Read(bytes);
    reader.Finish();
    finished = printout.Finish(error);
  }
  // `buffer` and `size` are dependable only after the stream is flushed or closed, so the copy
  // waits for this. The buffer is malloc's and is freed on both outcomes.
  std::fclose(out);
  if (finished) pdf.assign(buffer, size);
  std::free(buffer);
  return finished ? std::string() : "the PDF could not be made: " + error;
}

namespace {

constexpr const char* DataFiles[] = {"SCR.TFD", "LEDGER.TFD", "INDEX.TFD", "TRANJRNL.TFD"};

}  // namespace

// A text that changes when a data file changes size or time, appears or goes. A file of 1024 bytes
// changed at second 1700000000 and 5 ns adds "1024.1700000000.5."; a missing one adds "-.". The
// dots keep neighbouring numbers from running together.
std::string BooksStamp(const std::string& dir) {
  std::string stamp;
  for (const char* name : DataFiles) {
    struct stat s {};
    if (::stat((dir + "/" + name).c_str(), &s) != 0) {
      stamp += "-.";
      continue;
    }
    stamp += std::to_string(s.st_size) + "." + std::to_string(s.st_mtim.tv_sec) + "." +
             std::to_string(s.st_mtim.tv_nsec) + ".";
  }
  // Short and opaque: a hash of what was seen.
  uint64_t h = 1469598103934665603ULL;
  for (const char c : stamp) h = (h ^ uint8_t(c)) * 1099511628211ULL;
  // Sixteen hex digits, zeros in front kept, and the closing NUL.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

std::string FindBooks(const std::string& dir) {
  struct stat s {};
  if (::stat(dir.c_str(), &s) != 0 || !S_ISDIR(s.st_mode)) return dir + " is not a folder";
  std::string missing;
  // The journal is not asked for here. With two files gone the text ends "(SCR.TFD, INDEX.TFD
  // missing)".
  for (const char* name : {"SCR.TFD", "LEDGER.TFD", "INDEX.TFD"})
    if (::stat((dir + "/" + name).c_str(), &s) != 0) missing += std::string(missing.empty() ? "" : ", ") + name;
  if (!missing.empty()) return "no books in " + dir + " (" + missing + " missing)";
  return {};
}

}  // namespace tf
