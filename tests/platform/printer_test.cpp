#include <gtest/gtest.h>

#include "tests/support/test_dos.h"

namespace tf {
namespace {

TEST(PrinterTest, AppendsToTheFileCreatedOnTheFirstByte) {
  TempDir dir;
  {
    auto printer = MakePrinterFromSetting("", dir.path());
    EXPECT_FALSE(HostFileExists(dir.File("LPT1.PRN")));
    EXPECT_TRUE(printer->Write({}).ok());
    EXPECT_FALSE(HostFileExists(dir.File("LPT1.PRN")));
    std::string_view text = "\x1B\x0FLINE 1\r\n\f";
    EXPECT_TRUE(printer->Write({reinterpret_cast<const uint8_t*>(text.data()), text.size()}).ok());
  }
  EXPECT_EQ(ReadHostFile(dir.File("LPT1.PRN")), "\x1B\x0FLINE 1\r\n\f");
  WriteHostFile(dir.File("report.out"), "old|");
  for (std::string setting : {std::string("report.out"), dir.File("report.out")}) {
    auto printer = MakePrinterFromSetting(setting, dir.path());
    const uint8_t b[] = {'n', 'e', 'w'};
    EXPECT_TRUE(printer->Write(b).ok());
  }
  EXPECT_EQ(ReadHostFile(dir.File("report.out")), "old|newnew");
}

TEST(PrinterTest, FeedsACommand) {
  TempDir dir;
  {
    auto printer = MakePrinterFromSetting("|cat > '" + dir.File("piped.txt") + "'", dir.path());
    std::string big(100000, 'p');
    EXPECT_TRUE(printer->Write({reinterpret_cast<const uint8_t*>(big.data()), big.size()}).ok());
    const uint8_t end[] = {'\f'};
    EXPECT_TRUE(printer->Write(end).ok());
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

}  // namespace
}  // namespace tf
