/*
 * Two walks over the open indexes, then the open files: one writes pages before headers and leaves
 * everything open, the other disowns the shared cache and closes the handles.
 */
#include "platform/dos/dos.h"
#include "store/store_internal.h"

namespace tf {

void FlushStoreFiles(Store& s) {
  for (KeyIndex* x : s.openIndexes) {
    if (!x->file.open) continue;
    WriteDirtyPages(s, *x);
    // The header takes its root from the file's field, so a moved root must be copied there first.
    x->file.rootPage = x->root;
    WriteChangedStoreHeader(s, x->file);
  }
  for (RecordFile* f : s.openFiles) {
    if (f->open) WriteChangedStoreHeader(s, *f);
  }
}

void ForgetStoreFiles(Store& s) {
  for (PageBuffer& p : s.cache) {
    p.owner = nullptr;
    p.dirty = false;
  }
  for (KeyIndex* x : s.openIndexes) {
    if (x->file.open) DosClose(s.dos, x->file.handle);
    x->file.open = false;
    DropReadBlocks(x->file);
    DropPages(s, *x);
    x->pathDepth = 0;
  }
  for (RecordFile* f : s.openFiles) {
    if (f->open) DosClose(s.dos, f->handle);
    f->open = false;
    DropReadBlocks(*f);
  }
  // With both lists empty, the hang-up hook finds nothing left to close.
  s.openIndexes.clear();
  s.openFiles.clear();
}

}  // namespace tf
