// What a user needs once a full-screen program has ended and the terminal is its own
// again (where the books were looked for, where the printouts went, what to do next):
// one line each on standard error, written by RunProgram after the last screen is
// restored, so they never disturb a screen and always stand above the shell's prompt.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tf {

struct EndNotes {
  // A note of a kind already noted replaces it in its place, so a run that meets the
  // same thing twice says it once. The line has no program name and no line end.
  void Set(std::string_view kind, std::string line);
  void Drop(std::string_view kind);  // the thing was put right later in the run
  bool Has(std::string_view kind) const;
  // Every note as "NAME: LINE\n" (just "LINE\n" without a name), in the order noted.
  std::string Text(std::string_view programName) const;

  std::vector<std::pair<std::string, std::string>> notes;  // kind, line
};

}  // namespace tf
