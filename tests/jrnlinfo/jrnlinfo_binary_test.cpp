// The real program, with pipes for its standard input and output.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_dos.h"

namespace tf {
namespace {

const std::string Opening =
    "This displays information about a Tallyfold \n"
    "Transaction Journal file.\n";
const std::string Prompt = "Name of file? (Ctrl-Break to quit) ";

std::string Record(int year, int month, int day, int number) {
  std::string r(96, '\0');
  const int fields[] = {year, month, day, number};
  for (int i = 0; i < 4; ++i) {
    r[2 * i] = char(fields[i] & 0xff);
    r[2 * i + 1] = char((fields[i] >> 8) & 0xff);
  }
  return r;
}

struct Outcome {
  std::string output;
  int status = -1;  // exit status, or 128 + signal
};

class JrnlinfoBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* binDir = std::getenv("TF_BIN_DIR");
    if (binDir == nullptr) GTEST_SKIP() << "TF_BIN_DIR is set by ctest";
    program = std::string(binDir) + "/jrnlinfo";
    signal(SIGPIPE, SIG_IGN);  // a program that ends early must not end the test
  }

  // Runs the program in the temporary directory. With interruptAfter set, standard
  // input stays open and the program gets the signal once its output ends with that text.
  Outcome Run(const std::vector<std::string>& args, const std::string& input,
              const std::string& interruptAfter = {}, int signalNumber = SIGINT) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      if (chdir(dir.path().c_str()) != 0) _exit(120);
      unsetenv("DOS_DRIVE_C");
      signal(SIGPIPE, SIG_DFL);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    if (!input.empty() && write(in[1], input.data(), input.size()) != ssize_t(input.size())) {
      ADD_FAILURE() << "could not feed the input";
    }
    if (interruptAfter.empty()) close(in[1]);

    Outcome o;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool interrupted = false;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd p{out[0], POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) {
        ADD_FAILURE() << "the program did not finish; output so far: " << o.output;
        kill(pid, SIGKILL);
        break;
      }
      char buffer[4096];
      const ssize_t got = read(out[0], buffer, sizeof buffer);
      if (got <= 0) break;
      o.output.append(buffer, size_t(got));
      if (!interruptAfter.empty() && !interrupted && o.output.ends_with(interruptAfter)) {
        kill(pid, signalNumber);
        interrupted = true;
      }
    }
    close(out[0]);
    if (!interruptAfter.empty()) close(in[1]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return o;
  }

  TempDir dir;
  std::string program;
};

TEST_F(JrnlinfoBinaryTest, AsksAgainUntilAFileIsFoundAndReportsIt) {
  WriteHostFile(dir.File("TRANJRNL.TFD"),
                Record(1989, 5, 3, 1) + Record(1989, 5, 3, 1) + Record(1989, 6, 1, 2));
  const Outcome o = Run({"nosuch.tfd"}, "ALSO.TFD\nc:tranjrnl.tfd\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.output, Opening + "File not found\a\n" + Prompt + "File not found\a\n" + Prompt +
                          "C:TRANJRNL.TFD contains transactions numbered from 1 through 2\n"
                          "and dated from  5/ 3/1989 through  6/ 1/1989.\n"
                          "It contains 3 physical records.\n");
}

TEST_F(JrnlinfoBinaryTest, EndOfInputAtThePromptEndsWithStatus1) {
  const Outcome o = Run({}, "");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.output, Opening + Prompt + "\n");
}

TEST_F(JrnlinfoBinaryTest, CtrlCAtThePromptEndsWithStatus1) {
  const Outcome o = Run({}, "", Prompt);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.output, Opening + Prompt + "^C\n");
}

TEST_F(JrnlinfoBinaryTest, HangUpOrTerminationAtThePromptEndsAtOnceWithStatus0) {
  for (int signalNumber : {SIGHUP, SIGTERM}) {
    const Outcome o = Run({}, "", Prompt, signalNumber);
    EXPECT_EQ(o.status, 0) << signalNumber;
    EXPECT_EQ(o.output, Opening + Prompt) << signalNumber;
  }
}

}  // namespace
}  // namespace tf
