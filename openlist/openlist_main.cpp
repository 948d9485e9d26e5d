#include <cstdio>
#include <cstdlib>

#include "openlist/openlist.h"
#include "platform/dos.h"

// A line program: the console, keys for paging and the NetWare shell.
int main(int argc, char** argv) {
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
  return tf::RunLineProgram(console, [&] { return tf::RunOpenlist(args, console, shell); });
}
