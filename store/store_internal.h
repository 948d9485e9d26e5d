// What the store's own files share: checked record transfers, the page cache and the
// fatal path for damaged files. Not for use outside store/.
#pragma once
#include <cstdint>
#include <span>

#include "store/records.h"
#include "store/store.h"

namespace tf {

// Index page numbers are 16-bit on disk in the ledger's heritage.
constexpr int32_t MaxIndexPages = 32767;
constexpr int HeaderBytes = 14;

inline int PageLength(int keyLength) { return 5 + PageItems * (9 + keyLength); }

// A damaged or hostile file: fatal error 1006 naming the file and the record.
[[noreturn]] void DamagedFile(Store& s, const RecordFile& f, int32_t recordNumber);

// One record transferred at offset n * L; any failure is fatal (100, 101 or the DOS code).
// A file open for reading only gives its records from its blocks.
void ReadRecordBytes(Store& s, RecordFile& f, int32_t n, std::span<uint8_t> bytes);
// The outcome of a transfer of record n: storeError set, and fatal unless it is 0.
void CheckTransfer(Store& s, const RecordFile& f, const DosResult& r, int32_t n);
[[noreturn]] void RecordCutShort(Store& s, const RecordFile& f, int32_t n);  // fatal 100

// Record n of a file open for reading only, from the block that holds it; the file's
// size is noted when it is opened, its blocks dropped when it is closed or let go.
void ReadFromBlocks(Store& s, RecordFile& f, int32_t n, std::span<uint8_t> bytes);
void DropReadBlocks(RecordFile& f);
void WriteRecordBytes(Store& s, RecordFile& f, int32_t n, std::span<const uint8_t> bytes);

// Opening and creating shared by data files and indexes. The handle functions give
// false when the file could not be opened or created (StoreOK and StoreError set);
// LoadHeader reads and checks the header of a file just opened.
bool OpenStoreHandle(Store& s, RecordFile& f, std::string_view name, int recordLength, OpenMode mode);
void LoadHeader(Store& s, RecordFile& f, int mismatchCode);
bool CreateStoreFile(Store& s, RecordFile& f, std::string_view name, int recordLength);
void CloseStoreFile(Store& s, RecordFile& f);
void WriteStoreHeader(Store& s, RecordFile& f);  // the 14 header bytes, then zeros
void WriteChangedStoreHeader(Store& s, RecordFile& f);  // the same, unless the file holds it already

void InstallStoreHangUpHook(Store& s);
// The work buffer of free-record transfers; allocated on first need when InitStore
// has not run, with error 1005 when that fails.
uint8_t* WorkBuffer(Store& s);

// The page cache. GetPage loads and checks a page; NewPage allocates one from the
// index file (zeroed); FreePage gives one back to the free chain and drops its buffer.
PageBuffer& GetPage(Store& s, KeyIndex& x, int32_t page);
PageBuffer& NewPage(Store& s, KeyIndex& x);
void FreePage(Store& s, KeyIndex& x, PageBuffer& p);
void WriteBackPages(Store& s, KeyIndex& x);  // and releases the index's buffers
// The highest record any key names (0 for an empty index), the tree read once for it.
int32_t HighestDataRef(Store& s, KeyIndex& x);
void WriteDirtyPages(Store& s, KeyIndex& x);  // and keeps them cached, clean
void DropPages(Store& s, KeyIndex& x);       // without writing: the fatal path

}  // namespace tf
