#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>

#include "tests/support/test_dos.h"

namespace tf {
namespace {

// One write of the whole text, as a report line goes out.
bool Put(Printer& p, std::string_view text) {
  size_t taken = 0;
  const DosResult r = p.Write({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, taken);
  return r.ok() && taken == text.size();
}

TEST(PrinterTest, AppendsToTheFileCreatedOnTheFirstByte) {
  TempDir dir;
  {
    auto printer = MakePrinterFromSetting("", dir.path());
    EXPECT_FALSE(HostFileExists(dir.File("LPT1.PRN")));
    EXPECT_TRUE(Put(*printer, ""));
    EXPECT_FALSE(HostFileExists(dir.File("LPT1.PRN")));
    EXPECT_TRUE(Put(*printer, "\x1B\x0FLINE 1\r\n\f"));
  }
  EXPECT_EQ(ReadHostFile(dir.File("LPT1.PRN")), "\x1B\x0FLINE 1\r\n\f");
  WriteHostFile(dir.File("report.out"), "old|");
  for (std::string setting : {std::string("report.out"), dir.File("report.out")}) {
    auto printer = MakePrinterFromSetting(setting, dir.path());
    EXPECT_TRUE(Put(*printer, "new"));
  }
  EXPECT_EQ(ReadHostFile(dir.File("report.out")), "old|newnew");
}

TEST(PrinterTest, FeedsACommand) {
  TempDir dir;
  {
    auto printer = MakePrinterFromSetting("|cat > '" + dir.File("piped.txt") + "'", dir.path());
    std::string big(100000, 'p');
    EXPECT_TRUE(Put(*printer, big));
    EXPECT_TRUE(Put(*printer, "\f"));
  }  // closing waits for the command
  std::string got = ReadHostFile(dir.File("piped.txt"));
  EXPECT_EQ(got.size(), 100001u);
  EXPECT_EQ(got.back(), '\f');
}

TEST(PrinterTest, FailuresAreCriticalErrorsOfLpt1) {
  TestDos t;
  auto gone = MakePrinterFromSetting("|true", t.driveC.path());
  t.dos.printer = gone.get();
  std::vector<CriticalErrorInfo> calls;
  t.dos.criticalErrorHandler = [&](const CriticalErrorInfo& info) {
    calls.push_back(info);
    return CriticalAction::Fail;
  };
  // The command reads nothing and ends; once its pipe is full or gone a write fails,
  // and the program is not killed by SIGPIPE.
  std::string chunk(65536, 'x');
  DosResult r;
  for (int i = 0; i < 400 && r.ok(); ++i) r = PrinterWrite(t.dos, chunk);
  EXPECT_EQ(r.code, CriticalWriteFault + 19);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FALSE(calls[0].diskError);
  EXPECT_TRUE(calls[0].characterDevice);
  EXPECT_EQ(calls[0].deviceName, "LPT1");

  // A printer file that cannot be opened; the retry after the fault is put right prints.
  auto file = MakePrinterFromSetting(t.File("spool/LPT1.PRN"), t.driveC.path());
  t.dos.printer = file.get();
  calls.clear();
  t.dos.criticalErrorHandler = [&](const CriticalErrorInfo& info) {
    calls.push_back(info);
    ::mkdir(t.File("spool").c_str(), 0755);
    return CriticalAction::Retry;
  };
  EXPECT_TRUE(PrinterWrite(t.dos, "PAGE").ok());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].code, CriticalNotReady);
  file.reset();
  EXPECT_EQ(ReadHostFile(t.File("spool/LPT1.PRN")), "PAGE");
}

TEST(PrinterTest, MemoryPrinterThroughTheDos) {
  TestDos t;
  EXPECT_TRUE(PrinterWrite(t.dos, std::string_view("A\0B", 3)).ok());
  EXPECT_EQ(t.printer.data, std::string("A\0B", 3));
  t.dos.printer = nullptr;
  EXPECT_FALSE(PrinterWrite(t.dos, "x").ok());
}

// A report of numbered lines: any byte lost, doubled or out of order shows.
std::string NumberedReport(int lines) {
  std::string report;
  for (int i = 1; i <= lines; ++i) report += "LINE " + std::to_string(i) + std::string(40, '.') + "\r\n";
  return report + "\f";
}

// Prints the report a line at a time through the Dos, then waits for the printer.
DosResult PrintReport(Dos& dos, const std::string& report) {
  for (size_t at = 0; at < report.size();) {
    const size_t lineEnd = report.find('\n', at);
    const size_t end = lineEnd == std::string::npos ? report.size() : lineEnd + 1;
    if (DosResult r = PrinterWrite(dos, std::string_view(report).substr(at, end - at)); !r.ok()) return r;
    at = end;
  }
  return PrinterFlush(dos);
}

TEST(PrinterFaults, AFullDiskMidLineGoesOnFromTheFirstByteNotWritten) {
  TestDos t;
  auto file = MakePrinterFromSetting(t.File("LPT1.PRN"), t.driveC.path());
  t.dos.printer = file.get();
  const std::string report = NumberedReport(200);
  // A file-size limit stands in for the full disk: the write that reaches it is cut
  // short in the middle of a line, the next one fails.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved;
  limit.rlim_cur = 5000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  int faults = 0;
  t.dos.criticalErrorHandler = [&](const CriticalErrorInfo& info) {
    ++faults;
    EXPECT_TRUE(info.characterDevice);
    EXPECT_EQ(info.deviceName, "LPT1");
    setrlimit(RLIMIT_FSIZE, &saved);  // room made on the disk
    return CriticalAction::Retry;
  };
  const DosResult r = PrintReport(t.dos, report);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(faults, 1);
  file.reset();
  EXPECT_EQ(ReadHostFile(t.File("LPT1.PRN")), report);
}

TEST(PrinterFaults, ACommandThatEndsEarlyIsStartedAgainWithWhatItDidNotRead) {
  TestDos t;
  // Each run of the command takes exactly 1000 bytes, one at a time, and ends.
  auto command = MakePrinterFromSetting("|dd bs=1 count=1000 status=none >> '" + t.File("printed") + "'",
                                        t.driveC.path());
  t.dos.printer = command.get();
  int faults = 0;
  t.dos.criticalErrorHandler = [&](const CriticalErrorInfo& info) {
    ++faults;
    EXPECT_FALSE(info.diskError);
    return CriticalAction::Retry;
  };
  const std::string report = NumberedReport(100);  // 4893 bytes: five runs of the command
  ASSERT_EQ(report.size(), 4893u);
  EXPECT_TRUE(PrintReport(t.dos, report).ok());
  command.reset();
  EXPECT_EQ(ReadHostFile(t.File("printed")), report);
  EXPECT_EQ(faults, 4);
}

TEST(PrinterFaults, ACommandThatCannotStartPrintsAllOnceItCan) {
  TestDos t;
  auto command = MakePrinterFromSetting("|sh '" + t.File("lpr.sh") + "' 2>/dev/null", t.driveC.path());
  t.dos.printer = command.get();
  std::vector<CriticalErrorInfo> calls;
  t.dos.criticalErrorHandler = [&](const CriticalErrorInfo& info) {
    calls.push_back(info);
    if (calls.size() == 2) WriteHostFile(t.File("lpr.sh"), "cat >> '" + t.File("printed") + "'\n");
    return CriticalAction::Retry;
  };
  const std::string report = NumberedReport(30);
  EXPECT_TRUE(PrintReport(t.dos, report).ok());
  command.reset();
  EXPECT_EQ(ReadHostFile(t.File("printed")), report);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].deviceName, "LPT1");

  calls.clear();  // without a handler's retry the fault is the caller's
  auto never = MakePrinterFromSetting("|exit 3", t.driveC.path());
  t.dos.printer = never.get();
  t.dos.criticalErrorHandler = [&](const CriticalErrorInfo& info) {
    calls.push_back(info);
    return CriticalAction::Fail;
  };
  EXPECT_EQ(PrintReport(t.dos, report).code, CriticalWriteFault + 19);
  EXPECT_EQ(calls.size(), 1u);
}

}  // namespace
}  // namespace tf
