// A file opened for reading only is read in blocks of many records: a block in one
// transfer when one of its records is first wanted, kept until the file is closed. A
// walk through the whole books then costs about as many transfers as copying the files
// would. Readers open their files after taking the readers' lock and close them before
// giving it back, so a block never outlives the read that loaded it, and what it holds
// is what the last completed change left. The writer's files keep their transfers of
// one record each: its page cache and all-or-nothing changes rely on them.
#include <algorithm>

#include "platform/dos/dos.h"
#include "store/store_internal.h"

namespace tf {

namespace {

constexpr uint64_t BlockBytes = 256 * 1024;
// More than any sound ledger's files; a larger (hostile) file has its blocks dropped
// and read again rather than held.
constexpr size_t MaxBytesHeld = 64 * 1024 * 1024;

int32_t RecordsPerBlock(const RecordFile& f) { return int32_t(std::max<uint64_t>(1, BlockBytes / f.recordLength)); }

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
  if (b.bytesHeld + length > MaxBytesHeld) {
    b.blocks.clear();
    b.bytesHeld = 0;
    b.last = nullptr;
  }
  ReadBlock bytes{std::make_unique_for_overwrite<uint8_t[]>(length), 0};
  size_t got = 0;
  CheckTransfer(s, f, DosRead(s.dos, f.handle, start, std::span<uint8_t>(bytes.bytes.get(), length), got), n);
  bytes.size = std::min(got, length);
  b.bytesHeld += length;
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
  std::copy_n(block.bytes.get() + at, bytes.size(), bytes.begin());
  s.storeError = 0;
}

void DropReadBlocks(RecordFile& f) { f.readBlocks = ReadBlocks{}; }

}  // namespace tf
