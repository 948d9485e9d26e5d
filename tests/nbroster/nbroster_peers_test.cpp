// The real program, copied into a folder of the test's own (its file goes beside it),
// against Samba's nmbd peers and nbtscan on 127.0.7x, and under a hang-up.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "tests/nbroster/nbt_rig.h"
#include "tests/support/test_dos.h"

namespace tf {
namespace {

// A status of -1 marks a run that never began, as when Run cannot make its pipes. A finished child
// gives 0 to 255, so the two cannot be mixed up.
struct Outcome {
  std::string output, errors;
  int status = -1;
};

// GoogleTest builds a new fixture for each test, so the folder, the program's copy, outputTo and
// wrapper start afresh and no roster is carried from one test to the next.
class NbrosterBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* binDir = std::getenv("TF_BIN_DIR");
    // The skip returns from SetUp at once and the test's body is not run, so no test goes on with
    // an empty program path.
    if (binDir == nullptr) GTEST_SKIP() << "TF_BIN_DIR is set by ctest";
    program = dir.File("nbroster");
    std::filesystem::copy_file(std::string(binDir) + "/nbroster", program);
    // An ignored signal stays ignored across fork and exec, so the program under test starts with
    // SIGPIPE ignored too, and a write to a closed pipe gives it an error instead of ending it.
    signal(SIGPIPE, SIG_IGN);
  }

  // Runs the program, its output to a pipe or with onTerminal to a pseudo-terminal;
  // with hangUpAfter set it gets SIGTERM once its output holds that.
  Outcome Run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
              const std::string& hangUpAfter = {}, bool onTerminal = false, int hangUpSignal = SIGTERM) {
    int out[2], err[2];
    // The pipe ends themselves close at the exec. The copies dup2 makes do not carry the
    // close-on-exec flag, so the program keeps just its standard streams.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};
    int terminal = -1;
    // forkpty makes the new terminal the child's standard input, output and error, and hands the
    // parent the other side in terminal. That is why the child redirects its input and output only
    // in the fork case.
    const pid_t pid = onTerminal ? forkpty(&terminal, nullptr, nullptr, nullptr) : fork();
    if (pid == 0) {
      if (!onTerminal) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        // With outputTo set the child keeps no copy of the pipe's write end past the exec, so the
        // parent sees end of file on it early and Outcome::output stays empty.
        dup2(outputTo.empty() ? out[1] : open(outputTo.c_str(), O_WRONLY), STDOUT_FILENO);
      }
      // Done in both cases: on a terminal this takes standard error off the screen again, so
      // errors and output can be checked apart.
      dup2(err[1], STDERR_FILENO);
      // What the caller's shell has set must not reach the program. A test that passes an empty
      // map therefore really runs without NETBIOS_NETWORK, and one that sets a timeout is the only
      // source of it.
      for (const char* name : {"NETBIOS_NETWORK", "NETBIOS_LOCAL", "NETBIOS_NAME", "NETBIOS_TIMEOUT_MS",
                               "NBROSTER_PROGRESS", "DOS_CLOCK"}) {
        unsetenv(name);
      }
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> argv;
      // The wrapper's words come first, so argv[0] is then the wrapper, which execvp looks up in
      // PATH. Without one it is the program's own path, which holds a slash and is used as it
      // stands.
      for (const std::string& w : wrapper) argv.push_back(const_cast<char*>(w.c_str()));
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      // Reached only when the exec failed. _exit leaves out the exit handlers and the stdio
      // buffers copied from the test process, which would otherwise be written twice; the caller
      // sees status 127.
      _exit(127);
    }
    // The parent has to drop its write ends. While it held them the reads would not come to an end
    // of file after the program exits, and the loop would stop only at poll's 10 seconds.
    close(out[1]);
    close(err[1]);
    if (onTerminal) {
      close(out[0]);
      out[0] = terminal;
    }
    Outcome o;
    bool hungUp = false;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    // Both streams are read together, so a program that fills one pipe is not blocked while the
    // test waits on the other. The loop ends when both are closed, or when neither has had
    // anything for 10 seconds.
    for (int open = 2; open > 0;) {
      if (poll(fds, 2, 10000) <= 0) break;
      for (int i = 0; i < 2; ++i) {
        if (fds[i].revents == 0) continue;
        char buffer[4096];
        const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        // An error counts as the end as well as a 0 does: on Linux the read from a terminal's
        // parent side fails with EIO once the child's side is closed. A descriptor of -1 is passed
        // over by poll, which sets its revents to 0.
        if (got <= 0) {
          fds[i].fd = -1;
          --open;
          continue;
        }
        (i == 0 ? o.output : o.errors).append(buffer, size_t(got));
      }
      // The search covers the whole output so far, so a text split between two reads is still
      // found. hungUp keeps it to one signal, however much output follows.
      if (!hangUpAfter.empty() && !hungUp && o.output.find(hangUpAfter) != std::string::npos) {
        kill(pid, hangUpSignal);
        hungUp = true;
      }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A death by signal is told as a shell does it: SIGTERM, 15, gives 143. A test that expects 0
    // after a hang-up thus also shows that the program caught the signal and ended by itself.
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    close(out[0]);
    close(err[0]);
    return o;
  }

  std::string File() const { return ReadHostFile(dir.File("NBROSTER.FIL")); }

  TempDir dir;
  std::string program;
  std::string outputTo;  // when set, standard output goes to this file instead of a pipe
  std::vector<std::string> wrapper;  // the command the program is run under, if any
};

