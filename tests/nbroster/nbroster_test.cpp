// NBROSTER in process: its console output and its file, against the in-process
// responder on a loopback network of each test's own (127.0.5x).
#include <cstring>

#include "nbroster/nbroster.h"
#include "platform/output_check.h"
#include "tests/nbroster/nbt_rig.h"
#include "tests/support/test_dos.h"

namespace tf {
namespace {

// The file's first lines at the rig's clock, 12/24/1990 09:30:00.
const std::string Header = "NBROSTER - NETBIOS adapter roster\r\n12/24/1990 09:30:00\r\n\r\n";

const std::string Usage =
    "Usage is NBROSTER n1 n2\n\n"
    "This program is for use with NETBIOS adapters that allow remote adapter access.\n\n"
    "Where n1 is the number of the adapter to start checking.\n\n"
    "Where n2 is the number of the adapter to stop checking.\n\n"
    "Ex: NBROSTER 1 9\n\n"
    "Previous example will check on-line status of adapters 1 thru 9\n";

struct RosterRig {
  explicit RosterRig(int network, uint8_t local = 5, const std::string& name = "ME")
      : inner(LoopbackNetbios(network, local, name)), netbios(*inner) {
    dos.files = &files;
    dos.clock = &clock;
  }
  int Run(std::vector<std::string> args, bool installed = true) {
    return RunLineProgram(console, [&] {
      return RunNbroster(args, console, dos, installed ? &netbios : nullptr, dir.path() + "/nbroster");
    });
  }
  std::string File() const { return ReadHostFile(dir.File("NBROSTER.FIL")); }
  std::vector<Ncb> CallsOf(uint8_t command) const {
    std::vector<Ncb> found;
    for (const Ncb& n : netbios.calls) {
      if (n.command == command) found.push_back(n);
    }
    return found;
  }

