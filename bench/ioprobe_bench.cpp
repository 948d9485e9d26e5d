// IOPROBE's throughput figure against fio's for the same workload on the same folder.
//
// Each benchmark runs the ioprobe program in script mode on the real clock (a write
// run; or a write run and then a read run of the file it wrote) and fio with the same
// transfers: sequential pwrite or pread calls of the record size, as many as the
// repetitions, through the page cache, into a file that grows as it is written
// (no preallocation, no cache invalidation, no fsync), so both measure the same I/O.
// fio is the floor. The two run in turn for a few rounds (IOPROBE_BENCH_ROUNDS, 3),
// so a disk that others share disturbs both alike; the medians are compared. Counters:
//   ratio           IOPROBE's KB/SEC over fio's KiB/s (1024-byte kilobytes both)
//   ioprobe_kbs     IOPROBE's figure from its result line
//   fio_kbs         fio's bandwidth
//   ioprobe_seconds IOPROBE's "Total seconds"
// The target is a ratio within 5% of 1 for runs over 5 seconds; IOPROBE times by the
// 18.2 Hz clock tick, so shorter runs are reported but not judged (the label says
// which). On a local disk the page cache makes runs short: point IOPROBE_BENCH_DIR at
// a mounted network folder for long ones. IOPROBE_BENCH_SIZE and IOPROBE_BENCH_REPS
// change the record size (1-32767) and the repetitions (1-10000).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double TargetRatioSpread = 0.05;
constexpr double JudgedRunSeconds = 5.0;

std::string Setting(const char* name, const std::string& otherwise) {
  const char* value = std::getenv(name);
  return value && *value ? value : otherwise;
}

int NumberSetting(const char* name, int otherwise, int low, int high) {
  const int n = std::atoi(Setting(name, std::to_string(otherwise)).c_str());
  return n >= low && n <= high ? n : otherwise;
}

