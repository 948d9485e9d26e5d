// Opening, creating and closing a B-tree index: a record file of pages whose header
// names the root. The root reaches the header only at close.
#include <algorithm>

#include "store/store_internal.h"

namespace tf {

namespace {

void CheckKeyLength(Store& s, KeyIndex& x, int keyLength) {
  if (keyLength < 1 || keyLength > MaxKeyLength) {
    s.storeError = StoreKeyTooLong;
    StoreFatalError(s, StoreKeyTooLong, &x.file, 0);
  }
}

// Forgets whatever the handle held before, cached pages included.
void ClearIndex(Store& s, KeyIndex& x) {
  DropPages(s, x);
  s.openIndexes.erase(std::remove(s.openIndexes.begin(), s.openIndexes.end(), &x),
                      s.openIndexes.end());
  KeyIndex fresh;
  std::swap(x, fresh);
}

}  // namespace

void CreateKeyIndex(Store& s, KeyIndex& x, std::string_view name, int keyLength) {
  InstallStoreHangUpHook(s);
  ClearIndex(s, x);
  x.file.name = std::string(name);
  CheckKeyLength(s, x, keyLength);
  if (!CreateStoreFile(s, x.file, name, PageLength(keyLength)))
    StoreFatalError(s, s.storeError, &x.file, 0);
  s.openIndexes.push_back(&x);
  x.keyLength = keyLength;
}

void OpenKeyIndex(Store& s, KeyIndex& x, std::string_view name, int keyLength, OpenMode mode) {
  InstallStoreHangUpHook(s);
  ClearIndex(s, x);
  if (!OpenStoreHandle(s, x.file, name, keyLength * PageItems + 437, mode)) return;
  s.openIndexes.push_back(&x);
  CheckKeyLength(s, x, keyLength);
  x.keyLength = keyLength;
  LoadHeader(s, x.file, StoreKeyLengthMismatch);
  RecordFile& f = x.file;
  if (f.recordCount - 1 > MaxIndexPages) DamagedFile(s, f, 0);
  if (f.rootPage < 0 || f.rootPage >= f.recordCount || (f.rootPage != 0 && f.rootPage == f.freeHead))
    DamagedFile(s, f, f.rootPage);
  x.root = f.rootPage;
}

void CloseKeyIndex(Store& s, KeyIndex& x) {
  // Still listed while its pages and header are written, so that a fatal error then
  // closes it.
  if (x.file.open) {
    WriteBackPages(s, x);
    x.file.rootPage = x.root;
    x.pathDepth = 0;
    CloseStoreFile(s, x.file);
  }
  s.openIndexes.erase(std::remove(s.openIndexes.begin(), s.openIndexes.end(), &x),
                      s.openIndexes.end());
}

void ResetKeyPosition(KeyIndex& x) { x.pathDepth = 0; }

}  // namespace tf
