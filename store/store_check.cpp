// Reads both files whole and judges them from the on-disk layout alone, apart from the
// store's own page code, so that a fault there cannot hide itself.
#include "store/store_check.h"

#include <map>
#include <optional>

#include "store/records.h"

namespace tf {

namespace {

// A file held whole in memory with its header decoded. The header takes up record 0, so
// recordCount includes it, record n starts at n * recordLength and usable numbers run from 1 to
// recordCount - 1.
struct StoreFileImage {
  std::string name;
  std::vector<uint8_t> bytes;
  int recordLength = 0;
  int32_t recordCount = 0;
  // A freeHead of -1 ends the chain at once. A rootPage of 0 means an index without pages in its
  // tree.
  int32_t freeHead = -1, freeCount = 0, rootPage = 0;
  std::vector<bool> isFree;  // by record number
};

using Problems = std::vector<std::string>;

std::optional<std::vector<uint8_t>> ReadWhole(Dos& dos, std::string_view name) {
  FileHandle h;
  if (!DosOpen(dos, name, OpenMode::ReadOnly, h).ok()) return std::nullopt;
  uint64_t size = 0;
  std::vector<uint8_t> bytes;
  bool ok = DosSize(dos, h, size).ok();
  if (ok) {
    bytes.resize(size_t(size));
    size_t got = 0;
    // A short read counts as a failure; otherwise the zeros left by resize would be judged as file
    // contents.
    ok = DosRead(dos, h, 0, bytes, got).ok() && got == bytes.size();
  }
  DosClose(dos, h);
  if (!ok) return std::nullopt;
  return bytes;
}

// Loads the header and walks the free chain; false when the file cannot be judged further.
bool LoadImage(Dos& dos, std::string_view name, int expectedLength, StoreFileImage& f, Problems& out) {
  f.name = std::string(name);
  auto bytes = ReadWhole(dos, name);
  if (!bytes) {
    out.push_back(f.name + ": cannot be read");
    return false;
  }
  f.bytes = std::move(*bytes);
  // The fields below are read at fixed offsets up to byte 13, so this must come first.
  if (f.bytes.size() < 14) {
    out.push_back(f.name + ": shorter than a header");
    return false;
  }
  f.freeHead = GetInt32(f.bytes, 0);
  f.freeCount = GetInt32(f.bytes, 4);
  f.rootPage = GetInt32(f.bytes, 8);
  // The cast keeps a length above 32767 from turning negative.
  f.recordLength = uint16_t(GetInt16(f.bytes, 12));
  // An expectedLength of 0 accepts whatever length the header gives.
  if (expectedLength > 0 && f.recordLength != expectedLength) {
    out.push_back(f.name + ": record length " + std::to_string(f.recordLength) + ", expected " +
                  std::to_string(expectedLength));
    return false;
  }
  // The minimum is tested first because a length of 0 would divide by zero in the remainder.
  if (f.recordLength < MinRecordLength || f.bytes.size() % size_t(f.recordLength) != 0) {
    out.push_back(f.name + ": size " + std::to_string(f.bytes.size()) +
                  " is not a whole number of records of " + std::to_string(f.recordLength));
    return false;
  }
  f.recordCount = int32_t(f.bytes.size() / size_t(f.recordLength));
  // Record 0 is padded with zeros after its 14 header bytes. The first stray byte is reported and
  // the rest are passed over, to keep the list short.
  for (size_t i = 14; i < size_t(f.recordLength); ++i) {
    if (f.bytes[i] != 0) {
      out.push_back(f.name + ": header byte " + std::to_string(i) + " is not zero");
      break;
    }
  }
  f.isFree.assign(size_t(f.recordCount), false);
  int32_t n = f.freeHead;
  int32_t length = 0;
  // The isFree marks double as the cycle guard: a chain 3, 5, 3 marks 3 and 5, then stops on
  // meeting 3 again. Record 0 is refused because it is the header.
  while (n != -1) {
    if (n < 1 || n >= f.recordCount) {
      out.push_back(f.name + ": free chain leads to record " + std::to_string(n) + " outside the file");
      return false;
    }
    if (f.isFree[size_t(n)]) {
      out.push_back(f.name + ": free chain returns to record " + std::to_string(n));
      return false;
    }
    f.isFree[size_t(n)] = true;
    ++length;
    // A free record keeps the number of the next one in its first four bytes.
    n = GetInt32(std::span<const uint8_t>(f.bytes).subspan(size_t(n) * size_t(f.recordLength)), 0);
  }
  // A wrong count does not stop the check, since the chain was walked to its end and isFree is
  // complete.
  if (length != f.freeCount)
    out.push_back(f.name + ": freeCount " + std::to_string(f.freeCount) + " but the chain holds " +
                  std::to_string(length));
  return true;
}

// An in-order walk of the index. The marks, last key, leaf depth and references carry over from
// page to page, so one object must serve the whole tree.
struct TreeWalk {
  const StoreFileImage& index;
  const StoreFileImage& data;
  int k;
  Problems& out;
  std::vector<bool> inTree;
  std::optional<std::string> lastKey;
  int leafDepth = -1;
  std::map<int32_t, std::string> refs;  // data reference -> key

