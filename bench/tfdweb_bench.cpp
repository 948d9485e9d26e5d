// The web view's pages against the floor of the same run: reading the data files a page
// needs once (whole, with read) and writing the page's bytes (to a pipe another thread
// drains), on the sample ledger and on one of 32,000 accounts and 32,000 journal lines;
// and, where hledger-web is installed, hledger-web's journal page on tfdexport's journal
// of the same books against tfdweb's (the sample, and 4,000 accounts and lines). Then tfd
// posts 1,000 transactions alone, and again while sixteen clients ask pages without a
// pause. Counters:
//   ratio             a page's median time over the floor (reading its files, writing its bytes,
//                     and the round trip of the smallest answer: the page's time includes a
//                     new loopback connection, tfdweb's taking it in and the HTTP exchange,
//                     which no page can do without; on the sample it is most of the page)
//   page_ms, floor_ms, kbytes
//   round_trip_ms     the smallest answer (the icon: nothing read), asked as a page is
//   hledger_web_ms    hledger-web's /journal on the same books
//   ratio_to_hledger_web  tfdweb's /journal over hledger-web's
//   requests_per_s, failed, most_kib (the load: the server's largest resident size),
//   postings (tfd's postings made beside the clients), postings_ratio (their time over
//   the same postings alone; target 1.5), postings_alone_s, postings_cpu_ratio (tfd's
//   CPU time beside the clients over alone)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/binary_run.h"
#include "tests/support/test_dos.h"
#include "tests/support/web_view.h"
#include "sample/sample_ledger.h"
#include "platform/host/tool_machine.h"

namespace tf {
namespace {

using SteadyClock = std::chrono::steady_clock;
const std::pair<std::string, std::string> Clock{"DOS_CLOCK", "2026-12-22T10:15:00"};

void FindPrograms() {
  if (std::getenv("TF_BIN_DIR")) return;
  std::vector<char> path(4096);
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  std::string self(path.data(), n > 0 ? size_t(n) : 0);
  setenv("TF_BIN_DIR", self.substr(0, self.find_last_of('/')).c_str(), 1);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Seconds(SteadyClock::time_point since) {
  return std::chrono::duration<double>(SteadyClock::now() - since).count();
}

// The floor: the four data files read whole, and `bytes` written to a pipe.
double Floor(const std::string& dir, size_t bytes) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) std::abort();
  std::thread drain([&] {
    char buffer[65536];
    while (read(pipeFds[0], buffer, sizeof buffer) > 0) {
    }
  });
  const std::string page(bytes, 'x');
  std::vector<char> buffer(1 << 20);
  const auto start = SteadyClock::now();
  for (const char* name : {"SCR.TFD", "LEDGER.TFD", "INDEX.TFD", "TRANJRNL.TFD"}) {
    const int fd = open((dir + "/" + name).c_str(), O_RDONLY);
    while (fd >= 0 && read(fd, buffer.data(), buffer.size()) > 0) {
    }
    if (fd >= 0) close(fd);
  }
  for (size_t sent = 0; sent < page.size();) {
    const ssize_t n = write(pipeFds[1], page.data() + sent, page.size() - sent);
    if (n <= 0) break;
    sent += size_t(n);
  }
  const double seconds = Seconds(start);
  close(pipeFds[1]);
  drain.join();
  close(pipeFds[0]);
  return seconds;
}

// The sample ledger (accounts 0), or a large one of so many accounts and journal lines.
struct Books {
  TempDir scratch;
  std::string dir;
  explicit Books(int accounts) : dir(scratch.File("books")) {
    std::filesystem::create_directories(dir);
    ToolMachine writer(dir, DosDateTime{2026, 12, 18, 5, 17, 0, 0, 0});
    if (accounts > 0) {
      WriteLargeLedger(writer.dos, accounts, accounts, 1);
    } else {
      WriteSampleLedger(writer.dos);
    }
  }
};

Books& BooksOf(int accounts) {
  static std::map<int, std::unique_ptr<Books>> made;
  std::unique_ptr<Books>& b = made[accounts];
  if (!b) b = std::make_unique<Books>(accounts);
  return *b;
}

// A page of tfdweb on the books, against the floor.
void BM_Page(benchmark::State& state, const char* path, int accounts) {
  FindPrograms();
  Books& b = BooksOf(accounts);
  int status = 0;
  std::string errors;
  WebView w = StartWebView({b.dir}, {Clock}, status, errors);
  if (w.pid <= 0) {
    state.SkipWithError(("tfdweb did not start: " + errors).c_str());
    return;
  }
  std::vector<double> page, floor, roundTrip;
  size_t bytes = 0;
  for (auto _ : state) {
    HttpGet(w.port, "/favicon.svg");  // after the pause below, as warm as the page will be
    auto start = SteadyClock::now();
    if (HttpGet(w.port, "/favicon.svg").status != 200) state.SkipWithError("the icon failed");
    roundTrip.push_back(Seconds(start));
    start = SteadyClock::now();
    const HttpReply r = HttpGet(w.port, path);
    page.push_back(Seconds(start));
    if (r.status != 200) state.SkipWithError("a page failed");
    bytes = r.body.size();
    // tfdweb lets go of what the page read after sending it: that is over before the
    // next round trip, which is not to be slowed by it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    floor.push_back(Floor(b.dir, bytes) + roundTrip.back());
  }
  StopWebView(w, errors);
  state.counters["page_ms"] = Median(page) * 1000;
  state.counters["floor_ms"] = Median(floor) * 1000;
  state.counters["ratio"] = Median(page) / Median(floor);
  state.counters["kbytes"] = double(bytes) / 1024;
  state.counters["round_trip_ms"] = Median(roundTrip) * 1000;
}

int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  close(fd);
  return ntohs(a.sin_port);
}

