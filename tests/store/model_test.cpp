// Long seeded random runs of adds, deletes, searches and steps against a std::map
// model, with closes and reopens in between and the store check after each close.
#include <iterator>
#include <map>
#include <optional>
#include <random>

#include "tests/store/store_fixture.h"

namespace tf {
namespace {

// One seeded run; the seed fixes the generator, so a failing run can be repeated.
struct ModelRun {
  const char* name;
  uint32_t seed;
  int keySpace;        // keys drawn from 0 .. keySpace-1
  bool padded;         // six-digit keys, or the number's own digits (prefixes of each other)
  int ascendingFirst;  // keys added in ascending order before the random part
  int ops;
  int expectedDepth;   // of the tree after the ascending part (0: not checked)
  friend void PrintTo(const ModelRun& c, std::ostream* os) { *os << c.name; }
};

// Each operation is carried out on the store and on the model, and the results are compared.
// position follows the index's own position: it holds the key that the next step starts from, or
// nothing when the index has none.
class ModelTest : public StoreTest, public ::testing::WithParamInterface<ModelRun> {
 protected:
  using Model = std::map<std::string, int32_t>;

  // Unpadded keys sort as text, not as numbers: 10 comes before 2, and 1 is a prefix of 10.
  std::string KeyFor(int n) const { return GetParam().padded ? KeyOfNumber(n) : std::to_string(n); }

  void Open() {
    OpenRecordFile(s, data, "LEDGER.TFD", LedgerRecordLength);
    ASSERT_TRUE(s.storeOK);
    OpenKeyIndex(s, index, "INDEX.TFD", 6);
    ASSERT_TRUE(s.storeOK);
    position.reset();
  }
  void CloseAndCheck() {
    CloseKeyIndex(s, index);
    CloseRecordFile(s, data);
    const auto problems = Check();
    // The message is evaluated only when the assertion fails, so front() is not called on an empty
    // list.
    ASSERT_TRUE(problems.empty()) << problems.front() << " (" << problems.size() << " problems)";
  }
  // Follows the leftmost child from the root down to a leaf, whose leftChild is 0. All leaves of a
  // B-tree lie at the same depth, so one path is enough. The limit of 10 ends the walk if damaged
  // links form a loop, and an empty tree gives 0.
  int TreeDepth() const {
    const std::string file = Bytes("INDEX.TFD");
    int depth = 0;
    for (int32_t page = Int32At(file, 8); page != 0 && depth < 10; ++depth)
      page = ReadPageImage(file, page).leftChild;
    return depth;
  }

  void Add(const std::string& key) {
    const bool fresh = !model.contains(key);
    // An add drops the position whether it succeeds or is refused.
    position.reset();
    if (!fresh) {
      // No record is added for a duplicate, so ledger and index still match. The odd reference
      // would show up in a later find if the refused add had replaced the old one.
      AddKey(s, index, 999999, key);
      ASSERT_FALSE(s.storeOK) << "duplicate " << key;
      return;
    }
    int32_t n = 0;
    AddRecord(s, data, n, DataRecordFor(key));
    AddKey(s, index, n, key);
    ASSERT_TRUE(s.storeOK) << "add " << key;
    model[key] = n;
  }
  void Delete(const std::string& key) {
    int32_t ref = 0;
    DeleteKey(s, index, ref, key);
    // As with an add, the position is gone even when the key was missing.
    position.reset();
    auto it = model.find(key);
    ASSERT_EQ(s.storeOK, it != model.end()) << "delete " << key;
    if (it == model.end()) return;
    // The reference is checked before it is used, as a wrong one would free some other key's
    // record.
    ASSERT_EQ(ref, it->second) << "delete " << key;
    DeleteRecord(s, data, ref);
    model.erase(it);
  }
  void ExpectRecordHolds(int32_t ref, const std::string& key) {
    std::vector<uint8_t> r(LedgerRecordLength);
    ReadRecord(s, data, ref, r);
    ASSERT_EQ(GetCountedText(r, 4, 6), key);
  }
  void Find(const std::string& key) {
    int32_t ref = 0;
    FindKey(s, index, ref, key);
    auto it = model.find(key);
    ASSERT_EQ(s.storeOK, it != model.end()) << "find " << key;
    if (it != model.end()) {
      ASSERT_EQ(ref, it->second);
      ExpectRecordHolds(ref, key);
      position = key;
      return;
    }
    // With keys 5, 10 and 20, a failed find of 15 rests on 10: the next key is 20, but the
    // previous one is 5, not 10. With nothing below, there is no position, so a step forward gives
    // the first key and a step back the last.
    auto below = model.lower_bound(key);  // the position rests on the greatest key below
    if (below == model.begin()) {
      position.reset();
    } else {
      position = std::prev(below)->first;
    }
  }
  // The key a step lands on, or none (which also ends the position).
  void ExpectStep(Model::const_iterator expected, int32_t ref, const std::string& key, const char* what) {
    if (expected == model.end()) {
      ASSERT_FALSE(s.storeOK) << what << " should find nothing";
      position.reset();
      return;
    }
    ASSERT_TRUE(s.storeOK) << what << " should give " << expected->first;
    ASSERT_EQ(key, expected->first) << what;
    ASSERT_EQ(ref, expected->second) << what;
    position = key;
  }
  void Search(const std::string& wanted) {
    int32_t ref = 0;
    std::string key = wanted;
    SearchKey(s, index, ref, key);
    // lower_bound is the rule for a search: the smallest key not below the wanted one, or a
    // failure when there is none.
    ExpectStep(model.lower_bound(wanted), ref, key, "search");
  }
  void Next() {
    int32_t ref = 0;
    std::string key;
    NextKey(s, index, ref, key);
    ExpectStep(position ? model.upper_bound(*position) : model.begin(), ref, key, "next");
  }
  void Prev() {
    int32_t ref = 0;
    std::string key;
    PrevKey(s, index, ref, key);
    Model::const_iterator expected = model.end();
    // Without a position the step starts from the end and so gives the last key. If from is
    // already the first key, or the model is empty, expected stays at end and the step must fail.
    auto from = position ? model.lower_bound(*position) : model.end();
    if (from != model.begin()) expected = std::prev(from);
    ExpectStep(expected, ref, key, "prev");
  }

