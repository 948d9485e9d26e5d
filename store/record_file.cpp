// Fixed-length record files: the 14-byte header in record 0, records transferred one
// at a time at n * L, and the free chain reused last-freed first.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dos/dos.h"
#include "store/store_internal.h"

namespace tf {

namespace {

// Folds a DOS result into one number: 0 for success, the DOS code when there is one, otherwise the
// critical error number plus 19, so critical error 2 comes out as 21.
int ResultCode(const DosResult& r) {
  if (r.ok()) return 0;
  return r.code != 0 ? r.code : r.critical + 19;
}

// Control never comes back from here, so the checks that call it need no return or else branch
// after them. The code is put in storeError first, before the fatal handling starts.
[[noreturn]] void FileFatal(Store& s, const RecordFile& f, int code, int32_t recordNumber) {
  s.storeError = int16_t(code);
  StoreFatalError(s, code, &f, recordNumber);
}

// Removing a file that is not listed changes nothing, so this can also run just before a file is
// added.
void Forget(std::vector<RecordFile*>& list, const RecordFile* f) {
  list.erase(std::remove(list.begin(), list.end(), f), list.end());
}

}  // namespace

// The header as it goes to record 0: the fields, then zeros to the record length.
void WriteStoreHeader(Store& s, RecordFile& f) {
  // Zeroed first, so the bytes after the 14 of the header go out as zeros.
  std::array<uint8_t, MaxPageLength> bytes{};
  PutInt32(bytes, 0, f.freeHead);
  PutInt32(bytes, 4, f.freeCount);
  PutInt32(bytes, 8, f.rootPage);
  PutInt16(bytes, 12, int16_t(f.recordLength));
  WriteRecordBytes(s, f, 0, std::span<const uint8_t>(bytes.data(), f.recordLength));
  // Kept so that closing can tell whether the header has changed since it was last written or
  // loaded.
  f.headerOnDisk = {f.freeHead, f.freeCount, f.rootPage};
}

// Compares only what can change while the file is open. The record count is not stored at all;
// LoadHeader works it out from the file size.
void WriteChangedStoreHeader(Store& s, RecordFile& f) {
  if (f.headerOnDisk != std::array<int32_t, 3>{f.freeHead, f.freeCount, f.rootPage}) WriteStoreHeader(s, f);
}

namespace {

// recordCount includes the header, so it is an exclusive limit: with a count of 5 the usable
// numbers are 1 to 4.
bool ValidFreeNumber(const RecordFile& f, int32_t n) { return n >= 1 && n < f.recordCount; }

// Walks the free chain once, so that a damaged chain is met here and not by a later
// AddRecord that would hand out a record in use.
void CheckFreeChain(Store& s, RecordFile& f) {
  // A head of -1 and a count of 0 both mean an empty chain, so one without the other is damage.
  if (f.freeCount < 0 || (f.freeHead == -1) != (f.freeCount == 0)) DamagedFile(s, f, 0);
  if (f.freeCount > f.recordCount - 1) DamagedFile(s, f, 0);
  std::vector<bool> seen(size_t(f.recordCount), false);
  std::array<uint8_t, MaxPageLength> bytes{};
  int32_t n = f.freeHead;
  // Bounded by the stored count, so even a chain that loops ends; the seen marks catch the loop
  // itself.
  for (int32_t steps = 0; steps < f.freeCount; ++steps) {
    if (!ValidFreeNumber(f, n) || seen[size_t(n)]) DamagedFile(s, f, n);
    seen[size_t(n)] = true;
    ReadRecordBytes(s, f, n, std::span<uint8_t>(bytes.data(), f.recordLength));
    // The first four bytes of a free record hold the number of the next one. With head 5 and count
    // 2, record 5 may hold 3 and record 3 must then hold -1.
    n = GetInt32(bytes, 0);
  }
  // A chain longer than its count is caught here. A shorter one fails inside the loop, where -1 is
  // not a valid record number.
  if (n != -1) DamagedFile(s, f, 0);
}

// Takes the caller's int, not the 16-bit field of the handle, so a length too large for that field
// is still recognised.
void CheckRecordLength(Store& s, RecordFile& f, int recordLength) {
  if (recordLength > MaxRecordLength) FileFatal(s, f, StoreRecordTooLong, 0);
  if (recordLength < MinRecordLength) FileFatal(s, f, StoreRecordTooShort, 0);
}

// Nothing is closed here, so f must not hold an open file. The handle is reset before the name is
// copied, so name must not point into f.name.
void ClearHandle(RecordFile& f, std::string_view name, int recordLength) {
  f = RecordFile{};
  f.name = std::string(name);
  f.recordLength = uint16_t(recordLength);
}

}  // namespace

void DamagedFile(Store& s, const RecordFile& f, int32_t recordNumber) {
  FileFatal(s, f, StoreDamagedFile, recordNumber);
}

void CheckTransfer(Store& s, const RecordFile& f, const DosResult& r, int32_t n) {
  s.storeError = int16_t(ResultCode(r));
  if (s.storeError != 0) FileFatal(s, f, s.storeError, n);
}

void RecordCutShort(Store& s, const RecordFile& f, int32_t n) { FileFatal(s, f, DosReadPastEnd, n); }

namespace {

void ReadOneRecord(Store& s, RecordFile& f, int32_t n, std::span<uint8_t> bytes) {
  size_t got = 0;
  const DosResult r = DosRead(s.dos, f.handle, uint64_t(n) * f.recordLength, bytes, got);
  CheckTransfer(s, f, r, n);
  if (got < bytes.size()) RecordCutShort(s, f, n);
}

}  // namespace

void ReadRecordBytes(Store& s, RecordFile& f, int32_t n, std::span<uint8_t> bytes) {
  if (f.readOnly) return ReadFromBlocks(s, f, n, bytes);
  ReadOneRecord(s, f, n, bytes);
}

void WriteRecordBytes(Store& s, RecordFile& f, int32_t n, std::span<const uint8_t> bytes) {
  if (f.readOnly) FileFatal(s, f, DosAccessDenied, n);
  size_t put = 0;
  const DosResult r = DosWrite(s.dos, f.handle, uint64_t(n) * f.recordLength, bytes, put);
  s.storeError = int16_t(ResultCode(r));
  if (s.storeError != 0) FileFatal(s, f, s.storeError, n);
  if (put < bytes.size()) FileFatal(s, f, DosDiskWriteError, n);
}

bool OpenStoreHandle(Store& s, RecordFile& f, std::string_view name, int recordLength, OpenMode mode) {
  ClearHandle(f, name, recordLength);
  f.readOnly = mode == OpenMode::ReadOnly;
  const DosResult r = DosOpen(s.dos, name, mode, f.handle);
  s.storeError = int16_t(ResultCode(r));
  s.storeOK = s.storeError == 0;
  if (s.storeOK) f.open = true;
  return s.storeOK;
}

void LoadHeader(Store& s, RecordFile& f, int mismatchCode) {
  uint64_t size = 0;
  const DosResult sized = DosSize(s.dos, f.handle, size);
  s.storeError = int16_t(ResultCode(sized));
  if (s.storeError != 0) FileFatal(s, f, s.storeError, 0);
  const uint64_t length = f.recordLength;
  if (size < uint64_t(HeaderBytes)) DamagedFile(s, f, 0);
  f.readBlocks.fileBytes = size;
  std::array<uint8_t, MaxPageLength> bytes{};
  // The header alone, even from a reader's file: one that reads only the counts (the
  // system control listing) then reads no block.
  ReadOneRecord(s, f, 0, std::span<uint8_t>(bytes.data(), size_t(std::min(size, length))));
  f.freeHead = GetInt32(bytes, 0);
  f.freeCount = GetInt32(bytes, 4);
  f.rootPage = GetInt32(bytes, 8);
  f.headerOnDisk = {f.freeHead, f.freeCount, f.rootPage};
  // The header's own record length is judged before the size is judged by ours, so a
  // file made with another length says so rather than looking damaged.
  if (uint16_t(GetInt16(bytes, 12)) != f.recordLength) FileFatal(s, f, mismatchCode, 0);
  if (size % length != 0 || size / length > uint64_t(INT32_MAX)) DamagedFile(s, f, 0);
  f.recordCount = int32_t(size / length);
  CheckFreeChain(s, f);
  s.storeError = 0;
  s.storeOK = true;
}

bool CreateStoreFile(Store& s, RecordFile& f, std::string_view name, int recordLength) {
  ClearHandle(f, name, recordLength);
  const DosResult r = DosCreate(s.dos, name, f.handle);
  s.storeError = int16_t(ResultCode(r));
  s.storeOK = s.storeError == 0;
  if (!s.storeOK) return false;
  f.open = true;
  f.freeHead = -1;
  f.freeCount = 0;
  f.rootPage = 0;
  WriteStoreHeader(s, f);
  f.recordCount = 1;
  s.storeOK = true;
  return true;
}

void CloseStoreFile(Store& s, RecordFile& f) {
  if (!f.open) return;
  if (!f.readOnly) WriteChangedStoreHeader(s, f);
  f.open = false;
  DropReadBlocks(f);
  const DosResult r = DosClose(s.dos, f.handle);
  s.storeError = int16_t(ResultCode(r));
  if (s.storeError != 0) FileFatal(s, f, s.storeError, 0);
}

void CreateRecordFile(Store& s, RecordFile& f, std::string_view name, int recordLength) {
  InstallStoreHangUpHook(s);
  // Checked before the file is touched, so that a wrong length never empties it.
  ClearHandle(f, name, recordLength);
  CheckRecordLength(s, f, recordLength);
  if (CreateStoreFile(s, f, name, recordLength)) {
    // Taking out an earlier entry first keeps each handle in the list once.
    Forget(s.openFiles, &f);
    s.openFiles.push_back(&f);
  }
}

void OpenRecordFile(Store& s, RecordFile& f, std::string_view name, int recordLength, OpenMode mode) {
  InstallStoreHangUpHook(s);
  if (!OpenStoreHandle(s, f, name, recordLength, mode)) return;
  // Listed before the length and header are checked, so a fatal error in those checks finds the
  // file among the open ones.
  Forget(s.openFiles, &f);
  s.openFiles.push_back(&f);
  CheckRecordLength(s, f, recordLength);
  LoadHeader(s, f, StoreRecordLengthMismatch);
}

void CloseRecordFile(Store& s, RecordFile& f) {
  // Still listed while its header is written, so that a fatal error then closes it.
  CloseStoreFile(s, f);
  Forget(s.openFiles, &f);
}

void ReadRecord(Store& s, RecordFile& f, int32_t recordNumber, std::span<uint8_t> buffer) {
  // Record 0 is the header, never a record of the caller's.
  if (recordNumber < 1 || recordNumber >= f.recordCount) DamagedFile(s, f, recordNumber);
  // A short buffer gets the start of the record; in a longer one the bytes past the record length
  // are left alone.
  const size_t n = std::min<size_t>(buffer.size(), f.recordLength);
  ReadRecordBytes(s, f, recordNumber, buffer.first(n));
}

// A number equal to recordCount is allowed and appends: with a count of 5, writing record 5 makes
// the count 6. A short buffer is padded with zeros and a long one is cut.
void WriteRecord(Store& s, RecordFile& f, int32_t recordNumber, std::span<const uint8_t> buffer) {
  if (recordNumber < 1 || recordNumber > f.recordCount) DamagedFile(s, f, recordNumber);
  std::array<uint8_t, MaxPageLength> bytes{};
  std::copy_n(buffer.begin(), std::min<size_t>(buffer.size(), f.recordLength), bytes.begin());
  WriteRecordBytes(s, f, recordNumber, std::span<const uint8_t>(bytes.data(), f.recordLength));
  if (recordNumber == f.recordCount) ++f.recordCount;
  s.storeOK = true;
}

// Takes the head of the free chain if there is one, otherwise the number just past the end. The
// buffer must not be the work buffer, which is overwritten when the link is read.
void AddRecord(Store& s, RecordFile& f, int32_t& recordNumber, std::span<const uint8_t> buffer) {
  if (f.freeHead == -1) {
    recordNumber = f.recordCount;
  } else {
    if (!ValidFreeNumber(f, f.freeHead) || f.freeCount <= 0) DamagedFile(s, f, f.freeHead);
    recordNumber = f.freeHead;
    uint8_t* work = WorkBuffer(s);
    ReadRecordBytes(s, f, recordNumber, std::span<uint8_t>(work, f.recordLength));
    const int32_t next = GetInt32(std::span<const uint8_t>(work, 4), 0);
    const bool chainEnds = next == -1;
    // The link may not point to its own record or outside the file, and it must be -1 exactly when
    // this is the last free record.
    if (next == recordNumber || (!chainEnds && !ValidFreeNumber(f, next)) ||
        chainEnds != (f.freeCount == 1))
      DamagedFile(s, f, recordNumber);
    f.freeHead = next;
    --f.freeCount;
  }
  WriteRecord(s, f, recordNumber, buffer);
}

void AddRecord(Store& s, RecordFile& f, KeyIndex& keys, int32_t& recordNumber, std::span<const uint8_t> buffer) {
  const int32_t highest = HighestDataRef(s, keys);
  if (highest >= f.recordCount) DamagedFile(s, f, highest);
  AddRecord(s, f, recordNumber, buffer);
}

// Pushes the record onto the front of the chain. Freeing 3 and then 5 gives 5, 3, -1, and
// AddRecord hands out 5 first. The new head and count reach the disk when the header is next
// written.
void DeleteRecord(Store& s, RecordFile& f, int32_t recordNumber) {
  // Freeing the head again would make the chain hand the record out twice.
  if (recordNumber < 1 || recordNumber >= f.recordCount || recordNumber == f.freeHead)
    DamagedFile(s, f, recordNumber);
  uint8_t* work = WorkBuffer(s);
  PutInt32(std::span<uint8_t>(work, 4), 0, f.freeHead);
  WriteRecordBytes(s, f, recordNumber, std::span<const uint8_t>(work, f.recordLength));
  f.freeHead = recordNumber;
  ++f.freeCount;
  s.storeOK = true;
}

}  // namespace tf
