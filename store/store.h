// The keyed record store: fixed-length record files with a free chain, and B-tree
// indexes of text keys over them, with a 16-page cache shared by all open indexes.
// Status is reported through Store::storeOK and Store::storeError; file errors other
// than failing to open or create end the program through the fatal store error.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/files.h"

namespace tf {

constexpr int MaxRecordLength = 66;
constexpr int MinRecordLength = 14;
constexpr int MaxKeyLength = 6;
constexpr int PageItems = 48;
constexpr int PageOrder = 24;
constexpr int CachePages = 16;
constexpr int MaxPageLength = 5 + PageItems * (9 + MaxKeyLength);  // 725
constexpr int MaxTreeDepth = 5;  // enough for any index of 32767 pages

enum StoreErrorCode : int16_t {
  StoreRecordTooLong = 1000,
  StoreRecordTooShort = 1001,
  StoreKeyTooLong = 1002,
  StoreRecordLengthMismatch = 1003,
  StoreKeyLengthMismatch = 1004,
  StoreNoMemory = 1005,
  StoreDamagedFile = 1006,
};

// The blocks of a file opened for reading only (store/read_blocks.cpp), each read in
// one transfer when first needed and kept until the file is closed or let go.
// A block's bytes: in the file's room, or (a file too large for one) in memory of its own.
struct ReadBlock {
  std::unique_ptr<uint8_t[]> own;
  uint8_t* bytes = nullptr;
  size_t size = 0;
};
// Anonymous memory with room for all of a file's blocks, each at its place in the file:
// one mapping instead of a fresh allocation (and a page fault per page) for each block.
class ReadRoom {
 public:
  ReadRoom() = default;
  ReadRoom(ReadRoom&& o) noexcept;
  ReadRoom& operator=(ReadRoom&& o) noexcept;
  ~ReadRoom();
  bool Take(size_t length);
  // Bytes [from, from + length) made present in one call rather than a fault for each
  // page as they are first written (a kernel without the call leaves them to the faults).
  void MakePresent(size_t from, size_t length);
  uint8_t* Bytes() const { return base_; }

