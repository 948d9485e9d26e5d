/*
 * Runs a command inside a private tmux server and lets a test type to it, read its screen and
 * learn how it ended. Start writes a shell script that the pane runs, and the script leaves its
 * results as files in the session's temporary directory: terminal settings from before and after,
 * and the exit status. WaitForExit and TerminalSettingsRestored read those files, while the other
 * calls mostly run the tmux client once each through Tmux. Nothing is pushed to the test, so
 * waiting is done by polling against a steady clock.
 */
#include "tests/support/tmux_session.h"

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace tf {

namespace {

constexpr int PollMs = 50;

// Runs a program (no shell) and collects its standard output.
bool RunAndCapture(const std::vector<std::string>& argv, std::string* output) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return false;
  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return false;
  }
  if (pid == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  // Read to the end before waitpid: a child with more output than the pipe holds would block on
  // writing while we waited for it to exit.
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) out.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (output) *output = out;
  // A child ended by a signal or with a nonzero status counts as failure, though its output has
  // been handed over.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  DIR* proc = ::opendir("/proc");
  if (!proc) return children;
  while (dirent* e = ::readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t close = line.rfind(')');
    // In "12 (a) S 7" the bracket is at 5, the state at 7 and the parent's pid at 9, hence the
    // offset of 4. The last bracket counts because a name may contain some too.
    if (close == std::string::npos || close + 4 > line.size()) continue;
    // After "pid (name) " come the state and the parent's pid.
    long ppid = std::strtol(line.c_str() + close + 4, nullptr, 10);
    if (ppid == parent) children.push_back(static_cast<pid_t>(pid));
  }
  ::closedir(proc);
  return children;
}

bool Elapsed(std::chrono::steady_clock::time_point start, int timeoutMs) {
  return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs);
}

}  // namespace

std::string ShellQuote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new one opened: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

TmuxSession::TmuxSession() {
  // The temporary directory's name is unique, so it names the private server too.
  socket_ = "tf-" + dir_.path().substr(dir_.path().find_last_of('/') + 1);
}

TmuxSession::~TmuxSession() {
  // Runs before dir_ is destroyed, so the configuration file named on the command line still
  // exists.
  if (started_) Tmux({"kill-server"});
}

bool TmuxSession::Tmux(const std::vector<std::string>& args, std::string* output) {
  // -u: the pane speaks UTF-8 whatever the locale the tests run in.
  std::vector<std::string> argv = {"tmux", "-u", "-L", socket_, "-f", dir_.File("tmux.conf")};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunAndCapture(argv, output);
}

bool TmuxSession::Start(const std::string& command, const std::map<std::string, std::string>& environment,
                        const std::string& workingDirectory, int columns, int rows) {
  WriteHostFile(dir_.File("tmux.conf"),
                "set -g status off\n"
                "set -g default-terminal tmux-256color\n"
                "set -g escape-time 10\n");
  // Clears the DOS_ variables inherited from the test run, so that the command sees only those
  // passed in environment.
  std::string script = "for v in $(env | sed -n 's/^\\(DOS_[A-Za-z0-9_]*\\)=.*/\\1/p'); do unset \"$v\"; done\n"
                       "unset TMUX\n"
                       "export LC_ALL=C.UTF-8\n";  // a test may set another locale below
  // Values are quoted but names are not, so names must be valid shell identifiers.
  for (const auto& [name, value] : environment) script += "export " + name + "=" + ShellQuote(value) + "\n";
  // A failed cd ends the script before any status is written, and WaitForExit then gives nothing.
  script += "cd " + ShellQuote(workingDirectory) + " || exit 99\n";
  script += "stty -g > " + ShellQuote(dir_.File("stty.before")) + "\n";
  script += command + "\n";
  // $? must be read straight after the command. The number goes to a temporary name and is renamed
  // last, so once "status" exists it is complete and stty.after is already written.
  script += "echo $? > " + ShellQuote(dir_.File("status.tmp")) + "\n";
  script += "stty -g > " + ShellQuote(dir_.File("stty.after")) + "\n";
  script += "mv " + ShellQuote(dir_.File("status.tmp")) + " " + ShellQuote(dir_.File("status")) + "\n";
  // The pane stays alive after the command: tmux may drop the last output of a pane
  // whose process has gone.
  script += "exec sleep 100000\n";
  WriteHostFile(dir_.File("run.sh"), script);
  started_ = Tmux({"new-session", "-d", "-s", "test", "-x", std::to_string(columns), "-y", std::to_string(rows),
                   "-c", workingDirectory, "sh " + ShellQuote(dir_.File("run.sh"))});
  // The log collects what the pane prints from here on, escape sequences included, for RawOutput.
  if (started_) Tmux({"pipe-pane", "-o", "-t", "test", "cat >> " + ShellQuote(dir_.File("output.log"))});
  return started_;
}

