#include <cstdio>
#include <cstdlib>

#include "openlist/openlist.h"
#include "platform/dos.h"
#include "platform/output_check.h"
#include "platform/program_info.h"

namespace {

const tf::ProgramHelp Help{
    "openlist", "openlist [/?]",
    "Lists every connection of the default NetWare file server with its user and open files.",
    "/? or -? prints the program's own usage text. Needs console privileges on the\n"
    "server. The output pauses every page for a key.\n"
    "\n"
    "Environment:\n"
    "  NETWARE_SERVER=FILE  the emulated file server, described in FILE (see the\n"
    "                       manual page; an example is installed with the documents)\n"
    "  DOS_KEYS=FILE        the keys for paging come from FILE\n"
    "\n"
    "Exit status: 0 after the listing or a start message; 1 when the listing could\n"
    "not be written; 2 when the server file is missing or damaged, or the key\n"
    "script cannot be read.\n"};

}  // namespace

// A line program: the console, keys for paging and the NetWare shell.
int main(int argc, char** argv) {
  if (auto status = tf::AnswerHelpOrVersion(argc, argv, Help)) return *status;
  tf::InstallHangUpSignals();
  tf::RealClock clock;
  tf::StdioLineBackend backend;
  tf::LineConsole console{&backend, &clock};
  std::unique_ptr<tf::ScriptKeyboard> keys;
  const char* keysPath = std::getenv("DOS_KEYS");
  if (keysPath != nullptr && *keysPath != '\0') {
    std::string error;
    keys = tf::LoadKeyScript(keysPath, error);
    if (!keys) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
    console.keys = keys.get();
  }
  tf::NetWareShell shell(tf::NetWareServerFileFromEnvironment());
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int status = tf::RunLineProgram(console, [&] { return tf::RunOpenlist(args, console, shell); });
  return tf::EndWithOutput(status, "openlist", backend.WriteError());
}
