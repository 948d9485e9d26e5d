// The fatal store error as the user meets it (tone, MORVELT.ERR, the window, the end)
// and the hang-up path that closes the store's files.
#include <sys/stat.h>

#include "tests/store/store_fixture.h"

namespace tf {
namespace {

using FatalErrorTest = StoreTest;

std::string Repeat(char c, int n) { return std::string(size_t(n), c); }

TEST_F(FatalErrorTest, WrongRecordLengthReportsInTheFileAndTheWindow) {
  RecordFile f;
  CreateRecordFile(s, f, "LEDGER.TFD", LedgerRecordLength);
  CloseRecordFile(s, f);
  WriteHostFile(t.File("MORVELT.ERR"), std::string(500, 'x'));  // overwritten, not appended to
  t.clock.Advance((13 * 3600 + 5 * 60 + 7) * 1000LL);           // 23:05:07 on 6/15/1995
  GotoXY(t.dos.screen, 1, 24);
  WriteText(t.dos.screen, "row 24 before the error");

  EXPECT_EQ(FatalCode([&] { OpenRecordFile(s, f, "LEDGER.TFD", 60); }), 1003);

  EXPECT_EQ(Bytes("MORVELT.ERR"),
            "Fennic Fatal Error generated at  23:5:7 6/15/1995\r\n"
            "\r\n"
            "Error 1003: Run MVBuild without the /E- option for debugging info.\r\n"
            "\r\n"
            "File: LEDGER.TFD\r\n"
            "Record: 0\r\n");
  ASSERT_EQ(t.speaker.tones.size(), 1u);
  EXPECT_EQ(t.speaker.tones[0].frequency, 220);
  EXPECT_EQ(t.speaker.tones[0].milliseconds, 200);

  // The frame at columns 5-75, rows 18-23, the title centred in its top line.
  EXPECT_EQ(t.Row(18), Repeat(' ', 4) + "\xC9" + Repeat('\xCD', 27) + " Fennic Error " + Repeat('\xCD', 28) +
                           "\xBB" + Repeat(' ', 5));
  for (int row = 19; row <= 22; ++row) {
    EXPECT_EQ(t.Row(row)[4], '\xBA') << row;
    EXPECT_EQ(t.Row(row)[74], '\xBA') << row;
  }
  EXPECT_EQ(t.Row(23), Repeat(' ', 4) + "\xC8" + Repeat('\xCD', 69) + "\xBC" + Repeat(' ', 5));
  // Inside (columns 7-73): the code on the second line from its column 2, the note
  // centred on the fourth.
  EXPECT_EQ(t.Row(20), Repeat(' ', 4) + "\xBA" + Repeat(' ', 2) +
                           "1003: Run MVBuild without the /E- option for debugging info." + Repeat(' ', 7) +
                           "\xBA" + Repeat(' ', 5));
  EXPECT_EQ(t.Row(22).substr(21, 36), "See MORVELT.ERR for more information");
  EXPECT_EQ(t.Row(22).substr(5, 16), Repeat(' ', 16));
  EXPECT_EQ(t.Row(22).substr(57, 17), Repeat(' ', 17));
  EXPECT_EQ(t.AttrAt(5, 18), 0x0F);   // white on black
  EXPECT_EQ(t.AttrAt(40, 21), 0x0F);  // the cleared inside
  EXPECT_EQ(t.AttrAt(4, 18), 0x07);   // outside untouched

  // After the key: the whole screen is the window, low intensity, row 24 cleared.
  EXPECT_EQ(t.RowText(24), "");
  EXPECT_EQ(t.dos.screen.textAttr, 0x07);
  EXPECT_EQ(t.dos.screen.window.left, 1);
  EXPECT_EQ(t.dos.screen.window.bottom, 25);
  EXPECT_EQ(t.keyboard.Remaining(), 0u);
}

TEST_F(FatalErrorTest, WithoutAnErrorFileTheWindowSaysSo) {
  ASSERT_EQ(::mkdir(t.File("MORVELT.ERR").c_str(), 0700), 0);  // a name that cannot be a file
  KeyIndex x;
  EXPECT_EQ(RunToEnd(t.dos,
                     [&] {
                       t.Keys(" ");
                       CreateKeyIndex(s, x, "INDEX.TFD", 7);
                     }),
            0);
  EXPECT_EQ(t.Row(20).substr(7, 60), "1002: Run MVBuild without the /E- option for debugging info.");
  EXPECT_EQ(t.Row(22).substr(20, 39), "Could not create error file MORVELT.ERR");
}

TEST_F(FatalErrorTest, AnErrorWithoutAFileNamesNone) {
  EXPECT_EQ(FatalCode([&] { StoreFatalError(s, StoreNoMemory, nullptr, 0); }), 1005);
  EXPECT_EQ(Bytes("MORVELT.ERR"),
            "Fennic Fatal Error generated at  10:0:0 6/15/1995\r\n"
            "\r\n"
            "Error 1005: Run MVBuild without the /E- option for debugging info.\r\n"
            "\r\n");
}

TEST_F(FatalErrorTest, ACreateIndexThatFailsIsFatal) {
  KeyIndex x;
  EXPECT_EQ(FatalCode([&] { CreateKeyIndex(s, x, "C:\\NODIR\\INDEX.TFD", 6); }), DosPathNotFound);
  EXPECT_NE(Bytes("MORVELT.ERR").find("File: C:\\NODIR\\INDEX.TFD\r\nRecord: 0\r\n"), std::string::npos);
}

TEST_F(FatalErrorTest, AHangUpClosesEveryOpenFileWithItsPagesAndHeader) {
  BuildLedger(KeysOfNumbers(1, 100));
  RecordFile data;
  KeyIndex index;
  OpenRecordFile(s, data, "LEDGER.TFD", LedgerRecordLength);
  OpenKeyIndex(s, index, "INDEX.TFD", 6);
  EXPECT_EQ(t.dos.hangUpHooks.size(), 1u);  // one hook for the store, however many files
  for (int n = 101; n <= 400; ++n) {
    int32_t r = 0;
    AddRecord(s, data, r, DataRecordFor(KeyOfNumber(n)));
    AddKey(s, index, r, KeyOfNumber(n));
  }
  int32_t ref = 0;
  DeleteKey(s, index, ref, "000050");
  DeleteRecord(s, data, ref);
  // No key can come: the key wait runs the hang-up hooks and ends the program.
  EXPECT_EQ(RunToEnd(t.dos, [&] { ReadKeyByte(t.dos); }), 0);
  EXPECT_FALSE(data.open);
  EXPECT_FALSE(index.file.open);
  EXPECT_TRUE(s.openFiles.empty());
  EXPECT_TRUE(s.openIndexes.empty());
  const auto problems = Check();
  EXPECT_TRUE(problems.empty()) << problems.front();
  OpenKeyIndex(s, index, "INDEX.TFD", 6);
  FindKey(s, index, ref, "000400");
  EXPECT_TRUE(s.storeOK);
  FindKey(s, index, ref, "000050");
  EXPECT_FALSE(s.storeOK);
  CloseKeyIndex(s, index);
}

TEST_F(FatalErrorTest, AHangUpAtTheErrorWindowLeavesTheFilesAlone) {
  KeyIndex index;
  CreateKeyIndex(s, index, "INDEX.TFD", 6);
  AddKey(s, index, 1, "000001");
  const std::string before = Bytes("INDEX.TFD");
  // No key is waiting: the window's key wait meets the end of the keys.
  EXPECT_EQ(RunToEnd(t.dos, [&] { StoreFatalError(s, StoreDamagedFile, &index.file, 1); }), 0);
  EXPECT_TRUE(Bytes("INDEX.TFD") == before) << "the cached page and the header must stay unwritten";
  EXPECT_NE(Bytes("MORVELT.ERR").find("Error 1006:"), std::string::npos);
  EXPECT_TRUE(t.dos.hangUpHandled);
}

}  // namespace
}  // namespace tf
