// The B-tree index: page layout after splits, merges and borrowing, the position that
// searches leave, and the page cache's write-back rule.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>

#include "tests/store/store_fixture.h"

namespace tf {
namespace {

// Both lists are taken in their given order, so the keys of b are added to the ledger after all of
// a.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> Sorted(std::vector<std::string> keys) {
  std::sort(keys.begin(), keys.end());
  return keys;
}

// std::remove moves the kept keys forward and returns the new end, and erase then cuts off the
// tail. A key that is absent leaves the list as it was.
std::vector<std::string> Without(std::vector<std::string> keys, const std::string& gone) {
  keys.erase(std::remove(keys.begin(), keys.end(), gone), keys.end());
  return keys;
}

// Holds one ledger and its index for tests that work on the files BuildLedger leaves behind. Such
// a test builds, opens, acts, closes, and then reads the raw bytes of the index file.
class KeyIndexTest : public StoreTest {
 protected:
  void Open() {
    OpenRecordFile(s, data, "LEDGER.TFD", LedgerRecordLength);
    ASSERT_TRUE(s.storeOK);
    OpenKeyIndex(s, index, "INDEX.TFD", 6);
    ASSERT_TRUE(s.storeOK);
  }
  // Changed pages and the headers may still be in memory until this point, so layout checks read
  // the file after it.
  void Close() {
    CloseKeyIndex(s, index);
    CloseRecordFile(s, data);
  }
  void AddAccount(const std::string& key) {
    int32_t n = 0;
    AddRecord(s, data, n, DataRecordFor(key));
    AddKey(s, index, n, key);
    ASSERT_TRUE(s.storeOK) << key;
  }
  // Deletes as the ledger does: the key, then the record it named.
  void DeleteAccount(const std::string& key) {
    int32_t n = 0;
    DeleteKey(s, index, n, key);
    ASSERT_TRUE(s.storeOK) << key;
    std::vector<uint8_t> r(LedgerRecordLength);
    // The record has to be read before DeleteRecord, because a freed record's first bytes are
    // overwritten with the link of the free chain.
    ReadRecord(s, data, n, r);
    EXPECT_EQ(GetCountedText(r, 4, 6), key) << "DeleteKey returned the wrong record";
    DeleteRecord(s, data, n);
  }
  std::string Index() const { return Bytes("INDEX.TFD"); }

