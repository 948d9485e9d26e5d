// The station's test file: named after its NetWare connection, or the first free
// number, created at start and deleted when the program ends.
#include <cstdio>

#include "changes/rollback.h"
#include "ioprobe/ioprobe.h"
#include "platform/net/netware.h"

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

// The test file, emptied and held by an exclusive lock for the whole program; a lock
// violation when another station holds it. One that nobody holds was left by a station
// that died, and is taken over.
DosResult TakeTestFile(Probe& p, const std::string& name) {
  FileHandle h;
  DosResult r = DosOpen(p.dos, name, OpenMode::ReadWrite, h);
  if (r.code == DosFileNotFound) r = DosCreate(p.dos, name, h);
  if (!r.ok()) return r;
  r = LockWholeFile(*p.dos.files, h, FileLock::Exclusive);
  // A file system without locks cannot tell: the file is this station's.
  if (r.code != DosLockViolation) r = DosTruncate(p.dos, h, 0);
  if (!r.ok()) {
    DosClose(p.dos, h);
    return r;
  }
  p.testFileHold = h;
  p.testFileName = name;
  return r;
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
  // A station with no connection (not logged in) takes a free number as without IPX.
  if (p.station.ipxAnswers && p.station.connectionNumber > 0) {
    const std::string name = TestFileName(p.station.connectionNumber);
    const DosResult r = TakeTestFile(p, name);
    if (r.code == DosLockViolation) {
      CannotCreateTestFile(p, name + " is in use by another station with station number " +
                                  std::to_string(p.station.connectionNumber) +
                                  ": give each station its own number (the station line of the NETWARE_SERVER file " +
                                  NetWareServerFileFromEnvironment() + ")");
    }
    if (!r.ok()) {
      CannotCreateTestFile(p, "cannot create the test file " + HostPathOf(p.dos, name) + ": " + DosResultReason(r));
    }
    return;
  }
  for (int n = 1; n <= LastFreeNumber; ++n) {
    if (FileThere(p.dos, TestFileName(n))) continue;
    const DosResult r = TakeTestFile(p, TestFileName(n));
    if (r.ok()) return;
    // Another station starting at the same moment took this number first.
    if (r.code == DosLockViolation) continue;
    CannotCreateTestFile(p, "cannot create the test file " + HostPathOf(p.dos, TestFileName(n)) + ": " +
                                DosResultReason(r));
  }
  CannotCreateTestFile(p, "cannot create a test file: " + TestFileName(1) + " to " + TestFileName(LastFreeNumber) +
                              " are all taken in " + FolderOf(HostPathOf(p.dos, TestFileName(1))));
}

void RemoveTestFile(Probe& p) {
  if (p.testFile.isOpen()) DosClose(p.dos, p.testFile);
  if (!p.testFileName.empty()) DosDelete(p.dos, p.testFileName);
  // The lock goes last, so no station takes the file while it is still there.
  if (p.testFileHold.isOpen()) DosClose(p.dos, p.testFileHold);
  p.testFileName.clear();
}

void EndIoprobe(Probe& p) {
  RemoveTestFile(p);
  // The screen is left as it is, so its results stay in the terminal.
  CursorToThePromptsPlace(p);
  p.dos.screen.cursorVisible = true;
  EndProgram(0);
}

}  // namespace tf