// The settings of one run as a map, which a test may change before it calls Run. Station(71, 12,
// "HERE71") is adapter 12 on 127.0.71. The clock is fixed so that the file's date line can be
// compared byte for byte.
std::map<std::string, std::string> Station(int network, int local, const std::string& name) {
  return {{"NETBIOS_NETWORK", "127.0." + std::to_string(network)},
          {"NETBIOS_LOCAL", std::to_string(local)},
          {"NETBIOS_NAME", name},
          {"DOS_CLOCK", "1990-12-24T09:30:00"}};
}

// The date and time are those of Station's DOS_CLOCK; change the two together. The file's lines
// end in CR LF, those on the console in a line feed alone.
const std::string Header = "NBROSTER - NETBIOS adapter roster\r\n12/24/1990 09:30:00\r\n\r\n";

std::string AdapterPrefix(int adapter) {
  char number[8];
  // Three digits with leading zeros: 5 becomes "005" and 12 becomes "012".
  std::snprintf(number, sizeof number, "%03d", adapter);
  return "Adapter - " + std::string(number) + "  User - ";
}

std::string FileLine(int adapter, const std::string& name) {
  return AdapterPrefix(adapter) + NetbiosNameBytes(name) + "\r\n";
}

// The line on a console that is no terminal: the name's 15 bytes without the suffix
// byte 0, and a line feed.
std::string ScreenLine(int adapter, const std::string& name) {
  // The name may have at most 15 characters, since the subtraction is unsigned and would wrap.
  // "HERE71" has 6 and gets 9 spaces.
  return AdapterPrefix(adapter) + name + std::string(15 - name.size(), ' ') + "\n";
}

// Each line gets a line feed back, even a last one that had none in the text. A test that cares
// about the final line feed has to look at the output itself.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
  return lines;
}

