// IOPROBE: the file write and read throughput tester, for one station or several
// that start together through the queue file in the root of the current drive.
// Screen positions here are 0-based: rows 0-24, columns 0-79.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"

namespace tf {

// The largest record size the menu accepts; the transfer buffer is this large, so no
// transfer can go beyond it.
constexpr int MaxRecordSize = 32767;
constexpr int MaxRepetitions = 10000;
constexpr uint32_t MidnightTickCorrection = 0x1800B3;
constexpr int MinimumFreeForWrites = 4096;
constexpr int ProgressTicks = 18;
// The result line: row 16 from column 6 to the frame at column 78.
constexpr int ResultRow = 16;
constexpr int ResultColumn = 6;
constexpr size_t ResultWidth = 72;

constexpr const char* QueueFileName = "\\TESTFILE.QUE";
// Every station waiting for the signal holds a shared lock on this file; the station
// that gave the signal keeps it until it can lock this one alone, so that no waiting
// station misses a signal however short the signalling station's test.
constexpr const char* WaitFileName = "\\TESTFILE.WAI";

// Key codes as the menu sees them: a character's code, or the scan code of a key
// without one.
enum ProbeKey : int {
  KeyEnter = 13,
  KeyEscape = 27,
  KeyUpArrow = 72,
  KeyUpDigit = 56,  // "8"
  KeyDownArrow = 80,
  KeyDownDigit = 50,  // "2"
  KeyF1 = 59,
  KeyF2 = 60,
};

enum IoSetting : int { IoRead = 1, IoWrite = 2, IoAlternate = 3 };
enum FileSetting : int { FileSequential = 1, FileOverlay = 2 };
enum Manipulation : int { ManipulateIncrement = 1, ManipulateDecrement = 2, ManipulateRandom = 3, ManipulateSteady = 4 };

enum ProbeError : int {
  ErrorUndetermined = 0,
  ErrorOutOfSpace = 1,
  ErrorWriteFirst = 2,
  ErrorTestFileAccess = 3,
  ErrorTestFileCreate = 4,
};

struct ProbeParameters {
  bool repeat = false;
  int recordSize = 512;
  int repetitions = 1000;
  int io = IoWrite;
  int file = FileSequential;
  int manipulation = ManipulateSteady;
};

struct ProbeColours {
  int frame = 11, helpTitle = 14, helpText = 10, background = 5;
};

// What the NetWare shell tells this station; no shell: IPX does not answer.
struct NetWareStation {
  bool ipxAnswers = false;
  int connectionNumber = 0;
  std::string serverRevision;
};
NetWareStation AskNetWareShell(Dos& dos);

struct Probe {
  explicit Probe(Dos& d) : dos(d), buffer(MaxRecordSize) {}
  Dos& dos;
  ProbeColours colours;
  ProbeParameters params;
  int selected = 1;
  int previous = 1;
  int lastKey = 0;
  FileHandle queueFile;  // locked while this station's signal stands
  bool createdQueue = false;
  FileHandle waitFile;   // a shared lock on it while this station waits for a signal
  std::string testFileName;
  FileHandle testFile;
  FileHandle testFileHold;  // locked for the whole program: no other station takes the file
  bool writeRunStarted = false;  // a read-only run is refused until one has
  NetWareStation station;
  std::vector<uint8_t> buffer;  // never set: writes carry what it holds
};

// The whole program; it ends through EndProgram.
void RunIoprobe(Dos& dos);
// The end note (Dos::endNotes) of a test file that could not be made: its path and why.
constexpr const char* TestFileNoteKind = "test file";

// Cells, frames and sounds (probe_screen.cpp).
uint8_t Attribute(int foreground, int background);
void WriteAt(Probe& p, int row, int column, std::string_view text, int foreground, int background);
void FillArea(Probe& p, int top, int left, int bottom, int right, int foreground, int background);
void DoubleFrame(Probe& p, int top, int left, int bottom, int right, int foreground, int background);
void SingleFrame(Probe& p, int top, int left, int bottom, int right, int foreground, int background);
void ClearWholeScreen(Probe& p, int foreground, int background);
using SavedScreen = decltype(Screen::cells);
SavedScreen SaveScreen(const Probe& p);
void RestoreScreen(Probe& p, const SavedScreen& saved);
void Alert(Probe& p);
void Buzz(Probe& p);
int ReadProbeKey(Probe& p);  // waits; a pending hang-up ends the program here
// At every end: the terminal keeps the rows above the cursor (the results with them)
// and the shell's prompt comes on the last row.
void CursorToThePromptsPlace(Probe& p);

// Start-up screens (main_screen.cpp).
void ShowTitleScreen(Probe& p);
void ChooseColours(Probe& p);
void DrawMainScreen(Probe& p);
void ShowEnvironmentLine(Probe& p);
void ShowMenuLines(Probe& p);
std::string MenuLine(int option, std::string_view value);
std::string ValueText(const ProbeParameters& params, int option);

// Menu and option editing (menu.cpp, edit_option.cpp).
void ClearHelpPanel(Probe& p);
void ShowKeyHelp(Probe& p);
void HighlightSelection(Probe& p);
void RunMenu(Probe& p);  // returns when a test is to start
bool ParametersGiven(const ProbeParameters& params);
void EditOption(Probe& p, int option);

// Multi-station signal (multi_station.cpp): true when the test is to start. The station
// that gives the signal holds a lock on the queue file until its test ends, so a queue
// file that nobody holds was left by a station that died: it is stale.
bool WaitForAllStations(Probe& p);
enum class QueueState { Absent, Live, Stale };
QueueState LookAtQueueFile(Probe& p);  // a stale one is removed
// Removes this station's signal at once (a hang-up)...
void ReleaseQueueFile(Probe& p);
// ...or once every station that waited for it has seen it, or a key is pressed.
void ReleaseQueueFileOnceSeen(Probe& p);
void LeaveTheWaiters(Probe& p);

// Test file, errors, runs (test_file.cpp, error_window.cpp, test_run.cpp).
void CreateTestFile(Probe& p);
void RemoveTestFile(Probe& p);  // closed and deleted, its lock given up last
bool FileThere(Dos& dos, std::string_view name);  // as a directory search finds it
std::string TestFileName(int number);
void ShowErrorWindow(Probe& p, int error);
// Runs the test with its repetitions, then asks whether to go on; ends the
// program when the answer is no.
void RunTest(Probe& p);
void EndOfTestQuestion(Probe& p);
[[noreturn]] void EndIoprobe(Probe& p);  // deletes the test file and ends the program
void EndIfHangUp(Probe& p);  // a SIGTERM, SIGHUP or Ctrl-C that came ends the program

// Measurement (measure.cpp).

// The clocks of a run, from one reading of the fast clock after each transfer: the
// elapsed time at full resolution for the figures, and from it the BIOS tick count (for
// the progress display) and the DOS time's hundredths (for random sizes), the tick count
// and the time of day having been read once, when the run began.
class RunClock {
 public:
  explicit RunClock(Clock& clock);
  void Read();
  int64_t ElapsedNanoseconds() const { return now_ - start_; }
  uint32_t Ticks() const { return ticks_; }
  int Hundredths() const { return hundredths_; }

