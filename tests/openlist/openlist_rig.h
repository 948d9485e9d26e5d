// OPENLIST run in process over a server file, with the console's output kept.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "openlist/openlist.h"
#include "tests/support/test_dos.h"

namespace tf {

struct OpenlistRig {
  TempDir dir;
  TestLineBackend backend;
  LineConsole console{&backend, nullptr};
  std::vector<std::string> reports;  // the shell's damaged-file messages
  std::unique_ptr<NetWareShell> shell;

  // No text: no shell is loaded.
  explicit OpenlistRig(const std::string* serverText) {
    std::string path;
    if (serverText != nullptr) {
      path = ServerFile();
      WriteHostFile(path, *serverText);
    }
    shell = std::make_unique<NetWareShell>(path, [this](const std::string& m) { reports.push_back(m); });
  }
  explicit OpenlistRig(const std::string& serverText) : OpenlistRig(&serverText) {}

  std::string ServerFile() const { return dir.File("server.txt"); }

  int Run(const std::vector<std::string>& arguments = {}) {
    return RunLineProgram(console, [&] {
      outcome = RunOpenlist(arguments, console, *shell, pages);
      return outcome.status;
    });
  }

  bool pages = true;
  OpenlistOutcome outcome;
};

}  // namespace tf