// tfdweb's journal page and hledger-web's, on the same books, in turn.
void BM_JournalAgainstHledgerWeb(benchmark::State& state, int accounts) {
  FindPrograms();
  if (access("/usr/bin/hledger-web", X_OK) != 0) {
    state.SkipWithError("hledger-web is not installed (Debian package hledger-web)");
    return;
  }
  Books& b = BooksOf(accounts);
  BinaryRun exported;
  exported.program = BinaryPath("tfdexport");
  exported.args = {"--journal", b.dir};
  const BinaryOutcome journal = RunBinary(exported);
  WriteHostFile(b.scratch.File("books.journal"), journal.output);
  const int port = FreePort();
  const pid_t hledger = fork();
  if (hledger == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    const std::string file = b.scratch.File("books.journal"), portArg = "--port=" + std::to_string(port);
    execl("/usr/bin/hledger-web", "hledger-web", "-f", file.c_str(), "--serve", "--host=127.0.0.1", portArg.c_str(),
          nullptr);
    _exit(127);
  }
  bool ready = false;
  for (int i = 0; i < 600 && !ready; ++i) {
    ready = HttpGet(port, "/journal").status == 200;
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  int status = 0;
  std::string errors;
  WebView w = StartWebView({b.dir}, {Clock}, status, errors);
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    if (!ready || w.pid <= 0) {
      state.SkipWithError("hledger-web or tfdweb did not start");
      break;
    }
    auto start = SteadyClock::now();
    if (HttpGet(w.port, "/journal").status != 200) state.SkipWithError("tfdweb's journal failed");
    ours.push_back(Seconds(start));
    start = SteadyClock::now();
    if (HttpExchange(port, "GET /journal HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", 300000).status !=
        200)
      state.SkipWithError("hledger-web's journal failed");
    theirs.push_back(Seconds(start));
  }
  StopWebView(w, errors);
  kill(hledger, SIGTERM);
  waitpid(hledger, nullptr, 0);
  if (ours.empty()) return;
  state.counters["page_ms"] = Median(ours) * 1000;
  state.counters["hledger_web_ms"] = Median(theirs) * 1000;
  state.counters["ratio_to_hledger_web"] = Median(ours) / Median(theirs);
}

// tfd's key script of 1,000 postings of rent against checking, written into the books.
void WritePostingKeys(const std::string& dir) {
  std::string keys = " {ENTER}{ENTER}1{ENTER}1{ENTER}";
  for (int i = 1; i <= 1000; ++i)
    keys += std::string("602001{ENTER}1{ENTER}{ENTER}100001{ENTER}1{ENTER}{ENTER}m{ENTER}y") + (i < 1000 ? "y" : "n");
  WriteHostFile(dir + "/keys.txt", keys + "{ESC}{ESC}y");
}

