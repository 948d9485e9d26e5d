#include "platform/host/output_check.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace tf {
bool WriteAll(std::FILE* out, std::string_view bytes) {
  // fwrite may not be given the null data of an empty view.
  return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

namespace {

// After an earlier failed flush the stream keeps only its error flag; errno still holds
// the reason unless something else has run since, so only a write's own reasons count.
int EarlierWriteReason() {
  switch (errno) {
    case ENOSPC: case EPIPE: case EIO: case EDQUOT: case EFBIG: case EBADF: case ENXIO: return errno;
    default: return 0;
  }
}

}  // namespace

int ReportOutputFailure(std::string_view program, std::string_view what, std::string_view reason) {
  const std::string line = std::string(program) + ": " + std::string(what) + ": " + std::string(reason) + "\n";
  std::fputs(line.c_str(), stderr);
  return OutputFailedStatus;
}

bool CloseOutput(std::FILE* out, std::string_view program, std::string_view what, int earlierError) {
  const bool hadError = std::ferror(out) != 0 || earlierError != 0;
  int reason = earlierError != 0 ? earlierError : hadError ? EarlierWriteReason() : 0;
  errno = 0;
  if (std::fflush(out) != 0 && reason == 0) reason = errno;
  const bool flushed = !hadError && reason == 0;
  if (std::fclose(out) != 0 && reason == 0) reason = errno;
  if (flushed && reason == 0) return true;
  ReportOutputFailure(program, what, reason != 0 ? std::strerror(reason) : "write error");
  return false;
}

int EndWithOutput(int status, std::string_view program, int earlierError) {
  return CloseOutput(stdout, program, "standard output", earlierError) ? status : OutputFailedStatus;
}

}  // namespace tf
