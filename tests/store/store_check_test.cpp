// The store check names each kind of damage it is meant to find.
#include "tests/store/store_fixture.h"

namespace tf {
namespace {

// The damage edits in-memory images of both files, so it can overwrite bytes or append to them
// before they are written back.
struct CheckCase {
  const char* name;
  std::function<void(std::string& ledger, std::string& index)> damage;
  std::string expected;  // part of one problem line
  friend void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }
};

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second
// ::testing::Test beside the one StoreTest already has.
class StoreCheckTest : public StoreTest, public ::testing::WithParamInterface<CheckCase> {};

// Keys 1..200 in order (root page 3 over leaves 1, 2, 4..9), then the accounts of keys
// 1, 3 and 5 deleted: leaf 1 merged with leaf 2, which is the index's one free page,
// and LEDGER.TFD's free chain is 5 -> 3 -> 1.
TEST_P(StoreCheckTest, NamesTheDamage) {
  BuildLedger(KeysOfNumbers(1, 200));
  DeleteAccounts({"000001", "000003", "000005"});
  // The undamaged store has to pass first, or a reported problem could come from the build and not
  // from the damage.
  const auto clean = Check();
  ASSERT_TRUE(clean.empty()) << clean.front();
  std::string ledger = Bytes("LEDGER.TFD"), index = Bytes("INDEX.TFD");
  // The index's first four bytes name its first free page. Cases below have page 2 written into
  // them, so a change in how pages merge stops here and not in a puzzling mismatch.
  ASSERT_EQ(GetInt32(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(index.data()), 8), 0), 2);
  GetParam().damage(ledger, index);
  WriteHostFile(t.File("LEDGER.TFD"), ledger);
  WriteHostFile(t.File("INDEX.TFD"), index);
  const auto problems = Check();
  std::string all;
  // One edit can break several rules at once, so the expected text is looked for among the joined
  // lines and extra problems do not fail the case.
  for (const auto& p : problems) all += p + "\n";
  EXPECT_NE(all.find(GetParam().expected), std::string::npos) << all;
}

// A page is a count byte, the left child, then 15-byte items of record number, right child, key
// length and key. Item 3 of page 4 starts at 4 * 725 + 5 + 2 * 15 = 2935, so its length byte is at
// 2943. Integers are low byte first: 0xD0 in byte 12 turns 725 (0x02D5) into 720 (0x02D0).
INSTANTIATE_TEST_SUITE_P(
    Damage, StoreCheckTest,
    ::testing::Values(
        CheckCase{"FreeCountOff", [](std::string& l, std::string&) { SetInt32(l, 4, 4); },
                  "LEDGER.TFD: freeCount 4 but the chain holds 3"},
        CheckCase{"FreeChainLoops", [](std::string& l, std::string&) { SetInt32(l, RecordAt(1), 5); },
                  "LEDGER.TFD: free chain returns to record 5"},
        CheckCase{"LostPage",
                  [](std::string&, std::string& i) {
                    // The count goes to 0 together with the chain, so the header agrees with
                    // itself and page 2 is merely unreachable.
                    SetInt32(i, 0, -1);
                    SetInt32(i, 4, 0);
                  },
                  "INDEX.TFD page 2: neither in the tree nor free"},
        CheckCase{"PageInTheTreeAndFree", [](std::string&, std::string& i) { SetInt32(i, ItemAt(3, 1) + 4, 2); },
                  "INDEX.TFD page 2: in the tree and on the free chain"},
        CheckCase{"PageTwiceInTheTree", [](std::string&, std::string& i) { SetInt32(i, ItemAt(3, 2) + 4, 4); },
                  "INDEX.TFD page 4: reached twice in the tree"},
        CheckCase{"TooFewItems", [](std::string&, std::string& i) { i[PageAt(5)] = char(23); },
                  "INDEX.TFD page 5: 23 items, too few"},
        CheckCase{"KeysOutOfOrder", [](std::string&, std::string& i) { i[ItemAt(4, 1) + 9] = '9'; },
                  "does not follow"},
        CheckCase{"KeyTooLong", [](std::string&, std::string& i) { i[ItemAt(4, 3) + 8] = char(9); },
                  "INDEX.TFD page 4: key 3 longer than 6"},
        CheckCase{"RefToAFreeRecord", [](std::string&, std::string& i) { SetInt32(i, ItemAt(4, 1), 3); },
                  "refers to free record 3"},
        CheckCase{"RefOutsideTheData", [](std::string&, std::string& i) { SetInt32(i, ItemAt(4, 1), 900); },
                  "refers to record 900 outside LEDGER.TFD"},
        CheckCase{"TwoKeysOneRecord", [](std::string&, std::string& i) { SetInt32(i, ItemAt(4, 2), 51); },
                  "refer to the same record 51"},
        CheckCase{"RecordWithoutAKey", [](std::string& l, std::string&) { l += std::string(66, '\0'); },
                  "LEDGER.TFD record 201: in use but no key refers to it"},
        CheckCase{"RecordInUseWithAStatus", [](std::string& l, std::string&) { SetInt32(l, RecordAt(7), 9); },
                  "LEDGER.TFD record 7: in use with status 9"},
        CheckCase{"LeavesAtTwoDepths",
                  [](std::string&, std::string& i) {
                    // Leaf 9 (the last child of the root) becomes a one-item inner page
                    // over leaf 8's page copied to a new page 10.
                    i += i.substr(PageAt(8), LedgerPageLength);
                    i[PageAt(9)] = char(1);
                    // Both child links lead to page 10, just appended behind pages 0 to 9. The
                    // root is depth 0 and its other children are leaves at depth 1, so page 10 is
                    // a leaf at depth 2.
                    SetInt32(i, PageAt(9) + 1, 10);
                    SetInt32(i, ItemAt(9, 1) + 4, 10);
                  },
                  "a leaf at depth 2, others at 1"},
        CheckCase{"WrongRecordLength", [](std::string&, std::string& i) { i[12] = char(0xD0); },
                  "INDEX.TFD: record length 720, expected 725"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tf