// The CPU seconds (user and system) of a program that has ended, from its status.
double CpuSeconds(const rusage& u) {
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Waits for the program: its exit status (-1 when it did not exit), and its CPU seconds.
int WaitForPostings(pid_t pid, double& cpuSeconds, bool hang = true) {
  int raw = 0;
  rusage used{};
  if (wait4(pid, &raw, hang ? 0 : WNOHANG, &used) != pid) return -2;
  cpuSeconds = CpuSeconds(used);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

pid_t StartPostings(const std::string& dir) {
  BinaryRun tfd;
  tfd.program = BinaryPath("tfd");
  tfd.directory = dir;
  tfd.environment = {{"DOS_KEYS", "keys.txt"}, {"DOS_SCREEN", "screen.txt"}, Clock};
  return StartBinary(tfd);
}

// tfd's 1,000 postings timed alone on one copy of the sample, then on another beside
// sixteen clients asking pages without a pause, which stop when tfd has ended.
void BM_SixteenClientsBesideTfd(benchmark::State& state) {
  FindPrograms();
  Books alone(0), beside(0);
  WritePostingKeys(alone.dir);
  WritePostingKeys(beside.dir);
  int status = 0;
  std::string errors;
  WebView w = StartWebView({beside.dir}, {Clock}, status, errors);
  if (w.pid <= 0) {
    state.SkipWithError("tfdweb did not start");
    return;
  }
  for (auto _ : state) {
    auto start = SteadyClock::now();
    double aloneCpu = 0, besideCpu = 0;
    const int aloneStatus = WaitForPostings(StartPostings(alone.dir), aloneCpu);
    const double aloneSeconds = Seconds(start);
    std::atomic<bool> stop = false;
    std::atomic<long long> requests = 0, failed = 0;
    std::vector<std::thread> clients;
    const char* const paths[] = {"/", "/report/trial-balance", "/journal", "/accounts", "/charts", "/account/100001"};
    for (int c = 0; c < 16; ++c)
      clients.emplace_back([&, c] {
        for (int i = c; !stop; ++i) {
          failed += HttpGet(w.port, paths[size_t(i) % std::size(paths)]).status != 200;
          ++requests;
        }
      });
    long long most = 0;
    start = SteadyClock::now();
    const pid_t writer = StartPostings(beside.dir);
    int besideStatus = -1;
    for (;;) {
      most = std::max(most, ResidentKiB(w.pid));
      besideStatus = WaitForPostings(writer, besideCpu, false);
      if (besideStatus != -2) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double besideSeconds = Seconds(start);
    stop = true;
    for (std::thread& t : clients) t.join();
    // The postings made beside the clients: the last transaction now, less the sample's.
    const std::string home = HttpGet(w.port, "/").body;
    const size_t at = home.find("<th>Last transaction</th><td class=\"n\">");
    const int last = at == std::string::npos ? 0 : std::atoi(home.c_str() + at + 39);
    if (aloneStatus != 0 || besideStatus != 0) state.SkipWithError("tfd did not end its postings with status 0");
    state.counters["postings"] = last - 34;
    state.counters["postings_ratio"] = besideSeconds / aloneSeconds;
    state.counters["target_postings_ratio"] = 1.5;
    state.counters["postings_alone_s"] = aloneSeconds;
    // tfd's own CPU time beside the clients over alone: near 1 with a ratio far above it
    // is time spent waiting (for the lock, or for a core).
    state.counters["postings_cpu_ratio"] = besideCpu / aloneCpu;
    state.counters["requests_per_s"] = double(requests) / besideSeconds;
    state.counters["failed"] = double(failed);
    state.counters["most_kib"] = double(most);
  }
  StopWebView(w, errors);
}

BENCHMARK_CAPTURE(BM_Page, home_sample, "/", 0)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Page, trial_balance_sample, "/report/trial-balance", 0)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Page, journal_sample, "/journal", 0)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Page, charts_sample, "/charts", 0)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Page, home_32000, "/", 32000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Page, accounts_32000, "/accounts", 32000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Page, journal_32000, "/journal", 32000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Page, trial_balance_32000, "/report/trial-balance", 32000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JournalAgainstHledgerWeb, sample, 0)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JournalAgainstHledgerWeb, books_4000, 4000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SixteenClientsBesideTfd)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tf

BENCHMARK_MAIN();
