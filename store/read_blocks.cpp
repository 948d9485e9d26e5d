// A file opened for reading only is read in blocks of many records: a block in one
// transfer when one of its records is first wanted, kept until the file is closed. A
// walk through the whole books then costs about as many transfers as copying the files
// would. Readers open their files after taking the readers' lock and close them before
// giving it back, so a block never outlives the read that loaded it, and what it holds
// is what the last completed change left. The writer's files keep their transfers of
// one record each: its page cache and all-or-nothing changes rely on them.
#include <sys/mman.h>

#include <algorithm>
#include <utility>

#include "platform/dos/dos.h"
#include "store/store_internal.h"

namespace tf {

namespace {

constexpr uint64_t BlockBytes = 256 * 1024;
// More than any sound ledger's files; a larger (hostile) file has its blocks dropped
// and read again rather than held.
constexpr size_t MaxBytesHeld = 64 * 1024 * 1024;

int32_t RecordsPerBlock(const RecordFile& f) { return int32_t(std::max<uint64_t>(1, BlockBytes / f.recordLength)); }

constexpr size_t HugePage = 2 * 1024 * 1024;
constexpr size_t SmallPage = 4096;

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

// The block's bytes in the file's room, when it has one.
bool PlaceInRoom(ReadBlocks& b, uint64_t start, size_t length, ReadBlock& block) {
  if (!b.roomTried) {
    b.roomTried = true;
    // A file of less than a block goes to the heap: a mapping of its own would cost more
    // than the faults it saves, and in a threaded reader each unmapping interrupts the
    // processors of the other threads.
    if (b.fileBytes >= BlockBytes && b.fileBytes <= MaxBytesHeld) b.room.Take(size_t(b.fileBytes));
  }
  if (b.room.Bytes() == nullptr) return false;
  block.bytes = b.room.Bytes() + start;
  b.room.MakePresent(size_t(start), length);
  return true;
}

// The block's bytes, as many as the file held of it when it was opened.
const ReadBlock& LoadedBlock(Store& s, RecordFile& f, int32_t block, int32_t n) {
  ReadBlocks& b = f.readBlocks;
  if (b.last != nullptr && b.lastBlock == block) return *b.last;
  if (auto at = b.blocks.find(block); at != b.blocks.end()) {
    b.lastBlock = block;
    b.last = &at->second;
    return at->second;
  }
  const uint64_t start = uint64_t(block) * uint64_t(RecordsPerBlock(f)) * f.recordLength;
  if (start >= b.fileBytes) RecordCutShort(s, f, n);
  const size_t length = size_t(std::min(b.fileBytes - start, uint64_t(RecordsPerBlock(f)) * f.recordLength));
  ReadBlock bytes;
  if (!PlaceInRoom(b, start, length, bytes)) {
    if (b.bytesHeld + length > MaxBytesHeld) {
      b.blocks.clear();
      b.bytesHeld = 0;
      b.last = nullptr;
    }
    bytes.own = std::make_unique_for_overwrite<uint8_t[]>(length);
    bytes.bytes = bytes.own.get();
    b.bytesHeld += length;
  }
  size_t got = 0;
  CheckTransfer(s, f, DosRead(s.dos, f.handle, start, std::span<uint8_t>(bytes.bytes, length), got), n);
  bytes.size = std::min(got, length);
  b.lastBlock = block;
  b.last = &b.blocks.emplace(block, std::move(bytes)).first->second;
  return *b.last;
}

}  // namespace

void ReadFromBlocks(Store& s, RecordFile& f, int32_t n, std::span<uint8_t> bytes) {
  if (n < 0) DamagedFile(s, f, n);
  const int32_t perBlock = RecordsPerBlock(f);
  const ReadBlock& block = LoadedBlock(s, f, n / perBlock, n);
  const size_t at = size_t(n % perBlock) * f.recordLength;
  if (at + bytes.size() > block.size) RecordCutShort(s, f, n);
  std::copy_n(block.bytes + at, bytes.size(), bytes.begin());
  s.storeError = 0;
}

void DropReadBlocks(RecordFile& f) { f.readBlocks = ReadBlocks{}; }

// The room starts on a huge page's bound, so that with transparent huge pages each whole
// 2 MiB of it is one fault.
bool ReadRoom::Take(size_t length) {
  const size_t room = RoundUp(length, SmallPage);
  if (room == 0) return false;
  void* got = ::mmap(nullptr, room + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (got == MAP_FAILED) return false;
  auto* raw = static_cast<uint8_t*>(got);
  auto* aligned = reinterpret_cast<uint8_t*>(RoundUp(reinterpret_cast<uintptr_t>(raw), HugePage));
  if (aligned > raw) ::munmap(raw, size_t(aligned - raw));
  const size_t tail = size_t(raw + room + HugePage - (aligned + room));
  if (tail > 0) ::munmap(aligned + room, tail);
  ::madvise(aligned, room, MADV_HUGEPAGE);
  base_ = aligned;
  length_ = room;
  return true;
}

void ReadRoom::MakePresent(size_t from, size_t length) {
  const size_t first = from / SmallPage * SmallPage;
  const size_t end = std::min(length_, RoundUp(from + length, SmallPage));
  if (base_ != nullptr && end > first) ::madvise(base_ + first, end - first, MADV_POPULATE_WRITE);
}

ReadRoom::ReadRoom(ReadRoom&& o) noexcept
    : base_(std::exchange(o.base_, nullptr)), length_(std::exchange(o.length_, 0)) {}

ReadRoom& ReadRoom::operator=(ReadRoom&& o) noexcept {
  if (this != &o) {
    if (base_ != nullptr) ::munmap(base_, length_);
    base_ = std::exchange(o.base_, nullptr);
    length_ = std::exchange(o.length_, 0);
  }
  return *this;
}

ReadRoom::~ReadRoom() {
  if (base_ != nullptr) ::munmap(base_, length_);
}

}  // namespace tf
