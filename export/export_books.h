// The books of a ledger for tfdexport: read from the data files through the store
// without writing a byte, and written out as a plain-text accounting journal (hledger,
// ledger) or as CSV.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/journal_history.h"
#include "platform/dos/dos.h"
#include "store/records.h"

namespace tf {

struct Books {
  ControlRecord control;
  std::vector<AccountRecord> accounts;  // in key order
  std::vector<JournalRecord> journal;   // the lines SCR.TFD counts, in file order
  bool changeUndone = false;            // a change that a crash interrupted was undone first
  // Read with the history: every history file of the folder, oldest first (its lines
  // come before the journal's), and the numbers that no journal of the folder holds.
  bool withHistory = false;
  std::vector<HistoryJournal> history;
  std::vector<MissingTransactions> missing;
};

// Reads SCR.TFD, LEDGER.TFD, INDEX.TFD and TRANJRNL.TFD of drive C, all opened for
// reading only (a missing TRANJRNL.TFD is an empty journal, as TFD takes it), under the
// ledger's shared lock: beside TFD or TFDSTART it reads nothing and says they are in
// use. Returns an empty text on success, else what is missing, damaged or in use, for
// the user; a damaged store file ends nothing and writes no error file. With
// `withHistory`, the history files too.
std::string ReadBooks(Dos& dos, Books& books, bool withHistory = false);

// Texts from the files: code page 437 as UTF-8, control bytes as blanks.
std::string SafeText(std::string_view cp437);
// For the journal: also no run of blanks (two of them end an account name or a
// description), no ";" (a comment), and in account names no ":" (a sub-account).
std::string JournalText(std::string_view cp437);
std::string JournalAccountText(std::string_view cp437);

// "2026-12-18"; empty for no date.
std::string IsoDate(const CalendarDate& d);
// An account number of six digits, whose program and fund can be read off it.
bool SixDigits(std::string_view number);

// Amounts in whole cents, and cents as "-1234.56".
int64_t Cents(Real6 amount);
std::string CentsText(int64_t cents);

// The journal for hledger and ledger. Returns an empty text on success, else why the
// books cannot be written as one (a transaction whose lines do not balance). With the
// history, the year-end closing transactions carry the tag `closing`, so that
// hledger's reports of a year can leave them out (not:tag:closing).
// `notes`, when given, gets what the books lack, for standard error.
std::string ExportJournal(const Books& books, std::string& out, std::vector<std::string>* notes = nullptr);
// RFC 4180 CSV with a header line: the chart with balances and budgets, and the
// journal lines.
void ExportChartCsv(const Books& books, std::string& out);
void ExportJournalCsv(const Books& books, std::string& out);

}  // namespace tf
