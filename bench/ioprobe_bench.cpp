// IOPROBE's throughput figures against fio's for the same workloads on the same folder,
// and a random-size run against a steady one that moves the same bytes.
//
// Each round runs IOPROBE's program code in a child process on the real clock and the
// real disk, with its keys from a script (only the 4-second title wait is skipped), and
// reads its figure off the last screen (KB/SEC, or MB/SEC x 1024 when the rate is too
// wide). Every measured run is a session of its own, so its test file is new and grows
// as it is written. fio does the same transfers: pread or pwrite calls, one after
// another through the file, through the page cache, into a file that grows as it is
// written (no preallocation, no cache invalidation, no fsync), reading the clock no
// more than it must (--gtod_reduce; IOPROBE reads it once a transfer). Workloads:
//   steady write   32767 bytes x 10000 (IOPROBE_BENCH_SIZE, IOPROBE_BENCH_REPS)
//   steady read    the same, read back from the file just written
//   random read    sizes from IOPROBE's generator, read from a file written steady;
//                  fio draws sizes of the same mean (--bsrange around it) for the
//                  same bytes, so both make the same number of transfers
//   random write   the same, written
// The floor is fio (AgainstFio), or IOPROBE's own steady run with the record size the
// random run averaged, as many times (RandomAgainstSteady). The two run in turn for a
// number of rounds (IOPROBE_BENCH_ROUNDS, 15), so that a machine others share disturbs
// both alike; each round gives a ratio and the median ratio is judged. Counters:
//   ratio          the median of IOPROBE's figure over the floor's (1024-byte KB both)
//   ratio_q1, _q3  the quartiles of the rounds' ratios, for the spread
//   ioprobe_kbs    IOPROBE's figure
//   floor_kbs      fio's bandwidth, or the steady run's figure
//   ioprobe_bytes  the bytes IOPROBE's run moved
// The target is a ratio within 10% of 1. IOPROBE_BENCH_DIR points the runs at another
// folder (a network mount); by default they go to a temporary folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ioprobe/ioprobe.h"
#include "tests/support/test_dos.h"
#include "platform/host/tool_machine.h"

namespace {

using namespace tf;

constexpr double TargetRatioSpread = 0.10;
constexpr int LargestRecord = 32767;

std::string Setting(const char* name, const std::string& otherwise) {
  const char* value = std::getenv(name);
  return value && *value ? value : otherwise;
}

int NumberSetting(const char* name, int otherwise, int low, int high) {
  const int n = std::atoi(Setting(name, std::to_string(otherwise)).c_str());
  return n >= low && n <= high ? n : otherwise;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Runs a program without a shell, in `dir`; its output goes to `log`. The exit
// status, or -1.
int Run(const std::vector<std::string>& argv, const std::string& dir, const std::string& log) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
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

struct Figure {
  double kbs = NAN;
  double bytes = NAN;
  std::string error;
};

// Menu keys from option 1, where the menu starts: record size, repetitions, I/O and
// manipulation.
std::string Settings(int size, int repetitions, int io, int manipulation) {
  return "2{ENTER}" + std::to_string(size) + "{ENTER}2{ENTER}" + std::to_string(repetitions) + "{ENTER}2{ENTER}" +
         std::to_string(io) + "{ENTER}22{ENTER}" + std::to_string(manipulation) + "{ENTER}";
}

// The real clock, but for delays, which only the title screen asks for here.
class NoWaitRealClock : public RealClock {
 public:
  void Delay(int) override {}
};

// Keys from two scripts: those that prepare the file, then those of the measured run,
// typed once the hundredths of the time of day have come round to `Phase`. Random sizes
// follow the hundredths, so every round's random run then draws sizes of one kind
// (from about 13.4 KB up, a run at page-cache speed lasting a few hundredths).
class PacedKeyboard : public Keyboard {
 public:
  static constexpr int Phase = 40;
  PacedKeyboard(const std::string& prepare, const std::string& measured)
      : prepare_(ParseKeyScript(prepare)), measured_(ParseKeyScript(measured)) {}
  int ReadKeyByte() override {
    if (next_ < prepare_.size()) return prepare_[next_++];
    if (next_ == prepare_.size()) {
      RealClock clock;
      while (clock.Now().hundredths != Phase) ::usleep(500);
    }
    const size_t at = next_++ - prepare_.size();
    return at < measured_.size() ? measured_[at] : KeyEnd;
  }
  bool KeyWaiting() override { return next_ < prepare_.size() + measured_.size(); }

 private:
  std::vector<uint8_t> prepare_, measured_;
  size_t next_ = 0;
};

// One ioprobe session with these keys on the folder, in a process of its own as fio's
// jobs are; its last screen, at the end-of-test question.
std::string IoprobeSession(const std::string& dir, const std::string& prepare, const std::string& measured) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeEnds[0]);
    ToolMachine machine(dir, DosDateTime{});
    NoWaitRealClock clock;
    PacedKeyboard keyboard(prepare, measured);
    machine.dos.clock = &clock;
    machine.dos.keyboard = &keyboard;
    RunToEnd(machine.dos, [&] { RunIoprobe(machine.dos); });
    const std::string screen = ScreenUtf8(machine.dos.screen) + machine.dos.endNotes.Text("ioprobe");
    const bool sent = ::write(pipeEnds[1], screen.data(), screen.size()) == ssize_t(screen.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  std::string screen;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) screen.append(buffer, size_t(n));
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return screen;
}

