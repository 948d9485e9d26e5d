#include "tests/tfdbank/bank_books.h"

#include <filesystem>

#include "changes/data_lock.h"
#include "changes/rollback.h"
#include "ledger/book_change.h"

namespace tf {

Folder Snapshot(const std::string& folder) {
  Folder files;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    // Not the change count either: it counts every change begun, undone or not.
    if (name != RollbackFileName && name != SettingsRollbackFileName && name != ChangeCountFileName)
      files[name] = ReadHostFile(e.path().string());
  }
  return files;
}

}  // namespace tf
