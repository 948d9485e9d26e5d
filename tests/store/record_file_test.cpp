// Record files: the header on disk, the free chain, transfers and their failures.
#include <unistd.h>

#include "tests/store/store_fixture.h"

namespace tf {
namespace {

using RecordFileTest = StoreTest;

// FileRecordCount includes the header, which is record 0, while UsedRecordCount leaves it out; a
// new file therefore gives 1 and 0. The header fills a whole record, with zeros behind its fields.
TEST_F(RecordFileTest, NewFileHoldsOnlyItsHeader) {
  RecordFile f;
  CreateRecordFile(s, f, "LEDGER.TFD", LedgerRecordLength);
  ASSERT_TRUE(s.storeOK);
  EXPECT_EQ(UsedRecordCount(f), 0);
  EXPECT_EQ(FileRecordCount(f), 1);
  CloseRecordFile(s, f);
  std::string expected(LedgerRecordLength, '\0');
  expected.replace(0, 4, "\xFF\xFF\xFF\xFF");  // freeHead -1; freeCount 0, rootPage 0
  expected[12] = char(LedgerRecordLength);     // recordLength, then zeros
  EXPECT_EQ(Bytes("LEDGER.TFD"), expected);
}

// The free chain works as a stack. A freed record's first four bytes link to the one freed before
// it, and the header holds the newest, so adds take records back in reverse order before the file
// grows.
TEST_F(RecordFileTest, FreedRecordsAreReusedLastFreedFirst) {
  RecordFile f;
  CreateRecordFile(s, f, "LEDGER.TFD", LedgerRecordLength);
  for (int i = 1; i <= 8; ++i) {
    int32_t n = 0;
    AddRecord(s, f, n, DataRecordFor(KeyOfNumber(i)));
    EXPECT_EQ(n, i);
  }
  DeleteRecord(s, f, 5);
  int32_t n = 0;
  AddRecord(s, f, n, DataRecordFor("again"));
  EXPECT_EQ(n, 5);

  DeleteRecord(s, f, 5);
  DeleteRecord(s, f, 7);
  // Eight records less two freed leave 6 in use, while the file keeps its 9 with the header:
  // deleting does not shrink it.
  EXPECT_EQ(UsedRecordCount(f), 6);
  EXPECT_EQ(FileRecordCount(f), 9);
  CloseRecordFile(s, f);
  // On disk the chain runs 7 -> 5 -> end and the header counts it.
  const std::string header = RecordBytes("LEDGER.TFD", LedgerRecordLength, 0);
  EXPECT_EQ(Int32At(header, 0), 7);
  EXPECT_EQ(Int32At(header, 4), 2);
  EXPECT_EQ(Int32At(RecordBytes("LEDGER.TFD", LedgerRecordLength, 7), 0), 5);
  EXPECT_EQ(Int32At(RecordBytes("LEDGER.TFD", LedgerRecordLength, 5), 0), -1);

  // The chain has to survive a close, so the same order of reuse is expected from the header read
  // back here.
  OpenRecordFile(s, f, "LEDGER.TFD", LedgerRecordLength);
  ASSERT_TRUE(s.storeOK);
  AddRecord(s, f, n, DataRecordFor("first"));
  EXPECT_EQ(n, 7);
  AddRecord(s, f, n, DataRecordFor("second"));
  EXPECT_EQ(n, 5);
  AddRecord(s, f, n, DataRecordFor("third"));
  EXPECT_EQ(n, 9);  // the chain is used up: the file grows
  std::vector<uint8_t> back(LedgerRecordLength);
  ReadRecord(s, f, 7, back);
  // The text starts at byte 4, behind the four bytes that held the chain link while the record was
  // free.
  EXPECT_EQ(GetCountedText(back, 4, 6), "first");
  CloseRecordFile(s, f);
}

// The free chain's head and count are kept in memory while the file is open. After the delete the
// head is already 1 there, but the file shows -1 until the close.
TEST_F(RecordFileTest, HeaderReachesTheDiskOnlyAtClose) {
  RecordFile f;
  CreateRecordFile(s, f, "LEDGER.TFD", LedgerRecordLength);
  int32_t n = 0;
  AddRecord(s, f, n, DataRecordFor("a"));
  AddRecord(s, f, n, DataRecordFor("b"));
  DeleteRecord(s, f, 1);
  EXPECT_EQ(Int32At(Bytes("LEDGER.TFD"), 0), -1);  // still the header of the create
  CloseRecordFile(s, f);
  EXPECT_EQ(Int32At(Bytes("LEDGER.TFD"), 0), 1);
  EXPECT_EQ(Int32At(Bytes("LEDGER.TFD"), 4), 1);
}

// Counts transfers as well as data, so a read or write split into pieces, or one that also touched
// the header, would fail here.
TEST_F(RecordFileTest, EachRecordIsOneTransferAtItsOffset) {
  RecordFile f;
  CreateRecordFile(s, f, "LEDGER.TFD", LedgerRecordLength);
  int32_t n = 0;
  for (int i = 0; i < 3; ++i) AddRecord(s, f, n, DataRecordFor(KeyOfNumber(i)));
  // Leaves the writes of the create and the adds out of the counts.
  t.files->ResetCounts();
  std::vector<uint8_t> r(LedgerRecordLength);
  ReadRecord(s, f, 2, r);
  WriteRecord(s, f, 3, r);
  // Taken before the close, which writes the header and would add to the count.
  const auto counts = t.files->CountsFor("LEDGER.TFD");
  EXPECT_EQ(counts.reads, 1u);
  EXPECT_EQ(counts.writes, 1u);
  EXPECT_EQ(counts.bytesRead, uint64_t(LedgerRecordLength));
  CloseRecordFile(s, f);
  // Record 3 was added with a different key from record 2, so equal bytes prove that the read and
  // the write each went to the right offset.
  EXPECT_EQ(RecordBytes("LEDGER.TFD", LedgerRecordLength, 3),
            RecordBytes("LEDGER.TFD", LedgerRecordLength, 2));
}

// A file that cannot be opened is an ordinary result, reported through storeOK and storeError, and
// leaves no error file. A missing directory must keep its own code, apart from that of a missing
// file.
TEST_F(RecordFileTest, AFileThatCannotBeOpenedIsReportedNotFatal) {
  RecordFile f;
  OpenRecordFile(s, f, "LEDGER.TFD", LedgerRecordLength);
  EXPECT_FALSE(s.storeOK);
  EXPECT_EQ(s.storeError, DosFileNotFound);
  CreateRecordFile(s, f, "C:\\NODIR\\LEDGER.TFD", LedgerRecordLength);
  EXPECT_FALSE(s.storeOK);
  EXPECT_EQ(s.storeError, DosPathNotFound);
  EXPECT_FALSE(HostFileExists(t.File("MORVELT.ERR")));
}

TEST_F(RecordFileTest, ReadingARecordThatIsNoLongerThereIsError100) {
  BuildLedger(KeysOfNumbers(1, 3));
  RecordFile f;
  OpenRecordFile(s, f, "LEDGER.TFD", LedgerRecordLength);
  // Cut down to the header after the open, so the checks made while opening have already passed
  // and it is the read of record 2 that meets the end of the file.
  ASSERT_EQ(::truncate(t.File("LEDGER.TFD").c_str(), LedgerRecordLength), 0);
  std::vector<uint8_t> r(LedgerRecordLength);
  EXPECT_EQ(FatalCode([&] { ReadRecord(s, f, 2, r); }), 100);
  EXPECT_NE(Bytes("MORVELT.ERR").find("File: LEDGER.TFD\r\nRecord: 2\r\n"), std::string::npos);
}

TEST_F(RecordFileTest, AFailedTransferEndsWithTheDosCode) {
  BuildLedger(KeysOfNumbers(1, 3));
  RecordFile f;
  OpenRecordFile(s, f, "LEDGER.TFD", LedgerRecordLength);
  // Set after the open, so the first write that follows is the one in WriteRecord.
  t.files->FailNth(FaultInjectingFileSystem::Op::Write, "LEDGER.TFD", 1, DosResult{DosAccessDenied});
  std::vector<uint8_t> r = DataRecordFor("x");
  EXPECT_EQ(FatalCode([&] { WriteRecord(s, f, 1, r); }), DosAccessDenied);
  // The code is also left in storeError, not just returned as the result of the ended run.
  EXPECT_EQ(s.storeError, DosAccessDenied);
}

// One call with a wrong length, given the test's store, and the code it must end with.
struct LengthCase {
  const char* what;
  std::function<void(Store&)> action;
  int code;
  friend void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.what; }
};

class WrongLengthTest : public StoreTest, public ::testing::WithParamInterface<LengthCase> {};

// Both files exist with contents before the action runs. For the create cases this means that the
// length has to be judged before the file is created, as creating it would empty the ledger.
TEST_P(WrongLengthTest, EndsWithItsCode) {
  BuildLedger(KeysOfNumbers(1, 3));
  const std::string ledgerBefore = Bytes("LEDGER.TFD");
  const std::string indexBefore = Bytes("INDEX.TFD");
  EXPECT_EQ(FatalCode([&] { GetParam().action(s); }), GetParam().code);
  // A wrong length never empties or changes a file.
  EXPECT_TRUE(Bytes("LEDGER.TFD") == ledgerBefore) << "LEDGER.TFD changed";
  EXPECT_TRUE(Bytes("INDEX.TFD") == indexBefore) << "INDEX.TFD changed";
}

// Codes 1000 to 1002 judge the argument alone: 67 is too long, 13 cannot hold the header, whose
// fields run through byte 13, and a key length of 7 is too large. Codes 1003 and 1004 come from
// comparing an acceptable length with the file: 66 passes the first check but does not match the
// index, and a key length of 5 does not match one built with 6.
INSTANTIATE_TEST_SUITE_P(
    Lengths, WrongLengthTest,
    ::testing::Values(
        LengthCase{"CreateTooLong", [](Store& s) { RecordFile f; CreateRecordFile(s, f, "LEDGER.TFD", 67); }, 1000},
        LengthCase{"OpenTooLong", [](Store& s) { RecordFile f; OpenRecordFile(s, f, "LEDGER.TFD", 67); }, 1000},
        LengthCase{"CreateTooShort", [](Store& s) { RecordFile f; CreateRecordFile(s, f, "LEDGER.TFD", 13); }, 1001},
        LengthCase{"OpenTooShort", [](Store& s) { RecordFile f; OpenRecordFile(s, f, "LEDGER.TFD", 13); }, 1001},
        LengthCase{"CreateIndexKeyTooLong", [](Store& s) { KeyIndex x; CreateKeyIndex(s, x, "INDEX.TFD", 7); }, 1002},
        LengthCase{"OpenIndexKeyTooLong", [](Store& s) { KeyIndex x; OpenKeyIndex(s, x, "INDEX.TFD", 7); }, 1002},
        LengthCase{"OpenLedgerWithOtherLength", [](Store& s) { RecordFile f; OpenRecordFile(s, f, "LEDGER.TFD", 60); }, 1003},
        LengthCase{"OpenIndexAsData", [](Store& s) { RecordFile f; OpenRecordFile(s, f, "INDEX.TFD", 66); }, 1003},
        LengthCase{"OpenIndexWithOtherKeyLength", [](Store& s) { KeyIndex x; OpenKeyIndex(s, x, "INDEX.TFD", 5); }, 1004},
        LengthCase{"OpenLedgerAsIndex", [](Store& s) { KeyIndex x; OpenKeyIndex(s, x, "LEDGER.TFD", 6); }, 1004}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace tf
