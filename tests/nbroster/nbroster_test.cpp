// NBROSTER in process: its console output and its file, against the in-process
// responder on a loopback network of each test's own (127.0.5x).
#include <cstring>

#include "nbroster/nbroster.h"
#include "platform/host/output_check.h"
#include "tests/nbroster/nbt_rig.h"
#include "tests/support/test_dos.h"

namespace tf {
namespace {

// The file's first lines at the rig's clock, 12/24/1990 09:30:00.
const std::string Header = "NBROSTER - NETBIOS adapter roster\r\n12/24/1990 09:30:00\r\n\r\n";

// Compared whole with the console's output, so a changed word or blank line in the program's usage
// has to be changed here too.
const std::string Usage =
    "Usage is NBROSTER n1 n2\n\n"
    "This program is for use with NETBIOS adapters that allow remote adapter access.\n\n"
    "Where n1 is the number of the adapter to start checking.\n\n"
    "Where n2 is the number of the adapter to stop checking.\n\n"
    "Ex: NBROSTER 1 9\n\n"
    "Previous example will check on-line status of adapters 1 thru 9\n";

// Holds what one run needs, joined by pointers from one member to another: dos to files and clock,
// console to backend and clock. A rig must therefore stay where it was built and not be copied.
// Members are built in the order they are declared, not that of the initializer list, so dir must
// stay before posix, posix before files, and inner before netbios.
struct RosterRig {
  explicit RosterRig(int network, uint8_t local = 5, const std::string& name = "ME")
      : inner(LoopbackNetbios(network, local, name)), netbios(*inner) {
    dos.files = &files;
    dos.clock = &clock;
  }
  // The result is the status RunLineProgram gives; outcome keeps what RunNbroster itself returned,
  // with its advice. With installed false the program gets a null pointer for NETBIOS. The program
  // path only has to lie in the rig's folder, which is where the file is then looked for.
  int Run(std::vector<std::string> args, bool installed = true) {
    return RunLineProgram(console, [&] {
      outcome = RunNbroster(args, console, dos, installed ? &netbios : nullptr, dir.path() + "/nbroster", options);
      return outcome.status;
    });
  }
  std::string File() const { return ReadHostFile(dir.File("NBROSTER.FIL")); }
  // Compares the whole command byte, so a command with NetbiosNoWait set is not found under its
  // plain value and has to be asked for separately. The blocks come in the order they were
  // recorded.
  std::vector<Ncb> CallsOf(uint8_t command) const {
    std::vector<Ncb> found;
    for (const Ncb& n : netbios.calls) {
      if (n.command == command) found.push_back(n);
    }
    return found;
  }

