// What every fuzz target stands on: one folder for the whole process as drive C, the
// files of each input written into it afresh, a fresh headless machine for each input
// (no key but those given, a virtual clock, the printer in memory), the writes counted
// per file, and the input's files cut out of one libFuzzer input.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"

namespace tf {

// The folder and its file system, kept for the process.
class FuzzFolder {
 public:
  FuzzFolder();
  ~FuzzFolder();
  FuzzFolder(const FuzzFolder&) = delete;
  FuzzFolder& operator=(const FuzzFolder&) = delete;

  const std::string& path() const { return path_; }
  // Every file of the folder removed, and the counts started afresh.
  void Empty();
  void Put(std::string_view name, std::span<const uint8_t> bytes);
  void Put(std::string_view name, std::string_view bytes);
  std::string Bytes(std::string_view name) const;  // empty when missing
  uint64_t Writes(std::string_view name) const { return files.CountsFor(name).writes; }
  uint64_t AllWrites() const { return files.TotalCounts().writes; }

  PosixFileSystem posix;
  FaultInjectingFileSystem files{posix};

 private:
  std::string path_;
};

// A machine for one input: the devices and the Dos state are new, the files are the
// folder's.
struct FuzzMachine {
  explicit FuzzMachine(FuzzFolder& folder, std::string_view keys = {});
  HeadlessDisplay display;
  ScriptKeyboard keyboard{{}};
  VirtualClock clock{DosDateTime{1995, 6, 15, 4, 10, 0, 0, 0}};
  RecordingSpeaker speaker;
  MemoryPrinter printer;
  Dos dos;
};

// Runs a program's code until it returns or ends (EndProgram, the end of the keys);
// the exit status, or -1 when it returned.
int RunInput(const std::function<void()>& body);

// An input that holds several files: each but the last is preceded by its length (four
// bytes, little-endian, cut to what is left); the last takes the rest. Missing pieces
// are empty. tests/fuzz/run-fuzz.sh bundles seeds the same way.
std::vector<std::span<const uint8_t>> SplitInput(const uint8_t* data, size_t size, size_t files);

// A property of the programs that the input broke: says so and aborts, so that
// libFuzzer keeps the input.
void Require(bool holds, std::string_view what);

// A file of the sample ledger that make-seeds.sh wrote, for the files a target keeps
// as they are beside the one it mutates.
std::string SampleFile(std::string_view name);
// The folder emptied and given the sample ledger's SCR.TFD, LEDGER.TFD, INDEX.TFD and
// TRANJRNL.TFD, with `bytes` in place of the one named `mutated` (or beside them).
void PutSampleLedger(FuzzFolder& folder, std::string_view mutated, std::span<const uint8_t> bytes);

}  // namespace tf
