/*
 * Builds the help and version texts and answers those two options before a program does its own
 * work. AnswerHelpOrVersion assembles the help from the program's ProgramHelp plus the shared
 * environment sections, which are added according to its flags.
 */
#include "platform/host/program_info.h"

#include <cstdio>
#include <string>

#ifndef TF_VERSION
#error "TF_VERSION is set by the build"
#endif

namespace tf {

const std::string_view ScreenProgramEnvironment =
    "Environment:\n"
    "  DOS_DRIVE_X=DIR    drive letter X is the folder DIR (drive C: the working folder)\n"
    "  DOS_DISPLAY=mono   a monochrome display\n"
    "  DOS_KEYS=FILE      keys come from FILE (script mode, nothing drawn)\n"
    "  DOS_SCREEN=FILE    the last screen is written to FILE at the end\n"
    "  DOS_CLOCK=YYYY-MM-DDTHH:MM:SS   a virtual clock starting then (1980 to 2099)\n"
    "  DOS_SOUND=off      no terminal bell\n";

const std::string_view PrinterEnvironment =
    "Printer:\n"
    "  DOS_LPT1=FILE      printed bytes are appended to FILE (default LPT1.PRN)\n"
    "  DOS_LPT1='|CMD'    printed bytes are fed to the command CMD\n";

// TF_VERSION has to expand to a string, not a bare number, to convert here.
std::string_view SuiteVersion() { return TF_VERSION; }

std::string VersionText(std::string_view programName) {
  return std::string(programName) + " (Tallyfold suite) " + std::string(SuiteVersion()) +
         "\nThe screens, keys and data files of Tallyfold " + std::string(ScreensVersion) + ", as they were.\n";
}

// A returned 0 is the exit status of a program that has already answered; nullopt means carry on.
// The first match wins, so "--version --help" prints only the version.
std::optional<int> AnswerHelpOrVersion(int argc, char** argv, const ProgramHelp& help) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Whatever follows "--" is an operand, so a file named --help can still be given.
    if (arg == "--") break;
    if (arg == "--version") {
      std::fputs(VersionText(help.name).c_str(), stdout);
      return 0;
    }
    if (arg == "--help") {
      std::string text = "Usage: " + std::string(help.synopsis) + "\n" + std::string(help.purpose) + "\n\n" +
                         std::string(help.details);
      // Details may come with or without a final newline; the blank line before "Options:" appears
      // either way.
      if (!text.ends_with('\n')) text += '\n';
      text += "\nOptions:\n  --help             this text\n  --version          the version\n";
      if (help.prints) text += "\n" + std::string(PrinterEnvironment);
      if (help.fullScreen) text += "\n" + std::string(ScreenProgramEnvironment);
      text += "\nSee the manual page: man " + std::string(help.name) + "\n";
      std::fputs(text.c_str(), stdout);
      return 0;
    }
  }
  return std::nullopt;
}

}  // namespace tf
