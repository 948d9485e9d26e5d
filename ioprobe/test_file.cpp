// The station's test file: named after its NetWare connection, or the first free
// number, created at start and deleted when the program ends.
#include <cstdio>

#include "changes/rollback.h"
#include "ioprobe/ioprobe.h"

namespace tf {

namespace {

constexpr int LastFreeNumber = 99;

std::string HostPathOf(Dos& dos, std::string_view name) {
  std::string path;
  return dos.files->Resolve(name, path).ok() ? path : std::string(name);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The error window, the reason for standard error, and the end.
[[noreturn]] void CannotCreateTestFile(Probe& p, std::string reason) {
  p.dos.endNotes.Set(TestFileNoteKind, std::move(reason));
  ShowErrorWindow(p, ErrorTestFileCreate);
  CursorToThePromptsPlace(p);
  EndProgram(1);
}

}  // namespace

bool FileThere(Dos& dos, std::string_view name) {
  // A file that cannot be opened for reading is still there.
  FileHandle h;
  const DosResult r = DosOpen(dos, name, OpenMode::ReadOnly, h);
  if (r.ok()) {
    DosClose(dos, h);
    return true;
  }
  return r.code == DosAccessDenied;
}

std::string TestFileName(int number) {
  char name[16];
  std::snprintf(name, sizeof name, "TESTFILE.%03d", number);
  return name;
}

void CreateTestFile(Probe& p) {
  int number = 0;
  // A station with no connection (not logged in) takes a free number as without IPX.
  if (p.station.ipxAnswers && p.station.connectionNumber > 0) {
    number = p.station.connectionNumber;
  } else {
    for (int n = 1; n <= LastFreeNumber && number == 0; ++n) {
      if (!FileThere(p.dos, TestFileName(n))) number = n;
    }
  }
  if (number == 0) {
    CannotCreateTestFile(p, "cannot create a test file: " + TestFileName(1) + " to " + TestFileName(LastFreeNumber) +
                                " are all taken in " + FolderOf(HostPathOf(p.dos, TestFileName(1))));
  }
  FileHandle h;
  const DosResult r = DosCreate(p.dos, TestFileName(number), h);
  if (!r.ok()) {
    CannotCreateTestFile(p, "cannot create the test file " + HostPathOf(p.dos, TestFileName(number)) + ": " +
                                DosResultReason(r));
  }
  DosClose(p.dos, h);
  p.testFileName = TestFileName(number);
}

void EndIoprobe(Probe& p) {
  if (p.testFile.isOpen()) DosClose(p.dos, p.testFile);
  if (!p.testFileName.empty()) DosDelete(p.dos, p.testFileName);
  p.testFileName.clear();
  // The screen is left as it is, so its results stay in the terminal.
  CursorToThePromptsPlace(p);
  p.dos.screen.cursorVisible = true;
  EndProgram(0);
}

}  // namespace tf
