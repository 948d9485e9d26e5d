/*
 * Starts the web view as a child process, talks HTTP to it over loopback and stops it again.
 * StartWebView reads the port from the child's first output line, HttpGet builds a request for
 * that port, and HttpExchange sends it and cuts the answer into status, headers and body.
 * StopWebView must follow a successful start, because it reaps the child and deletes the file that
 * collected its standard error. A separate helper runs the test program again in its own network
 * namespace.
 */
#include "tests/support/web_view.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/support/binary_run.h"

namespace tf {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as wait for ever. Past the deadline it
// gives 0, so poll only looks at what is already there.
int MillisecondsLeft(Clock::time_point deadline) {
  return int(std::max<long long>(
      0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

HttpReply HttpExchange(int port, const std::string& request, int timeoutMs) {
  HttpReply reply;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return reply;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return reply;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t sent = 0;
  while (sent < request.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
    // would end the test program.
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server may answer (and close) before it has read it all
    sent += size_t(n);
  }
  std::string all;
  char buffer[65536];
  // The answer ends with the connection, or after the body its Content-Length gives.
  size_t whole = std::string::npos;
  while (all.size() < whole) {
    if (whole == std::string::npos) {
      const size_t end = all.find("\r\n\r\n");
      if (end != std::string::npos) {
        HttpReply head;
        // Keeps the line end of the last header, but not the blank line after it.
        head.headers = all.substr(0, end + 2);
        const std::string length = HeaderValue(head, "Content-Length");
        // `whole` is the size of the entire answer: with the blank line's marker found at 80 and a
        // Content-Length of 20 it is 80 + 4 + 20 = 104 bytes. An answer to HEAD may state a length
        // without sending a body, so there the loop reads until the connection closes.
        if (!length.empty() && !request.starts_with("HEAD ")) whole = end + 4 + std::stoull(length);
        if (whole <= all.size()) break;
      }
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, MillisecondsLeft(deadline)) <= 0) break;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    all.append(buffer, size_t(n));
  }
  ::close(fd);
  const size_t end = all.find("\r\n\r\n");
  if (end == std::string::npos || !all.starts_with("HTTP/1.")) return reply;
  reply.headers = all.substr(0, end + 2);
  reply.body = all.substr(end + 4);
  // The status follows the 9 characters of "HTTP/1.1 ", and atoi stops at the space after it.
  reply.status = std::atoi(all.c_str() + 9);
  return reply;
}

HttpReply HttpGet(int port, const std::string& path, const std::string& headers, const std::string& method) {
  return HttpExchange(port, method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nConnection: close\r\n" + headers + "\r\n");
}

std::string HeaderValue(const HttpReply& r, const std::string& name) {
  std::istringstream lines(r.headers);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t colon = line.find(':');
    // The colon must stand exactly where the name ends, so "Content-Length" matches only a line
    // with its colon at index 14. This also passes over the status line and longer names that
    // begin the same way.
    if (colon == std::string::npos || colon != name.size()) continue;
    if (strncasecmp(line.c_str(), name.c_str(), name.size()) != 0) continue;
    // Skips the colon and at most one space; further blanks stay in the value.
    return line.substr(colon + 1 + (line.size() > colon + 1 && line[colon + 1] == ' '));
  }
  return {};
}

WebView StartWebView(std::vector<std::string> args, const std::vector<std::pair<std::string, std::string>>& environment,
                     int& status, std::string& errors) {
  WebView w;
  status = -1;
  bool listens = false;
  for (const std::string& a : args) listens = listens || a == "--listen";
  if (!listens) args.insert(args.begin(), {"--listen", "127.0.0.1:0"});
  char errorTemplate[] = "/tmp/tfdweb-errors-XXXXXX";
  const int errorFd = mkstemp(errorTemplate);
  w.errorFile = errorTemplate;
  int out[2];
  // The close-on-exec flag keeps the original pipe ends out of the new program; the copies dup2
  // makes do not carry the flag and stay open there.
  if (errorFd < 0 || pipe2(out, O_CLOEXEC) != 0) return w;
  const std::string program = BinaryPath("tfdweb");
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(errorFd, STDERR_FILENO);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit leaves without running the exit handlers and stream
    // flushes that belong to the parent.
    _exit(127);
  }
  // The parent must drop its write end, or the read below would never see the end of the pipe when
  // the child dies early.
  close(out[1]);
  close(errorFd);
  std::string line;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (line.find('\n') == std::string::npos) {
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, MillisecondsLeft(deadline)) <= 0) break;
    char c[256];
    const ssize_t n = ::read(out[0], c, sizeof c);
    if (n <= 0) break;
    line.append(c, size_t(n));
  }
  close(out[0]);
  std::smatch m;
  if (!std::regex_search(line, m, std::regex(R"((https?://[0-9.]+:(\d+)/))"))) {
    kill(pid, SIGKILL);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // A child that had already ended keeps its own exit status, such as 127 after a failed execv;
    // one still running is killed here and gives 128 + 9 = 137.
    status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    errors = ReadFile(w.errorFile);
    unlink(w.errorFile.c_str());
    return w;
  }
  w.pid = pid;
  w.url = m[1];
  w.port = std::stoi(m[2]);
  return w;
}

long long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmRSS:")) return std::stoll(line.substr(6));
  return -1;
}

int StopWebView(WebView& w, std::string& errors) {
  if (w.pid <= 0) return -1;
  kill(w.pid, SIGTERM);
  int wstatus = 0;
  waitpid(w.pid, &wstatus, 0);
  // Marks the view as stopped, so a second call returns -1 and does not signal a process id that
  // may since belong to another process.
  w.pid = -1;
  errors = ReadFile(w.errorFile);
  unlink(w.errorFile.c_str());
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

bool RunTestsInANetworkOfTheirOwn(const std::string& filter, const std::string& setup, const char* insideVariable) {
  char self[4096] = {};
  // readlink adds no terminating zero; the zeroed array and the byte held back supply it.
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return false;
  // The steps are joined with && so a failed setup ends the shell with an error and no test runs.
  // `$0` is `self`, passed after the script, and exec makes the tests' exit status that of the
  // child.
  const std::string script =
      "ip link set lo up" + (setup.empty() ? "" : " && " + setup) + " && exec \"$0\" --gtest_filter='" + filter + "'";
  const pid_t pid = fork();
  if (pid == 0) {
    setenv(insideVariable, "1", 1);
    execl("/usr/bin/unshare", "unshare", "--net", "--", "sh", "-c", script.c_str(), self, nullptr);
    _exit(127);
  }
  int wstatus = 0;
  return pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
}

}  // namespace tf
