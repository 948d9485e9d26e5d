// The books as a page reads them: one copy of the data files a page needs, taken in one
// read of the readers' protocol, which every part of the page then reads on a machine of
// its own. A writer waits for the copying alone, never for a page being drawn, and all
// parts of a page (its heading and its table) show the books at the same moment.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/export_books.h"
#include "export/read_books.h"
#include "reports/account_history.h"

namespace tf {

class PageBooks {
 public:
  // Copies the books in `dir`, with the history files for `withHistory` (nothing is kept
  // when they cannot be read); of the journal, its lines or its length alone (`journal`,
  // for the pages that read accounts alone).
  explicit PageBooks(const std::string& dir, bool withHistory = false, JournalCopy journal = JournalCopy::Lines);
  // Empty text, else why the books cannot be read (each read of the page then says so).
  const std::string& failure() const { return failure_; }
  bool changeUndone() const { return undone_; }
  MemoryFileSystem& files() { return *files_; }

 private:
  std::string failure_;
  bool undone_ = false;
  std::unique_ptr<MemoryFileSystem> files_;
};

// Every account and journal line (as tfdexport reads them). Empty text, else why not.
std::string ReadWebBooks(PageBooks& page, Books& books);
// SCR.TFD and each account (ReadEachAccount, `wanted` choosing), with the journal's
// length checked against SCR.TFD but its lines not read, for the pages that show
// accounts alone (a copy of JournalCopy::LastLine is enough). `beforeEachRead` starts afresh what `each` gathered when a read is
// made again.
std::string ReadWebAccounts(PageBooks& page, ControlRecord& control, const EachAccount& each,
                            const std::function<void()>& beforeEachRead, const WantedAccount& wanted = {});
// The same in the order the records are stored (ReadEachAccountAsStored), for sums.
std::string ReadWebAccountsAsStored(PageBooks& page, ControlRecord& control, const EachAccount& each,
                                    const std::function<void()>& beforeEachRead);
// SCR.TFD and the journal's lines alone, for the journal page (books.accounts empty).
std::string ReadWebJournal(PageBooks& page, Books& books);
// One account's history over the fiscal year, the history files cleared during the
// year included (tfdreport --account's data); the copy must hold them.
std::string ReadWebAccountHistory(PageBooks& page, const std::string& number, AccountHistories& histories);
// SCR.TFD alone, for the pages that show a report.
std::string ReadWebControl(PageBooks& page, ControlRecord& control);
// The printer's bytes of one report of the selection, as tfdreport prints them.
std::string PrintWebReport(PageBooks& page, int choice, std::string& bytes);
// The bytes of a report as a PDF, drawn as lptview draws them.
std::string ReportPdf(const std::string& bytes, std::string& pdf);
// Lets go of the font caches the PDFs filled, once no page is drawn any more, so that a
// leak checker sees nothing left behind at the end.
void ReleasePdfCaches();

// A short text that changes whenever a data file does (their sizes and change times),
// read without the lock: it only tells a page that it may be out of date.
std::string BooksStamp(const std::string& dir);
// The data files there are: an empty text, else what is missing, for the user.
std::string FindBooks(const std::string& dir);

}  // namespace tf
