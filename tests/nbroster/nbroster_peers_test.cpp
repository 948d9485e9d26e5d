// The real program, copied into a folder of the test's own (its file goes beside it),
// against Samba's nmbd peers and nbtscan on 127.0.7x, and under a hang-up.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "tests/nbroster/nbt_rig.h"
#include "tests/support/test_dos.h"

namespace tf {
namespace {

struct Outcome {
  std::string output, errors;
  int status = -1;
};

class NbrosterBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* binDir = std::getenv("TF_BIN_DIR");
    if (binDir == nullptr) GTEST_SKIP() << "TF_BIN_DIR is set by ctest";
    program = dir.File("nbroster");
    std::filesystem::copy_file(std::string(binDir) + "/nbroster", program);
    signal(SIGPIPE, SIG_IGN);
  }

  // Runs the program, its output to a pipe or with onTerminal to a pseudo-terminal;
  // with hangUpAfter set it gets SIGTERM once its output holds that.
  Outcome Run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
              const std::string& hangUpAfter = {}, bool onTerminal = false) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};
    int terminal = -1;
    const pid_t pid = onTerminal ? forkpty(&terminal, nullptr, nullptr, nullptr) : fork();
    if (pid == 0) {
      if (!onTerminal) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        dup2(outputTo.empty() ? out[1] : open(outputTo.c_str(), O_WRONLY), STDOUT_FILENO);
      }
      dup2(err[1], STDERR_FILENO);
      for (const char* name : {"NETBIOS_NETWORK", "NETBIOS_LOCAL", "NETBIOS_NAME", "DOS_CLOCK"}) unsetenv(name);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    if (onTerminal) {
      close(out[0]);
      out[0] = terminal;
    }
    Outcome o;
    bool hungUp = false;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    for (int open = 2; open > 0;) {
      if (poll(fds, 2, 10000) <= 0) break;
      for (int i = 0; i < 2; ++i) {
        if (fds[i].revents == 0) continue;
        char buffer[4096];
        const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        if (got <= 0) {
          fds[i].fd = -1;
          --open;
          continue;
        }
        (i == 0 ? o.output : o.errors).append(buffer, size_t(got));
      }
      if (!hangUpAfter.empty() && !hungUp && o.output.find(hangUpAfter) != std::string::npos) {
        kill(pid, SIGTERM);
        hungUp = true;
      }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    close(out[0]);
    close(err[0]);
    return o;
  }

  std::string File() const { return ReadHostFile(dir.File("NBROSTER.FIL")); }

  TempDir dir;
  std::string program;
  std::string outputTo;  // when set, standard output goes to this file instead of a pipe
};

std::map<std::string, std::string> Station(int network, int local, const std::string& name) {
  return {{"NETBIOS_NETWORK", "127.0." + std::to_string(network)},
          {"NETBIOS_LOCAL", std::to_string(local)},
          {"NETBIOS_NAME", name},
          {"DOS_CLOCK", "1990-12-24T09:30:00"}};
}

const std::string Header = "NBROSTER - NETBIOS adapter roster\r\n12/24/1990 09:30:00\r\n\r\n";

std::string FileLine(int adapter, const std::string& name) {
  char number[8];
  std::snprintf(number, sizeof number, "%03d", adapter);
  return "Adapter - " + std::string(number) + "  User - " + NetbiosNameBytes(name) + "\r\n";
}

// nbtscan's script output: address, name, and the rest, one host a line.
std::map<int, std::string> NbtscanHosts(const std::string& range) {
  std::map<int, std::string> hosts;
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
  EXPECT_EQ(scanned, expectedHosts);

  const Outcome o = Run({"1", "20"}, Station(71, 12, "HERE71"));
  EXPECT_EQ(o.status, 0) << o.errors;
  std::string expected = Header;
  for (const auto& [host, name] : scanned) {
    if (host > 12) break;
    expected += FileLine(host, name);
  }
  expected += FileLine(12, "HERE71");
  for (const auto& [host, name] : scanned) {
    if (host > 12) expected += FileLine(host, name);
  }
  EXPECT_EQ(File(), expected);
}

TEST_F(NbrosterBinaryTest, AHangUpEndsTheRunAtItsNextWaitWithTheFileClosed) {
  FakeResponder peers(72);
  ASSERT_TRUE(peers.Add(1, FakeResponder::Replies({NetbiosNameBytes("FIRST")})));
  for (int n = 2; n <= 200; ++n) ASSERT_TRUE(peers.Add(n, FakeResponder::Silent()));
  peers.Start();
  // On a terminal the off-line numbers flash for 10 ms each: the signal lands in one.
  const Outcome o = Run({"1", "200"}, Station(72, 250, "HERE72"), "Adapter - 001", true);
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.output.find("Adapter - 001  User - FIRST"), std::string::npos);
  EXPECT_EQ(o.output.find("Clear, "), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("close, fill... "), std::string::npos) << o.output;
  EXPECT_EQ(File(), Header + FileLine(1, "FIRST"));
}

TEST_F(NbrosterBinaryTest, SettingsAndArgumentsDecideTheEnd) {
  const Outcome missing = Run({"1", "9"}, {});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.output, "NETBIOS not installed\n");
  EXPECT_FALSE(HostFileExists(dir.File("NBROSTER.FIL")));

  auto badNetwork = Station(73, 5, "HERE73");
  badNetwork["NETBIOS_NETWORK"] = "127.0.300";
  const Outcome refused = Run({"1", "9"}, badNetwork);
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.errors.find("NETBIOS_NETWORK"), std::string::npos);

  for (const std::vector<std::string>& args : {std::vector<std::string>{"9", "1"}, std::vector<std::string>{"4"}}) {
    const Outcome usage = Run(args, Station(73, 5, "HERE73"));
    EXPECT_EQ(usage.status, 1);
    EXPECT_EQ(usage.output.substr(0, 25), "Usage is NBROSTER n1 n2\n\n");
    EXPECT_EQ(File(), Header);
  }
}

TEST_F(NbrosterBinaryTest, AConsoleThatCannotBeWrittenEndsWithStatus1AndSaysSo) {
  outputTo = "/dev/full";
  const Outcome o = Run({"5", "5"}, Station(74, 5, "HERE74"));
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.errors, "nbroster: standard output: No space left on device\n");
  EXPECT_EQ(File(), Header + FileLine(5, "HERE74"));  // the file is whole all the same
}

}  // namespace
}  // namespace tf
