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
  EXPECT_TRUE(PrinterEndJob(t.dos).ok());
  EXPECT_TRUE(PrinterEndJob(t.dos).ok());  // an empty job is no job
  EXPECT_TRUE(PrinterWrite(t.dos, "C").ok());
  EXPECT_TRUE(PrinterEndJob(t.dos).ok());
  EXPECT_EQ(t.printer.data, std::string("A\0BC", 4));
  EXPECT_EQ(t.printer.jobEnds, (std::vector<size_t>{3, 4}));
  t.dos.printer = nullptr;
  EXPECT_FALSE(PrinterWrite(t.dos, "x").ok());
  EXPECT_FALSE(PrinterEndJob(t.dos).ok());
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
  return PrinterEndJob(dos);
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

// A printer command that counts its runs in `runs` and keeps what run N read in
// `read.N`; `behaviour` is the shell text of each run, $n its number.
std::string CountingCommand(const TestDos& t, const std::string& behaviour) {
  WriteHostFile(t.File("lpr.sh"), "cd '" + t.driveC.path() +
                                      "'\nn=$(( $(cat runs 2>/dev/null || echo 0) + 1 )); echo $n > runs\n" +
                                      behaviour + "\n");
  return "|sh '" + t.File("lpr.sh") + "'";
}

TEST(PrintJobs, AJobIsPrintedOnlyWhenTheCommandReadItAllAndEndedWellAndElseWholeAgain) {
  struct Case {
    const char* what;
    std::string behaviour;  // empty: the command does not exist
    int faults;             // before the job was printed; 3: never (the third is given up)
  };
  const Case cases[] = {
      {"missing", "", 3},
      {"exits 1 after reading everything", "cat > read.$n; exit 1", 3},
      {"exits early with status 0", "head -c 100 > read.$n", 3},
      {"succeeds on the second try", "if [ $n = 1 ]; then cat > read.$n; exit 1; fi; cat > read.$n", 1},
      {"exits early, then reads it all", "if [ $n = 1 ]; then head -c 100 > read.$n; else cat > read.$n; fi", 1},
  };
  // A job that fits in the pipe, and one that does not.
  for (int lines : {30, 2000}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(lines) + " lines");
      TestDos t;
      const std::string setting =
          c.behaviour.empty() ? "|/nonexistent/lp -o raw 2>/dev/null" : CountingCommand(t, c.behaviour);
      auto command = MakePrinterFromSetting(setting, t.driveC.path());
      t.dos.printer = command.get();
      int faults = 0;
      t.dos.criticalErrorHandler = [&](const CriticalErrorInfo& info) {
        EXPECT_EQ(info.deviceName, "LPT1");
        return ++faults < 3 ? CriticalAction::Retry : CriticalAction::Fail;
      };
      const std::string report = NumberedReport(lines);
      const DosResult r = PrintReport(t.dos, report);
      EXPECT_EQ(faults, c.faults);
      EXPECT_EQ(r.ok(), c.faults < 3);
      if (c.faults < 3) {
        EXPECT_EQ(ReadHostFile(t.File("read.2")), report);  // the new run got the whole job
        EXPECT_EQ(ReadHostFile(t.File("runs")), "2\n");
      } else if (!c.behaviour.empty()) {
        EXPECT_EQ(ReadHostFile(t.File("runs")), "3\n");  // each retry was a run of its own
      }
    }
  }
}

TEST(PrintJobs, EachJobIsARunOfItsOwnAndARetrySendsOnlyTheJobThatFailed) {
  TestDos t;
  // The second run reads everything and fails; the others print.
  auto command = MakePrinterFromSetting(CountingCommand(t, "cat > read.$n; [ $n != 2 ]"), t.driveC.path());
  t.dos.printer = command.get();
  int faults = 0;
  t.dos.criticalErrorHandler = [&](const CriticalErrorInfo&) {
    ++faults;
    return CriticalAction::Retry;
  };
  const std::string first = NumberedReport(10), second = NumberedReport(20);
  EXPECT_TRUE(PrintReport(t.dos, first).ok());
  EXPECT_TRUE(PrintReport(t.dos, second).ok());
  EXPECT_EQ(faults, 1);
  EXPECT_EQ(ReadHostFile(t.File("read.1")), first);
  EXPECT_EQ(ReadHostFile(t.File("read.2")), second);
  EXPECT_EQ(ReadHostFile(t.File("read.3")), second);
  command->Close();
  EXPECT_EQ(ReadHostFile(t.File("runs")), "3\n");  // nothing was left to send at the end
}