// nbtscan's script output: address, name, and the rest, one host a line.
std::map<int, std::string> NbtscanHosts(const std::string& range) {
  std::map<int, std::string> hosts;
  // If the scan cannot be started or prints nothing the map stays empty, and the comparison with
  // the expected hosts fails in the test.
  FILE* pipe = popen(("nbtscan -q -s '|' " + range + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return hosts;
  char line[512];
  while (fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    const size_t bar = text.find('|');
    const size_t dot = text.rfind('.', bar);
    if (bar == std::string::npos || dot == std::string::npos) continue;
    std::string name = text.substr(bar + 1, text.find('|', bar + 1) - bar - 1);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    hosts[std::stoi(text.substr(dot + 1, bar - dot - 1))] = name;
  }
  pclose(pipe);
  return hosts;
}

TEST_F(NbrosterBinaryTest, ListsExactlyTheHostsNbtscanFindsEachWithItsFirstName) {
  std::vector<std::unique_ptr<NmbdPeer>> peers;
  for (auto [host, name] : {std::pair{2, "ALPHA71"}, std::pair{5, "BRAVO71"}, std::pair{9, "CHARLIE71"}}) {
    peers.push_back(std::make_unique<NmbdPeer>(dir.path(), 71, host, name, "WG71"));
    ASSERT_TRUE(peers.back()->ready()) << name << "\n" << peers.back()->log();
  }
  const std::map<int, std::string> scanned = NbtscanHosts("127.0.71.1-20");
  std::map<int, std::string> expectedHosts;
  for (const auto& p : peers) expectedHosts[p->host()] = p->name();
  // This checks the peers before the program is run: once it holds, a difference further down
  // comes from the program's run and not from a peer that was missing.
  EXPECT_EQ(scanned, expectedHosts);

  const Outcome o = Run({"1", "20"}, Station(71, 12, "HERE71"));
  EXPECT_EQ(o.status, 0) << o.errors;
  // The scan does not hold the program's own adapter, 12, so its line is put in by hand between
  // the hosts below it and those above. With hosts 2, 5 and 9 the second loop adds nothing; it
  // keeps the order right if a peer above 12 is added.
  std::string expected = Header;
  std::vector<std::string> piped;  // standard output is a pipe: the roster lines alone
  for (const auto& [host, name] : scanned) {
    if (host > 12) break;
    expected += FileLine(host, name);
    piped.push_back(ScreenLine(host, name));
  }
  expected += FileLine(12, "HERE71");
  piped.push_back(ScreenLine(12, "HERE71"));
  for (const auto& [host, name] : scanned) {
    if (host > 12) {
      expected += FileLine(host, name);
      piped.push_back(ScreenLine(host, name));
    }
  }
  EXPECT_EQ(File(), expected);
  EXPECT_EQ(Lines(o.output), piped);
  EXPECT_TRUE(o.output.ends_with("\n"));
  EXPECT_EQ(o.errors, "");
}

TEST_F(NbrosterBinaryTest, AHangUpEndsTheRunAtItsNextWaitWithTheFileClosed) {
  FakeResponder peers(72);
  ASSERT_TRUE(peers.Add(1, FakeResponder::Replies({NetbiosNameBytes("FIRST")})));
  // The silent adapters give the run enough still to do after adapter 1's line for the signal to
  // land in the middle of it.
  for (int n = 2; n <= 200; ++n) ASSERT_TRUE(peers.Add(n, FakeResponder::Silent()));
  peers.Start();
  // The last roster stays until a new one is whole: a run cut short does not replace it.
  const std::string lastRoster = Header + FileLine(1, "BEFORE");
  WriteHostFile(dir.File("NBROSTER.FIL"), lastRoster);
  // On a terminal the off-line numbers flash for 10 ms each: the signal lands in one.
  const Outcome o = Run({"1", "200"}, Station(72, 250, "HERE72"), "Adapter - 001", true);
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.output.find("Adapter - 001  User - FIRST"), std::string::npos);
  // After a hang-up the first of the exit procedure's words is missing and the rest are there, so
  // the run did go through its exit procedure, but not by the ordinary way.
  EXPECT_EQ(o.output.find("Clear, "), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("close, fill... "), std::string::npos) << o.output;
  EXPECT_EQ(File(), lastRoster);
  // A count of two also shows that no half-written draft stays behind in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << "the program and its roster";
}

TEST_F(NbrosterBinaryTest, SettingsAndArgumentsDecideTheEnd) {
  const Outcome missing = Run({"1", "9"}, {});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.output, "NETBIOS not installed\n");
  EXPECT_TRUE(missing.errors.starts_with("nbroster: NETBIOS_NETWORK is not set")) << missing.errors;
  // One line feed means one line of advice, with no second message after it.
  EXPECT_EQ(std::count(missing.errors.begin(), missing.errors.end(), '\n'), 1) << missing.errors;
  EXPECT_FALSE(HostFileExists(dir.File("NBROSTER.FIL")));

  struct Setting {
    const char* name;
    const char* value;
  };
  for (const Setting& bad : {Setting{"NETBIOS_NETWORK", "127.0.300"}, Setting{"NETBIOS_TIMEOUT_MS", "0"},
                             Setting{"NETBIOS_TIMEOUT_MS", "fast"}, Setting{"NBROSTER_PROGRESS", "yes"}}) {
    auto env = Station(73, 5, "HERE73");
    // Only one setting is wrong in each run, the rest being Station's good values, so the name
    // found in the message must be that of the bad one. Status 2 sets this apart from the 1 for a
    // missing NETBIOS or a wrong command line.
    env[bad.name] = bad.value;
    const Outcome refused = Run({"1", "9"}, env);
    EXPECT_EQ(refused.status, 2) << bad.name;
    EXPECT_NE(refused.errors.find(bad.name), std::string::npos) << refused.errors;
  }

  // A mistyped command line leaves the last roster as it was.
  const std::string lastRoster = Header + FileLine(5, "HERE73");
  WriteHostFile(dir.File("NBROSTER.FIL"), lastRoster);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"9", "1"}, std::vector<std::string>{"4"},
                                               std::vector<std::string>{"1", "256"}, std::vector<std::string>{"-1", "5"}}) {
    const Outcome usage = Run(args, Station(73, 5, "HERE73"));
    EXPECT_EQ(usage.status, 1);
    // The first 25 characters are the usage's first line and the blank line after it; the whole
    // text is compared in the in-process test.
    EXPECT_EQ(usage.output.substr(0, 25), "Usage is NBROSTER n1 n2\n\n");
    EXPECT_EQ(File(), lastRoster);
  }
}