  TempDir dir;
  VirtualClock clock{DosDateTime{1990, 12, 24, 1, 9, 30, 0, 0}};
  PosixFileSystem posix{DriveMap{{{'C', dir.path()}}, dir.path(), 'C'}};
  FaultInjectingFileSystem files{posix};
  Dos dos;
  TestLineBackend backend;
  LineConsole console{&backend, &clock};
  std::unique_ptr<Netbios> inner;
  RecordingNetbios netbios;
};

// "Adapter - NNN  User - " and the 16 name bytes, as the file holds the line.
std::string FileLine(const std::string& number, const std::string& name) {
  return "Adapter - " + number + "  User - " + name + "\r\n";
}

TEST(NbrosterArguments, NumbersAreDecimalSigned16BitWithTrailingSpaces) {
  struct Case {
    const char* text;
    bool ok;
    int16_t value;
  };
  for (const Case& c : {Case{"5", true, 5}, Case{"300  ", true, 300}, Case{"-1", true, -1},
                        Case{"+7", true, 7}, Case{"32767", true, 32767}, Case{"-32768", true, -32768},
                        Case{"32768", false, 0}, Case{" 5", false, 0}, Case{"5x", false, 0},
                        Case{"$10", false, 0}, Case{"", false, 0}, Case{"-", false, 0}}) {
    int16_t value = 0;
    EXPECT_EQ(ParseAdapterArgument(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(NbrosterArguments, WrongArgumentsGiveTheUsageAfterTheFileGotItsHeader) {
  const std::vector<std::vector<std::string>> wrong = {
      {"9", "1"}, {"5"}, {}, {"1", "2", "3"}, {"x", "5"}, {"1", "40000"}, {"-1", "-2"}};
  int network = 51;
  for (const auto& args : wrong) {
    RosterRig rig(network);
    EXPECT_EQ(rig.Run(args), 1) << args.size();
    EXPECT_EQ(rig.backend.output, Usage) << args.size();
    EXPECT_EQ(rig.File(), Header) << args.size();
    EXPECT_TRUE(rig.CallsOf(NetbiosAdapterStatus | NetbiosNoWait).empty());
    EXPECT_TRUE(rig.CallsOf(NetbiosAddName).empty());  // the exit procedure skips its steps
  }
}

TEST(Nbroster, WithoutNetbiosOrWithoutItsFileItStopsWithCode1) {
  RosterRig missing(52);
  EXPECT_EQ(missing.Run({"1", "9"}, false), 1);
  EXPECT_EQ(missing.backend.output, "NETBIOS not installed\n");
  EXPECT_FALSE(HostFileExists(missing.dir.File("NBROSTER.FIL")));

  RosterRig refused(52);
  for (int i = 0; i < FileAttempts; ++i) {
    refused.files.FailNth(FaultInjectingFileSystem::Op::Create, "NBROSTER.FIL", 1, {DosAccessDenied});
  }
  EXPECT_EQ(refused.Run({"1", "9"}), 1);
  EXPECT_EQ(refused.backend.output, "Error creating NBROSTER.FIL\n");

  RosterRig lastChance(52);
  for (int i = 0; i < FileAttempts - 1; ++i) {
    lastChance.files.FailNth(FaultInjectingFileSystem::Op::Create, "NBROSTER.FIL", 1, {DosAccessDenied});
  }
  EXPECT_EQ(lastChance.Run({"9", "1"}), 1);
  EXPECT_EQ(lastChance.File(), Header);
}

TEST(Nbroster, ItsOwnAdapterIsListedFromLocalInformationAndNotPolled) {
  FakeResponder peers(53);
  ASSERT_TRUE(peers.Add(5, FakeResponder::Replies({NetbiosNameBytes("IMPOSTOR")})));
  peers.Start();
  RosterRig rig(53, 5, "Me");
  EXPECT_EQ(rig.Run({"5", "5"}), 0);
  EXPECT_EQ(peers.RequestsTo(5), 0);
  EXPECT_EQ(rig.File(), Header + FileLine("005", NetbiosNameBytes("ME")));
  // On the console the name's suffix byte 0 is left out, as for remote names.
  EXPECT_EQ(rig.backend.output, "Adapter - 005  User - ME" + std::string(13, ' ') + "\nClear, close, fill... \r");
}

TEST(Nbroster, ListsTheAdaptersThatAnswerInOrderAndShowsNamesOnlyInCapitalsOnScreen) {
  FakeResponder peers(54);
  ASSERT_TRUE(peers.Add(2, FakeResponder::Replies({NetbiosNameBytes("MiXed~1"), NetbiosNameBytes("WG", 0x1E)})));
  ASSERT_TRUE(peers.Add(3, FakeResponder::Silent()));
  ASSERT_TRUE(peers.Add(6, FakeResponder::Replies({NetbiosNameBytes("SIXTH", 0x03)}, 20)));
  peers.Start();
  RosterRig rig(54, 4);
  EXPECT_EQ(rig.Run({"2", "6"}), 0);
  EXPECT_EQ(rig.File(), Header + FileLine("002", NetbiosNameBytes("MiXed~1")) + FileLine("004", NetbiosNameBytes("ME")) +
                            FileLine("006", NetbiosNameBytes("SIXTH", 0x03)));
  // Off line: the number, then back to column 1; bytes 32-95 of a name only.
  EXPECT_EQ(rig.backend.output, "Adapter - 002  User - MX1" + std::string(8, ' ') + "\n003\r" +
                                    "Adapter - 004  User - ME" + std::string(13, ' ') + "\n005\r" +
                                    "Adapter - 006  User - SIXTH" + std::string(10, ' ') + "\n" +
                                    "Clear, close, fill... \r");
}

TEST(Nbroster, PollsTheLowBytesOfTheRangeWithTheBlocksTheLayoutGives) {
  FakeResponder peers(55);
  for (int n = 1; n <= 50; ++n) {
    if (n != 47) {
      ASSERT_TRUE(peers.Add(n, FakeResponder::Silent()));
    }
  }
  peers.Start();
  RosterRig rig(55, 47, "STATION47");
  EXPECT_EQ(rig.Run({"1", "300"}), 0);  // 300 = 0x12C: 1 to 44
  for (int n = 1; n <= 50; ++n) {
    if (n != 47) {
      EXPECT_EQ(peers.RequestsTo(n), n <= 44 ? 1 : 0) << n;
    }
  }
  EXPECT_EQ(rig.File(), Header);  // nobody answered, and 47 is outside the range

  const std::vector<Ncb> local = rig.CallsOf(NetbiosAdapterStatus);
  ASSERT_EQ(local.size(), 1u);
  EXPECT_EQ(Text(local[0].callName, 16), "*               ");
  EXPECT_EQ(Text(local[0].name, 16), std::string(16, ' '));
  EXPECT_EQ(NcbBufferLength(local[0]), 384);
  const std::vector<Ncb> remote = rig.CallsOf(179);
  ASSERT_EQ(remote.size(), 44u);
  for (size_t i = 0; i < remote.size(); ++i) {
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
  ASSERT_TRUE(peers.Add(11, FakeResponder::Replies({NetbiosNameBytes("LATE")}, 90)));
  ASSERT_TRUE(peers.Add(12, FakeResponder::Replies({NetbiosNameBytes("PROMPT")}, 5)));
  peers.Start();
  RosterRig rig(56, 20);
  rig.backend.terminal = true;  // ten flashes of 10 ms: adapter 11's turn comes after its reply
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(rig.Run({"1", "12"}), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(75 + 11 * 10));
  EXPECT_EQ(rig.File(), Header + FileLine("012", NetbiosNameBytes("PROMPT")));
  std::string screen;
  for (const char* n : {"001", "002", "003", "004", "005", "006", "007", "008", "009", "010", "011"}) {
    screen += "\r\x1b[K" + std::string(n) + "\r\x1b[K";
  }
  screen += "\r\x1b[KAdapter - 012  User - PROMPT" + std::string(9, ' ') + "\n";
  screen += "\r\x1b[KClear, close, fill... \r\x1b[K";
  EXPECT_EQ(rig.backend.output, screen);
}

TEST(Nbroster, AFileWriteThatFails21TimesIsLeftOutAndTheRunGoesOnToAFailedEnd) {
  struct Case {
    int failures;
    std::string file;
    bool failed;
  };
  const std::string line = FileLine("005", NetbiosNameBytes("ME"));
  for (const Case& c : {Case{FileAttempts - 1, Header + line, false}, Case{FileAttempts, Header, true}}) {
    RosterRig rig(57);
    // The fourth write is the local adapter's line, after the three header lines.
    rig.files.FailNth(FaultInjectingFileSystem::Op::Write, "NBROSTER.FIL", 4, {DosDiskWriteError});
    for (int i = 1; i < c.failures; ++i) {
      rig.files.FailNth(FaultInjectingFileSystem::Op::Write, "NBROSTER.FIL", 4, {DosDiskWriteError});
    }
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
  for (int i = 0; i < FileAttempts; ++i) {
    rig.files.FailNth(FaultInjectingFileSystem::Op::Close, "NBROSTER.FIL", 1, {DosAccessDenied});
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(rig.Run({"5", "5"}), OutputFailedStatus);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "nbroster: " + rig.dir.File("NBROSTER.FIL") + ": not closed (DOS error 5)\n");
  EXPECT_EQ(rig.File(), Header + FileLine("005", NetbiosNameBytes("ME")));
}

TEST(OutputFile, GoesBesideTheProgramWithItsExtensionReplaced) {
  EXPECT_EQ(OutputFilePath("/home/ann/net/nbroster", "/tmp", true), "/home/ann/net/NBROSTER.FIL");
  EXPECT_EQ(OutputFilePath("/home/ann/net/ROSTER.EXE", "/tmp", true), "/home/ann/net/ROSTER.FIL");
}

TEST(OutputFile, GoesToTheWorkingFolderWhenTheProgramIsInstalled) {
  struct Case { const char* program; bool writable; };
  for (const Case& c : {Case{"/usr/bin/nbroster", true}, Case{"/usr/local/bin/nbroster", true},
                        Case{"/opt/tallyfold/bin/nbroster", true}, Case{"/home/ann/bin/nbroster", false}}) {
    EXPECT_EQ(OutputFilePath(c.program, "/home/ann/work", c.writable), "/home/ann/work/NBROSTER.FIL") << c.program;
  }
}

}  // namespace
}  // namespace tf