TEST(PrintJobs, AtTheEndOfTheRunAJobStillOpenGoesOutAsItStands) {
  TestDos t;
  auto command = MakePrinterFromSetting(CountingCommand(t, "cat > read.$n"), t.driveC.path());
  t.dos.printer = command.get();
  EXPECT_TRUE(PrinterWrite(t.dos, "HALF A REPORT\r\n").ok());
  command->Close();
  EXPECT_EQ(ReadHostFile(t.File("read.1")), "HALF A REPORT\r\n");
  EXPECT_NE(command->WherePrinted().find("fed to the command"), std::string::npos);
  EXPECT_EQ(command->WherePrinted().find("not printed"), std::string::npos);
}

// What a printer command writes (lp's request id, a complaint) never reaches the
// program's own output, where it would land on the screen: it is kept, every run's.
TEST(PrintJobs, WhatTheCommandSaysIsKeptOffTheProgramsOutput) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  std::string kept;
  {
    auto printer = MakePrinterFromSetting("|cat > /dev/null; echo request id is lp-7; echo no paper >&2", "/");
    for (const char* job : {"PAGE 1\f", "PAGE 2\f"}) {
      EXPECT_TRUE(Put(*printer, job));
      EXPECT_TRUE(printer->EndJob().ok());
    }
    printer->Close();
    kept = printer->CommandOutput();
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(kept, "request id is lp-7\nno paper\nrequest id is lp-7\nno paper\n");
}

TEST(PrintJobs, WherePrintedNamesTheFileOrTheCommandAndHowToViewIt) {
  TempDir dir;
  const std::string file = dir.File("LPT1.PRN");
  const std::string view = "; to view them: lptview --text " + file + " | less";
  const std::string instead = "; to look at a printout instead, set DOS_LPT1=report.prn and run lptview --text report.prn";
  struct Case {
    std::string setting;
    std::string print;  // the one job printed; empty: nothing printed
    std::string line;
  };
  const Case cases[] = {
      {"", "", ""},
      {"", "PAGE\f", "printed reports were appended to " + file + view},
      {"my report.prn", "PAGE\f",
       "printed reports were appended to '" + dir.File("my report.prn") + "'; to view them: lptview --text '" +
           dir.File("my report.prn") + "' | less"},
      {"|cat > /dev/null", "", ""},
      {"|cat > /dev/null", "PAGE\f", "printed reports were fed to the command 'cat > /dev/null'" + instead},
      {"|cat > /dev/null; exit 4", "PAGE\f",
       "printed reports were fed to the command 'cat > /dev/null; exit 4' (the last report was not printed: the "
       "command ended with status 4)" + instead},
      {"no/such/LPT1.PRN", "PAGE\f",
       "the last report was not printed: the printer file " + dir.File("no/such/LPT1.PRN") +
           " (DOS_LPT1) could not be written: No such file or directory"},
      {dir.path(), "PAGE\f",
       "the last report was not printed: the printer file " + dir.path() + " (DOS_LPT1) could not be written: Is a "
       "directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting + " / " + c.print);
    auto printer = MakePrinterFromSetting(c.setting, dir.path());
    size_t taken = 0;
    printer->Write({reinterpret_cast<const uint8_t*>(c.print.data()), c.print.size()}, taken);
    printer->EndJob();
    printer->Close();
    EXPECT_EQ(printer->WherePrinted(), c.line);
  }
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