std::string ProgramDirectory() {
  std::vector<char> path(4096);
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  std::string self(path.data(), n > 0 ? size_t(n) : 0);
  return self.substr(0, self.find_last_of('/'));
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Runs a program without a shell, in `dir`, with extra environment settings; its
// output goes to `log`. The exit status, or -1.
int Run(const std::vector<std::string>& argv, const std::string& dir, const std::vector<std::string>& settings,
        const std::string& log) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    for (const std::string& s : settings) ::putenv(const_cast<char*>(s.c_str()));
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The number after `label` in `text`, or NaN.
double NumberAfter(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return NAN;
  return std::strtod(text.c_str() + at + label.size(), nullptr);
}

struct Workload {
  bool write;
  int size, repetitions;
  std::string dir;
};

struct Figure {
  double kbs = NAN, seconds = NAN;
  std::string error;
};

Figure RunIoprobe(const Workload& w) {
  const std::string sizes = "2{ENTER}" + std::to_string(w.size) + "{ENTER}2{ENTER}" +
                            std::to_string(w.repetitions) + "{ENTER}";
  // A read run needs the file written first; the screen keeps the last run's figures.
  const std::string keys = w.write ? sizes + "{F1}" : sizes + "{F1}y222{ENTER}1{ENTER}{F1}";
  std::ofstream(w.dir + "/ioprobe-keys.txt") << keys;
  const int status = Run({ProgramDirectory() + "/ioprobe"}, w.dir,
                         {"DOS_KEYS=ioprobe-keys.txt", "DOS_SCREEN=ioprobe-screen.txt"}, w.dir + "/ioprobe.log");
  Figure f;
  const std::string screen = ReadAll(w.dir + "/ioprobe-screen.txt");
  if (status != 0 || screen.find("Total seconds = ") == std::string::npos) {
    f.error = "ioprobe ended with " + std::to_string(status) + ": " + ReadAll(w.dir + "/ioprobe.log");
    return f;
  }
  f.kbs = NumberAfter(screen, "KB/SEC = ");  // none for a run under one tick
  f.seconds = NumberAfter(screen, "Total seconds = ");
  return f;
}

Figure RunFio(const Workload& w, bool write) {
  const std::vector<std::string> argv = {
      "fio", "--name=probe", "--filename=fio-probe.dat", std::string("--rw=") + (write ? "write" : "read"),
      "--bs=" + std::to_string(w.size), "--size=" + std::to_string(int64_t(w.size) * w.repetitions),
      "--ioengine=psync", "--fallocate=none", "--invalidate=0", "--output-format=json", "--output=fio.json"};
  Figure f;
  const int status = Run(argv, w.dir, {}, w.dir + "/fio.log");
  const std::string json = ReadAll(w.dir + "/fio.json");
  // The job's "read" or "write" object carries its bandwidth in KiB/s and its runtime.
  const size_t part = json.find(write ? "\"write\" : {" : "\"read\" : {");
  if (status != 0 || part == std::string::npos) {
    f.error = "fio ended with " + std::to_string(status) + ": " + ReadAll(w.dir + "/fio.log");
    return f;
  }
  const std::string rest = json.substr(part);
  f.kbs = NumberAfter(rest, "\"bw\" : ");
  f.seconds = NumberAfter(rest, "\"runtime\" : ") / 1000;
  return f;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? NAN : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void IoprobeAgainstFio(benchmark::State& state, bool write) {
  char pattern[] = "/tmp/ioprobe-bench.XXXXXX";
  const std::string ownDir = Setting("IOPROBE_BENCH_DIR", "").empty() && ::mkdtemp(pattern) ? pattern : "";
  Workload w{write, NumberSetting("IOPROBE_BENCH_SIZE", 32767, 1, 32767),
             NumberSetting("IOPROBE_BENCH_REPS", 10000, 1, 10000), Setting("IOPROBE_BENCH_DIR", ownDir)};
  const int rounds = NumberSetting("IOPROBE_BENCH_ROUNDS", 3, 1, 100);
  Figure probe, fio;
  std::vector<double> probeKbs, probeSeconds, fioKbs, fioSeconds;
  for (auto _ : state) {
    for (int round = 0; round < rounds && probe.error.empty() && fio.error.empty(); ++round) {
      probe = RunIoprobe(w);
      if (!write) RunFio(w, true);  // fio reads the file it wrote, as IOPROBE does
      fio = RunFio(w, write);
      ::unlink((w.dir + "/fio-probe.dat").c_str());
      if (!std::isnan(probe.kbs)) probeKbs.push_back(probe.kbs);
      probeSeconds.push_back(probe.seconds);
      fioKbs.push_back(fio.kbs);
      fioSeconds.push_back(fio.seconds);
    }
  }
  probe.kbs = Median(probeKbs);
  probe.seconds = Median(probeSeconds);
  fio.kbs = Median(fioKbs);
  fio.seconds = Median(fioSeconds);
  for (const char* name : {"ioprobe-keys.txt", "ioprobe-screen.txt", "ioprobe.log", "fio.json", "fio.log"}) {
    ::unlink((w.dir + "/" + name).c_str());
  }
  if (!ownDir.empty()) ::rmdir(ownDir.c_str());
  if (!probe.error.empty() || !fio.error.empty()) {
    state.SkipWithError((probe.error + fio.error).c_str());
    return;
  }
  const double ratio = probe.kbs / fio.kbs;
  state.counters["ratio"] = ratio;
  state.counters["ioprobe_kbs"] = probe.kbs;
  state.counters["fio_kbs"] = fio.kbs;
  state.counters["ioprobe_seconds"] = probe.seconds;
  state.counters["fio_seconds"] = fio.seconds;
  std::string label = std::to_string(w.size) + " bytes x " + std::to_string(w.repetitions) + ", " +
                      std::to_string(rounds) + " rounds: ";
  if (std::isnan(probe.kbs)) {
    label += "run under one tick, no figure";
  } else if (probe.seconds <= JudgedRunSeconds) {
    label += "run of 5 s or less, not judged";
  } else {
    label += std::fabs(ratio - 1) <= TargetRatioSpread ? "within 5%" : "BEYOND 5%";
  }
  state.SetLabel(label);
}

BENCHMARK_CAPTURE(IoprobeAgainstFio, write, true)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(IoprobeAgainstFio, read, false)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
