// A ledger opened for reading only, for the tools that export or print its books: every
// file is opened read-only, so that nothing the tool does can change the ledger (the
// store writes neither pages nor headers of a read-only file, even when it closes it).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "ledger/ledger.h"
#include "platform/dos/memory_files.h"

namespace tf {

// SCR.TFD, LEDGER.TFD and INDEX.TFD of the ledger's drive, and TRANJRNL.TFD when there
// is one, under the ledger's shared lock. Returns an empty text, else for the user what
// is missing, in use or cannot be opened; `undone` tells that a change a crash
// interrupted was undone first.
std::string OpenBooksForReading(Ledger& l, bool& undone);
void CloseBooksAfterReading(Ledger& l);

// Why a read that changes overtook OvertakenReadTries times gave up.
std::string OvertakenReadText();

// What a read does on the open books once SCR.TFD is read and checked (l.control).
using BooksRead = std::function<std::string(Ledger&)>;
// One read under the readers' protocol that a change did not overtake, read again
// (`beforeEachRead` first) up to OvertakenReadTries times: SCR.TFD into `control`,
// then `more`. An empty text, else why the books cannot be read; `undone` set when a
// change left behind was undone on the way in.
std::string ReadStandingBooks(Dos& dos, ControlRecord& control, const BooksRead& more, bool& undone,
                              const std::function<void()>& beforeEachRead = {});

// The data files as one standing read found them, copied whole into `files` (named as
// the disk names them in `folder`, the host folder of the books): SCR.TFD, LEDGER.TFD,
// INDEX.TFD, the journal and the change count, and with `withHistory` the history files
// that clearing made of the journal. The lock is held only while bytes are copied, and
// whatever is read of the copy afterwards shows the books at that one moment. An empty
// text, else why the books cannot be read; `undone` as ReadStandingBooks sets it.
// With JournalCopy::LastLine the journal's copy keeps its length and holds its last line
// alone, all that CheckJournalAgainstControl reads: for a read that shows no line.
enum class JournalCopy { Lines, LastLine };
std::string CopyStandingBooks(Dos& dos, bool withHistory, std::string& folder, std::vector<MemoryFile>& files,
                              bool& undone, JournalCopy journal = JournalCopy::Lines);

// The ControlRecord of the open SCR.TFD: an empty text, else what is damaged.
std::string ReadCheckedControl(Ledger& l, ControlRecord& control);
// An empty text when the open journal is what SCR.TFD's counters say: the lines it
// counts, the last of them numbered as the last transaction (store/journal_counters.h).
std::string CheckJournalAgainstControl(Ledger& l, const ControlRecord& control);

// Each account of the open books in the order of their numbers, checked as ReadBooks
// checks them, handed to `each`, which may take the record's texts (the next account is
// decoded into the same record): a page that needs a few accounts, or sums, keeps no
// copy of the rest. An empty text, else what is damaged.
// With `wanted`, asked of every key in turn, only the accounts it wants are read (and
// checked): a page of the chart of accounts counts the keys and reads its rows alone.
using EachAccount = std::function<void(AccountRecord&)>;
using WantedAccount = std::function<bool(const std::string& key)>;
std::string ReadEachAccount(Ledger& l, const EachAccount& each, const WantedAccount& wanted = {});
// The same in the order the records are stored, for a reader to whom the order is
// nothing (sums): the ledger's file is then read once from its start, not back and forth.
std::string ReadEachAccountAsStored(Ledger& l, const EachAccount& each);

// A fatal store error on one of the account files, in words for the user (for
// Store::fatalErrorReport).
std::string StoreFailureText(int code, const RecordFile* file, int32_t recordNumber);
// Makes a fatal store error end the read with status 2, `failure` saying why (it must
// outlive the store's use).
void ReportStoreFailureIn(Store& store, std::string& failure);

}  // namespace tf
