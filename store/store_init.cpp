// The store's start: empty cache buffers, the work buffer, and the hang-up hook that
// closes whatever store files are open so no cached page or header is lost.
#include <new>

#include "platform/dos/dos.h"
#include "store/store_internal.h"

namespace tf {

namespace {

bool AllocateWorkBuffer(Store& s) {
  if (!s.workBuffer) s.workBuffer.reset(new (std::nothrow) uint8_t[MaxPageLength]());
  return s.workBuffer != nullptr;
}

void CloseEverything(Store& s) {
  if (s.fatalErrorActive) return;
  const std::vector<KeyIndex*> indexes = s.openIndexes;
  for (KeyIndex* x : indexes) CloseKeyIndex(s, *x);
  const std::vector<RecordFile*> files = s.openFiles;
  for (RecordFile* f : files) CloseRecordFile(s, *f);
}

}  // namespace

uint8_t* WorkBuffer(Store& s) {
  if (!AllocateWorkBuffer(s)) StoreFatalError(s, StoreNoMemory, nullptr, 0);
  return s.workBuffer.get();
}

void InstallStoreHangUpHook(Store& s) {
  if (s.hangUpHookInstalled) return;
  s.hangUpHookInstalled = true;
  Store* store = &s;
  s.dos.hangUpHooks.push_back([store] { CloseEverything(*store); });
}

void InitStore(Store& s) {
  for (PageBuffer& b : s.cache) b = PageBuffer{};
  for (int i = 0; i < CachePages; ++i) s.useOrder[size_t(i)] = i;
  s.storeOK = true;
  s.storeError = 0;
  s.fatalErrorActive = false;
  if (!AllocateWorkBuffer(s)) StoreFatalError(s, StoreNoMemory, nullptr, 0);
  InstallStoreHangUpHook(s);
}

}  // namespace tf
