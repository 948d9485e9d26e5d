// One change to the books, all or nothing. Every file change between the start of a
// BookChange and its Commit is recorded in a rollback file beside the data files first
// (changes/rollback.h); Commit writes the store's cached pages and headers, flushes
// everything and removes the rollback file. A change that ends any other way (a fatal
// error, an I/O error, a crash, a kill, a power cut) is undone: at once when the
// program can still write, else at the next start of any program on the ledger.
// Meanwhile the writer keeps readers out (changes/data_lock.h): it starts once the
// reads under way have ended, and readers see it only once it stands or is undone.
//
//   BookChange change(l);
//   ... AddRecord, AddKey, WriteRecord, WritePlainRecord, DosCreate, DosRename ...
//   change.Commit();
//
// Changes should not wait for a key between the two: the user's answers come first. (The
// year-end close does, at its journal-full dialogue: a hang-up there undoes it whole.)
#pragma once
#include <span>
#include <string_view>

#include "ledger/ledger.h"
#include "changes/rollback.h"

namespace tf {

class BookChange {
 public:
  // The data files of the ledger (the folder of SCR.TFD on the data drive).
  explicit BookChange(Ledger& l);
  // CONFIG.TFD, in the program's current directory, with a rollback file of its own.
  static BookChange ForSettingsFile(Ledger& l);
  ~BookChange();
  BookChange(const BookChange&) = delete;
  BookChange& operator=(const BookChange&) = delete;
  BookChange(BookChange&& other) noexcept : l_(other.l_), open_(other.open_), readersOut_(other.readersOut_) {
    other.open_ = other.readersOut_ = false;
  }

  // A failure to flush undoes the change and ends the program with the run-time error.
  void Commit();
  // Undoes the change now (as leaving it any other way would); the store's files are
  // let go unwritten and must be opened again.
  void Undo();

 private:
  BookChange(Ledger& l, std::string_view nameInFolder, const char* rollbackName, bool dataFiles);
  void LetReadersIn();
  Ledger& l_;
  bool open_ = false;
  bool readersOut_ = false;  // the change is counted in the ledger's lock
};

// Keeps regions that the change under way is about to write in the rollback file, in one
// write of it rather than one for each of their writes (nothing outside a change).
void KeepAhead(Ledger& l, std::span<const KeptRegion> regions);
// Record n of an open store file; every record the file holds now; SCR.TFD's record.
KeptRegion RecordRegion(RecordFile& f, int32_t recordNumber);
KeptRegion AllRecordsRegion(RecordFile& f);
KeptRegion ControlRecordRegion(Ledger& l);

// The ControlRecord to the open SCR.TFD, as a change of its own (a torn record would
// cost the ledger its counters and dates).
void SaveControlRecord(Ledger& l);

// The settings file's rollback file: apart from the data files', since CONFIG.TFD is
// rewritten before the ledger's lock is in question.
constexpr const char* SettingsRollbackFileName = ".tfd-rollback-config";

// A settings-file rewrite that a crash interrupted is played back at start.
void PlayBackSettingsFile(Ledger& l);

}  // namespace tf
