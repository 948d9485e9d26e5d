// The test file's name, the error window and the runs that end in an error.
#include <gmock/gmock.h>

#include <cerrno>

#include "platform/net/netware.h"
#include "tests/ioprobe/probe_rig.h"

namespace tf {
namespace {

// Keys from option 1 to set record size, repetitions and I/O.
std::string SizeCountIo(int size, int repetitions, int io) {
  // Each option takes "2" to step down a line, {ENTER} to open it, the value and {ENTER} to close
  // it. SizeCountIo(100, 5, 1) sets 100 bytes, 5 repetitions and reading, and leaves the cursor on
  // option 4. For the last value, 1 reads and 2 writes.
  return "2{ENTER}" + std::to_string(size) + "{ENTER}2{ENTER}" + std::to_string(repetitions) + "{ENTER}2{ENTER}" +
         std::to_string(io) + "{ENTER}";
}

// The window must still be on the screen when the key script runs out, so callers send no {ESC}
// after the key that causes the error.
void ExpectErrorWindow(const ProbeRig& r, const std::string& first, const std::string& second) {
  EXPECT_EQ(r.Text(7, 20, first.size()), first);
  EXPECT_EQ(r.Text(8, 20, second.size()), second);
  EXPECT_EQ(r.Text(10, 20, 29), "PRESS <ESC> TO CONTINUE . . .");
  EXPECT_EQ(r.Attr(7, 20), ProbeRig::Colour(10, 4));
  // Panel 4-12 x 13-67 framed twice, shadow to row 13 and column 69.
  EXPECT_EQ(r.Text(4, 13, 1) + r.Text(4, 67, 1) + r.Text(12, 13, 1) + r.Text(12, 67, 1), "\xda\xbf\xc0\xd9");
  // The inner frame sits one row and two columns inside the outer one: 4,13 becomes 5,15 and 12,67
  // becomes 11,65.
  EXPECT_EQ(r.Text(5, 15, 1) + r.Text(11, 65, 1), "\xda\xd9");
  EXPECT_EQ(r.Attr(12, 20), ProbeRig::Colour(15, 4));
  EXPECT_EQ(r.Attr(13, 69), ProbeRig::Colour(7, 0));
  EXPECT_EQ(r.Attr(13, 14), ProbeRig::Colour(7, 0));
  EXPECT_GE(r.Tones(AlertMs), 1);
}

TEST(IoprobeFiles, TakesTheFirstFreeNumber) {
  ProbeRig r;
  WriteHostFile(r.t.File("TESTFILE.001"), "x");
  WriteHostFile(r.t.File("testfile.002"), "y");  // names are case-blind
  r.Run("{F1}");
  EXPECT_EQ(r.Text(10, 54, 12), "TESTFILE.003");
  // A taken name is passed over and its content left alone. Only the program's own file is gone
  // after the run.
  EXPECT_EQ(ReadHostFile(r.t.File("TESTFILE.001")), "x");
  EXPECT_FALSE(r.HostFile("TESTFILE.003"));
}

TEST(IoprobeFiles, NoFreeNumberIsErrorFourAndTheEnd) {
  ProbeRig r;
  // The search for a free number ends at 99, so these files leave no name to take, although
  // TestFileName can also form 100.
  for (int n = 1; n <= 99; ++n) WriteHostFile(r.t.File(TestFileName(n)), "");
  r.Run("");
  ExpectErrorWindow(r, "CANNOT CREATE THE TEST FILE", "TESTING WILL BE TERMINATED");
  // A second rig is needed because {ESC} closes the window checked above and lets the program end
  // with status 1 and its note.
  ProbeRig again;
  for (int n = 1; n <= 99; ++n) WriteHostFile(again.t.File(TestFileName(n)), "");
  EXPECT_EQ(again.Run("{ESC}"), 1);
  EXPECT_EQ(again.Notes(), "ioprobe: cannot create a test file: TESTFILE.001 to TESTFILE.099 are all taken in " +
                               again.t.driveC.path() + "\n");
}

TEST(IoprobeFiles, CreateFailureIsErrorFour) {
  ProbeRig r;
  r.files.FailNth(FaultInjectingFileSystem::Op::Create, "TESTFILE.001", 1, DosResult{DosAccessDenied});
  r.Run("");
  ExpectErrorWindow(r, "CANNOT CREATE THE TEST FILE", "TESTING WILL BE TERMINATED");
}

TEST(IoprobeFiles, CreateFailureLeavesThePathAndTheReasonForStandardError) {
  struct Case {
    DosResult result;
    const char* reason;
  };
  // Without a host errno the reason is the DOS error's own text; with one, the host's text is
  // used. The same DosAccessDenied therefore reads differently in the first two cases. DOS numbers
  // critical errors from 19 up, hence the sum in the last case.
  const Case cases[] = {{DosResult{DosAccessDenied}, "access denied"},
                        {DosResult{DosAccessDenied, -1, EACCES}, "Permission denied"},
                        {DosResult{DosPathNotFound, -1, ENOENT}, "No such file or directory"},
                        {DosResult{CriticalWriteProtect + 19, CriticalWriteProtect, EROFS}, "Read-only file system"}};
  for (const Case& c : cases) {
    ProbeRig r;
    r.files.FailNth(FaultInjectingFileSystem::Op::Create, "TESTFILE.001", 1, c.result);
    EXPECT_EQ(r.Run("{ESC}"), 1);
    EXPECT_EQ(r.Tones(AlertMs), 1);  // the window's
    EXPECT_EQ(r.Notes(), "ioprobe: cannot create the test file " + r.t.File("TESTFILE.001") + ": " + c.reason + "\n");
  }
}

TEST(IoprobeFiles, TestFileNameHasThreeDigits) {
  EXPECT_EQ(TestFileName(7), "TESTFILE.007");
  EXPECT_EQ(TestFileName(42), "TESTFILE.042");
  EXPECT_EQ(TestFileName(100), "TESTFILE.100");
}

TEST(IoprobeFiles, WithTheShellTheConnectionNumberNamesTheFileAndTheRevisionShows) {
  ProbeRig r;
  WriteHostFile(r.t.File("server.txt"),
                "server FS1\nversion 3 11\ndescription Example Networks, Inc.\ndescription v3.11 Rev. A\n"
                "description 08/01/91\nstation 17\n");
  WriteHostFile(r.t.File("TESTFILE.017"), "an old run's data");
  // The rig is given only a pointer, so the shell has to be attached before Run and live until it
  // returns.
  NetWareShell shell(r.t.File("server.txt"));
  r.t.dos.netware = &shell;
  r.Run("");
  EXPECT_EQ(r.RowText(1), std::string(12, ' ') + "Operating Environment|  v3.11 Rev. A");
  EXPECT_EQ(r.Attr(1, 12), ProbeRig::Colour(11, 5));
  EXPECT_FALSE(r.HostFile("TESTFILE.001"));
  EXPECT_FALSE(r.HostFile("TESTFILE.017"));  // truncated at start, deleted at the end
}

TEST(IoprobeErrors, ReadBeforeAnyWriteIsRefusedAndAWriteRunLiftsIt) {
  ProbeRig r;
  // Two read runs before any write: both refused; then a write run and a read run.
  r.Run(SizeCountIo(100, 5, 1) + "{F1}{ESC}y{F1}{ESC}y" + "222{ENTER}2{ENTER}{F1}y" + "222{ENTER}1{ENTER}{F1}");
  // Sizes(true) lists the writes and Sizes(false) the reads. Five of each come from the last two
  // runs alone, so the refused runs moved no data. The size and count typed at the start still
  // hold after each "y".
  EXPECT_EQ(r.Sizes(true).size(), 5u);
  EXPECT_EQ(r.Sizes(false).size(), 5u);
  EXPECT_EQ(r.Text(24, 2, 24), "Continue Testing ? (Y/N)");
  EXPECT_EQ(r.Text(23, 2, 15), "Total seconds =");
  ProbeRig first;
  first.Run(SizeCountIo(100, 5, 1) + "{F1}");
  ExpectErrorWindow(first, "YOU MUST PERFORM A WRITE OPERATION", "BEFORE ATTEMPTING A READ OPERATION");
  EXPECT_TRUE(first.files.transfers.empty());
}

TEST(IoprobeErrors, ReadPastTheEndIsErrorZeroOrOneWhenTheDiskIsNearlyFull) {
  struct Case {
    std::optional<uint64_t> freeBytes;
    const char* message;
  };
  // The limit is exact: 4096 free bytes still give the undetermined error, 4095 the disk space
  // one. An unknown amount counts as undetermined too.
  const Case cases[] = {{std::nullopt, "DISK I/O ERROR (UNDETERMINED ERROR)"},
                        {4096, "DISK I/O ERROR (UNDETERMINED ERROR)"},
                        {4095, "DISK I/O ERROR (OUT OF DISK SPACE)"}};
  for (const Case& c : cases) {
    ProbeRig r;
    r.files.SetDiskFree(c.freeBytes);
    // 10 records written, then 20 asked for: the 11th read comes back empty.
    r.Run(SizeCountIo(512, 10, 2) + "{F1}y" + "22{ENTER}20{ENTER}2{ENTER}1{ENTER}{F1}");
    ExpectErrorWindow(r, c.message, "TESTING WILL BE TERMINATED");
    // The failing read is recorded as well: 10 full records and the empty 11th, after which none
    // of the remaining 9 is tried.
    EXPECT_EQ(r.Sizes(false).size(), 11u);
  }
}

TEST(IoprobeErrors, AnErrorEndsTheRunWithoutItsTotalAndTheFileClosed) {
  ProbeRig r;
  r.files.FailNth(FaultInjectingFileSystem::Op::Write, "TESTFILE.001", 3, DosResult{DosDiskWriteError});
  r.Run("{F1}{ESC}");
  // Two writes succeed and the third fails, and the failed one is counted. The other repetitions
  // are dropped.
  EXPECT_EQ(r.Sizes(true).size(), 3u);
  EXPECT_EQ(r.Text(24, 2, 24), "Continue Testing ? (Y/N)");
  // Row 23 is where a completed run shows "Total seconds =", so blanks here prove that the total
  // was left out.
  EXPECT_EQ(r.Text(23, 2, 20), std::string(20, ' '));
  // The window is gone and the screen under it is back.
  // " REPEAT TESTING <YES - NO>  " from column 4.
  EXPECT_EQ(r.Text(7, 20, 10), "<YES - NO>");
}

TEST(IoprobeErrors, TestFileThatCannotBeOpenedIsErrorThree) {
  ProbeRig r;
  // The first opens are the look for a free name at start and the taking of it; the
  // third is the run's.
  r.files.FailNth(FaultInjectingFileSystem::Op::Open, "TESTFILE.001", 3, DosResult{DosAccessDenied});
  r.Run("{F1}");
  ExpectErrorWindow(r, "UNABLE TO ACCESS THE TEST FILE", "TESTING WILL BE TERMINATED");
}

}  // namespace
}  // namespace tf