  std::span<const uint8_t> Page(int32_t page) const {
    // The page number must already be in range; Visit sees to that before calling.
    return std::span<const uint8_t>(index.bytes).subspan(size_t(page) * size_t(index.recordLength),
                                                         size_t(index.recordLength));
  }
  std::string Where(int32_t page) const { return index.name + " page " + std::to_string(page) + ": "; }

  void Item(int32_t page, std::span<const uint8_t> p, int i) {
    // Items count from 1 after a 5-byte page head, each holding data reference, child, key length
    // and key text. With k = 6, item 2 starts at 20, its length byte is at 28 and its text at 29.
    const size_t at = size_t(5 + (i - 1) * (9 + k));
    const int32_t dataRef = GetInt32(p, at);
    // An overlong key in the last item would be read past the page. Its reference is not recorded
    // either, so the record it names may be reported again as having no key.
    if (p[at + 8] > k) {
      out.push_back(Where(page) + "key " + std::to_string(i) + " longer than " + std::to_string(k));
      return;
    }
    const std::string key(p.begin() + at + 9, p.begin() + at + 9 + p[at + 8]);
    // The comparison is strict, so a duplicate key is reported too. The optional lets the very
    // first key pass, even an empty one.
    if (lastKey && !(*lastKey < key))
      out.push_back(Where(page) + "key \"" + key + "\" does not follow \"" + *lastKey + "\"");
    lastKey = key;
    // The range test must precede the isFree lookup. On a second reference emplace keeps the first
    // key, which lets the message name both.
    if (dataRef < 1 || dataRef >= data.recordCount) {
      out.push_back(Where(page) + "key \"" + key + "\" refers to record " + std::to_string(dataRef) +
                    " outside " + data.name);
    } else if (data.isFree[size_t(dataRef)]) {
      out.push_back(Where(page) + "key \"" + key + "\" refers to free record " + std::to_string(dataRef));
    } else if (!refs.emplace(dataRef, key).second) {
      out.push_back(Where(page) + "keys \"" + refs[dataRef] + "\" and \"" + key +
                    "\" refer to the same record " + std::to_string(dataRef));
    }
  }

