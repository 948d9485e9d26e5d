// Lists the kept copies of a ledger's books, puts one back in place of the books, or
// removes one.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/output_check.h"
#include "platform/host/program_info.h"
#include "platform/host/tool_machine.h"
#include "tfdbooks/books_tool.h"

namespace {

constexpr const char* Name = "tfdbooks";

// The exit statuses promised here are those of BooksNotWritten and BooksRefused, and the rule
// about the newest copy is kept by RemoveKeptCopyNamed; text and code have to change together.
constexpr const char* Details =
    "Commands:\n"
    "  list                  each kept copy: its name, the processing date and period of its\n"
    "                        books, its size; then the room the copies take\n"
    "  restore NAME          keeps the books as they stand as another copy, then puts the\n"
    "                        copy NAME in their place, all or nothing\n"
    "  remove NAME           removes the copy NAME (never the newest)\n"
    "\n"
    "  -C DIR, DIR           the folder of the books (default: DOS_DRIVE_C, else the working\n"
    "                        folder)\n"
    "\n"
    "tfd keeps a copy of SCR.TFD, LEDGER.TFD, INDEX.TFD and TRANJRNL.TFD in DIR/kept/ before\n"
    "every period close, year-end close and journal clearing, named for the processing date\n"
    "and what followed (\"kept/1990-01-15 before period close\"). A copy is a ledger folder:\n"
    "tfdreport, tfdexport and jrnlinfo read it as they read the books. restore and remove\n"
    "change the books as tfd does, so they are refused while tfd or tfdstart has them.\n"
    "Exit status: 0 done; 1 nothing was restored or removed because it could not be written\n"
    "(no room for the copy of the books, a failing disk), or a hang-up came before the\n"
    "restore began; 2 a wrong command line, no copy of that name, a copy that cannot be\n"
    "read, the newest copy named for removal, or the books in use by tfd or tfdstart.\n"
    "Into a pipe closed before the list ends (| head) it ends by SIGPIPE, as any filter\n"
    "does: status 141 in the shell.\n";

int Usage() {
  std::fputs(
      "usage: tfdbooks [-C DIR] list [DIR]\n"
      "       tfdbooks [-C DIR] restore NAME [DIR]\n"
      "       tfdbooks [-C DIR] remove NAME [DIR]\n",
      stderr);
  return tf::BooksRefused;
}

// An empty `dir` means that no folder was given: the parser uses that to refuse a second one, and
// main to choose the default.
struct CommandLine {
  std::string command, name, dir;
};

// Sorts the arguments into the -C folder and plain words, then checks the number of words against
// the command. False means the usage text is due; `c` may be partly filled by then.
bool ParseCommandLine(int argc, char** argv, CommandLine& c) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A -C at the very end has no value, so it falls to the dash test below and is refused.
    if (arg == "-C" && i + 1 < argc) {
      if (!c.dir.empty()) return false;
      c.dir = argv[++i];
      if (c.dir.empty()) return false;
    } else if (arg == "--") {
      // Takes all that is left as plain words, which lets a copy's name begin with a dash, as in
      // "remove -- -old". It also ends the outer loop.
      for (++i; i < argc; ++i) words.push_back(argv[i]);
    } else if (!arg.empty() && arg[0] == '-') {
      return false;
    } else {
      words.push_back(arg);
    }
  }
  if (words.empty()) return false;
  c.command = words[0];
  // The words a command needs, itself included, with 0 for an unknown command. One more word is
  // the folder: "restore NAME DIR" has 3 words, which is 2 + 1.
  const size_t named = c.command == "list" ? 1 : (c.command == "restore" || c.command == "remove") ? 2 : 0;
  if (named == 0 || words.size() < named || words.size() > named + 1) return false;
  if (named == 2) c.name = words[1];
  if (words.size() == named + 1) {
    // A folder given both by -C and as the last word is refused, even when the two are the same.
    if (!c.dir.empty()) return false;
    c.dir = words[named];
  }
  return named == 1 || !c.name.empty();
}

}  // namespace

int main(int argc, char** argv) {
  const tf::ProgramHelp help{Name, "tfdbooks [-C DIR] list | restore NAME | remove NAME [DIR]",
                             "Lists, restores and removes the copies of a Tallyfold ledger's books kept before "
                             "each change that cannot be taken back.",
                             Details};
  // Comes before the parser, which would refuse --help as an unknown option.
  if (auto status = tf::AnswerHelpOrVersion(argc, argv, help)) return *status;
  CommandLine c;
  if (!ParseCommandLine(argc, argv, c)) return Usage();
  if (c.dir.empty()) {
    const char* driveC = std::getenv("DOS_DRIVE_C");
    // A DOS_DRIVE_C that is set but empty counts as not set, and the working folder is used.
    c.dir = driveC && *driveC ? driveC : ".";
  }
  // Fails when the folder does not exist, so a mistyped name is refused before a machine is set
  // up. The result is allocated by the C library and has to be freed once copied.
  char* real = realpath(c.dir.c_str(), nullptr);
  if (!real) {
    std::fprintf(stderr, "%s: %s: %s\n", Name, c.dir.c_str(), std::strerror(errno));
    return tf::BooksRefused;
  }
  const std::string dir = real;
  std::free(real);
  // A hang-up is only noted: the restore either does not begin or runs to its end.
  tf::InstallHangUpSignals();
  tf::ToolMachine machine(dir, tf::DosDateTime{});
  // The last branch needs no test of its own, since the parser lets only the three commands
  // through.
  const tf::BooksOutcome o = c.command == "list"      ? tf::ListKeptCopies(machine.dos)
                             : c.command == "restore" ? tf::RestoreKeptCopy(machine.dos, c.name)
                                                      : tf::RemoveKeptCopyNamed(machine.dos, c.name);
  if (!o.notice.empty()) std::fprintf(stderr, "%s: %s: %s\n", Name, dir.c_str(), o.notice.c_str());
  if (!o.error.empty()) std::fprintf(stderr, "%s: %s\n", Name, o.error.c_str());
  tf::WriteAll(stdout, o.output);
  // Ends with the command's status through EndWithOutput, after the notice and the error have gone
  // to standard error, so a pipe on standard output receives only the output text.
  return tf::EndWithOutput(o.status, Name);
}
