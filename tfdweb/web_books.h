// The books as a page reads them: each read is one read of the readers' protocol, on a
// machine of its own, so that pages drawn at once never share state and a writer waits
// for at most one of them.
#pragma once
#include <functional>
#include <string>

#include "export/export_books.h"
#include "export/read_books.h"
#include "reports/account_history.h"

namespace tf {

// Every account and journal line (as tfdexport reads them). Empty text, else why not.
std::string ReadWebBooks(const std::string& dir, Books& books);
// SCR.TFD and each account (ReadEachAccount, `wanted` choosing), with the journal's length checked against
// SCR.TFD but its lines not read, for the pages that show accounts alone. `beforeEachRead`
// starts afresh what `each` gathered when a change overtook a read.
std::string ReadWebAccounts(const std::string& dir, ControlRecord& control, const EachAccount& each,
                            const std::function<void()>& beforeEachRead, const WantedAccount& wanted = {});
// The same in the order the records are stored (ReadEachAccountAsStored), for sums.
std::string ReadWebAccountsAsStored(const std::string& dir, ControlRecord& control, const EachAccount& each,
                                    const std::function<void()>& beforeEachRead);
// SCR.TFD and the journal's lines alone, for the journal page (books.accounts empty).
std::string ReadWebJournal(const std::string& dir, Books& books);
// One account's history over the fiscal year, the history files cleared during the
// year included (tfdreport --account's data).
std::string ReadWebAccountHistory(const std::string& dir, const std::string& number, AccountHistories& histories);
// SCR.TFD alone, for the pages that show a report.
std::string ReadWebControl(const std::string& dir, ControlRecord& control);
// The printer's bytes of one report of the selection, as tfdreport prints them.
std::string PrintWebReport(const std::string& dir, int choice, std::string& bytes);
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
