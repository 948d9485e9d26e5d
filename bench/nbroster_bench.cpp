// NBROSTER over a whole network of 254 adapters, three of them nmbd peers on
// 127.0.200.x, against the floors of the same run:
//   to_file    `nbroster 1 254` with its output to a file, over `nbtscan` on the same
//              range (the limit: 1, no slower)
//   terminal   the same run on a pseudo-terminal, over 75 ms plus 10 ms for each
//              adapter off line, the time its answer window and its flashes take
//              (the limit: 1.1)
// The label says whether the ratio keeps within the limit and the roster was right.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/nbt_peer.h"
#include "tests/support/test_dos.h"

namespace tf {
namespace {

constexpr int Network = 200;
constexpr int Peers[] = {17, 101, 230};
constexpr int LocalAdapter = 1;
constexpr int OffLine = 254 - 1 - 3;

using Clock = std::chrono::steady_clock;

struct Network200 {
  Network200() {
    const std::string bin = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    program = dir.File("nbroster");
    std::filesystem::copy_file(bin + "/nbroster", program);
    for (int host : Peers) {
      peers.push_back(std::make_unique<NmbdPeer>(dir.path(), Network, host, "BENCH" + std::to_string(host), "WGB"));
      ready = ready && peers.back()->ready();
    }
    setenv("NETBIOS_NETWORK", "127.0.200", 1);
    setenv("NETBIOS_LOCAL", std::to_string(LocalAdapter).c_str(), 1);
    setenv("NETBIOS_NAME", "BENCHHOME", 1);
  }
  // Lines for the local adapter and each peer after the three of the header.
  bool RosterRight() const {
    const std::string file = ReadHostFile(dir.File("NBROSTER.FIL"));
    size_t lines = 0;
    for (size_t at = 0; (at = file.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    return lines == 3 + 1 + std::size(Peers);
  }
  TempDir dir;
  std::string program;
  std::vector<std::unique_ptr<NmbdPeer>> peers;
  bool ready = true;
};

Network200& Shared() {
  static Network200 network;
  return network;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs a command with its output to a file and gives how long it took.
double RunToFile(const std::vector<std::string>& command, const std::string& output) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(out, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return Seconds(Clock::now() - start);
}

double RunOnTerminal(const std::vector<std::string>& command) {
  const auto start = Clock::now();
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  char buffer[4096];
  while (read(master, buffer, sizeof buffer) > 0) {
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  return Seconds(Clock::now() - start);
}

void Label(benchmark::State& state, bool within, bool right) {
  state.SetLabel(std::string(within ? "within the limit" : "OVER THE LIMIT") + (right ? "" : ", ROSTER WRONG"));
}

void BM_RosterToFile(benchmark::State& state) {
  Network200& n = Shared();
  if (!n.ready) return state.SkipWithError("nmbd peers did not start");
  double roster = 0, scan = 0;
  for (auto _ : state) {
    scan += RunToFile({"nbtscan", "-q", "127.0.200.1-254"}, n.dir.File("nbtscan.out"));
    const double took = RunToFile({n.program, "1", "254"}, n.dir.File("roster.out"));
    roster += took;
    state.SetIterationTime(took);
  }
  state.counters["to_file"] = roster / scan;
  Label(state, roster <= scan, n.RosterRight());
}
BENCHMARK(BM_RosterToFile)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_RosterOnTerminal(benchmark::State& state) {
  Network200& n = Shared();
  if (!n.ready) return state.SkipWithError("nmbd peers did not start");
  double roster = 0, floor = 0;
  for (auto _ : state) {
    const double took = RunOnTerminal({n.program, "1", "254"});
    roster += took;
    floor += (75 + 10.0 * OffLine) / 1000;
    state.SetIterationTime(took);
  }
  state.counters["terminal"] = roster / floor;
  Label(state, roster / floor <= 1.1, n.RosterRight());
}
BENCHMARK(BM_RosterOnTerminal)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tf

BENCHMARK_MAIN();
