// A file the user names for a program's output. It is never one of the books (whatever
// link leads to it) nor the program's own input, and it is replaced only by a whole new
// file: the output goes to a temporary file beside it, which is flushed and renamed over
// it at the end, and removed when anything failed, so a full disk or a size limit leaves
// the old file as it was.
#pragma once
#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tf {

// What an output must not be: the files of the books in these folders (names ending in
// .TFD, the rollback files, anything under kept/), and these inputs.
struct OutputGuard {
  std::vector<std::string> booksFolders;
  std::vector<std::string> inputs;
};

// Why `path` cannot take the output ("it is LEDGER.TFD of the books in DIR"), or empty.
// The folder the path leads to counts as a books folder when it holds any data file.
std::string WhyNotAnOutput(const std::string& path, const OutputGuard& guard);
// The same for an open descriptor (standard output redirected to a file).
std::string WhyNotAnOutput(int fd, const OutputGuard& guard);

// A file of the books in `folder` that `path` is (by device and inode, or by its name
// in that folder when it does not exist yet), as the name the user knows; else empty.
std::string FileOfTheBooks(const std::string& path, const std::string& folder);

// The folder holds any of the data files (SCR.TFD, LEDGER.TFD, INDEX.TFD, TRANJRNL.TFD).
bool FolderHoldsBooks(const std::string& folder);

// The new content of an output file. A path that is not a regular file (a terminal,
// /dev/null, a pipe) is written in place.
class ReplacedFile {
 public:
  ReplacedFile() = default;
  ~ReplacedFile();  // a file not finished is removed
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;

  // Opens the temporary file beside the target; false with errno set.
  bool Open(const std::string& path);
  std::FILE* stream() const { return stream_; }
  // Flushes it to the disk and puts it in the target's place. False when the output
  // could not be written, said as "PROGRAM: PATH: REASON"; the target is untouched then.
  bool Finish(std::string_view program);
  // Gives up: the temporary file goes, the target stays as it was.
  void Abandon();

 private:
  std::string target_, temporary_;
  std::FILE* stream_ = nullptr;
};

// `write` into a ReplacedFile of `path`: 0 once it took the old file's place, else
// OutputFailedStatus with the reason on standard error as "PROGRAM: PATH: REASON".
int WriteReplacedFile(std::string_view program, const std::string& path,
                      const std::function<bool(std::FILE*)>& write);

}  // namespace tf
