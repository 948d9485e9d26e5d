/*
 * Sets up the console, the optional key script and the NetWare shell, then runs the listing
 * through RunLineProgram. The listing goes to the console, while errors and advice go to standard
 * error. The exit status is settled last, once it is known whether the output could be written.
 */
#include <cstdio>
#include <cstdlib>
#include <string>

#include "openlist/openlist.h"
#include "platform/dos/dos.h"
#include "platform/host/output_check.h"
#include "platform/host/program_info.h"

namespace {

const tf::ProgramHelp Help{
    "openlist", "openlist [/?]",
    "Lists every connection of the default NetWare file server with its user and open files.",
    "/? or -? prints the program's own usage text. Needs console privileges on the\n"
    "server. On a terminal, or with DOS_KEYS set, the output pauses every page for a\n"
    "key; into a file or a pipe it is the whole listing under one heading.\n"
    "\n"
    "Environment:\n"
    "  NETWARE_SERVER=FILE  the emulated file server, described in FILE (see the\n"
    "                       manual page; an example is installed with the documents)\n"
    "  DOS_KEYS=FILE        pages, with the keys for paging from FILE (set but empty:\n"
    "                       from standard input)\n"
    "\n"
    "Exit status: 0 after the listing, a start message, a hang-up or the end of the\n"
    "keys; 1 after Ctrl-C at the paging prompt, or when the listing could not be\n"
    "written; 2 when the server file is missing or damaged, or the key script cannot\n"
    "be read.\n"};

}  // namespace

// A line program: the console, keys for paging and the NetWare shell.
int main(int argc, char** argv) {
  // Answered before the key script or the server file is looked at, so help works without either.
  if (auto status = tf::AnswerHelpOrVersion(argc, argv, Help)) return *status;
  tf::InstallHangUpSignals();
  tf::RealClock clock;
  tf::StdioLineBackend backend;
  tf::LineConsole console{&backend, &clock};
  std::unique_ptr<tf::ScriptKeyboard> keys;
  const char* keysPath = std::getenv("DOS_KEYS");
  // An empty value loads no script but still turns paging on below, where only a null pointer
  // counts as unset.
  if (keysPath != nullptr && *keysPath != '\0') {
    std::string error;
    keys = tf::LoadKeyScript(keysPath, error);
    if (!keys) {
      std::fprintf(stderr, "openlist: %s\n", error.c_str());
      return 2;
    }
    // The console only borrows the keyboard, so its owner is declared outside this block to last
    // through the run.
    console.keys = keys.get();
  }
  tf::NetWareShell shell(tf::NetWareServerFileFromEnvironment(),
                         [](const std::string& message) { std::fprintf(stderr, "openlist: %s\n", message.c_str()); });
  // Drops the program name; with argc 0 the range is simply empty.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Pages are for a person at the terminal, or for the keys a script gives.
  const bool pages = backend.OutputIsTerminal() || keysPath != nullptr;
  // Kept outside the lambda, which returns only the status, so that the advice can still be read
  // after the run.
  tf::OpenlistOutcome outcome;
  const int status = tf::RunLineProgram(console, [&] {
    outcome = tf::RunOpenlist(args, console, shell, pages);
    return outcome.status;
  });
  if (!outcome.advice.empty()) std::fprintf(stderr, "openlist: %s\n", outcome.advice.c_str());
  return tf::EndWithOutput(status, "openlist", backend.WriteError());
}