 private:
  Clock& clock_;
  int64_t start_ = 0, now_ = 0;
  uint32_t startTicks_ = 0, ticks_ = 0;
  int64_t startMsOfDay_ = 0;
  int hundredths_ = 0;
};

struct TickSampler {
  uint32_t previous = 0;
  uint32_t Sample(uint32_t now);  // ticks since the last sample, across midnight
};
struct Progress {
  uint32_t sinceDisplay = 0;  // ticks, for the pace of the display
  int64_t elapsedNs = 0;      // from the first sample to the last reading
  uint32_t totalBytes = 0;
  int ioCount = 0;
};
void ShowProgress(Probe& p, Progress& progress);
// Row 16's text from column 6, inside the frame: a rate too wide for the room left
// loses its decimals, then is given in MB/SEC (1024 KB), with and without them.
// Without elapsed time there is no rate.
std::string ResultLine(int64_t elapsedNs, int ioCount, uint32_t totalBytes);
// A finished run as one line of text for standard output when it is no terminal:
// "file=TESTFILE.001 io=write record=512 repetitions=1000 order=sequential
// sizes=steady transfers=1000 bytes=512000 seconds=0.001234 kb/sec=405.2".
std::string RunResultText(const ProbeParameters& m, std::string_view testFile, const Progress& g);
int BarLength(double kilobytesPerSecond);  // characters 176, 1 to 66
int SizeStep(int recordSize, int repetitions, int io);

// A number between 1 and the menu size: q times (the hundredths of the DOS time + 1),
// reading the time anew each time, then (hundredths x r) / 100 from one more reading,
// with q and r the quotient and remainder of (menu size - 1) by 100.
template <typename ReadHundredths>
int RandomRecordSize(ReadHundredths&& hundredths, int menuSize) {
  if (menuSize <= 1) return 1;
  const int d = menuSize - 1;
  const int q = d / 100;
  const int r = d % 100;
  int sum = 0;
  for (int i = 0; i < q; ++i) sum += hundredths() + 1;
  sum += hundredths() * r / 100;
  return 1 + sum;
}

}  // namespace tf