  // Out of 100 draws about 40 add, 20 delete, 15 find, 8 search, 14 step (8 forward, 6 back), 2
  // reset the position and 1 closes, checks and reopens. Adds outnumber deletes, so the tree tends
  // to grow until the key space fills up.
  void RandomOp(std::mt19937& rng) {
    const ModelRun& run = GetParam();
    const std::string key = KeyFor(int(rng() % uint32_t(run.keySpace)));
    const int pick = int(rng() % 100);
    if (pick < 40) return Add(key);
    if (pick < 60) return Delete(key);
    if (pick < 75) return Find(key);
    if (pick < 83) return Search(key);
    if (pick < 97) {
      const bool forward = pick < 91;
      // Runs of 1 to 12 steps go on from wherever the last operation left the position, and may
      // run off either end and start again from the other.
      for (int steps = 1 + int(rng() % 12); steps > 0; --steps) {
        if (forward) {
          ASSERT_NO_FATAL_FAILURE(Next());
        } else {
          ASSERT_NO_FATAL_FAILURE(Prev());
        }
      }
      return;
    }
    if (pick < 99) {
      ResetKeyPosition(index);
      position.reset();
      return;
    }
    ASSERT_NO_FATAL_FAILURE(CloseAndCheck());
    Open();
  }

  RecordFile data;
  KeyIndex index;
  Model model;
  std::optional<std::string> position;
};

// Fatal assertions leave just the helper they are in, so each call is wrapped to stop the whole
// run at the first disagreement.
TEST_P(ModelTest, StoreAgreesWithTheModel) {
  const ModelRun& run = GetParam();
  std::mt19937 rng(run.seed);
  CreateRecordFile(s, data, "LEDGER.TFD", LedgerRecordLength);
  CreateKeyIndex(s, index, "INDEX.TFD", 6);
  for (int n = 0; n < run.ascendingFirst; ++n) ASSERT_NO_FATAL_FAILURE(Add(KeyFor(n)));
  ASSERT_NO_FATAL_FAILURE(CloseAndCheck());
  if (run.expectedDepth > 0) {
    // Four levels need at least 2 * 25 * 25 * 25 - 1 = 31249 keys when pages hold 24 items and the
    // root one; the run with 32000 keys is just past that.
    EXPECT_EQ(TreeDepth(), run.expectedDepth);
  }
  Open();

  for (int op = 0; op < run.ops; ++op) {
    ASSERT_NO_FATAL_FAILURE(RandomOp(rng)) << "op " << op;
  }
  ASSERT_NO_FATAL_FAILURE(CloseAndCheck());
  Open();

  // Empty it again in random order, checking every so often; all pages end up free.
  std::vector<std::string> left;
  for (const auto& [key, ref] : model) left.push_back(key);
  std::shuffle(left.begin(), left.end(), rng);
  for (size_t i = 0; i < left.size(); ++i) {
    ASSERT_NO_FATAL_FAILURE(Delete(left[i]));
    // Also true for i = 0, so the store is checked after the first delete and then after every
    // 997th.
    if (i % 997 == 0) {
      ASSERT_NO_FATAL_FAILURE(CloseAndCheck());
      Open();
      // Steps once from a fresh open, which must give the smallest key left, or nothing. The next
      // delete drops the position again.
      ASSERT_NO_FATAL_FAILURE(Next());
    }
  }
  ASSERT_NO_FATAL_FAILURE(Next());
  ASSERT_NO_FATAL_FAILURE(CloseAndCheck());
  // An empty tree has root page 0. In the ledger every record except the header, which
  // FileRecordCount includes, must be on the free chain.
  EXPECT_EQ(Int32At(Bytes("INDEX.TFD"), 8), 0);
  EXPECT_EQ(Int32At(Bytes("LEDGER.TFD"), 4), FileRecordCount(data) - 1);
}

// Padded keys 0..31999 added in order make the minimal-fill tree that needs a fourth
// level, beyond what a three-level path could follow.
INSTANTIATE_TEST_SUITE_P(
    Runs, ModelTest,
    ::testing::Values(ModelRun{"ThreeThousandKeys", 1, 3000, false, 0, 8000, 0},
                      ModelRun{"SmallTreeManyMerges", 2, 300, true, 0, 6000, 0},
                      ModelRun{"PrefixKeysAfterBulkLoad", 3, 6000, false, 2600, 4000, 0},
                      ModelRun{"FourLevels", 4, 32000, true, 32000, 3000, 4}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tf
