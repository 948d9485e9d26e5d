#include "jrnlinfo/jrnlinfo.h"

namespace tf {

namespace {

bool CanOpen(Dos& dos, const std::string& name) {
  if (name.empty()) return false;  // DOS opens no file by an empty name
  FileHandle h;
  if (!DosOpen(dos, name, OpenMode::ReadOnly, h).ok()) return false;
  DosClose(dos, h);
  return true;
}

}  // namespace

NameStatus FindJournalFile(LineConsole& console, Dos& dos, std::string candidate,
                           std::string& name) {
  for (;;) {
    if (candidate.empty()) {
      LineWrite(console, "Name of file? (Ctrl-Break to quit) ");
      // One character more than the field holds tells a name that does not fit, which
      // cut short could name another file.
      if (LineReadLine(console, JournalNameLength + 1, candidate) == LineStatus::Ended) {
        // Nobody is left to type a name: stop instead of asking for ever.
        LineWriteLn(console);
        return NameStatus::InputEnded;
      }
      if (candidate.size() > JournalNameLength) {
        LineWriteLn(console, NameTooLongText);
        candidate.clear();
        continue;
      }
    }
    if (CanOpen(dos, candidate)) {
      name = candidate;
      return NameStatus::Found;
    }
    LineWriteLn(console, "File not found\a");
    candidate.clear();
  }
}

}  // namespace tf
