// --help and --version, the same for every program and tool of the suite: answered
// before anything else, so asking for help never opens a file or takes the screen.
#pragma once
#include <optional>
#include <string_view>

namespace tf {

struct ProgramHelp {
  std::string_view name;      // "tfd"
  std::string_view synopsis;  // "tfd" or "jrnlinfo [FILE]"
  std::string_view purpose;   // one line: what the program is
  std::string_view details;   // arguments, environment, files: lines of text
  bool fullScreen = false;    // adds the environment of the full-screen programs
  bool prints = false;        // adds the printer settings
};

// The environment of the full-screen programs (drives, keys, screen, clock, printer).
extern const std::string_view ScreenProgramEnvironment;
extern const std::string_view PrinterEnvironment;

std::string_view SuiteVersion();
// The version whose screens, keys and data files the programs keep, as their title
// screens show it.
inline constexpr std::string_view ScreensVersion = "1.11";
// What --version prints: the program, the suite's version, and the version kept.
std::string VersionText(std::string_view programName);

// When an argument (before a "--") is --help or --version, prints the answer to
// standard output and gives the exit status 0; otherwise nothing.
std::optional<int> AnswerHelpOrVersion(int argc, char** argv, const ProgramHelp& help);

}  // namespace tf
