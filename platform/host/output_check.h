// A program whose job is its output fails when the output cannot be had: a full disk,
// a closed pipe or a lost share must not end with status 0 and no word.
#pragma once
#include <cstdio>
#include <string_view>

namespace tf {

// The exit status a program gives when its output or output file could not be written.
inline constexpr int OutputFailedStatus = 1;

// Writes all of `bytes` to `out`; false (with errno set) when the stream refused any.
bool WriteAll(std::FILE* out, std::string_view bytes);

// Says "PROGRAM: WHAT: REASON" on standard error and gives OutputFailedStatus: for an
// output that is not a stdio stream (a file written through the DOS layer).
int ReportOutputFailure(std::string_view program, std::string_view what, std::string_view reason);

// Flushes and closes `out` and says whether everything written to it arrived. On failure
// prints "PROGRAM: WHAT: REASON" on standard error (WHAT: "standard output" or a path).
// `earlierError`, when not 0, is the errno of a write to the same output made past the
// stream (a console's own write calls): the output failed for that reason.
// Closing standard output this way is the last thing a program does with it.
bool CloseOutput(std::FILE* out, std::string_view program, std::string_view what, int earlierError = 0);

// `status`, or OutputFailedStatus when standard output did not take everything.
int EndWithOutput(int status, std::string_view program, int earlierError = 0);

}  // namespace tf