// The figures of the session's last run.
Figure RunIoprobe(const std::string& dir, const std::string& prepare, const std::string& measured) {
  const std::string screen = IoprobeSession(dir, prepare, measured);
  Figure f;
  if (screen.find("Total seconds = ") == std::string::npos) {
    f.error = "ioprobe's run did not end with its result:\n" + screen;
    return f;
  }
  f.bytes = NumberAfter(screen, "TOTAL BYTES = ");
  f.kbs = NumberAfter(screen, "KB/SEC = ");
  if (std::isnan(f.kbs)) f.kbs = NumberAfter(screen, "MB/SEC = ") * 1024;
  if (std::isnan(f.kbs)) f.error = "ioprobe showed no rate:\n" + screen;
  return f;
}

// A run of `manipulation` sizes (4 steady, 3 random) with that I/O. A read run reads
// the file a steady write run of the largest records has written and a steady read has
// read once (fio's read below is prepared the same way).
Figure IoprobeRun(const std::string& dir, bool write, int size, int repetitions, int manipulation) {
  const std::string run = Settings(size, repetitions, write ? 2 : 1, manipulation) + "{F1}";
  if (write) return RunIoprobe(dir, "", run);
  return RunIoprobe(dir,
                    Settings(LargestRecord, repetitions, 2, 4) + "{F1}y" + Settings(LargestRecord, repetitions, 1, 4) +
                        "{F1}y",
                    run);
}

// fio's bandwidth for `rw` with the block size or range; a read first has the file
// written and read once, as IOPROBE's read does.
Figure RunFio(const std::string& dir, bool write, const std::string& blocks, int64_t bytes, int64_t fileBytes) {
  Figure f;
  auto job = [&](const std::string& rw, const std::string& bs, int64_t size) {
    const std::vector<std::string> argv = {
        "fio", "--name=probe", "--filename=fio-probe.dat", "--rw=" + rw, bs, "--bs_unaligned=1",
        "--size=" + std::to_string(size), "--ioengine=psync", "--fallocate=none", "--invalidate=0",
        "--gtod_reduce=1", "--output-format=json", "--output=fio.json"};
    return Run(argv, dir, dir + "/fio.log");
  };
  const std::string whole = "--bs=" + std::to_string(LargestRecord);
  if (!write && (job("write", whole, fileBytes) != 0 || job("read", whole, fileBytes) != 0)) {
    f.error = "fio could not write and read its file: " + ReadAll(dir + "/fio.log");
    return f;
  }
  const int status = job(write ? "write" : "read", blocks, bytes);
  const std::string json = ReadAll(dir + "/fio.json");
  ::unlink((dir + "/fio-probe.dat").c_str());
  // The job's "read" or "write" object carries its bandwidth in KiB/s.
  const size_t part = json.find(write ? "\"write\" : {" : "\"read\" : {");
  if (status != 0 || part == std::string::npos) {
    f.error = "fio ended with " + std::to_string(status) + ": " + ReadAll(dir + "/fio.log");
    return f;
  }
  f.kbs = NumberAfter(json.substr(part), "\"bw\" : ");
  f.bytes = double(bytes);
  return f;
}

// Sizes spread evenly around the run's mean record, as widely as 1 to 32767 allows, so
// that fio makes as many transfers for the same bytes.
std::string SameMeanRange(double bytes, int repetitions) {
  const int mean = std::clamp(int(std::lround(bytes / repetitions)), 1, LargestRecord);
  const int spread = std::min(mean - 1, LargestRecord - mean);
  return "--bsrange=" + std::to_string(mean - spread) + "-" + std::to_string(mean + spread);
}