TEST_F(NbrosterBinaryTest, AFileThatCannotBeCreatedIsNamedWithTheSystemsReason) {
  // The link points into a folder that does not exist, so creating the file through it fails with
  // "No such file or directory". This works for root too, whom a folder without write permission
  // would not stop.
  std::filesystem::create_symlink(dir.File("no-such-folder/NBROSTER.FIL"), dir.File("NBROSTER.FIL"));
  const Outcome o = Run({"1", "9"}, Station(78, 5, "HERE78"));
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.output, "Error creating NBROSTER.FIL\n");
  EXPECT_EQ(o.errors, "nbroster: cannot create " + dir.File("NBROSTER.FIL") + ": No such file or directory\n");
}

TEST_F(NbrosterBinaryTest, IntoAPipeTheRosterAloneAndTheProgressOnStandardErrorWhenAsked) {
  FakeResponder peers(75);
  ASSERT_TRUE(peers.Add(3, FakeResponder::Replies({NetbiosNameBytes("THIRD")})));
  ASSERT_TRUE(peers.Add(4, FakeResponder::Silent()));
  ASSERT_TRUE(peers.Add(6, FakeResponder::Replies({NetbiosNameBytes("SIXTH")})));
  peers.Start();
  const std::vector<std::string> roster = {ScreenLine(3, "THIRD"), ScreenLine(5, "HERE75"), ScreenLine(6, "SIXTH")};
  // Both runs use the same responders and folder. Output and file must be the same whether
  // progress is asked for or not; only standard error differs.
  for (bool asked : {false, true}) {
    auto env = Station(75, 5, "HERE75");
    if (asked) env["NBROSTER_PROGRESS"] = "stderr";
    const Outcome o = Run({"3", "6"}, env);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(Lines(o.output), roster);
    EXPECT_EQ(std::count(o.output.begin(), o.output.end(), '\r'), 0);
    // Standard error is a pipe too: the flash of 4 and the exit procedure's words.
    EXPECT_EQ(o.errors, asked ? "004\nClear, close, fill... \n" : "");
    EXPECT_EQ(File(), Header + FileLine(3, "THIRD") + FileLine(5, "HERE75") + FileLine(6, "SIXTH"));
  }
}

TEST_F(NbrosterBinaryTest, ASlowHostIsListedWithALongerTimeoutAndARangeWithNoAnswerSaysSo) {
  FakeResponder peers(76);
  // The reply comes after 300 ms, later than the default 75 and well within the 600 of the second
  // run. The program's own adapter, 9, lies outside 1-3, so it adds no line to either roster.
  ASSERT_TRUE(peers.Add(2, FakeResponder::Replies({NetbiosNameBytes("SLOW")}, 300)));
  peers.Start();
  const Outcome quick = Run({"1", "3"}, Station(76, 9, "HERE76"));
  EXPECT_EQ(quick.status, 0);
  EXPECT_EQ(quick.output, "");
  EXPECT_EQ(quick.errors, "nbroster: no adapter of 1-3 answered within 75 ms (NETBIOS_TIMEOUT_MS sets the wait)\n");
  // Nobody answering is no failure: the status is 0 and the file is written, with the header
  // alone.
  EXPECT_EQ(File(), Header);

  // Longer than the NETBIOS backend's own time-out, which follows the setting.
  auto env = Station(76, 9, "HERE76");
  env["NETBIOS_TIMEOUT_MS"] = "600";
  const Outcome patient = Run({"1", "3"}, env);
  EXPECT_EQ(patient.status, 0);
  EXPECT_EQ(patient.output, ScreenLine(2, "SLOW"));
  EXPECT_EQ(patient.errors, "");
  EXPECT_EQ(File(), Header + FileLine(2, "SLOW"));
}