  // Each guard protects the steps after it: range before indexing, the inTree mark before
  // recursion so that a loop of pages ends, and the item count before items are read. A subtree
  // given up here may show again as pages neither in the tree nor free.
  void Visit(int32_t page, int depth, bool isRoot) {
    if (page < 1 || page >= index.recordCount) {
      out.push_back(index.name + ": page number " + std::to_string(page) + " outside the file");
      return;
    }
    if (inTree[size_t(page)]) {
      out.push_back(Where(page) + "reached twice in the tree");
      return;
    }
    if (depth >= MaxTreeDepth) {
      out.push_back(Where(page) + "deeper than " + std::to_string(MaxTreeDepth) + " levels");
      return;
    }
    inTree[size_t(page)] = true;
    if (index.isFree[size_t(page)]) out.push_back(Where(page) + "in the tree and on the free chain");
    const auto p = Page(page);
    const int n = p[0];
    // More than 48 items would reach beyond the page's bytes.
    if (n > PageItems) {
      out.push_back(Where(page) + std::to_string(n) + " items");
      return;
    }
    // The root may hold a single item, but not none: an empty index has rootPage 0 instead. The
    // walk goes on, as a thin page is still readable.
    if ((!isRoot && n < PageOrder) || (isRoot && n < 1))
      out.push_back(Where(page) + std::to_string(n) + " items, too few");
    // Child 0 sits right after the count byte, the others inside their items: with k = 6, child 2
    // is at 20 + 4 = 24.
    const auto child = [&](int i) { return GetInt32(p, i == 0 ? 1 : size_t(5 + (i - 1) * (9 + k) + 4)); };
    const bool leaf = child(0) == 0;
    if (leaf) {
      // The first leaf reached sets the depth that the later ones are held to.
      if (leafDepth < 0) leafDepth = depth;
      if (leafDepth != depth)
        out.push_back(Where(page) + "a leaf at depth " + std::to_string(depth) + ", others at " +
                      std::to_string(leafDepth));
    }
    // Child 0, item 1, child 1, item 2 and so on is ascending key order, which the lastKey
    // comparison relies on.
    for (int i = 0; i <= n; ++i) {
      if (i > 0) Item(page, p, i);
      if ((child(i) == 0) != leaf) {
        out.push_back(Where(page) + "child " + std::to_string(i) + " breaks the leaf/inner pattern");
      } else if (!leaf) {
        Visit(child(i), depth + 1, false);
      }
    }
  }
};

// Needs the references of a finished tree walk; run earlier, it would call records unreferenced.
void CheckDataRecords(const StoreFileImage& data, const std::map<int32_t, std::string>& refs, Problems& out) {
  for (int32_t n = 1; n < data.recordCount; ++n) {
    if (data.isFree[size_t(n)]) continue;
    const int32_t status = GetInt32(std::span<const uint8_t>(data.bytes).subspan(size_t(n) * size_t(data.recordLength)), 0);
    if (status != 0) out.push_back(data.name + " record " + std::to_string(n) + ": in use with status " + std::to_string(status));
    if (!refs.contains(n)) out.push_back(data.name + " record " + std::to_string(n) + ": in use but no key refers to it");
  }
}

}  // namespace

std::vector<std::string> CheckKeyedStore(Dos& dos, std::string_view dataName, std::string_view indexName,
                                         int keyLength) {
  Problems out;
  StoreFileImage data, index;
  // The data file's length comes from its own header, while the index's follows from keyLength:
  // 725 for keys of 6. Either file failing to load ends the check with the problems found so far.
  if (!LoadImage(dos, dataName, 0, data, out)) return out;
  if (data.recordLength > MaxRecordLength) out.push_back(data.name + ": record length above 66");
  if (!LoadImage(dos, indexName, 5 + PageItems * (9 + keyLength), index, out)) return out;
  if (index.recordCount - 1 > 32767) out.push_back(index.name + ": more than 32767 pages");
  // Initialised by position, so the order of TreeWalk's members matters. It holds references to
  // the images and the list, which must outlive it.
  TreeWalk walk{index, data, keyLength, out, std::vector<bool>(size_t(index.recordCount), false), {}, -1, {}};
  if (index.rootPage != 0) walk.Visit(index.rootPage, 0, true);
  // Finds lost pages. One that is both in the tree and free was already reported during the walk.
  for (int32_t page = 1; page < index.recordCount; ++page) {
    if (!walk.inTree[size_t(page)] && !index.isFree[size_t(page)])
      out.push_back(index.name + " page " + std::to_string(page) + ": neither in the tree nor free");
  }
  CheckDataRecords(data, walk.refs, out);
  return out;
}

}  // namespace tf
