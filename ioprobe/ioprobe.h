// IOPROBE: the file write and read throughput tester, for one station or several
// that start together through the queue file in the root of the current drive.
// Screen positions here are 0-based: rows 0-24, columns 0-79.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace tf {

// The largest record size the menu accepts; the transfer buffer is this large, so no
// transfer can go beyond it.
constexpr int MaxRecordSize = 32767;
constexpr int MaxRepetitions = 10000;
constexpr double TicksPerSecond = 18.2;
constexpr uint32_t MidnightTickCorrection = 0x1800B3;
constexpr int MinimumFreeForWrites = 4096;
constexpr int ProgressTicks = 18;

constexpr const char* QueueFileName = "\\TESTFILE.QUE";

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
  FileHandle queueFile;
  bool createdQueue = false;
  std::string testFileName;
  FileHandle testFile;
  bool writeRunStarted = false;  // a read-only run is refused until one has
  NetWareStation station;
  std::vector<uint8_t> buffer;  // never set: writes carry what it holds
};

// The whole program; it ends through EndProgram.
void RunIoprobe(Dos& dos);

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

// Multi-station signal (multi_station.cpp): true when the test is to start.
bool WaitForAllStations(Probe& p);
bool QueueFileExists(Probe& p);
void ReleaseQueueFile(Probe& p);

// Test file, errors, runs (test_file.cpp, error_window.cpp, test_run.cpp).
void CreateTestFile(Probe& p);
bool FileThere(Dos& dos, std::string_view name);  // as a directory search finds it
std::string TestFileName(int number);
void ShowErrorWindow(Probe& p, int error);
// Runs the test with its repetitions, then asks whether to go on; ends the
// program when the answer is no.
void RunTest(Probe& p);
void EndOfTestQuestion(Probe& p);
[[noreturn]] void EndIoprobe(Probe& p);  // deletes the test file and ends the program

// Measurement (measure.cpp).
struct TickSampler {
  uint32_t previous = 0;
  uint32_t Sample(uint32_t now);  // ticks since the last sample, across midnight
};
struct Progress {
  uint32_t sinceDisplay = 0;
  uint32_t totalTicks = 0;
  uint32_t totalBytes = 0;
  int ioCount = 0;
};
void ShowProgress(Probe& p, Progress& progress);
int BarLength(double kilobytesPerSecond);  // characters 176, 1 to 66
int SizeStep(int recordSize, int repetitions, int io);
int RandomRecordSize(Dos& dos, int menuSize);

}  // namespace tf