// The value below which a `fraction` of them lie (linear between neighbours).
double Quantile(std::vector<double> v, double fraction) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const double at = fraction * double(v.size() - 1);
  const size_t below = size_t(at);
  const double rest = at - double(below);
  return below + 1 < v.size() ? v[below] * (1 - rest) + v[below + 1] * rest : v[below];
}

double Median(const std::vector<double>& v) { return Quantile(v, 0.5); }

struct Folder {
  Folder() {
    char pattern[] = "/tmp/ioprobe-bench.XXXXXX";
    const std::string given = Setting("IOPROBE_BENCH_DIR", "");
    own = given.empty() && ::mkdtemp(pattern) ? pattern : "";
    path = given.empty() ? own : given;
  }
  ~Folder() {
    for (const char* name : {"fio.json", "fio.log", "fio-probe.dat", "TESTFILE.001"}) {
      ::unlink((path + "/" + name).c_str());
    }
    if (!own.empty()) ::rmdir(own.c_str());
  }
  std::string path, own;
};

enum class Floor { Fio, SteadyIoprobe };

// One round: IOPROBE's figure and the floor's for the workload.
void OneRound(const std::string& dir, bool write, bool random, Floor floor, int size, int repetitions,
              Figure& probe, Figure& base) {
  probe = IoprobeRun(dir, write, size, repetitions, random ? 3 : 4);
  if (!probe.error.empty()) return;
  const int64_t fileBytes = int64_t(LargestRecord) * repetitions;
  if (floor == Floor::Fio) {
    const std::string blocks = random ? SameMeanRange(probe.bytes, repetitions) : "--bs=" + std::to_string(size);
    base = RunFio(dir, write, blocks, int64_t(probe.bytes), fileBytes);
  } else {
    const int mean = std::clamp(int(std::lround(probe.bytes / repetitions)), 1, LargestRecord);
    base = IoprobeRun(dir, write, mean, repetitions, 4);
  }
}

// Every program of the benchmark on the processor it started on: the two of a round
// never run at once, and none is moved between processors in the middle of its run.
void StayOnOneProcessor() {
  const int here = ::sched_getcpu();
  if (here < 0) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(here, &one);
  ::sched_setaffinity(0, sizeof one, &one);
}

void Compare(benchmark::State& state, bool write, bool random, Floor floor) {
  StayOnOneProcessor();
  const Folder folder;
  const int size = NumberSetting("IOPROBE_BENCH_SIZE", LargestRecord, 1, LargestRecord);
  const int repetitions = NumberSetting("IOPROBE_BENCH_REPS", 10000, 1, 10000);
  const int rounds = NumberSetting("IOPROBE_BENCH_ROUNDS", 15, 1, 100);
  std::vector<double> probeKbs, baseKbs, probeBytes, ratios;
  std::string error;
  for (auto _ : state) {
    for (int round = 0; round < rounds && error.empty(); ++round) {
      Figure probe, base;
      OneRound(folder.path, write, random, floor, size, repetitions, probe, base);
      error = probe.error + base.error;
      probeKbs.push_back(probe.kbs);
      baseKbs.push_back(base.kbs);
      probeBytes.push_back(probe.bytes);
      ratios.push_back(probe.kbs / base.kbs);
    }
  }
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  // The two runs of a round follow each other, so the load of the machine weighs on
  // both alike; the median round stands for the lot.
  const double ratio = Median(ratios);
  state.counters["ratio"] = ratio;
  state.counters["ratio_q1"] = Quantile(ratios, 0.25);  // the spread of the rounds
  state.counters["ratio_q3"] = Quantile(ratios, 0.75);
  state.counters["ioprobe_kbs"] = Median(probeKbs);
  state.counters["floor_kbs"] = Median(baseKbs);
  state.counters["ioprobe_bytes"] = Median(probeBytes);
  std::string label = (random ? "random sizes up to " : "steady ") + std::to_string(size) + " bytes x " +
                      std::to_string(repetitions) + ", " + std::to_string(rounds) + " rounds: ";
  label += std::fabs(ratio - 1) <= TargetRatioSpread ? "within 10%" : "BEYOND 10%";
  state.SetLabel(label);
}

void AgainstFio(benchmark::State& state, bool write, bool random) { Compare(state, write, random, Floor::Fio); }
void RandomAgainstSteady(benchmark::State& state, bool write) { Compare(state, write, true, Floor::SteadyIoprobe); }

BENCHMARK_CAPTURE(AgainstFio, steady_write, true, false)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(AgainstFio, steady_read, false, false)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(AgainstFio, random_read, false, true)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(AgainstFio, random_write, true, true)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(RandomAgainstSteady, read, false)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(RandomAgainstSteady, write, true)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
