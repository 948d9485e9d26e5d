// tfdbooks: the kept copies of a ledger's books (ledger/kept_books.h), listed, put
// back in place of the books, or removed, on the ledger of drive C of a machine.
#pragma once
#include <string>

#include "platform/dos/dos.h"

namespace tf {

struct BooksOutcome {
  int status = 0;      // 0 done; 1 nothing could be written; 2 refused
  std::string output;  // for standard output
  std::string error;   // one line for standard error, when not done
  std::string notice;  // one line for standard error beside a done run
};

inline constexpr int BooksNotWritten = 1, BooksRefused = 2;

// Each copy with its processing date, its period and its size, then the room they take.
BooksOutcome ListKeptCopies(Dos& dos);
// The books as they stand kept first as another copy, then the copy's files in place of
// theirs, as one change; as a writer, refused beside tfd or tfdstart.
BooksOutcome RestoreKeptCopy(Dos& dos, const std::string& name);
// Removes one copy; never the newest.
BooksOutcome RemoveKeptCopyNamed(Dos& dos, const std::string& name);

}  // namespace tf