  RecordFile data;
  KeyIndex index;
};

TEST_F(KeyIndexTest, FortyEightKeysFitTheRootLeaf) {
  BuildLedger(KeysOfNumbers(1, 48));
  const std::string file = Index();
  // One page for the header, which takes up page 0, and one for the root leaf at page 1.
  EXPECT_EQ(file.size(), size_t(2 * LedgerPageLength));
  EXPECT_EQ(Int32At(file, 8), 1);  // rootPage
  EXPECT_EQ(uint8_t(file[12]) | (uint8_t(file[13]) << 8), LedgerPageLength);
  const PageImage root = ReadPageImage(file, 1);
  EXPECT_EQ(root.itemCount, 48);
  EXPECT_EQ(root.keys, KeysOfNumbers(1, 48));
}

// The first 48 keys fill a single leaf in any order of adding, so the shuffle cannot change the
// outcome. The 49th splits it into 24 + 1 + 24, and the middle key, 25, rises into the new root.
TEST_F(KeyIndexTest, TheFortyNinthKeyMakesARootOverTwoLeavesOfTwentyFour) {
  std::vector<std::string> keys = KeysOfNumbers(1, 49);
  std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
  BuildLedger(keys);
  std::map<std::string, int32_t> recordOf;
  // Records are numbered from 1 in the order the keys were added, so the shuffled position gives
  // the reference each key must carry.
  for (size_t i = 0; i < keys.size(); ++i) recordOf[keys[i]] = int32_t(i + 1);
  const auto refsOf = [&](const std::vector<std::string>& ks) {
    std::vector<int32_t> refs;
    for (const auto& k : ks) refs.push_back(recordOf[k]);
    return refs;
  };

  const std::string file = Index();
  // The header, two leaves and the root. Nothing has been freed, so the chain head is -1 and the
  // free count 0.
  ASSERT_EQ(file.size(), size_t(4 * LedgerPageLength));
  EXPECT_EQ(Int32At(file, 0), -1);
  EXPECT_EQ(Int32At(file, 4), 0);
  EXPECT_EQ(Int32At(file, 8), 3);  // the split's new page is 2, the new root 3

  // A leaf shows itself by zeros in leftChild and in every right child. The references are
  // compared as well as the keys, since a split has to move the two together.
  const auto expectLeaf = [&](int page, const std::vector<std::string>& keys) {
    const PageImage leaf = ReadPageImage(file, page);
    EXPECT_EQ(leaf.itemCount, 24) << page;
    EXPECT_EQ(leaf.leftChild, 0) << page;
    EXPECT_EQ(leaf.keys, keys) << page;
    EXPECT_EQ(leaf.dataRefs, refsOf(keys)) << page;
    EXPECT_EQ(leaf.rightChildren, std::vector<int32_t>(24, 0)) << page;
  };
  expectLeaf(1, KeysOfNumbers(1, 24));
  expectLeaf(2, KeysOfNumbers(26, 49));

  const PageImage root = ReadPageImage(file, 3);
  EXPECT_EQ(root.itemCount, 1);
  EXPECT_EQ(root.leftChild, 1);
  EXPECT_EQ(root.keys, std::vector<std::string>{"000025"});
  // A key that rises takes its record reference along. Inner pages hold real entries, not copies
  // of keys kept in a leaf.
  EXPECT_EQ(root.dataRefs, std::vector<int32_t>{recordOf["000025"]});
  EXPECT_EQ(root.rightChildren, std::vector<int32_t>{2});
  EXPECT_TRUE(Check().empty());
}

// From the two-leaf tree of 49 keys, a leaf falls to 23 with a neighbour of 24: the two
// become one full leaf, the neighbour's page is freed and the empty root gives way.
class MergeTest : public KeyIndexTest, public ::testing::WithParamInterface<int> {};

// Deleting 3 leaves 23 keys on the left; with the separator 25 and the 24 on the right that makes
// 48, exactly a full page. Deleting 30 gives the same sum from the other side. In both cases page
// 1 survives, and the root, having lost its one separator, is freed after page 2.
TEST_P(MergeTest, LeavesMergeAndTheRootCollapses) {
  const std::string gone = KeyOfNumber(GetParam());
  BuildLedger(KeysOfNumbers(1, 49));
  Open();
  DeleteAccount(gone);
  Close();
  const std::string file = Index();
  EXPECT_EQ(Int32At(file, 8), 1);  // the surviving leaf is the root
  EXPECT_EQ(Int32At(file, 4), 2);  // two pages freed: the leaf, then the old root
  // The page freed last heads the chain: the header names page 3, the first four bytes of page 3
  // name page 2, and page 2 ends it with -1.
  EXPECT_EQ(Int32At(file, 0), 3);
  EXPECT_EQ(Int32At(file, 3 * LedgerPageLength), 2);
  EXPECT_EQ(Int32At(file, 2 * LedgerPageLength), -1);
  const PageImage leaf = ReadPageImage(file, 1);
  EXPECT_EQ(leaf.itemCount, 48);
  EXPECT_EQ(leaf.leftChild, 0);
  EXPECT_EQ(leaf.keys, Without(KeysOfNumbers(1, 49), gone));
  EXPECT_TRUE(Check().empty());
}

// 3 is in the left leaf (merged with its right neighbour), 30 in the right one (the
// last subtree, merged into its left neighbour).
INSTANTIATE_TEST_SUITE_P(Leaves, MergeTest, ::testing::Values(3, 30));

// One deletion that leaves a leaf too small beside a neighbour with items to spare, and the two
// leaves and root key expected afterwards.
struct BorrowCase {
  const char* what;
  std::vector<std::string> keys;  // in the order added
  std::string deleted;
  std::string separator;
  std::vector<std::string> left, right;
  // Lets a failing test show the case's name instead of its raw bytes.
  friend void PrintTo(const BorrowCase& c, std::ostream* os) { *os << c.what; }
};

class BorrowTest : public KeyIndexTest, public ::testing::WithParamInterface<BorrowCase> {};

// With keys 1 to 50 the leaves hold 1-24 and 26-50 around separator 25. Deleting 3 leaves 23 on
// the left, so 25 comes down and 26 goes up, which makes 24 and 24. With 52 keys the right leaf
// has 27, so 25 and 26 both end on the left and 27 separates two leaves of 25.
TEST_P(BorrowTest, ItemsPassThroughTheSeparator) {
  const BorrowCase& c = GetParam();
  BuildLedger(c.keys);
  Open();
  DeleteAccount(c.deleted);
  Close();
  const std::string file = Index();
  // Borrowing moves items but no pages: the root is still page 3 and the free count stays 0.
  EXPECT_EQ(Int32At(file, 8), 3);
  EXPECT_EQ(Int32At(file, 4), 0);
  const PageImage root = ReadPageImage(file, 3);
  EXPECT_EQ(root.keys, std::vector<std::string>{c.separator});
  EXPECT_EQ(root.leftChild, 1);
  EXPECT_EQ(root.rightChildren, std::vector<int32_t>{2});
  EXPECT_EQ(ReadPageImage(file, 1).keys, c.left);
  EXPECT_EQ(ReadPageImage(file, 2).keys, c.right);
  EXPECT_TRUE(Check().empty());
}

// The right neighbour of 25 items gives m = 1 (the separator only, S's first item rises),
// of 27 items m = 2; the mirror cases borrow from a left neighbour of 26 and 27 items.
INSTANTIATE_TEST_SUITE_P(
    Neighbours, BorrowTest,
    ::testing::Values(
        BorrowCase{"RightGivesOne", KeysOfNumbers(1, 50), "000003", "000026",
                   Without(KeysOfNumbers(1, 25), "000003"), KeysOfNumbers(27, 50)},
        BorrowCase{"RightGivesTwo", KeysOfNumbers(1, 52), "000003", "000027",
                   Without(KeysOfNumbers(1, 26), "000003"), KeysOfNumbers(28, 52)},
        BorrowCase{"LeftGivesOne", Concat(KeysOfNumbers(2, 98, 2), {"000001", "000003"}), "000060", "000048",
                   Sorted(Concat(KeysOfNumbers(2, 46, 2), {"000001", "000003"})),
                   Without(KeysOfNumbers(50, 98, 2), "000060")},
        BorrowCase{"LeftGivesTwo", Concat(KeysOfNumbers(2, 98, 2), {"000001", "000003", "000005"}), "000060",
                   "000046", Sorted(Concat(KeysOfNumbers(2, 44, 2), {"000001", "000003", "000005"})),
                   Without(KeysOfNumbers(48, 98, 2), "000060")}),
    [](const auto& info) { return std::string(info.param.what); });

// The keys are the even numbers, added in order, so key n belongs to record n / 2. A search past
// the end fails yet leaves the index where a step back gives the last key, 1000 with record 500.
TEST_F(KeyIndexTest, SearchAboveEveryKeyFailsAndPrevKeyThenGivesTheLast) {
  BuildLedger(KeysOfNumbers(2, 1000, 2));
  Open();
  int32_t ref = 0;
  std::string key = "999999";
  SearchKey(s, index, ref, key);
  EXPECT_FALSE(s.storeOK);
  PrevKey(s, index, ref, key);
  ASSERT_TRUE(s.storeOK);
  EXPECT_EQ(key, "001000");
  EXPECT_EQ(ref, 500);

  // key is both input and output: the search replaces 501 with the smallest key not below it, 502,
  // whose record is 502 / 2 = 251. An exact hit comes back unchanged.
  key = "000501";
  SearchKey(s, index, ref, key);
  ASSERT_TRUE(s.storeOK);
  EXPECT_EQ(key, "000502");
  EXPECT_EQ(ref, 251);
  key = "000502";
  SearchKey(s, index, ref, key);
  EXPECT_TRUE(s.storeOK);
  EXPECT_EQ(key, "000502");
  Close();
}

// Each odd number falls into a gap between two stored keys, before the first or after the last.
// The misses therefore cover gaps inside leaves as well as those next to keys in inner pages,
// where the following key is on another page.
TEST_F(KeyIndexTest, NextKeyAfterAMissedFindGivesTheSmallestKeyAbove) {
  BuildLedger(KeysOfNumbers(2, 3000, 2));  // three levels
  Open();
  for (int odd = 1; odd <= 3001; odd += 2) {
    int32_t ref = -1;
    FindKey(s, index, ref, KeyOfNumber(odd));
    ASSERT_FALSE(s.storeOK) << odd;
    std::string key;
    NextKey(s, index, ref, key);
    // Nothing lies above 3000, so the step after this miss has to fail too.
    if (odd == 3001) {
      EXPECT_FALSE(s.storeOK);
    } else {
      ASSERT_TRUE(s.storeOK) << odd;
      EXPECT_EQ(key, KeyOfNumber(odd + 1));
      EXPECT_EQ(ref, (odd + 1) / 2);
    }
  }
  Close();
}

TEST_F(KeyIndexTest, StepsRunThroughEveryKeyBothWays) {
  const std::vector<std::string> keys = KeysOfNumbers(1, 2500);
  BuildLedger(keys);
  Open();
  int32_t ref = 0;
  std::string key;
  // A freshly opened index has no position, so the first step gives the smallest key.
  for (const std::string& expected : keys) {
    NextKey(s, index, ref, key);
    ASSERT_TRUE(s.storeOK);
    ASSERT_EQ(key, expected);
  }
  // Stepping off the end fails and also drops the position. That is why the walk back can start at
  // the last key without a reset.
  NextKey(s, index, ref, key);
  EXPECT_FALSE(s.storeOK);
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {  // no position: from the last
    PrevKey(s, index, ref, key);
    ASSERT_TRUE(s.storeOK);
    ASSERT_EQ(key, *it);
  }
  PrevKey(s, index, ref, key);
  EXPECT_FALSE(s.storeOK);
  // From a found key in an inner page, one step each way.
  FindKey(s, index, ref, "001250");
  ASSERT_TRUE(s.storeOK);
  PrevKey(s, index, ref, key);
  EXPECT_EQ(key, "001249");
  NextKey(s, index, ref, key);
  EXPECT_EQ(key, "001250");
  NextKey(s, index, ref, key);
  EXPECT_EQ(key, "001251");
  ResetKeyPosition(index);
  NextKey(s, index, ref, key);
  EXPECT_EQ(key, "000001");
  Close();
}

// Keys are cut to six characters on every call, before they are compared or stored, so texts that
// differ only from the seventh character on are the same key.
TEST_F(KeyIndexTest, KeysAreCutToTheKeyLength) {
  BuildLedger({"123456"});
  Open();
  int32_t ref = 0;
  FindKey(s, index, ref, "1234567");
  EXPECT_TRUE(s.storeOK);
  // Cut to 123456 this is a duplicate, so the add is refused.
  AddKey(s, index, 9, "1234568");
  EXPECT_FALSE(s.storeOK);
  AddKey(s, index, 9, "abcdefgh");
  EXPECT_TRUE(s.storeOK);
  // If it were compared uncut, abcdefz would sort above the stored abcdef and the search would run
  // off the end. Cut first, it is an exact hit.
  std::string key = "abcdefz";
  SearchKey(s, index, ref, key);
  EXPECT_TRUE(s.storeOK);
  EXPECT_EQ(key, "abcdef");
  EXPECT_EQ(ref, 9);
  DeleteKey(s, index, ref, "abcdef--");
  EXPECT_TRUE(s.storeOK);
  Close();
}

// Bytes compare as unsigned values: A is 0x41, a is 0x61, and 0xE9 comes last, where a signed
// comparison would put it first. The empty string is a valid key and precedes all others.
TEST_F(KeyIndexTest, KeysCompareAsBytesAndAPrefixSortsFirst) {
  CreateKeyIndex(s, index, "INDEX.TFD", 6);
  const std::vector<std::string> keys = {"\xE9", "A", "AB", "", "B", "a", "AA"};
  for (size_t i = 0; i < keys.size(); ++i) AddKey(s, index, int32_t(i + 1), keys[i]);
  std::vector<std::string> seen;
  int32_t ref = 0;
  std::string key;
  // The walk begins at the smallest key because adding a key leaves no position behind. It ends at
  // the first step that fails.
  for (NextKey(s, index, ref, key); s.storeOK; NextKey(s, index, ref, key)) seen.push_back(key);
  EXPECT_EQ(seen, (std::vector<std::string>{"", "A", "AA", "AB", "B", "a", "\xE9"}));
  CloseKeyIndex(s, index);
}

TEST_F(KeyIndexTest, ADuplicateAddOrAMissingDeleteChangesNothing) {
  BuildLedger(KeysOfNumbers(1, 200));
  // The comparison is made against the closed file, since a page changed by mistake could stay in
  // the cache until Close.
  const std::string before = Index();
  Open();
  AddKey(s, index, 999, "000100");
  EXPECT_FALSE(s.storeOK);
  int32_t ref = 0;
  DeleteKey(s, index, ref, "000201");
  EXPECT_FALSE(s.storeOK);
  FindKey(s, index, ref, "000100");
  EXPECT_TRUE(s.storeOK);
  EXPECT_EQ(ref, 100);
  Close();
  // Comparing inside EXPECT_TRUE keeps a failure from printing two whole binary files.
  EXPECT_TRUE(Index() == before) << "the index file changed";
}

// Two indexes compete for the one cache in the store. The write counts of A.IDX show when its
// single changed page goes out: 2 writes after the add, 3 once B has taken its buffer, and 4 after
// the close.
TEST_F(KeyIndexTest, ADirtyPageReachesItsFileOnlyWhenItsBufferIsTakenOrAtClose) {
  KeyIndex a, b;
  CreateKeyIndex(s, a, "A.IDX", 6);
  AddKey(s, a, 1, "000001");
  // Reads the file afresh on each call, so it sees what is on disk and not what is cached.
  const auto pageOne = [&] { return ReadPageImage(Bytes("A.IDX"), 1); };
  EXPECT_EQ(pageOne().itemCount, 0);  // allocated as zeros, the key still only in the cache
  EXPECT_EQ(t.files->CountsFor("A.IDX").writes, 2u);  // header at create, page at allocation

  // A's page is now the least recently used; B takes the other 15 buffers first and
  // A's buffer with its 16th page.
  CreateKeyIndex(s, b, "B.IDX", 6);
  // recordCount includes the header, hence the - 1. Ascending keys give B three pages at key 49
  // and one more for every 25 keys, so the 16th page comes with key 374, well under the guard of
  // 1000.
  for (int n = 1; b.file.recordCount - 1 < CachePages; ++n) {
    ASSERT_LT(n, 1000) << "B does not grow";
    ASSERT_EQ(pageOne().itemCount, 0) << "written back while " << b.file.recordCount - 1 << " pages";
    AddKey(s, b, n, KeyOfNumber(n));
  }
  EXPECT_EQ(pageOne().itemCount, 1);
  EXPECT_EQ(pageOne().keys, std::vector<std::string>{"000001"});
  EXPECT_EQ(t.files->CountsFor("A.IDX").writes, 3u);

  CloseKeyIndex(s, a);  // the page is clean now: only the header is written
  EXPECT_EQ(t.files->CountsFor("A.IDX").writes, 4u);
  EXPECT_EQ(Int32At(Bytes("A.IDX"), 8), 1);
  // A buffer is tied to its index by address. A closed index must own none, or its pages could be
  // taken for those of a later index at the same address.
  for (const PageBuffer& p : s.cache) EXPECT_NE(p.owner, &a);
  CloseKeyIndex(s, b);
}

// In ascending order 200 keys make eight leaves and a root, nine pages in all. The 87 finds below
// visit far more pages than that, so the limit on reads holds only if pages stay cached between
// calls.
TEST_F(KeyIndexTest, ASmallTreeIsSearchedFromTheCache) {
  BuildLedger(KeysOfNumbers(1, 200));  // fewer pages than buffers
  Open();
  const int32_t pages = index.file.recordCount - 1;
  ASSERT_LE(pages, CachePages);
  // Resetting after Open keeps the reading of the header out of the count.
  t.files->ResetCounts();
  int32_t ref = 0;
  for (int round = 0; round < 3; ++round) {
    for (int n = 1; n <= 200; n += 7) FindKey(s, index, ref, KeyOfNumber(n));
  }
  EXPECT_LE(t.files->CountsFor("INDEX.TFD").reads, uint64_t(pages));  // each page once at most
  Close();
}

}  // namespace
}  // namespace tf
