// NBROSTER: asks a range of NETBIOS adapters for their status and lists those on line
// with the first name registered on each, on the console and in its file.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/line_console.h"
#include "platform/net/netbios.h"

namespace tf {

constexpr size_t StatusAreaSize = 384;
constexpr int FileAttempts = 21;
constexpr int AnswerWindowMs = 75;  // an adapter silent this long after its request is off line
constexpr int LongestAnswerWindowMs = 10000;
constexpr int FirstAdapter = 1, LastAdapter = 254;  // 0 and 255 are no adapter's number
constexpr int FlashMs = 10;
constexpr int FillPauseMs = 50;

using StatusArea = std::array<uint8_t, StatusAreaSize>;
using SteadyTime = std::chrono::steady_clock::time_point;

// One remote request: its own block and area, asked ahead of its turn, and what was
// seen of it within its answer window.
struct RemoteRequest {
  uint8_t adapter = 0;
  Ncb ncb;
  StatusArea area{};
  SteadyTime deadline;
  bool judged = false;
  bool onLine = false;
};

struct OutputFile {
  std::string path;
  // The roster is written here, beside the file the path leads to, and takes its place
  // only once whole and on the disk: a run cut short leaves the last roster.
  std::string draft;
  FileHandle handle;
  uint64_t offset = 0;
  std::string createFault;  // why the last attempt to create it failed
  // The first write or close that failed all its attempts: the run goes on, and its
  // end says so and gives OutputFailedStatus.
  std::string failure;
};

// What main sets from the environment, beside the command line.
struct NbrosterOptions {
  int answerWindowMs = AnswerWindowMs;  // NETBIOS_TIMEOUT_MS
  // Where the progress (the flashing numbers, "Clear, close, fill...") goes when the
  // console is not a terminal: null for nowhere, so that the output is the roster alone.
  LineConsole* progressElsewhere = nullptr;
};

// The exit status, and the lines for standard error after the run that say what to do.
struct NbrosterOutcome {
  int status = 0;
  std::vector<std::string> advice;
};

struct NbrosterRun {
  NbrosterRun(LineConsole& c, Dos& d, Netbios* n) : console(c), dos(d), netbios(n) {}
  LineConsole& console;
  LineConsole* progress = nullptr;  // the console on a terminal; else see NbrosterOptions
  int answerWindowMs = AnswerWindowMs;
  uint8_t first = 0, last = 0;  // the range, once the command line is read
  bool polled = false;          // every adapter of the range had its turn
  bool complete = false;        // the main sequence ran to its end: the roster is whole
  int remoteAsked = 0;
  int remoteOnLine = 0;
  Dos& dos;
  Netbios* netbios;  // null: not installed
  bool errorFlag = false;
  bool ending = false;  // in the exit procedure: signals no longer end anything
  OutputFile file;
  Ncb localNcb;
  StatusArea localArea{};
  uint8_t localAdapter = 0;
  size_t localNameCount = 0;
  // Stable addresses: the adapter may write into a block until it completes.
  std::vector<std::unique_ptr<RemoteRequest>> requests;
};

// Runs the program on its arguments (without the program name); the output file goes
// beside programPath. A hang-up at a wait ends it with 0, Ctrl-C with 1.
NbrosterOutcome RunNbroster(std::span<const std::string> args, LineConsole& console, Dos& dos, Netbios* netbios,
                            std::string_view programPath, const NbrosterOptions& options = {});

// Where the output file goes: the program's own path with its extension replaced, as
// on DOS. An installed program (in a folder under /usr, /bin, /sbin or /opt, or one
// the user cannot write) puts it in the working folder instead.
std::string OutputFilePath(std::string_view programPath);
std::string OutputFilePath(std::string_view programPath, std::string_view workingDirectory,
                           bool programFolderWritable);
// The program's own full path, from the system, else from argv[0] and the working
// directory.
std::string ProgramFullPath(const char* argv0);

// A command-line number: decimal, an optional sign, trailing spaces ignored, 16-bit.
bool ParseAdapterArgument(std::string_view text, int16_t& value);
// Both numbers read, each an adapter's (FirstAdapter to LastAdapter), the first not
// above the last.
bool ParseAdapterRange(std::span<const std::string> args, uint8_t& first, uint8_t& last);
// NETBIOS_TIMEOUT_MS: whole milliseconds, 1 to LongestAnswerWindowMs.
bool ParseAnswerWindow(std::string_view text, int& milliseconds);
void WriteUsage(LineConsole& console);
std::string AdapterNumberText(uint8_t adapter);  // three digits, leading zeros

// The file's first lines, written when it is created.
std::vector<std::string> FileHeaderLines(const DosDateTime& now);

// The output file, each operation tried up to FileAttempts times; a write or close
// that fails them all is noted in `file.failure`. The file is made as its draft;
// FinishOutputFile puts a whole one in its place and removes any other.
bool CreateOutputFile(Dos& dos, OutputFile& file);
void WriteOutputFile(Dos& dos, OutputFile& file, std::string_view bytes);
void CloseOutputFile(Dos& dos, OutputFile& file);
void FinishOutputFile(Dos& dos, OutputFile& file, bool whole);
// This process's draft of the file at `path`: beside the file its links lead to.
std::string DraftPath(const std::string& path);

// The progress line ends: taken away on a terminal, ended with a line end elsewhere.
void EndProgressLine(LineConsole& progress);

// NETBIOS is there and answers the invalid command with its return code.
bool NetbiosPresent(Netbios* netbios);

// Waits the given time, servicing NETBIOS and judging the remote requests at their
// deadlines; a Ctrl-C or a hang-up that came ends the program here.
void RosterWait(NbrosterRun& run, int milliseconds);
void PollAdapters(NbrosterRun& run, uint8_t first, uint8_t last);
void WaitForRequests(NbrosterRun& run);

}  // namespace tf