 private:
  uint8_t* base_ = nullptr;
  size_t length_ = 0;
};
struct ReadBlocks {
  uint64_t fileBytes = 0;  // the file's size when it was opened
  ReadRoom room;
  bool roomTried = false;
  std::map<int32_t, ReadBlock> blocks;
  size_t bytesHeld = 0;
  // The block used last: a scan asks for the same one many times over.
  int32_t lastBlock = -1;
  const ReadBlock* last = nullptr;
};

struct RecordFile {
  FileHandle handle;
  std::string name;
  int32_t freeHead = -1;
  int32_t freeCount = 0;
  int32_t rootPage = 0;
  uint16_t recordLength = 0;
  int32_t recordCount = 0;
  bool open = false;
  bool readOnly = false;  // opened for reading only: nothing is ever written, not even at close
  // freeHead, freeCount and rootPage as the file holds them, so that an unchanged header
  // is not written again (each write is one more record in a rollback file).
  std::array<int32_t, 3> headerOnDisk{-2, -2, -2};
  ReadBlocks readBlocks;  // only while open for reading only
};

struct PathLevel {
  int32_t page = 0;
  int item = 0;
};

struct KeyIndex;

struct PageBuffer {
  KeyIndex* owner = nullptr;
  int32_t page = 0;
  bool dirty = false;
  std::array<uint8_t, MaxPageLength> bytes{};
};

struct KeyIndex {
  RecordFile file;
  int keyLength = 0;
  int32_t root = 0;
  int pathDepth = 0;
  std::array<PathLevel, MaxTreeDepth> path{};
  // The highest record a key names, once the tree has been walked for it (-1 before);
  // an upper bound from then on, as keys are added.
  int32_t highestDataRef = -1;
  // An index open for reading only keeps every page it has read, checked, by page
  // number (null before), so that a walk through it costs no search of the shared
  // cache; the cache and its order of use stay the writer's.
  std::vector<PageBuffer*> readSlots;
  std::deque<PageBuffer> readPages;
};

struct Store {
  explicit Store(Dos& d) : dos(d) {}
  Dos& dos;
  bool storeOK = true;
  int16_t storeError = 0;
  std::array<PageBuffer, CachePages> cache{};
  std::array<int, CachePages> useOrder{};  // least recently used first
  std::vector<RecordFile*> openFiles;      // closed by the hang-up hook
  std::vector<KeyIndex*> openIndexes;
  bool hangUpHookInstalled = false;
  // Free records are read into and written from this buffer (InitStore allocates it).
  std::unique_ptr<uint8_t[]> workBuffer;
  bool fatalErrorActive = false;  // the hang-up hook must not touch the files then
  // A tool without the ledger's screen reports a fatal store error itself: when set,
  // this is called instead of the tone, MORVELT.ERR, the window and the key wait, once
  // the files are let go unwritten, and the program ends with the status it returns.
  std::function<int(int code, const RecordFile* file, int32_t recordNumber)> fatalErrorReport;
};

void InitStore(Store& s);

void CreateRecordFile(Store& s, RecordFile& f, std::string_view name, int recordLength);
// ReadOnly opens the file for reading only: its header and pages are never written.
void OpenRecordFile(Store& s, RecordFile& f, std::string_view name, int recordLength,
                    OpenMode mode = OpenMode::ReadWrite);
void CloseRecordFile(Store& s, RecordFile& f);
void ReadRecord(Store& s, RecordFile& f, int32_t recordNumber, std::span<uint8_t> buffer);
void WriteRecord(Store& s, RecordFile& f, int32_t recordNumber, std::span<const uint8_t> buffer);
void AddRecord(Store& s, RecordFile& f, int32_t& recordNumber, std::span<const uint8_t> buffer);
// The same for a file whose records the keys of `keys` name: first, once for each time
// the index is opened, the whole tree is read (every page checked) and no key may name
// a record at or past the end of the file, since a file cut short would hand out a
// record that a key still names. Damage ends in error 1006 before anything is written.
void AddRecord(Store& s, RecordFile& f, KeyIndex& keys, int32_t& recordNumber, std::span<const uint8_t> buffer);
void DeleteRecord(Store& s, RecordFile& f, int32_t recordNumber);
inline int32_t UsedRecordCount(const RecordFile& f) { return f.recordCount - f.freeCount - 1; }
inline int32_t FileRecordCount(const RecordFile& f) { return f.recordCount; }

void CreateKeyIndex(Store& s, KeyIndex& x, std::string_view name, int keyLength);
void OpenKeyIndex(Store& s, KeyIndex& x, std::string_view name, int keyLength,
                  OpenMode mode = OpenMode::ReadWrite);
void CloseKeyIndex(Store& s, KeyIndex& x);
void FindKey(Store& s, KeyIndex& x, int32_t& dataRef, std::string_view key);
void SearchKey(Store& s, KeyIndex& x, int32_t& dataRef, std::string& key);
void NextKey(Store& s, KeyIndex& x, int32_t& dataRef, std::string& key);
void PrevKey(Store& s, KeyIndex& x, int32_t& dataRef, std::string& key);
void ResetKeyPosition(KeyIndex& x);
void AddKey(Store& s, KeyIndex& x, int32_t dataRef, std::string_view key);
void DeleteKey(Store& s, KeyIndex& x, int32_t& dataRef, std::string_view key);

// A change to the books (ledger/book_change.h) ends with every open file's cached pages
// and header written, so that the change is whole on the disk while the files stay
// open; a change that was undone leaves the cache and headers stale, so they are then
// dropped unwritten and the files let go.
void FlushStoreFiles(Store& s);
void ForgetStoreFiles(Store& s);

// Tone, MORVELT.ERR, the error window, a key, exit status 0 (101 for a disk that took
// no more).
[[noreturn]] void StoreFatalError(Store& s, int code, const RecordFile* file, int32_t recordNumber);

}  // namespace tf
