// The floor of the copy of the books a close keeps first: each data file read and
// written with raw POSIX calls in 1 MiB transfers and flushed, the folder made, flushed
// and renamed, as kept/raw beside the books.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tf {

inline void FlushFolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
  ::fsync(fd);
  ::close(fd);
}

inline uint64_t RawCopy(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY), out = ::open(to.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
  std::vector<uint8_t> buffer(1 << 20);
  uint64_t offset = 0;
  for (ssize_t got; (got = ::pread(in, buffer.data(), buffer.size(), off_t(offset))) > 0; offset += uint64_t(got))
    if (::pwrite(out, buffer.data(), size_t(got), off_t(offset)) != got) break;
  ::fsync(out);
  ::close(out);
  ::close(in);
  return offset;
}

inline double TimeRawCopy(const std::string& books, uint64_t& bytes) {
  const auto start = std::chrono::steady_clock::now();
  const std::string kept = books + "/kept", making = kept + "/.making raw";
  ::mkdir(kept.c_str(), 0777);
  ::mkdir(making.c_str(), 0777);
  bytes = 0;
  for (const char* name : {"SCR.TFD", "LEDGER.TFD", "INDEX.TFD", "TRANJRNL.TFD"}) bytes += RawCopy(books + "/" + name, making + "/" + name);
  FlushFolder(making);
  ::rename(making.c_str(), (kept + "/raw").c_str());
  FlushFolder(kept);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace tf
