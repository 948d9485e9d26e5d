// The 16-page cache shared by all open indexes, least recently used first in
// Store::useOrder. A changed page reaches its file only when its buffer is taken for
// another page or when its index is closed. Every page read from disk is checked
// before the tree code sees it, so a damaged file ends in error 1006.
#include <algorithm>

#include "store/key_page.h"
#include "store/store_internal.h"

namespace tf {

namespace {

int BufferIndex(const Store& s, const PageBuffer& p) { return int(&p - s.cache.data()); }

void MoveInUseOrder(Store& s, int buffer, bool toMostRecent) {
  auto& order = s.useOrder;
  // A walk through the tree uses the same page many times over: nothing to move then.
  if (toMostRecent && order.back() == buffer) return;
  auto at = std::find(order.begin(), order.end(), buffer);
  if (toMostRecent) {
    std::rotate(at, at + 1, order.end());
  } else {
    std::rotate(order.begin(), at, at + 1);
  }
}

void Release(Store& s, PageBuffer& p) {
  p.owner = nullptr;
  p.page = 0;
  p.dirty = false;
  MoveInUseOrder(s, BufferIndex(s, p), false);
}

void WriteBack(Store& s, PageBuffer& p) {
  if (p.owner == nullptr || !p.dirty) return;
  RecordFile& f = p.owner->file;
  WriteRecordBytes(s, f, p.page, std::span<const uint8_t>(p.bytes.data(), f.recordLength));
  p.dirty = false;
}

// The least recently used buffer, emptied (its page written back when it changed).
PageBuffer& TakeBuffer(Store& s) {
  PageBuffer& p = s.cache[size_t(s.useOrder[0])];
  WriteBack(s, p);
  p.owner = nullptr;
  p.page = 0;
  return p;
}

void CheckPage(Store& s, KeyIndex& x, const PageBuffer& p, int32_t page) {
  const int n = ItemCount(p);
  const int k = x.keyLength;
  if (n > PageItems) DamagedFile(s, x.file, page);
  const bool leaf = Child(p, k, 0) == 0;
  for (int i = 0; i <= n; ++i) {
    const int32_t c = Child(p, k, i);
    if (c < 0 || c >= x.file.recordCount || c == page || (c == 0) != leaf) DamagedFile(s, x.file, page);
  }
  for (int i = 1; i <= n; ++i) {
    if (p.bytes[SlotOffset(k, i) + 8] > k) DamagedFile(s, x.file, page);
  }
  // Keys out of order would send a search, and the key it adds, the wrong way.
  for (int i = 2; i <= n; ++i) {
    if (CompareKeys(KeyOf(p, k, i - 1), KeyOf(p, k, i)) >= 0) DamagedFile(s, x.file, page);
  }
}

// A page of an index open for reading only: read and checked when first asked for,
// then kept until the index is closed. Nothing there is ever written: a page changed
// by mistake goes to WriteRecordBytes, which refuses a file open for reading only.
PageBuffer& ReadOnlyPage(Store& s, KeyIndex& x, int32_t page) {
  if (x.readSlots.size() != size_t(x.file.recordCount)) x.readSlots.assign(size_t(x.file.recordCount), nullptr);
  PageBuffer*& slot = x.readSlots[size_t(page)];
  if (slot != nullptr) return *slot;
  PageBuffer& p = x.readPages.emplace_back();
  ReadRecordBytes(s, x.file, page, std::span<uint8_t>(p.bytes.data(), x.file.recordLength));
  CheckPage(s, x, p, page);
  p.owner = &x;
  p.page = page;
  slot = &p;
  return p;
}

void WriteBackReadOnlyPages(Store& s, KeyIndex& x) {
  for (PageBuffer& p : x.readPages) WriteBack(s, p);
}

void DropReadOnlyPages(KeyIndex& x) {
  x.readSlots.clear();
  x.readPages.clear();
}

}  // namespace

PageBuffer& GetPage(Store& s, KeyIndex& x, int32_t page) {
  if (page < 1 || page >= x.file.recordCount) DamagedFile(s, x.file, page);
  if (x.file.readOnly) return ReadOnlyPage(s, x, page);
  // A step through the tree asks for the page it used last more often than not; a
  // page is cached once at most, so the order of use stays as the search would leave it.
  PageBuffer& last = s.cache[size_t(s.useOrder.back())];
  if (last.owner == &x && last.page == page) return last;
  for (PageBuffer& p : s.cache) {
    if (p.owner == &x && p.page == page) {
      MoveInUseOrder(s, BufferIndex(s, p), true);
      return p;
    }
  }
  PageBuffer& p = TakeBuffer(s);
  ReadRecordBytes(s, x.file, page, std::span<uint8_t>(p.bytes.data(), x.file.recordLength));
  CheckPage(s, x, p, page);
  p.owner = &x;
  p.page = page;
  p.dirty = false;
  MoveInUseOrder(s, BufferIndex(s, p), true);
  return p;
}

PageBuffer& NewPage(Store& s, KeyIndex& x) {
  RecordFile& f = x.file;
  // Page numbers must stay 16-bit; an index that would outgrow them cannot take a page.
  if (f.freeHead == -1 && f.recordCount > MaxIndexPages) {
    s.storeError = DosDiskWriteError;
    StoreFatalError(s, DosDiskWriteError, &f, f.recordCount);
  }
  PageBuffer& p = TakeBuffer(s);
  std::fill(p.bytes.begin(), p.bytes.end(), uint8_t(0));
  int32_t page = 0;
  AddRecord(s, f, page, std::span<const uint8_t>(p.bytes.data(), f.recordLength));
  // A damaged tree may have brought this free page into the cache already.
  for (PageBuffer& other : s.cache) {
    if (&other != &p && other.owner == &x && other.page == page) Release(s, other);
  }
  p.owner = &x;
  p.page = page;
  p.dirty = false;
  MoveInUseOrder(s, BufferIndex(s, p), true);
  return p;
}

void FreePage(Store& s, KeyIndex& x, PageBuffer& p) {
  DeleteRecord(s, x.file, p.page);
  Release(s, p);
}

void WriteBackPages(Store& s, KeyIndex& x) {
  WriteBackReadOnlyPages(s, x);
  DropReadOnlyPages(x);
  for (PageBuffer& p : s.cache) {
    if (p.owner != &x) continue;
    WriteBack(s, p);
    Release(s, p);
  }
}

void WriteDirtyPages(Store& s, KeyIndex& x) {
  WriteBackReadOnlyPages(s, x);
  for (PageBuffer& p : s.cache) {
    if (p.owner == &x) WriteBack(s, p);
  }
}

void DropPages(Store& s, KeyIndex& x) {
  DropReadOnlyPages(x);
  for (PageBuffer& p : s.cache) {
    if (p.owner == &x) Release(s, p);
  }
}

}  // namespace tf
