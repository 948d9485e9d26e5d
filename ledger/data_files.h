// The data files of the ledger: start-up, the file set around each dialog, and the
// disk services used before an action that may make a file grow.
#pragma once
#include <string_view>

#include "changes/rollback.h"
#include "ledger/ledger.h"

namespace tf {

void StartUpDataFiles(Ledger& l);
// CONFIG.TFD: read at start (colours applied on a colour display, the drive proposed),
// and written once the data drive is settled (colours in force, the drive, zeros).
void ReadConfigFile(Ledger& l);
void WriteDriveConfig(Ledger& l);
// The data-drive question at column 9, row 5; Esc ends the program.
char AskDataDrive(Ledger& l, std::string_view question);
void SetDataFileNames(LedgerFiles& f, char driveLetter);
bool DataFilesExist(Ledger& l);

// One program at a time changes a ledger: the writer's lock on the data drive's SCR.TFD
// for the rest of the run (TFD and TFDSTART; changes/data_lock.h), and a rollback file
// left by an interrupted change played back, with one line on the screen. When another
// program or station changes the files, or the change cannot be undone, the message
// goes where DATA FILES NOT FOUND would and the program ends with status 0, no file
// touched. Missing files are left to the caller's own test. Each BookChange then keeps
// readers out while it is under way.
void HoldDataFiles(Ledger& l);
// Before a new ledger is created: the lock, on an SCR.TFD made empty for it when there
// was none; another program that got there first is refused as above. Any other
// failure is the caller's to report, as a failure to create SCR.TFD.
DosResult HoldNewDataFiles(Ledger& l);
// The same for a tool that only reads the ledger (the file names set, as LedgerSession
// does): a read, beside other readers and beside TFD or TFDSTART, of the files as the
// last whole change left them, held until `l.files.dataLock` is released. Nothing is
// shown; the tool reports Busy (no change ended within the wait) with
// DataFilesBusyText, a play-back with ChangeUndoneNotice (changes/rollback.h).
DataAccess OpenLedgerForReading(Ledger& l, bool& undone);
std::string DataFilesInUseText(const Ledger& l);  // DATA FILES IN USE ON DRIVE C
// A reader's: the data files are being changed, and the change did not end in time.
std::string DataFilesBusyText();
// Data files that must not be used: three lines at column 9 (rows 7, 9 and 10, where
// DATA FILES NOT FOUND would stand), the error beep, and the end with status 0.
[[noreturn]] void RefuseDataFiles(Ledger& l, std::string_view first, std::string_view second,
                                  std::string_view third);

// Once the data files are held and SCR.TFD is read: a journal that SCR.TFD's counters
// contradict (store/journal_counters.h) is refused with both figures, before anything
// is written, since a posting would make the damage worse.
void RefuseDamagedCounters(Ledger& l);
void OpenAccountFiles(Ledger& l);
void CloseAccountFiles(Ledger& l);
void OpenJournal(Ledger& l);
void CloseJournal(Ledger& l);
bool FileExists(Dos& dos, std::string_view name);
Real6 DiskFreeBytes(Dos& dos, char driveLetter);
// The 2048-byte rule: true when there is room; otherwise the message was shown.
bool EnoughSpaceOnDataDrive(Ledger& l);

// Plain fixed-record files (SCR.TFD, CONFIG.TFD, TRANJRNL.TFD): one record at a time.
// The result is the DOS code; 100 for a read past the end, 101 for a short write.
int ReadPlainRecord(Dos& dos, FileHandle& h, int32_t recordNumber, std::span<uint8_t> record);
int WritePlainRecord(Dos& dos, FileHandle& h, int32_t recordNumber, std::span<const uint8_t> record);
int32_t PlainRecordCount(Dos& dos, FileHandle& h, size_t recordLength);

// The ControlRecord in SCR.TFD, record 0, through the open control file; an I/O error
// ends the program.
void ReadControlRecord(Ledger& l);
void WriteControlRecord(Ledger& l);
// SCR.TFD on its own, around reads and writes of the ControlRecord; an I/O error ends
// the program.
void OpenControlFile(Ledger& l);
void CloseControlFile(Ledger& l);

}  // namespace tf
