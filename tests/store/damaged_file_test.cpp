// Damaged and hostile files: each corruption ends in fatal error 1006 naming the file,
// never in a crash, a hang or undefined behaviour (these tests also run under the
// sanitizers). Damage the store cannot see is left to the store check.
#include <unistd.h>

#include <random>

#include "tests/store/store_fixture.h"

namespace tf {
namespace {

// The base store: keys 1..200 added in order. The index then has the root on page 3
// over the leaves 1 (keys 1-24), 2 (26-49) and 4..9, and its separators are 25, 50,
// ..., 175. LEDGER.TFD has records 1..200 and a free chain 203 -> 202 -> 201.
constexpr int RootPage = 3;
// The root's leftChild names this leaf, so looking up a key below 000025 or starting a forward
// scan leads into damage placed here.
constexpr int FirstLeaf = 1;

struct Files {
  std::string ledger, index;
};

// The action has to make the store read the damaged bytes. The file named can differ from the file
// damaged: DataRefOutside writes 5000 into the index, but LEDGER.TFD is expected because the
// number is a data record's.
struct DamageCase {
  // Also the test's name suffix, so it must be unique and use letters, digits or underscores.
  const char* name;
  std::function<void(Files&)> damage;
  std::function<void(Store&)> action;
  const char* file;  // the file MORVELT.ERR must name
  friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};

void OpenData(Store& s) {
  RecordFile f;
  OpenRecordFile(s, f, "LEDGER.TFD", LedgerRecordLength);
}
void OpenIndex(Store& s) {
  KeyIndex x;
  OpenKeyIndex(s, x, "INDEX.TFD", 6);
}
// The files stay open in these: the fatal path lets them go.
std::function<void(Store&)> FindAndRead(std::string key) {
  return [key](Store& s) {
    RecordFile f;
    KeyIndex x;
    OpenRecordFile(s, f, "LEDGER.TFD", LedgerRecordLength);
    OpenKeyIndex(s, x, "INDEX.TFD", 6);
    int32_t ref = 0;
    FindKey(s, x, ref, key);
    std::vector<uint8_t> r(LedgerRecordLength);
    // The DataRef cases need the lookup to succeed, so that the damaged number reaches ReadRecord.
    if (s.storeOK) ReadRecord(s, f, ref, r);
    CloseKeyIndex(s, x);
    CloseRecordFile(s, f);
  };
}
// storeOK turning false ends each pass, and the backward pass starts where the forward one
// stopped. There is no step limit, so the store itself must catch a tree that leads round in
// circles.
void Scan(Store& s, KeyIndex& x) {
  int32_t ref = 0;
  std::string key;
  for (NextKey(s, x, ref, key); s.storeOK; NextKey(s, x, ref, key)) {
  }
  for (PrevKey(s, x, ref, key); s.storeOK; PrevKey(s, x, ref, key)) {
  }
}
void ScanBothWays(Store& s) {
  KeyIndex x;
  OpenKeyIndex(s, x, "INDEX.TFD", 6);
  Scan(s, x);
  CloseKeyIndex(s, x);
}
// Taking a key out of leaf 1 leaves 23 items, below half of the 48 a page can hold, so a
// neighbouring leaf is needed to refill it. In TwoChildrenOneLeaf that neighbour is leaf 1 again.
std::function<void(Store&)> Delete(std::string key) {
  return [key](Store& s) {
    KeyIndex x;
    OpenKeyIndex(s, x, "INDEX.TFD", 6);
    int32_t ref = 0;
    DeleteKey(s, x, ref, key);
    CloseKeyIndex(s, x);
  };
}
void AddRecords(Store& s) {
  RecordFile f;
  OpenRecordFile(s, f, "LEDGER.TFD", LedgerRecordLength);
  int32_t n = 0;
  for (int i = 0; i < 4; ++i) AddRecord(s, f, n, DataRecordFor("new"));
  CloseRecordFile(s, f);
}

class DamagedFileTest : public StoreTest, public ::testing::WithParamInterface<DamageCase> {
 protected:
  void BuildBase() {
    BuildLedger(KeysOfNumbers(1, 200));
    RecordFile f;
    OpenRecordFile(s, f, "LEDGER.TFD", LedgerRecordLength);
    int32_t n = 0;
    for (int i = 0; i < 3; ++i) AddRecord(s, f, n, DataRecordFor("spare"));
    // Each deleted record becomes the head of the free chain, so deleting in rising order gives
    // 203 -> 202 -> 201 and a count of 3. The chain cases rely on this: one links 201 back to 203,
    // another raises the count to 4.
    for (int32_t r = 201; r <= 203; ++r) DeleteRecord(s, f, r);
    CloseRecordFile(s, f);
  }
};

TEST_P(DamagedFileTest, EndsWithError1006) {
  BuildBase();
  // The store must pass the check before it is damaged, so that the 1006 below can be put down to
  // the damage.
  ASSERT_TRUE(Check().empty());
  Files files{Bytes("LEDGER.TFD"), Bytes("INDEX.TFD")};
  GetParam().damage(files);
  WriteHostFile(t.File("LEDGER.TFD"), files.ledger);
  WriteHostFile(t.File("INDEX.TFD"), files.index);
  EXPECT_EQ(FatalCode([&] { GetParam().action(s); }), StoreDamagedFile);
  EXPECT_NE(Bytes("MORVELT.ERR").find(std::string("File: ") + GetParam().file + "\r\n"), std::string::npos)
      << Bytes("MORVELT.ERR");
}

// The first leaf made an inner page whose every child is the root.
void LeafPointsToRoot(Files& f) {
  // A leaf has no children; filling leftChild and the right child of all 24 items makes it an
  // inner page. A descent would then go 3, 1, 3, 1 without end unless the store notices.
  SetInt32(f.index, PageAt(FirstLeaf) + 1, RootPage);
  for (int i = 1; i <= 24; ++i) SetInt32(f.index, ItemAt(FirstLeaf, i) + 4, RootPage);
}

// More pages than 16-bit page numbers can name.
void TooManyPages(Files& f) { f.index.resize(PageAt(32769), '\0'); }

// Offsets used by the cases: a header has the free chain's head at 0, its count at 4 and, in the
// index, the root page at 8. A free record or page starts with its link, -1 at the chain's end. A
// page has its item count at 0 and leftChild at 1; an item has dataRef at 0, rightChild at 4, the
// key's length at 8 and its text from 9.
INSTANTIATE_TEST_SUITE_P(
    Corruptions, DamagedFileTest,
    ::testing::Values(
        DamageCase{"DataNotWholeRecords", [](Files& f) { f.ledger += "0123456789"; }, OpenData, "LEDGER.TFD"},
        DamageCase{"DataShorterThanAHeader", [](Files& f) { f.ledger.resize(10); }, OpenData, "LEDGER.TFD"},
        DamageCase{"IndexNotWholePages", [](Files& f) { f.index += "x"; }, OpenIndex, "INDEX.TFD"},
        DamageCase{"IndexEmpty", [](Files& f) { f.index.clear(); }, OpenIndex, "INDEX.TFD"},
        DamageCase{"FreeCountWithoutChain", [](Files& f) { SetInt32(f.ledger, 0, -1); }, OpenData, "LEDGER.TFD"},
        DamageCase{"ChainWithoutCount", [](Files& f) { SetInt32(f.ledger, 4, 0); }, OpenData, "LEDGER.TFD"},
        DamageCase{"FreeCountNegative",
                   [](Files& f) {
                     // With the chain empty, a check that merely asks whether the count is above 0
                     // would let -1 through.
                     SetInt32(f.ledger, 0, -1);
                     SetInt32(f.ledger, 4, -1);
                   },
                   OpenData, "LEDGER.TFD"},
        DamageCase{"FreeCountAboveTheFile", [](Files& f) { SetInt32(f.ledger, 4, 1000); }, OpenData, "LEDGER.TFD"},
        DamageCase{"FreeHeadOutside", [](Files& f) { SetInt32(f.ledger, 0, 5000); }, OpenData, "LEDGER.TFD"},
        DamageCase{"FreeHeadIsTheHeader", [](Files& f) { SetInt32(f.ledger, 0, 0); }, OpenData, "LEDGER.TFD"},
        DamageCase{"FreeChainCycle", [](Files& f) { SetInt32(f.ledger, RecordAt(201), 203); }, OpenData,
                   "LEDGER.TFD"},
        DamageCase{"FreeChainShorterThanItsCount", [](Files& f) { SetInt32(f.ledger, 4, 4); }, OpenData,
                   "LEDGER.TFD"},
        DamageCase{"FreeChainIntoARecordInUse", [](Files& f) { SetInt32(f.ledger, RecordAt(202), 5); },
                   OpenData, "LEDGER.TFD"},
        DamageCase{"IndexRootOutside", [](Files& f) { SetInt32(f.index, 8, 500); }, OpenIndex, "INDEX.TFD"},
        DamageCase{"IndexRootNegative", [](Files& f) { SetInt32(f.index, 8, -2); }, OpenIndex, "INDEX.TFD"},
        DamageCase{"IndexRootOnTheFreeChain",
                   [](Files& f) {
                     // The chain is consistent in itself: head 3, count 1, link -1. What gives it
                     // away is the header still naming page 3 as the root. The link also
                     // overwrites the page's item count and part of its leftChild.
                     SetInt32(f.index, 0, RootPage);
                     SetInt32(f.index, 4, 1);
                     SetInt32(f.index, PageAt(RootPage), -1);
                   },
                   OpenIndex, "INDEX.TFD"},
        DamageCase{"IndexTooManyPages", TooManyPages, OpenIndex, "INDEX.TFD"},
        DamageCase{"ItemCountAbove48", [](Files& f) { f.index[PageAt(RootPage)] = char(49); },
                   FindAndRead("000001"), "INDEX.TFD"},
        DamageCase{"ItemCount255", [](Files& f) { f.index[PageAt(FirstLeaf)] = char(255); },
                   FindAndRead("000001"), "INDEX.TFD"},
        DamageCase{"ChildOutside", [](Files& f) { SetInt32(f.index, PageAt(RootPage) + 1, 9999); },
                   FindAndRead("000001"), "INDEX.TFD"},
        DamageCase{"ChildNegative", [](Files& f) { SetInt32(f.index, ItemAt(RootPage, 1) + 4, -5); },
                   ScanBothWays, "INDEX.TFD"},
        DamageCase{"ChildIsItsOwnPage", [](Files& f) { SetInt32(f.index, PageAt(RootPage) + 1, RootPage); },
                   FindAndRead("000001"), "INDEX.TFD"},
        DamageCase{"CycleThroughTheRoot", LeafPointsToRoot, FindAndRead("000000"), "INDEX.TFD"},
        DamageCase{"CycleFoundByAScan", LeafPointsToRoot, ScanBothWays, "INDEX.TFD"},
        DamageCase{"LeafWithAChild", [](Files& f) { SetInt32(f.index, ItemAt(FirstLeaf, 3) + 4, 2); },
                   FindAndRead("000003"), "INDEX.TFD"},
        DamageCase{"KeyLongerThanSix", [](Files& f) { f.index[ItemAt(RootPage, 1) + 8] = char(7); },
                   FindAndRead("000025"), "INDEX.TFD"},
        DamageCase{"DataRefOutside", [](Files& f) { SetInt32(f.index, ItemAt(RootPage, 1), 5000); },
                   FindAndRead("000025"), "LEDGER.TFD"},
        DamageCase{"DataRefIsTheHeader", [](Files& f) { SetInt32(f.index, ItemAt(RootPage, 1), 0); },
                   FindAndRead("000025"), "LEDGER.TFD"},
        DamageCase{"DataRefNegative", [](Files& f) { SetInt32(f.index, ItemAt(RootPage, 2), -7); },
                   FindAndRead("000050"), "LEDGER.TFD"},
        DamageCase{"EveryChildTheSameLeaf",
                   [](Files& f) {
                     // No page leads back to an ancestor here, so looking for cycles on the way
                     // down does not show the fault; unchecked, a scan would return keys 1-24
                     // eight times, once for leftChild and once for each of the seven items.
                     SetInt32(f.index, PageAt(RootPage) + 1, FirstLeaf);
                     for (int i = 1; i <= 7; ++i) SetInt32(f.index, ItemAt(RootPage, i) + 4, FirstLeaf);
                   },
                   ScanBothWays, "INDEX.TFD"},
        DamageCase{"TwoChildrenOneLeaf",
                   [](Files& f) { SetInt32(f.index, ItemAt(RootPage, 1) + 4, FirstLeaf); }, Delete("000003"),
                   "INDEX.TFD"},
        DamageCase{"FreeHeadNamesARecordInUseTwice",
                   [](Files& f) {
                     // Record 7 holds an account and links to itself. Taking it from the chain
                     // would make 7 the head again, and the next add would get the same record.
                     SetInt32(f.ledger, 0, 7);
                     SetInt32(f.ledger, 4, 1);
                     SetInt32(f.ledger, RecordAt(7), 7);
                   },
                   AddRecords, "LEDGER.TFD"}),
    [](const auto& info) { return std::string(info.param.name); });

// Damage the store itself cannot see: it must still behave (no crash, no hang), and
// the store check must name it.
struct SilentDamage {
  const char* name;
  std::function<void(std::string&)> damage;
  friend void PrintTo(const SilentDamage& c, std::ostream* os) { *os << c.name; }
};

class SilentDamageTest : public StoreTest, public ::testing::WithParamInterface<SilentDamage> {};

TEST_P(SilentDamageTest, TheStoreCarriesOnAndTheCheckNamesIt) {
  BuildLedger(KeysOfNumbers(1, 200));
  std::string index = Bytes("INDEX.TFD");
  GetParam().damage(index);
  WriteHostFile(t.File("INDEX.TFD"), index);
  EXPECT_FALSE(Check().empty());

  // The error window waits for a key, and this one lets it close if the damage turns out to be
  // fatal.
  t.Keys(" ");
  const int status = RunToEnd(t.dos, [&] {
    RecordFile f;
    KeyIndex x;
    OpenRecordFile(s, f, "LEDGER.TFD", LedgerRecordLength);
    OpenKeyIndex(s, x, "INDEX.TFD", 6);
    Scan(s, x);
    int32_t ref = 0;
    // Removing 67 keys and then adding 200 makes pages merge and split around the damage. The new
    // references 201 to 400 have no records behind them, which does not matter because no record
    // is read here.
    for (int n = 1; n <= 200; n += 3) DeleteKey(s, x, ref, KeyOfNumber(n));
    for (int n = 201; n <= 400; ++n) AddKey(s, x, n, KeyOfNumber(n));
    Scan(s, x);
    CloseKeyIndex(s, x);
    CloseRecordFile(s, f);
  });
  // Meeting the damage later and ending in 1006 is allowed; ending any other way is not.
  if (status != -1) {
    EXPECT_EQ(status, 0);
    EXPECT_NE(Bytes("MORVELT.ERR").find("Error 1006:"), std::string::npos);
  }
}

// Two cases work on the root: SeparatorOutOfOrder turns 000075 into 900075, and TwoParentsOneLeaf
// gives separator 000050 the leaf that 000025 already has, leaving keys 51-74 out of reach.
INSTANTIATE_TEST_SUITE_P(
    Damage, SilentDamageTest,
    ::testing::Values(
        SilentDamage{"LeafWithTooFewItems", [](std::string& i) { i[PageAt(FirstLeaf)] = char(2); }},
        SilentDamage{"EmptyLeaf", [](std::string& i) { i[PageAt(2)] = char(0); }},
        SilentDamage{"KeysOutOfOrder",
                     [](std::string& i) {
                       // Offset 14 is the key's last digit, so 000002 becomes 000000 and 000020
                       // becomes 000022, each out of order with its neighbours.
                       std::swap(i[ItemAt(FirstLeaf, 2) + 14], i[ItemAt(FirstLeaf, 20) + 14]);
                     }},
        SilentDamage{"SeparatorOutOfOrder", [](std::string& i) { i[ItemAt(RootPage, 3) + 9] = '9'; }},
        SilentDamage{"TwoParentsOneLeaf",
                     [](std::string& i) { SetInt32(i, ItemAt(RootPage, 2) + 4, 2); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tf

namespace tf {
namespace {

// Random bytes of the files overwritten, mostly where counts and page numbers live;
// whatever the store then meets it must end in 1006 or carry on, never crash or hang.
class RandomDamageTest : public StoreTest {
 protected:
  static void Workload(Store& s) {
    RecordFile f;
    KeyIndex x;
    OpenRecordFile(s, f, "LEDGER.TFD", LedgerRecordLength);
    OpenKeyIndex(s, x, "INDEX.TFD", 6);
    int32_t ref = 0;
    std::string key;
    std::vector<uint8_t> r(LedgerRecordLength);
    // 0, 205 and 210 were never added, so failed lookups are covered as well.
    for (int n = 0; n <= 210; n += 5) {
      FindKey(s, x, ref, KeyOfNumber(n));
      if (s.storeOK) ReadRecord(s, f, ref, r);
    }
    // Damage may send a scan round in circles, so the steps are capped, far above the 200 keys at
    // most in a sound tree. The count carries over, which leaves the backward pass at least 1000
    // steps.
    int steps = 0;
    for (NextKey(s, x, ref, key); s.storeOK && steps < 1000; NextKey(s, x, ref, key)) ++steps;
    for (PrevKey(s, x, ref, key); s.storeOK && steps < 2000; PrevKey(s, x, ref, key)) ++steps;
    for (int n = 2; n <= 200; n += 4) {
      DeleteKey(s, x, ref, KeyOfNumber(n));
      if (s.storeOK) DeleteRecord(s, f, ref);
    }
    for (int n = 300; n < 360; ++n) {
      // The record comes first because AddRecord supplies the number that AddKey stores with the
      // key.
      AddRecord(s, f, ref, DataRecordFor(KeyOfNumber(n)));
      AddKey(s, x, ref, KeyOfNumber(n));
    }
    CloseKeyIndex(s, x);
    CloseRecordFile(s, f);
  }
};

// Picks a record or page, the header included, then an offset in it. The file must hold at least
// one whole record, or the remainder would be taken by zero.
size_t DamageOffset(std::mt19937& rng, size_t size, int recordLength) {
  const size_t record = size_t(rng() % uint32_t(size / size_t(recordLength))) * size_t(recordLength);
  switch (rng() % 4) {
    case 0: return record + rng() % 14;  // header fields, item count, leftChild
    case 1: {                            // an item's dataRef or rightChild
      // Items start at 5 and are 15 bytes long, so the last one starts at 5 + 47 * 15 = 710; the
      // ninth byte is the key's length. With records shorter than a page the offset can pass the
      // end of the file, hence the fallback.
      const size_t at = record + 5 + size_t(rng() % 48) * 15 + rng() % 9;
      return at < size ? at : record;
    }
    case 2: return record + rng() % 4;   // a free record's link
    default: return rng() % size;
  }
}

TEST_F(RandomDamageTest, NeverCrashesOrHangs) {
  BuildLedger(KeysOfNumbers(1, 200));
  DeleteAccounts(KeysOfNumbers(1, 60, 2));  // leaves merge: both files get free chains
  ASSERT_TRUE(Check().empty());
  const std::string ledger = Bytes("LEDGER.TFD");
  const std::string index = Bytes("INDEX.TFD");
  int fatal = 0;
  for (uint32_t round = 0; round < 300; ++round) {
    // Seeding with the round number lets a failing round be repeated from its message.
    std::mt19937 rng(round);
    std::string l = ledger, i = index;
    const bool damageLedger = rng() % 5 == 0;
    std::string& target = damageLedger ? l : i;
    const int length = damageLedger ? LedgerRecordLength : LedgerPageLength;
    for (int n = 1 + int(rng() % 6); n > 0; --n) target[DamageOffset(rng, target.size(), length)] = char(rng());
    // Both files are restored, since the last round's workload may have changed either one.
    WriteHostFile(t.File("LEDGER.TFD"), l);
    WriteHostFile(t.File("INDEX.TFD"), i);
    ::unlink(t.File("MORVELT.ERR").c_str());
    InitStore(s);
    t.Keys(" ");
    const int status = RunToEnd(t.dos, [&] { Workload(s); });
    if (status == -1) continue;
    ASSERT_EQ(status, 0) << "round " << round;
    // A damaged record length in a header reads as a file made with another length.
    const std::string report = Bytes("MORVELT.ERR");
    const bool known = report.find("Error 1006:") != std::string::npos ||
                       report.find("Error 1003:") != std::string::npos ||
                       report.find("Error 1004:") != std::string::npos;
    ASSERT_TRUE(known) << "round " << round << "\n" << report;
    ++fatal;
  }
  // Guards against a test that passes because its damage is hardly ever met.
  EXPECT_GT(fatal, 100);  // most damage of this kind is seen
}

}  // namespace
}  // namespace tf
