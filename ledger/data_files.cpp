/*
 * Names, opens, reads and closes the ledger's files. SetDataFileNames has to run first, since the
 * other functions find the files by the names it stores in LedgerFiles. The ledger, its index and
 * SCR.TFD open and close as a set, marked by accountFilesOpen, while the journal has a pair of
 * functions of its own. SCR.TFD is worked on in memory as l.control, decoded whole on reading and
 * encoded whole on writing. The plain record helpers return a DOS code and leave the decision to
 * the caller; the functions that open files end the program on failure.
 */
#include "ledger/data_files.h"

namespace tf {

// Drive D gives "D:LEDGER.TFD"; with no backslash after the colon, DOS looks in that drive's
// current directory.
void SetDataFileNames(LedgerFiles& f, char driveLetter) {
  f.dataDrive = std::string(1, driveLetter);
  const std::string prefix = f.dataDrive + ":";
  f.controlFileName = prefix + "SCR.TFD";
  f.ledgerFileName = prefix + "LEDGER.TFD";
  f.indexFileName = prefix + "INDEX.TFD";
  f.journalFileName = prefix + "TRANJRNL.TFD";
}

// Opens for writing as well as reading, so a file that is there but cannot be written counts as
// absent.
bool FileExists(Dos& dos, std::string_view name) {
  FileHandle h;
  if (!DosOpen(dos, name, OpenMode::ReadWrite, h).ok()) return false;
  DosClose(dos, h);
  return true;
}

Real6 DiskFreeBytes(Dos& dos, char driveLetter) {
  uint64_t bytes = 0;
  // A drive that cannot be asked counts as full.
  if (!DosDiskFree(dos, driveLetter, bytes).ok()) return Real6(0.0);
  return Real6(double(bytes));
}

bool EnoughSpaceOnDataDrive(Ledger& l) {
  const char drive = l.files.dataDrive.empty() ? 'C' : l.files.dataDrive[0];
  // Free space exactly equal to MinimumFreeBytes is enough.
  if (!AmountGreater(Real6(double(MinimumFreeBytes)), DiskFreeBytes(l.con.dos, drive))) return true;
  ShowError(l.con, "THERE IS NOT ENOUGH SPACE ON DRIVE " + l.files.dataDrive);
  return false;
}

// The journal is not asked for: OpenJournal creates a missing one, and the counter check takes it
// as empty.
bool DataFilesExist(Ledger& l) {
  return FileExists(l.con.dos, l.files.controlFileName) && FileExists(l.con.dos, l.files.ledgerFileName) &&
         FileExists(l.con.dos, l.files.indexFileName);
}

// Records count from 0 and the span's size is the record length, so the buffer must be exactly one
// record: record 3 of 128 bytes starts at byte 384. A partial record at the end of the file is
// reported as DosReadPastEnd.
int ReadPlainRecord(Dos& dos, FileHandle& h, int32_t recordNumber, std::span<uint8_t> record) {
  size_t got = 0;
  const DosResult r = DosRead(dos, h, uint64_t(recordNumber) * record.size(), record, got);
  if (!r.ok()) return r.code;
  return got == record.size() ? DosOK : DosReadPastEnd;
}

int WritePlainRecord(Dos& dos, FileHandle& h, int32_t recordNumber, std::span<const uint8_t> record) {
  size_t put = 0;
  const DosResult r = DosWrite(dos, h, uint64_t(recordNumber) * record.size(), record, put);
  if (!r.ok()) return r.code;
  // DOS can report success yet write fewer bytes when the disk is full, so the count is checked
  // too.
  return put == record.size() ? DosOK : DosDiskWriteError;
}

int32_t PlainRecordCount(Dos& dos, FileHandle& h, size_t recordLength) {
  uint64_t size = 0;
  if (!DosSize(dos, h, size).ok()) return 0;
  // Whole records only: 1000 bytes at 128 each give 7, and the last 104 bytes are not counted.
  return int32_t(size / recordLength);
}

void ReadControlRecord(Ledger& l) {
  ControlBytes bytes{};
  const int code = ReadPlainRecord(l.con.dos, l.files.controlFile, 0, bytes);
  if (code != DosOK) IoErrorFatal(l.con, code, l.files.controlFileName);
  l.control = DecodeControlRecord(bytes);
}

// Replaces the whole record, so l.control must have been filled by ReadControlRecord and the
// control file must be open.
void WriteControlRecord(Ledger& l) {
  const ControlBytes bytes = EncodeControlRecord(l.control);
  const int code = WritePlainRecord(l.con.dos, l.files.controlFile, 0, bytes);
  if (code != DosOK) {
    CloseAccountFiles(l);  // the store's cached pages and headers still reach the disk
    IoErrorFatal(l.con, code, l.files.controlFileName);
  }
  l.controlUnsaved = false;
}

void OpenControlFile(Ledger& l) {
  const DosResult r = DosOpen(l.con.dos, l.files.controlFileName, OpenMode::ReadWrite, l.files.controlFile);
  if (!r.ok()) IoErrorFatal(l.con, r.code, l.files.controlFileName);
}

void CloseControlFile(Ledger& l) {
  if (l.files.controlFile.isOpen()) DosClose(l.con.dos, l.files.controlFile);
}

namespace {

[[noreturn]] void CannotOpen(Ledger& l, std::string_view message) {
  WriteAt(l.con, message, 24, 23);
  ErrorBeep(l.con);
  EndProgram(0);
}

}  // namespace

// Each failure closes what was opened before it, in reverse order, because CannotOpen ends the
// program.
void OpenAccountFiles(Ledger& l) {
  LedgerFiles& f = l.files;
  OpenRecordFile(l.store, f.ledger, f.ledgerFileName, int(AccountRecordSize));
  if (!l.store.storeOK) CannotOpen(l, "CAN'T OPEN LEDGER FILE!");
  // 6 is the key length, that of an account number such as "300000".
  OpenKeyIndex(l.store, f.index, f.indexFileName, 6);
  if (!l.store.storeOK) {
    CloseRecordFile(l.store, f.ledger);
    CannotOpen(l, "CAN'T OPEN INDEX FILE!");
  }
  if (!DosOpen(l.con.dos, f.controlFileName, OpenMode::ReadWrite, f.controlFile).ok()) {
    CloseKeyIndex(l.store, f.index);
    CloseRecordFile(l.store, f.ledger);
    CannotOpen(l, "CAN'T OPEN SYSTEM CONTROL FILE!");
  }
  f.accountFilesOpen = true;
  ReadControlRecord(l);
  // The count comes from the ledger file and overrides the one stored in SCR.TFD. It must follow
  // ReadControlRecord, which replaces all of l.control.
  l.control.accountsUsed = int16_t(UsedRecordCount(f.ledger));
}

// Tests each file by itself, so it also serves when only some are open or when it is called twice.
void CloseAccountFiles(Ledger& l) {
  LedgerFiles& f = l.files;
  if (f.controlFile.isOpen()) DosClose(l.con.dos, f.controlFile);
  if (f.index.file.open) CloseKeyIndex(l.store, f.index);
  if (f.ledger.open) CloseRecordFile(l.store, f.ledger);
  f.accountFilesOpen = false;
}

void OpenJournal(Ledger& l) {
  LedgerFiles& f = l.files;
  Dos& dos = l.con.dos;
  if (DosOpen(dos, f.journalFileName, OpenMode::ReadWrite, f.journal).ok()) return;
  const DosResult created = DosCreate(dos, f.journalFileName, f.journal);
  if (created.ok()) return;
  ClearLineFrom(l.con, 1, 22);
  WriteAt(l.con, "REWRITE -- IORESULT = " + IntToText(created.code), 24, 22);
  ShowError(l.con, "CAN'T OPEN TRANSACTION JOURNAL!");
  // The program is about to end, and closing is what gets the store's cached pages to the disk.
  if (f.accountFilesOpen) CloseAccountFiles(l);
  EndProgram(0);
}

void CloseJournal(Ledger& l) {
  if (l.files.journal.isOpen()) DosClose(l.con.dos, l.files.journal);
}

}  // namespace tf
