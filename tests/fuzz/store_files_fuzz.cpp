// LEDGER.TFD and INDEX.TFD, mutated, opened by the store as TFD opens them and walked
// every way the programs walk them, then judged by the store checker, then changed as
// an account's adding and deleting change them. Whatever the bytes, the store reads
// them or ends through its fatal error, and writes nothing while it reads; a store the
// checker finds sound reads without error and takes a change that leaves it sound.
#include <set>

#include "store/records.h"
#include "store/store.h"
#include "store/store_check.h"
#include "tests/fuzz/fuzz_machine.h"

namespace tf {
namespace {

struct Walk {
  std::vector<std::pair<std::string, int32_t>> forward, backward;
  int32_t usedRecords = 0;
  bool allFoundAgain = true;
};

// Every key both ways with its record read, and each looked up again.
void WalkStore(Store& s, RecordFile& ledger, KeyIndex& index, Walk& w) {
  AccountBytes bytes{};
  int32_t ref = 0;
  std::string key;
  ResetKeyPosition(index);
  for (NextKey(s, index, ref, key); s.storeOK; NextKey(s, index, ref, key)) {
    ReadRecord(s, ledger, ref, bytes);
    w.forward.emplace_back(key, ref);
  }
  ResetKeyPosition(index);
  for (PrevKey(s, index, ref, key); s.storeOK; PrevKey(s, index, ref, key)) w.backward.emplace_back(key, ref);
  for (const auto& [k, r] : w.forward) {
    FindKey(s, index, ref, k);
    w.allFoundAgain = w.allFoundAgain && s.storeOK && ref == r;
  }
  std::string probe = "500000";
  SearchKey(s, index, ref, probe);
  w.usedRecords = UsedRecordCount(ledger);
}

bool SoundLayout(FuzzFolder& folder) {
  const std::string ledger = folder.Bytes("LEDGER.TFD"), index = folder.Bytes("INDEX.TFD");
  auto length = [](const std::string& b) { return b.size() < 14 ? -1 : int(uint8_t(b[12]) | uint8_t(b[13]) << 8); };
  return length(ledger) == int(AccountRecordSize) && length(index) == MaxPageLength;
}

// A key not in the store, added with a record, and the first key deleted with its record.
void ChangeStore(Store& s, RecordFile& ledger, KeyIndex& index, const Walk& w, bool sound) {
  std::set<std::string> keys;
  for (const auto& [k, r] : w.forward) keys.insert(k);
  std::string fresh = "999999";
  while (keys.count(fresh) != 0) fresh = std::to_string(std::stoi(fresh) - 1);
  AccountRecord a;
  a.accountNumber = fresh;
  int32_t ref = 0;
  AddRecord(s, ledger, ref, EncodeAccountRecord(a));
  AddKey(s, index, ref, fresh);
  Require(s.storeOK || !sound, "a sound store takes a new key");
  if (w.forward.empty()) return;
  DeleteKey(s, index, ref, w.forward.front().first);
  Require((s.storeOK && ref == w.forward.front().second) || !sound, "a sound store gives up a key it holds");
  if (s.storeOK) DeleteRecord(s, ledger, ref);
}

}  // namespace
}  // namespace tf

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tf;
  static FuzzFolder folder;
  folder.Empty();
  const auto files = SplitInput(data, size, 2);
  folder.Put("LEDGER.TFD", files[0]);
  folder.Put("INDEX.TFD", files[1]);

  FuzzMachine m(folder);
  Store store(m.dos);
  bool fatal = false;
  store.fatalErrorReport = [&](int, const RecordFile*, int32_t) {
    fatal = true;
    return 2;
  };
  RecordFile ledger;
  KeyIndex index;
  // The walk as TFD makes it, and as the tools make it (files opened for reading only,
  // read in blocks): the same keys and records, the same end.
  struct Outcome {
    Walk walk;
    bool opened = false, fatal = false;
  };
  Outcome ways[2];
  for (OpenMode mode : {OpenMode::ReadWrite, OpenMode::ReadOnly}) {
    Outcome& o = ways[mode == OpenMode::ReadOnly];
    fatal = false;
    RunInput([&] {
      InitStore(store);
      OpenRecordFile(store, ledger, "C:LEDGER.TFD", int(AccountRecordSize), mode);
      if (!store.storeOK) return;
      OpenKeyIndex(store, index, "C:INDEX.TFD", MaxKeyLength, mode);
      if (!store.storeOK) return CloseRecordFile(store, ledger);
      o.opened = true;
      WalkStore(store, ledger, index, o.walk);
      CloseKeyIndex(store, index);
      CloseRecordFile(store, ledger);
    });
    o.fatal = fatal;
  }
  Require(folder.AllWrites() == 0, "reading a store writes nothing, not even at close");
  Require(ways[0].opened == ways[1].opened && ways[0].fatal == ways[1].fatal &&
              ways[0].walk.forward == ways[1].walk.forward && ways[0].walk.backward == ways[1].walk.backward,
          "a reader's walk is the walk TFD makes");
  const Walk& walk = ways[0].walk;
  const bool opened = ways[0].opened;
  fatal = ways[0].fatal;

  const std::vector<std::string> problems = CheckKeyedStore(m.dos, "C:LEDGER.TFD", "C:INDEX.TFD", MaxKeyLength);
  const bool sound = problems.empty() && SoundLayout(folder);
  if (!sound) {
    // Only the fatal error, and no fault of memory, may come of changing a damaged store.
    fatal = false;
    RunInput([&] {
      OpenRecordFile(store, ledger, "C:LEDGER.TFD", int(AccountRecordSize));
      if (!store.storeOK) return;
      OpenKeyIndex(store, index, "C:INDEX.TFD", MaxKeyLength);
      if (!store.storeOK) return CloseRecordFile(store, ledger);
      ChangeStore(store, ledger, index, walk, false);
      CloseKeyIndex(store, index);
      CloseRecordFile(store, ledger);
    });
    return 0;
  }
  Require(opened && !fatal, "a store the checker finds sound opens and reads");
  Require(walk.forward.size() == size_t(walk.usedRecords), "every record in use has its key");
  Require(walk.allFoundAgain, "every key walked to is found again with its record");
  for (size_t i = 1; i < walk.forward.size(); ++i)
    Require(walk.forward[i - 1].first < walk.forward[i].first, "keys come in ascending order");
  Require(std::equal(walk.forward.begin(), walk.forward.end(), walk.backward.rbegin(), walk.backward.rend()),
          "the walk backwards is the walk forwards reversed");

  RunInput([&] {
    OpenRecordFile(store, ledger, "C:LEDGER.TFD", int(AccountRecordSize));
    OpenKeyIndex(store, index, "C:INDEX.TFD", MaxKeyLength);
    ChangeStore(store, ledger, index, walk, true);
    CloseKeyIndex(store, index);
    CloseRecordFile(store, ledger);
  });
  Require(!fatal, "a sound store takes a change without a fatal error");
  const std::vector<std::string> after = CheckKeyedStore(m.dos, "C:LEDGER.TFD", "C:INDEX.TFD", MaxKeyLength);
  Require(after.empty(), after.empty() ? "" : "a sound store stays sound through a change: " + after.front());
  return 0;
}
