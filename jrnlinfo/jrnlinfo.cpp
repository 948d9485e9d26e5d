#include "jrnlinfo/jrnlinfo.h"

namespace tf {

int RunJrnlinfo(std::span<const std::string> args, LineConsole& console, Dos& dos) {
  LineLowVideo(console);
  LineWriteLn(console, "This displays information about a Tallyfold ");
  LineWriteLn(console, "Transaction Journal file.");

  std::string candidate = args.empty() ? std::string() : args[0].substr(0, JournalNameLength);
  std::string name;
  if (FindJournalFile(console, dos, candidate, name) == NameStatus::InputEnded) {
    return InputEndedStatus;
  }
  // The name as given opens the file (a host path is case-sensitive); only the
  // report shows it upper-cased.
  const std::string upperName = UpperCaseName(name);
  JournalSummary summary;
  const DosResult read = ReadJournalSummary(dos, name, summary);
  if (!read.ok()) {
    WriteRunTimeError(console, read, upperName);
    return RunTimeErrorStatus(read.code);
  }
  WriteJournalReport(console, upperName, summary);
  return 0;
}

std::string UpperCaseName(std::string_view name) {
  std::string upper(name);
  for (char& ch : upper) {
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
  }
  return upper;
}

}  // namespace tf
