// Every program's --help and manual page say every exit status the program can give,
// and the settings that a program cannot use do end it with status 2, as they say.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <regex>

#include "tests/support/binary_run.h"
#include "tests/support/test_dos.h"

namespace tf {
namespace {

struct ProgramStatuses {
  const char* program;
  const char* manualPage;  // in the source folder
  std::vector<std::string> statuses;  // "N": the code of "Runtime error N"; 141: SIGPIPE
};

const ProgramStatuses Programs[] = {
    {"tfd", "tfd/tfd.1", {"0", "1", "2", "N"}},
    {"tfdstart", "startup/tfdstart.1", {"0", "1", "2", "N"}},
    {"ioprobe", "ioprobe/ioprobe.1", {"0", "1", "2"}},
    {"jrnlinfo", "jrnlinfo/jrnlinfo.1", {"0", "1", "2", "N", "141"}},
    {"openlist", "openlist/openlist.1", {"0", "1", "2"}},
    {"nbroster", "nbroster/nbroster.1", {"0", "1", "2"}},
    {"lptview", "printout/lptview.1", {"0", "1", "2", "141"}},
    {"makeledger", "sample/makeledger.1", {"0", "1", "2", "141"}},
    {"tfdexport", "export/tfdexport.1", {"0", "1", "2", "141"}},
    {"tfdreport", "tfdreport/tfdreport.1", {"0", "1", "2", "141"}},
    {"tfdbooks", "tfdbooks/tfdbooks.1", {"0", "1", "2", "141"}},
    {"tfdbank", "tfdbank/tfdbank.1", {"0", "1", "2", "N", "141"}},
    {"tfdweb", "tfdweb/tfdweb.1", {"0", "1", "2"}},
};

// The paragraph of --help that starts with "Exit status:".
std::string HelpExitStatus(const std::string& help) {
  const size_t at = help.find("Exit status:");
  if (at == std::string::npos) return "";
  return help.substr(at, help.find("\n\n", at) - at);
}

// The EXIT STATUS section of a manual page, without its font changes.
std::string ManualExitStatus(const std::string& page) {
  const size_t at = page.find(".SH EXIT STATUS");
  if (at == std::string::npos) return "";
  const std::string section = page.substr(at + 15, page.find("\n.SH", at + 1) - at - 15);
  return std::regex_replace(section, std::regex(R"(\\f[BIRP])"), "");
}

bool Names(const std::string& text, const std::string& status) {
  return std::regex_search(text, std::regex("(^|[^A-Za-z0-9])" + status + "($|[^A-Za-z0-9])"));
}

TEST(ExitStatusDocs, EveryHelpAndManualPageListsEveryStatusItsProgramGives) {
  const char* source = std::getenv("TF_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  for (const ProgramStatuses& p : Programs) {
    BinaryRun run;
    run.program = BinaryPath(p.program);
    run.args = {"--help"};
    const BinaryOutcome help = RunBinary(run);
    ASSERT_EQ(help.status, 0) << p.program;
    const std::string fromHelp = HelpExitStatus(help.output);
    const std::string fromPage = ManualExitStatus(ReadHostFile(std::string(source) + "/" + p.manualPage));
    EXPECT_FALSE(fromHelp.empty()) << p.program << " --help says no exit status";
    EXPECT_FALSE(fromPage.empty()) << p.manualPage << " has no EXIT STATUS";
    for (const std::string& status : p.statuses) {
      EXPECT_TRUE(Names(fromHelp, status)) << p.program << " --help, status " << status << ":\n" << fromHelp;
      EXPECT_TRUE(Names(fromPage, status)) << p.manualPage << ", status " << status << ":\n" << fromPage;
    }
  }
}

// The program's status when its standard output is a pipe whose reader is gone.
int StatusIntoAClosedPipe(const std::string& program, const std::vector<std::string>& args, const std::string& dir) {
  int ends[2];
  if (::pipe(ends) != 0) return -1;
  ::close(ends[0]);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(ends[1], STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(ends[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// As the manual pages say: into a closed pipe an output tool ends by SIGPIPE (141).
TEST(ExitStatusDocs, AnOutputToolEndsBySigpipeIntoAClosedPipe) {
  TempDir dir;
  BinaryRun make;
  make.program = BinaryPath("makeledger");
  make.args = {"--sample", dir.File("books")};
  ASSERT_EQ(RunBinary(make).status, 0);
  WriteHostFile(dir.File("LPT1.PRN"), "TRIAL BALANCE\r\n\f");
  struct Case {
    const char* program;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"tfdreport", {"--trial-balance", "books"}}, {"tfdexport", {"--csv", "books"}},
      {"lptview", {"--text", "LPT1.PRN"}},          {"makeledger", {"--sample", "again"}},
  };
  for (const Case& c : cases) EXPECT_EQ(StatusIntoAClosedPipe(BinaryPath(c.program), c.args, dir.path()), 141) << c.program;
}

TEST(ExitStatusDocs, ASettingAProgramCannotUseEndsItWithStatus2AndSaysWhich) {
  TempDir dir;
  ::mkdir(dir.File("keys").c_str(), 0755);
  WriteHostFile(dir.File("server.txt"), "bogus line\n");
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* name;
    std::string value;
  };
  const Case cases[] = {
      {"tfd", {}, "DOS_DISPLAY", "grey"},
      {"tfdstart", {}, "DOS_KEYS", dir.File("keys")},
      {"ioprobe", {}, "NETWARE_SERVER", dir.File("server.txt")},
      {"jrnlinfo", {"TRANJRNL.TFD"}, "DOS_FLUSH", "sometimes"},
      {"tfdreport", {"--trial-balance"}, "DOS_CLOCK", "1979-12-31T23:59:59"},
      {"tfdbank", {"import", "july.csv", "--rules", "bank.rules"}, "DOS_CLOCK", "2100-01-01T00:00:00"},
      {"tfdweb", {"--listen", "127.0.0.1:0"}, "DOS_CLOCK", "1979-12-31T23:59:59"},
  };
  for (const Case& c : cases) {
    BinaryRun run;
    run.program = BinaryPath(c.program);
    run.args = c.args;
    run.directory = dir.path();
    // A virtual clock, so that ioprobe's opening pause takes no time; the case's own
    // setting comes after it and wins.
    run.environment = {{"DOS_CLOCK", "2025-01-15T17:00:00"}, {c.name, c.value}};
    const BinaryOutcome o = RunBinary(run);
    EXPECT_EQ(o.status, 2) << c.program << " " << c.name << "\n" << o.errors;
    EXPECT_NE(o.errors.find(c.value), std::string::npos) << c.program << "\n" << o.errors;
  }
}

}  // namespace
}  // namespace tf
