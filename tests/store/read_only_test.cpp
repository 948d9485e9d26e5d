// Opening the store for reading only: a walk and the closes leave every byte as it was,
// a write is refused, and a tool can report a fatal error without the error window.
#include "tests/store/store_fixture.h"

namespace tf {
namespace {

using ReadOnlyTest = StoreTest;

TEST_F(ReadOnlyTest, WalkAndCloseWriteNothingEvenAfterAHangUp) {
  BuildLedger(KeysOfNumbers(1, 300));  // a tree of several levels
  const std::string data = Bytes("LEDGER.TFD"), index = Bytes("INDEX.TFD");
  for (bool hangUp : {false, true}) {
    RecordFile f;
    KeyIndex x;
    OpenRecordFile(s, f, "LEDGER.TFD", LedgerRecordLength, OpenMode::ReadOnly);
    OpenKeyIndex(s, x, "INDEX.TFD", 6, OpenMode::ReadOnly);
    ASSERT_TRUE(s.storeOK);
    t.files->ResetCounts();
    int32_t ref = 0;
    std::string key;
    int seen = 0;
    for (NextKey(s, x, ref, key); s.storeOK; NextKey(s, x, ref, key)) {
      std::vector<uint8_t> r(LedgerRecordLength);
      ReadRecord(s, f, ref, r);
      EXPECT_EQ(GetCountedText(r, 4, 6), key);
      ++seen;
    }
    EXPECT_EQ(seen, 300);
    if (hangUp) {
      RunHangUpHooks(t.dos);  // closes what is open, as a hang-up would
    } else {
      CloseKeyIndex(s, x);
      CloseRecordFile(s, f);
    }
    EXPECT_EQ(t.files->CountsFor("LEDGER.TFD").writes, 0u);
    EXPECT_EQ(t.files->CountsFor("INDEX.TFD").writes, 0u);
    EXPECT_EQ(Bytes("LEDGER.TFD"), data);
    EXPECT_EQ(Bytes("INDEX.TFD"), index);
    t.dos.hangUpHandled = false;
  }
}

TEST_F(ReadOnlyTest, AWriteIsRefusedAsAccessDenied) {
  BuildLedger(KeysOfNumbers(1, 3));
  const std::string data = Bytes("LEDGER.TFD");
  RecordFile f;
  EXPECT_EQ(FatalCode([&] {
              OpenRecordFile(s, f, "LEDGER.TFD", LedgerRecordLength, OpenMode::ReadOnly);
              WriteRecord(s, f, 1, DataRecordFor("x"));
            }),
            DosAccessDenied);
  EXPECT_EQ(Bytes("LEDGER.TFD"), data);
}

TEST_F(ReadOnlyTest, AToolReportsAFatalErrorItselfWithItsStatus) {
  BuildLedger(KeysOfNumbers(1, 3));
  std::string damaged = Bytes("LEDGER.TFD");
  damaged.resize(damaged.size() - 1);  // not a whole number of records
  WriteHostFile(t.File("LEDGER.TFD"), damaged);
  int reportedCode = 0;
  std::string reportedFile;
  s.fatalErrorReport = [&](int code, const RecordFile* file, int32_t) {
    reportedCode = code;
    reportedFile = file ? file->name : "";
    return 2;
  };
  RecordFile f;
  EXPECT_EQ(RunToEnd(t.dos, [&] { OpenRecordFile(s, f, "LEDGER.TFD", LedgerRecordLength, OpenMode::ReadOnly); }), 2);
  EXPECT_EQ(reportedCode, StoreDamagedFile);
  EXPECT_EQ(reportedFile, "LEDGER.TFD");
  EXPECT_FALSE(f.open);
  EXPECT_FALSE(HostFileExists(t.File("MORVELT.ERR")));
  EXPECT_TRUE(t.speaker.tones.empty());
  EXPECT_EQ(Bytes("LEDGER.TFD"), damaged);
}

}  // namespace
}  // namespace tf
