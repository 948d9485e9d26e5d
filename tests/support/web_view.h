// The web view as tests and benchmarks use it: tfdweb started on a free loopback port
// (its address read off its first line), and a small HTTP/1.1 client for loopback.
#pragma once
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace tf {

struct HttpReply {
  int status = 0;  // 0: no answer (refused, cut off, timed out)
  std::string headers;  // the status line and headers, as sent
  std::string body;
};

// Sends the bytes as they are to 127.0.0.1:port and reads the answer to the end of the
// connection (the request should say "Connection: close"), within `timeoutMs`.
HttpReply HttpExchange(int port, const std::string& request, int timeoutMs = 30000);
// A GET (or other method) of the path, with extra header lines ("Name: value\r\n").
HttpReply HttpGet(int port, const std::string& path, const std::string& headers = "",
                  const std::string& method = "GET");
// The value of the first header of that name (any case), or empty.
std::string HeaderValue(const HttpReply& r, const std::string& name);

struct WebView {
  pid_t pid = -1;
  int port = 0;
  std::string url;      // "http://127.0.0.1:PORT/"
  std::string errorFile;  // where its standard error goes
};
// Starts tfdweb with the arguments (and "--listen 127.0.0.1:0" unless one is given) and
// waits for it to print its address; pid -1 when it ended instead (`status` then holds
// its exit status and `errors` its standard error).
WebView StartWebView(std::vector<std::string> args,
                     const std::vector<std::pair<std::string, std::string>>& environment, int& status,
                     std::string& errors);
// The resident size of a process, in KiB (VmRSS); -1 when it cannot be read.
long long ResidentKiB(pid_t pid);
// SIGTERM, then its exit status (128 + signal when killed), and its standard error.
int StopWebView(WebView& w, std::string& errors);

// The test program run again, with only the tests `filter` names, inside a network
// namespace of its own (`unshare --net`) whose loopback is up and which `setup` (shell
// commands, may be empty) readies further; `insideVariable` is set there, for the tests
// to know where they run. True when those tests passed.
bool RunTestsInANetworkOfTheirOwn(const std::string& filter, const std::string& setup, const char* insideVariable);

}  // namespace tf