std::string TmuxSession::RawOutput() { return ReadHostFile(dir_.File("output.log")); }

bool TmuxSession::SendKeys(const std::vector<std::string>& keyNames) {
  std::vector<std::string> args = {"send-keys", "-t", "test"};
  args.insert(args.end(), keyNames.begin(), keyNames.end());
  return Tmux(args);
}

// With -l the text is typed as it is: "Enter" is five letters here, but one key in SendKeys.
bool TmuxSession::SendText(std::string_view text) { return Tmux({"send-keys", "-t", "test", "-l", std::string(text)}); }

bool TmuxSession::Resize(int columns, int rows) {
  return Tmux({"resize-window", "-t", "test", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::string TmuxSession::Capture() {
  std::string out;
  Tmux({"capture-pane", "-p", "-t", "test"}, &out);
  return out;
}

std::vector<std::string> TmuxSession::CaptureLines() {
  std::vector<std::string> lines;
  std::string line;
  for (char ch : Capture()) {
    if (ch == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += ch;
    }
  }
  // Keeps a last line that has no newline; blank lines between others are kept as well.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string TmuxSession::CaptureStyled() {
  std::string out;
  Tmux({"capture-pane", "-p", "-e", "-t", "test"}, &out);
  return out;
}

bool TmuxSession::WaitForText(std::string_view text, int timeoutMs) {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    // Looks before checking the time, so a timeout of 0 still gets one look. The capture has a
    // newline after each screen row, so text that runs over two rows is not found.
    if (Capture().find(text) != std::string::npos) return true;
    if (Elapsed(start, timeoutMs)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
  }
}

std::optional<int> TmuxSession::WaitForExit(int timeoutMs) {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (HostFileExists(dir_.File("status"))) return std::atoi(ReadHostFile(dir_.File("status")).c_str());
    if (Elapsed(start, timeoutMs)) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
  }
}

// The pane's process is the shell running run.sh, and the command is its child. After the command,
// exec turns that same process into sleep, which has no children, so the list is then empty.
std::vector<int> TmuxSession::CommandPids() {
  std::string pid;
  if (!Tmux({"display-message", "-p", "-t", "test", "#{pane_pid}"}, &pid)) return {};
  std::vector<int> pids;
  for (pid_t child : ChildrenOf(static_cast<pid_t>(std::atol(pid.c_str())))) pids.push_back(int(child));
  return pids;
}

bool TmuxSession::Signal(int signalNumber) {
  bool sent = false;
  // kill stands before "|| sent" so that every child gets the signal even after one success.
  for (int child : CommandPids()) sent = ::kill(pid_t(child), signalNumber) == 0 || sent;
  return sent;
}

bool TmuxSession::TerminalSettingsRestored() {
  std::string before = ReadHostFile(dir_.File("stty.before"));
  // Without the check for empty, two missing files would compare as equal. The second file appears
  // only when the command has ended, so call this after WaitForExit.
  return !before.empty() && before == ReadHostFile(dir_.File("stty.after"));
}

bool TmuxSession::AlternateScreenOn() {
  std::string flag;
  Tmux({"display-message", "-p", "-t", "test", "#{alternate_on}"}, &flag);
  // tmux ends its answer with a newline, so only the first character is compared; a failed call
  // leaves flag empty and gives false.
  return flag.rfind("1", 0) == 0;
}

}  // namespace tf
