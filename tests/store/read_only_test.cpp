// Opening the store for reading only: a walk and the closes leave every byte as it was,
// a write is refused, and a tool can report a fatal error without the error window; a
// whole walk costs a few large transfers, and each opening reads the files afresh.
#include <algorithm>
#include <random>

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

TEST_F(ReadOnlyTest, AWholeWalkReadsEachFileInAFewLargeTransfers) {
  std::vector<std::string> keys = KeysOfNumbers(1, 12000);
  std::shuffle(keys.begin(), keys.end(), std::mt19937(7));  // key order leaps about the data file
  BuildLedger(keys);
  t.files->ResetCounts();
  RecordFile f;
  KeyIndex x;
  OpenRecordFile(s, f, "LEDGER.TFD", LedgerRecordLength, OpenMode::ReadOnly);
  OpenKeyIndex(s, x, "INDEX.TFD", 6, OpenMode::ReadOnly);
  int32_t ref = 0;
  std::string key;
  int seen = 0;
  for (NextKey(s, x, ref, key); s.storeOK; NextKey(s, x, ref, key)) {
    std::vector<uint8_t> r(LedgerRecordLength);
    ReadRecord(s, f, ref, r);
    ASSERT_EQ(GetCountedText(r, 4, 6), key);
    ASSERT_EQ(keys[size_t(ref - 1)], key);
    ++seen;
  }
  CloseKeyIndex(s, x);
  CloseRecordFile(s, f);
  EXPECT_EQ(seen, 12000);
  // As copying the file with 128 KiB transfers would, and each byte once (the header
  // record is read on its own first).
  for (auto [name, length] : {std::pair{"LEDGER.TFD", LedgerRecordLength}, {"INDEX.TFD", LedgerPageLength}}) {
    const uint64_t size = Bytes(name).size();
    EXPECT_LE(t.files->CountsFor(name).reads, size / (128 * 1024) + 2) << name;
    EXPECT_LE(t.files->CountsFor(name).bytesRead, size + uint64_t(length)) << name;
  }
}

TEST_F(ReadOnlyTest, EachOpeningReadsTheFileAsItIsThen) {
  BuildLedger(KeysOfNumbers(1, 50));
  Store reader{t.dos};  // one store for both reads, as a program that reads again keeps it
  auto recordSeven = [&] {
    RecordFile f;
    OpenRecordFile(reader, f, "LEDGER.TFD", LedgerRecordLength, OpenMode::ReadOnly);
    std::vector<uint8_t> r(LedgerRecordLength);
    ReadRecord(reader, f, 7, r);
    CloseRecordFile(reader, f);
    return GetCountedText(r, 4, 6);
  };
  EXPECT_EQ(recordSeven(), KeyOfNumber(7));
  RecordFile w;
  OpenRecordFile(s, w, "LEDGER.TFD", LedgerRecordLength);
  WriteRecord(s, w, 7, DataRecordFor("CHANGE"));
  CloseRecordFile(s, w);
  EXPECT_EQ(recordSeven(), "CHANGE");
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