// In a network namespace of the test's own, with its loopback down and no route: the
// system refuses every request, and the program says what the system said.
TEST_F(NbrosterBinaryTest, RequestsTheSystemRefusesAreNamedWithItsReason) {
  // Making a network namespace needs a right that not every system or user has, so it is first
  // tried with a command that does nothing else.
  if (std::system("unshare --net true 2>/dev/null") != 0) GTEST_SKIP() << "no network namespaces here";
  // Run now starts "unshare --net" followed by the program and its arguments. unshare replaces
  // itself with the program, so the exit status read is the program's own.
  wrapper = {"unshare", "--net"};
  for (const char* network : {"127.0.9", "10.20.30"}) {  // loopback down; no route to the /24
    auto env = Station(9, 250, "HERE");
    env["NETBIOS_NETWORK"] = network;
    const Outcome o = Run({"1", "3"}, env);
    EXPECT_EQ(o.status, 0) << network;
    EXPECT_EQ(o.output, "") << network;
    EXPECT_EQ(o.errors,
              "nbroster: no request to the adapters 1-3 could be sent: Network is unreachable (NETBIOS_NETWORK names "
              "their network)\n")
        << network;
    EXPECT_EQ(File(), Header);
  }
}

TEST_F(NbrosterBinaryTest, CtrlCEndsTheRunWithStatus1AndTheFileClosed) {
  FakeResponder peers(77);
  ASSERT_TRUE(peers.Add(1, FakeResponder::Replies({NetbiosNameBytes("FIRST")})));
  ASSERT_TRUE(peers.Add(2, FakeResponder::Silent()));
  peers.Start();
  auto env = Station(77, 250, "HERE77");
  env["NETBIOS_TIMEOUT_MS"] = "5000";  // adapter 2's window is open when the signal comes
  const auto start = std::chrono::steady_clock::now();
  // The signal goes out only once adapter 1's line has come through the pipe, so the line must
  // have been passed on before the wait for adapter 2 was over.
  const Outcome o = Run({"1", "2"}, env, "Adapter - 001", false, SIGINT);
  // Less than 4 seconds against a window of 5 shows that the signal broke off the wait. The spare
  // second is for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  // The program ends by itself with 1; had SIGINT killed it, Run would give 130.
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(o.output.starts_with(ScreenLine(1, "FIRST"))) << o.output;
  EXPECT_FALSE(HostFileExists(dir.File("NBROSTER.FIL")));  // no roster was whole
}

TEST_F(NbrosterBinaryTest, HelpNamesEveryExitStatus) {
  // The map is empty, so the help has to come without any NETBIOS setting.
  const Outcome o = Run({"--help"}, {});
  EXPECT_EQ(o.status, 0);
  for (const char* words : {"Exit status: 0 after a roster or a hang-up", "1 without NETBIOS", "after Ctrl-C",
                            "2 when a setting", "NETBIOS_TIMEOUT_MS", "NBROSTER_PROGRESS=stderr"}) {
    EXPECT_NE(o.output.find(words), std::string::npos) << words;
  }
}

TEST_F(NbrosterBinaryTest, AConsoleThatCannotBeWrittenEndsWithStatus1AndSaysSo) {
  // On Linux a write to /dev/full fails with "No space left on device". The range is the program's
  // own adapter alone, so no peer is needed for it to have a line to write.
  outputTo = "/dev/full";
  const Outcome o = Run({"5", "5"}, Station(74, 5, "HERE74"));
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.errors, "nbroster: standard output: No space left on device\n");
  EXPECT_EQ(File(), Header + FileLine(5, "HERE74"));  // the file is whole all the same
}

}  // namespace
}  // namespace tf
