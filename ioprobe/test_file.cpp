// The station's test file: named after its NetWare connection, or the first free
// number, created at start and deleted when the program ends.
#include <cstdio>

#include "ioprobe/ioprobe.h"

namespace tf {

namespace {

constexpr int LastFreeNumber = 99;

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
  FileHandle h;
  if (number == 0 || !DosCreate(p.dos, TestFileName(number), h).ok()) {
    ShowErrorWindow(p, ErrorTestFileCreate);
    ClearWholeScreen(p, 7, 0);
    EndProgram(1);
  }
  DosClose(p.dos, h);
  p.testFileName = TestFileName(number);
}

void EndIoprobe(Probe& p) {
  if (p.testFile.isOpen()) DosClose(p.dos, p.testFile);
  if (!p.testFileName.empty()) DosDelete(p.dos, p.testFileName);
  p.testFileName.clear();
  ClearWholeScreen(p, 7, 0);
  p.dos.screen.cursorVisible = true;
  EndProgram(0);
}

}  // namespace tf