  TempDir dir;
  // The same moment as in Header; a change to one needs the other.
  VirtualClock clock{DosDateTime{1990, 12, 24, 1, 9, 30, 0, 0}};
  PosixFileSystem posix{DriveMap{{{'C', dir.path()}}, dir.path(), 'C'}};
  FaultInjectingFileSystem files{posix};
  Dos dos;
  TestLineBackend backend;
  LineConsole console{&backend, &clock};
  std::unique_ptr<Netbios> inner;
  RecordingNetbios netbios;
  NbrosterOptions options;
  NbrosterOutcome outcome;
};

// "Adapter - NNN  User - " and the 16 name bytes, as the file holds the line.
std::string FileLine(const std::string& number, const std::string& name) {
  // The number is given as text with its zeros, "005", since nothing is padded here; the name must
  // be the full bytes from NetbiosNameBytes.
  return "Adapter - " + number + "  User - " + name + "\r\n";
}

TEST(NbrosterArguments, NumbersAreDecimalSigned16BitWithTrailingSpaces) {
  struct Case {
    const char* text;
    bool ok;
    int16_t value;
  };
  // The cases stand at both ends of 16 bits: 32767 and -32768 are taken, 32768 is not. A space is
  // allowed after the number but not before it. 300 passes here although no range may hold it,
  // since that limit belongs to ParseAdapterRange.
  for (const Case& c : {Case{"5", true, 5}, Case{"300  ", true, 300}, Case{"-1", true, -1},
                        Case{"+7", true, 7}, Case{"32767", true, 32767}, Case{"-32768", true, -32768},
                        Case{"32768", false, 0}, Case{" 5", false, 0}, Case{"5x", false, 0},
                        Case{"$10", false, 0}, Case{"", false, 0}, Case{"-", false, 0}}) {
    int16_t value = 0;
    EXPECT_EQ(ParseAdapterArgument(c.text, value), c.ok) << c.text;
    // The value is compared only after a success, so what a refused argument leaves in it is not
    // laid down.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(NbrosterArguments, ARangeIsTwoAdapterNumbers1To254TheFirstNotAboveTheLast) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    uint8_t first, last;
  };
  // The limits are 254 taken and 255 refused, and equal ends are a range of one. 256 and 300 would
  // become 0 and 44 if cut down to a byte, so they show that the check is made on the full number.
  const std::vector<Case> cases = {
      {{"1", "254"}, true, 1, 254}, {{"7", "7"}, true, 7, 7}, {{"+2 ", "30"}, true, 2, 30},
      {{"9", "1"}, false, 0, 0},    {{"0", "5"}, false, 0, 0}, {{"1", "255"}, false, 0, 0},
      {{"1", "256"}, false, 0, 0},  {{"-1", "5"}, false, 0, 0}, {{"1", "300"}, false, 0, 0},
      {{"5"}, false, 0, 0},         {{"1", "2", "3"}, false, 0, 0}, {{"x", "5"}, false, 0, 0},
  };
  for (const Case& c : cases) {
    uint8_t first = 0, last = 0;
    // The message uses the first argument, so a case here needs at least one; the empty command
    // line is tried in the usage test below.
    EXPECT_EQ(ParseAdapterRange(c.args, first, last), c.ok) << c.args[0];
    if (c.ok) {
      EXPECT_EQ(first, c.first) << c.args[0];
      EXPECT_EQ(last, c.last) << c.args[0];
    }
  }
}

TEST(NbrosterArguments, TheAnswerWindowIsWholeMilliseconds1To10000) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  // Both ends are tried from both sides: 1 and 10000 are taken, 0 and 10001 refused. A fraction, a
  // sign and an empty text are refused as well.
  for (const Case& c : {Case{"75", true, 75}, Case{"1", true, 1}, Case{"10000", true, 10000},
                        Case{"0", false, 0}, Case{"10001", false, 0}, Case{"-5", false, 0},
                        Case{"1.5", false, 0}, Case{"", false, 0}, Case{"999999", false, 0}}) {
    int value = 0;
    EXPECT_EQ(ParseAnswerWindow(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(NbrosterArguments, AWrongCommandLineGivesTheUsageAndLeavesTheLastRosterAsItWas) {
  const std::vector<std::vector<std::string>> wrong = {
      {"9", "1"}, {"5"}, {}, {"1", "2", "3"}, {"x", "5"}, {"1", "40000"}, {"-1", "-2"},
      {"1", "256"}, {"-1", "5"}, {"0", "5"}, {"1", "300"}};
  const std::string lastRoster = Header + FileLine("005", NetbiosNameBytes("ME"));
  for (const auto& args : wrong) {
    // A new rig for each command line, so the output and the recorded calls are those of this one
    // run.
    RosterRig rig(51);
    WriteHostFile(rig.dir.File("NBROSTER.FIL"), lastRoster);
    EXPECT_EQ(rig.Run(args), 1) << args.size();
    EXPECT_EQ(rig.backend.output, Usage) << args.size();
    EXPECT_EQ(rig.File(), lastRoster) << args.size();
    // Two searches, because CallsOf compares the exact command: the first would miss a status call
    // made in the no-wait form.
    EXPECT_TRUE(rig.CallsOf(NetbiosAdapterStatus).empty());
    EXPECT_TRUE(rig.CallsOf(NetbiosAdapterStatus | NetbiosNoWait).empty());
    EXPECT_TRUE(rig.CallsOf(NetbiosAddName).empty());  // the exit procedure skips its steps
    EXPECT_TRUE(rig.outcome.advice.empty());             // the usage text says it
  }
}

TEST(Nbroster, WithoutNetbiosOrWithoutItsFileItStopsWithCode1AndSaysWhy) {
  RosterRig missing(52);
  EXPECT_EQ(missing.Run({"9", "1"}, false), 1);  // NETBIOS is looked for first
  EXPECT_EQ(missing.backend.output, "NETBIOS not installed\n");
  EXPECT_FALSE(HostFileExists(missing.dir.File("NBROSTER.FIL")));
  // An ASSERT, since the next line reads the first element and must not do so on an empty list.
  ASSERT_EQ(missing.outcome.advice.size(), 1u);
  EXPECT_TRUE(missing.outcome.advice[0].starts_with("NETBIOS_NETWORK is not set")) << missing.outcome.advice[0];

  RosterRig refused(52);
  // One failure is set up for each attempt the program has, so the create never succeeds. They are
  // set on the draft's path, where the new file is first made, while the advice names the roster's
  // own path.
  for (int i = 0; i < FileAttempts; ++i) {
    refused.files.FailNth(FaultInjectingFileSystem::Op::Create, DraftPath(refused.dir.File("NBROSTER.FIL")), 1,
                          {DosAccessDenied});
  }
  EXPECT_EQ(refused.Run({"1", "9"}), 1);
  EXPECT_EQ(refused.backend.output, "Error creating NBROSTER.FIL\n");
  EXPECT_EQ(refused.outcome.advice,
            std::vector<std::string>{"cannot create " + refused.dir.File("NBROSTER.FIL") + ": access denied"});

  // One failure fewer than there are attempts: the last try succeeds, the roster is complete and
  // nothing is said about the trouble.
  RosterRig lastChance(52);
  for (int i = 0; i < FileAttempts - 1; ++i) {
    lastChance.files.FailNth(FaultInjectingFileSystem::Op::Create, DraftPath(lastChance.dir.File("NBROSTER.FIL")), 1,
                             {DosAccessDenied});
  }
  EXPECT_EQ(lastChance.Run({"5", "5"}), 0);
  EXPECT_EQ(lastChance.File(), Header + FileLine("005", NetbiosNameBytes("ME")));
  EXPECT_TRUE(lastChance.outcome.advice.empty());
}

TEST(Nbroster, ItsOwnAdapterIsListedFromLocalInformationAndNotPolled) {
  FakeResponder peers(53);
  // A responder waits at the program's own number with another name. If the program asked the
  // network for itself, the count of requests or the name in the file would show it.
  ASSERT_TRUE(peers.Add(5, FakeResponder::Replies({NetbiosNameBytes("IMPOSTOR")})));
  peers.Start();
  const std::string line = "Adapter - 005  User - ME" + std::string(13, ' ') + "\n";
  for (bool terminal : {false, true}) {
    // The name is given as "Me" and expected as "ME": the local name is listed in capitals, while
    // a remote one keeps its letters in the file.
    RosterRig rig(53, 5, "Me");
    rig.backend.terminal = terminal;
    EXPECT_EQ(rig.Run({"5", "5"}), 0);
    EXPECT_EQ(peers.RequestsTo(5), 0);
    EXPECT_EQ(rig.File(), Header + FileLine("005", NetbiosNameBytes("ME")));
    // On the console the name's suffix byte 0 is left out, as for remote names; the
    // exit procedure's words are for a terminal.
    EXPECT_EQ(rig.backend.output, terminal ? "\r\x1b[K" + line + "\r\x1b[KClear, close, fill... \r\x1b[K" : line);
    EXPECT_TRUE(rig.outcome.advice.empty());  // nobody was asked
  }
}

TEST(Nbroster, ListsTheAdaptersThatAnswerInOrderWithNamesOnlyInCapitalsOnTheTerminal) {
  FakeResponder peers(54);
  // This peer has two names and only the first may be listed, so WG appears nowhere in the
  // expected texts.
  ASSERT_TRUE(peers.Add(2, FakeResponder::Replies({NetbiosNameBytes("MiXed~1"), NetbiosNameBytes("WG", 0x1E)})));
  ASSERT_TRUE(peers.Add(3, FakeResponder::Silent()));
  // The suffix byte 3 is kept in the file's 16 bytes, but the console line has just the 15 before
  // it. The reply's 20 ms are well within the window.
  ASSERT_TRUE(peers.Add(6, FakeResponder::Replies({NetbiosNameBytes("SIXTH", 0x03)}, 20)));
  peers.Start();
  // Not a terminal: the roster lines alone, the names as the file holds them; the
  // progress nowhere, or where it is asked to go, each line ended.
  for (bool progressAsked : {false, true}) {
    RosterRig rig(54, 4);
    TestLineBackend errorsBackend;
    LineConsole errors{&errorsBackend, &rig.clock};
    if (progressAsked) rig.options.progressElsewhere = &errors;
    EXPECT_EQ(rig.Run({"2", "6"}), 0);
    EXPECT_EQ(rig.File(), Header + FileLine("002", NetbiosNameBytes("MiXed~1")) +
                              FileLine("004", NetbiosNameBytes("ME")) + FileLine("006", NetbiosNameBytes("SIXTH", 0x03)));
    EXPECT_EQ(rig.backend.output, "Adapter - 002  User - MiXed~1" + std::string(8, ' ') + "\n" +
                                      "Adapter - 004  User - ME" + std::string(13, ' ') + "\n" +
                                      "Adapter - 006  User - SIXTH" + std::string(10, ' ') + "\n");
    // Off line: the number on a line of its own.
    EXPECT_EQ(errorsBackend.output, progressAsked ? "003\n005\nClear, close, fill... \n" : "");
    EXPECT_TRUE(rig.outcome.advice.empty());
  }
  // On the terminal only the bytes 32-95 of a name, as the adapter's own screen showed.
  RosterRig rig(54, 4);
  rig.backend.terminal = true;
  EXPECT_EQ(rig.Run({"2", "2"}), 0);
  // Of "MiXed~1" the letters i, e and d and the tilde lie above 95 and fall out, which leaves
  // "MX1". The 8 spaces of padding stay, so the line is shorter than the one in a pipe.
  EXPECT_NE(rig.backend.output.find("Adapter - 002  User - MX1" + std::string(8, ' ') + "\n"), std::string::npos)
      << rig.backend.output;
}

TEST(Nbroster, PollsTheRangeWithTheBlocksTheLayoutGives) {
  FakeResponder peers(55);
  for (int n = 1; n <= 50; ++n) {
    // 47 is the program's own number, so it gets no responder.
    if (n != 47) {
      ASSERT_TRUE(peers.Add(n, FakeResponder::Silent()));
    }
  }
  peers.Start();
  RosterRig rig(55, 47, "STATION47");
  EXPECT_EQ(rig.Run({"1", "44"}), 0);
  for (int n = 1; n <= 50; ++n) {
    if (n != 47) {
      // Exactly one request for each adapter in the range, so none is asked twice, and none for 45
      // to 50, which lie just past its end.
      EXPECT_EQ(peers.RequestsTo(n), n <= 44 ? 1 : 0) << n;
    }
  }
  EXPECT_EQ(rig.File(), Header);  // nobody answered, and 47 is outside the range
  EXPECT_EQ(rig.backend.output, "");
  EXPECT_EQ(rig.outcome.advice,
            std::vector<std::string>{"no adapter of 1-44 answered within 75 ms (NETBIOS_TIMEOUT_MS sets the wait)"});

  const std::vector<Ncb> local = rig.CallsOf(NetbiosAdapterStatus);
  ASSERT_EQ(local.size(), 1u);
  // The local call asks for "*" padded with spaces, and its own name field is blank. The remote
  // calls below carry zero bytes instead, so the two kinds of block are filled differently.
  EXPECT_EQ(Text(local[0].callName, 16), "*               ");
  EXPECT_EQ(Text(local[0].name, 16), std::string(16, ' '));
  EXPECT_EQ(NcbBufferLength(local[0]), 384);
  const std::vector<Ncb> remote = rig.CallsOf(179);
  ASSERT_EQ(remote.size(), 44u);
  for (size_t i = 0; i < remote.size(); ++i) {
    // The name called is 15 zero bytes and then the adapter's number as a byte: the first call
    // holds 1, the last 44. Checking against the index also fixes the order of the calls.
    EXPECT_EQ(Text(remote[i].callName, 16), std::string(15, '\0') + char(i + 1));
    EXPECT_EQ(Text(remote[i].name, 16), std::string(16, '\0'));
    EXPECT_EQ(NcbBufferLength(remote[i]), 384);
    EXPECT_EQ(remote[i].adapter, 0);
  }
  // The exit procedure puts back the one local name, in the wait form.
  const std::vector<Ncb> added = rig.CallsOf(NetbiosAddName);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(Text(added[0].name, 16), NetbiosNameBytes("STATION47"));
  EXPECT_EQ(added[0].adapter, 0);
}

TEST(Nbroster, AnAnswerAfterItsOwnWindowCountsAsOffLineEvenWhenFlashesMadeItsTurnLate) {
  FakeResponder peers(56);
  for (int n = 1; n <= 10; ++n) ASSERT_TRUE(peers.Add(n, FakeResponder::Silent()));
  // The reply comes at 90 ms, after the 75 ms window, yet it already lies there when adapter 11's
  // turn comes, since ten flashes of 10 ms have passed by then. It must be judged by when it
  // arrived, not by whether it can be read at that moment.
  ASSERT_TRUE(peers.Add(11, FakeResponder::Replies({NetbiosNameBytes("LATE")}, 90)));
  ASSERT_TRUE(peers.Add(12, FakeResponder::Replies({NetbiosNameBytes("PROMPT")}, 5)));
  peers.Start();
  RosterRig rig(56, 20);
  rig.backend.terminal = true;  // ten flashes of 10 ms: adapter 11's turn comes after its reply
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(rig.Run({"1", "12"}), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  // One window of 75 ms serves the whole range, and each of the eleven off-line adapters adds a
  // flash of 10, 185 ms in all. Only the lower limit is checked, so a slow machine does not fail
  // the test.
  EXPECT_GE(took, std::chrono::milliseconds(75 + 11 * 10));
  EXPECT_EQ(rig.File(), Header + FileLine("012", NetbiosNameBytes("PROMPT")));
  std::string screen;
  for (const char* n : {"001", "002", "003", "004", "005", "006", "007", "008", "009", "010", "011"}) {
    // Each off-line number is written on an erased line and erased again, so none of the eleven is
    // left standing.
    screen += "\r\x1b[K" + std::string(n) + "\r\x1b[K";
  }
  screen += "\r\x1b[KAdapter - 012  User - PROMPT" + std::string(9, ' ') + "\n";
  screen += "\r\x1b[KClear, close, fill... \r\x1b[K";
  EXPECT_EQ(rig.backend.output, screen);
}

TEST(Nbroster, AnAdapterAnswering100MsLateIsOnLineOnlyWithALongerWindow) {
  FakeResponder peers(59);
  ASSERT_TRUE(peers.Add(2, FakeResponder::Replies({NetbiosNameBytes("SLOW")}, 100)));
  peers.Start();
  struct Case {
    int windowMs;
    std::string file;
    size_t advice;
  };
  // The delay of 100 ms lies between the two windows, and has to stay there if AnswerWindowMs is
  // changed. The advice quotes that default as 75 ms.
  for (const Case& c : {Case{AnswerWindowMs, Header, 1}, Case{150, Header + FileLine("002", NetbiosNameBytes("SLOW")), 0}}) {
    RosterRig rig(59, 9);
    rig.options.answerWindowMs = c.windowMs;
    EXPECT_EQ(rig.Run({"1", "3"}), 0);
    EXPECT_EQ(rig.File(), c.file) << c.windowMs;
    ASSERT_EQ(rig.outcome.advice.size(), c.advice) << c.windowMs;
    if (c.advice == 1) {
      EXPECT_EQ(rig.outcome.advice[0], "no adapter of 1-3 answered within 75 ms (NETBIOS_TIMEOUT_MS sets the wait)");
    }
  }
}

TEST(Nbroster, AFileWriteThatFails21TimesIsLeftOutAndTheRunGoesOnToAFailedEnd) {
  struct Case {
    int failures;
    std::string file;
    bool failed;
  };
  const std::string line = FileLine("005", NetbiosNameBytes("ME"));
  const std::string lastRoster = Header + FileLine("005", NetbiosNameBytes("BEFORE"));
  // A roster with a line left out is not put in place of the last one.
  for (const Case& c : {Case{FileAttempts - 1, Header + line, false}, Case{FileAttempts, lastRoster, true}}) {
    RosterRig rig(57);
    WriteHostFile(rig.dir.File("NBROSTER.FIL"), lastRoster);
    rig.backend.terminal = true;  // where the exit procedure's words are shown
    // The fourth write is the local adapter's line, after the three header lines.
    const std::string draft = DraftPath(rig.dir.File("NBROSTER.FIL"));
    for (int i = 0; i < c.failures; ++i) {
      rig.files.FailNth(FaultInjectingFileSystem::Op::Write, draft, 4, {DosDiskWriteError});
    }
    // These messages go to the process's standard error and not to the outcome's advice, so they
    // have to be caught. The capture must be fetched before the next round begins another.
    testing::internal::CaptureStderr();
    const int status = rig.Run({"5", "5"});
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rig.File(), c.file) << c.failures;
    EXPECT_NE(rig.backend.output.find("Clear, close, fill... "), std::string::npos);  // the run went on
    EXPECT_EQ(status, c.failed ? OutputFailedStatus : 0) << c.failures;
    EXPECT_EQ(errors, c.failed ? "nbroster: " + rig.dir.File("NBROSTER.FIL") + ": not written in full (DOS error 101)\n"
                               : "");
  }
}

TEST(Nbroster, AFileThatCannotBeClosedEndsWithStatus1AndSaysSo) {
  RosterRig rig(58);
  const std::string lastRoster = Header + FileLine("005", NetbiosNameBytes("BEFORE"));
  WriteHostFile(rig.dir.File("NBROSTER.FIL"), lastRoster);
  // Here the writes succeed and only the close fails, as many times as it is tried. The roster's
  // text was complete, but it still may not take the old one's place.
  for (int i = 0; i < FileAttempts; ++i) {
    rig.files.FailNth(FaultInjectingFileSystem::Op::Close, DraftPath(rig.dir.File("NBROSTER.FIL")), 1,
                      {DosAccessDenied});
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(rig.Run({"5", "5"}), OutputFailedStatus);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "nbroster: " + rig.dir.File("NBROSTER.FIL") + ": not closed (DOS error 5)\n");
  EXPECT_EQ(rig.File(), lastRoster);  // the new one may not be whole on the disk
  // The draft is removed after the failure, so the next run does not find a leftover beside the
  // roster.
  EXPECT_FALSE(HostFileExists(DraftPath(rig.dir.File("NBROSTER.FIL"))));
}

// The result is the program's folder and base name with the extension FIL: "nbroster", which has
// none, becomes NBROSTER.FIL, and ROSTER.EXE becomes ROSTER.FIL.
TEST(OutputFile, GoesBesideTheProgramWithItsExtensionReplaced) {
  EXPECT_EQ(OutputFilePath("/home/ann/net/nbroster", "/tmp", true), "/home/ann/net/NBROSTER.FIL");
  EXPECT_EQ(OutputFilePath("/home/ann/net/ROSTER.EXE", "/tmp", true), "/home/ann/net/ROSTER.FIL");
}

TEST(OutputFile, GoesToTheWorkingFolderWhenTheProgramIsInstalled) {
  struct Case { const char* program; bool writable; };
  // The first three rows say the program's folder is writable and the file still goes to the
  // working folder, so their place alone decides it. In the last row writable is false. The file's
  // name is the same in each case.
  for (const Case& c : {Case{"/usr/bin/nbroster", true}, Case{"/usr/local/bin/nbroster", true},
                        Case{"/opt/tallyfold/bin/nbroster", true}, Case{"/home/ann/bin/nbroster", false}}) {
    EXPECT_EQ(OutputFilePath(c.program, "/home/ann/work", c.writable), "/home/ann/work/NBROSTER.FIL") << c.program;
  }
}

}  // namespace
}  // namespace tf
