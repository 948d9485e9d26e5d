// Searching an index and stepping through it. The position is the path from the root:
// at each level a page and an item index; at the top level the index names the current
// item, at the levels above it the child that was followed (0 = leftChild).
#include <algorithm>
#include <vector>

#include "store/key_page.h"
#include "store/store_internal.h"

namespace tf {

namespace {

void Push(Store& s, KeyIndex& x, int32_t page, int item) {
  // Deeper than any index of 32767 pages can be: a cycle or a damaged tree.
  if (x.pathDepth >= MaxTreeDepth) DamagedFile(s, x.file, page);
  x.path[size_t(x.pathDepth)] = {page, item};
  ++x.pathDepth;
}

PathLevel& Top(KeyIndex& x) { return x.path[size_t(x.pathDepth - 1)]; }

void NoKey(Store& s, KeyIndex& x) {
  x.pathDepth = 0;
  s.storeOK = false;
}

// The key at the position, before a step; empty when there is no position. Every page
// of the path is used again here, so that a scan keeps the pages above the leaves in
// the cache and reads each page of the tree once.
std::string PositionKey(Store& s, KeyIndex& x) {
  if (x.pathDepth == 0) return {};
  for (int level = 0; level + 1 < x.pathDepth; ++level) GetPage(s, x, x.path[size_t(level)].page);
  const PageBuffer& p = GetPage(s, x, Top(x).page);
  if (Top(x).item < 1 || Top(x).item > ItemCount(p)) return {};
  return std::string(KeyOf(p, x.keyLength, Top(x).item));
}

// Returns the item a step landed on. Steps must move strictly up (or down): a tree whose
// pages are shared would otherwise be walked again and again.
void TakeItem(Store& s, KeyIndex& x, const PageBuffer& p, int item, int32_t& dataRef, std::string& key,
              const std::string* from, bool forward) {
  const std::string_view found = KeyOf(p, x.keyLength, item);
  if (from != nullptr && (forward ? found <= *from : found >= *from)) DamagedFile(s, x.file, p.page);
  dataRef = DataRefOf(p, x.keyLength, item);
  key.assign(found);
  s.storeOK = true;
}

}  // namespace

PageSearch SearchPage(const PageBuffer& p, int keyLength, std::string_view key) {
  PageSearch r;
  const int n = ItemCount(p);
  if (n == 0) return r;  // nothing to compare with: follow leftChild
  int left = 1;
  int right = n;
  int k = 0;
  do {
    k = (left + right) / 2;
    const int c = CompareKeys(key, KeyOf(p, keyLength, k));
    if (c <= 0) right = k - 1;
    if (c >= 0) left = k + 1;
  } while (right >= left);
  r.found = left - right > 1;
  r.k = k;
  r.r = right;
  return r;
}

void FindKey(Store& s, KeyIndex& x, int32_t& dataRef, std::string_view key) {
  key = CutKey(key, x.keyLength);
  x.pathDepth = 0;
  int32_t page = x.root;
  while (page != 0) {
    Push(s, x, page, 0);
    const PageBuffer& p = GetPage(s, x, page);
    const PageSearch found = SearchPage(p, x.keyLength, key);
    if (found.found) {
      dataRef = DataRefOf(p, x.keyLength, found.k);
      Top(x).item = found.k;
      s.storeOK = true;
      return;
    }
    Top(x).item = found.r;
    page = Child(p, x.keyLength, found.r);
  }
  // Rest on the greatest key below the one sought, so NextKey gives the first above.
  while (x.pathDepth > 1 && Top(x).item == 0) --x.pathDepth;
  if (x.pathDepth == 1 && Top(x).item == 0) x.pathDepth = 0;
  s.storeOK = false;
}

void SearchKey(Store& s, KeyIndex& x, int32_t& dataRef, std::string& key) {
  key = std::string(CutKey(key, x.keyLength));
  FindKey(s, x, dataRef, key);
  if (!s.storeOK) NextKey(s, x, dataRef, key);
}

namespace {

// A reader's step to the next item of the same leaf: what the walk below finds there,
// without going through the levels above, which only keep the writer's cache warm.
bool NextInLeaf(Store& s, KeyIndex& x, int32_t& dataRef, std::string& key) {
  if (!x.file.readOnly || x.pathDepth == 0) return false;
  const PageBuffer& p = GetPage(s, x, Top(x).page);
  const int item = Top(x).item;
  if (item < 1 || item >= ItemCount(p) || Child(p, x.keyLength, 0) != 0) return false;
  const std::string from(KeyOf(p, x.keyLength, item));
  ++Top(x).item;
  TakeItem(s, x, p, item + 1, dataRef, key, &from, true);
  return true;
}

}  // namespace

void NextKey(Store& s, KeyIndex& x, int32_t& dataRef, std::string& key) {
  if (NextInLeaf(s, x, dataRef, key)) return;
  const int k = x.keyLength;
  const bool stepping = x.pathDepth > 0;
  const std::string from = PositionKey(s, x);
  int32_t page = x.root;
  if (x.pathDepth > 0) page = Child(GetPage(s, x, Top(x).page), k, Top(x).item);
  while (page != 0) {
    Push(s, x, page, 0);
    page = Child(GetPage(s, x, page), k, 0);
  }
  while (x.pathDepth > 1 && Top(x).item >= ItemCount(GetPage(s, x, Top(x).page))) --x.pathDepth;
  if (x.pathDepth == 0) return NoKey(s, x);
  const PageBuffer& p = GetPage(s, x, Top(x).page);
  if (Top(x).item >= ItemCount(p)) return NoKey(s, x);
  ++Top(x).item;
  TakeItem(s, x, p, Top(x).item, dataRef, key, stepping ? &from : nullptr, true);
}

void PrevKey(Store& s, KeyIndex& x, int32_t& dataRef, std::string& key) {
  const int k = x.keyLength;
  const bool stepping = x.pathDepth > 0;
  const std::string from = PositionKey(s, x);
  int32_t page = x.root;
  if (x.pathDepth > 0) {
    if (Top(x).item <= 0) return NoKey(s, x);
    --Top(x).item;
    page = Child(GetPage(s, x, Top(x).page), k, Top(x).item);
  }
  while (page != 0) {
    const PageBuffer& p = GetPage(s, x, page);
    const int n = ItemCount(p);
    Push(s, x, page, n);
    page = Child(p, k, n);
  }
  while (x.pathDepth > 1 && Top(x).item <= 0) --x.pathDepth;
  if (x.pathDepth == 0 || Top(x).item <= 0) return NoKey(s, x);
  TakeItem(s, x, GetPage(s, x, Top(x).page), Top(x).item, dataRef, key, stepping ? &from : nullptr, false);
}

}  // namespace tf

namespace tf {

int32_t HighestDataRef(Store& s, KeyIndex& x) {
  if (x.highestDataRef >= 0) return x.highestDataRef;
  const int k = x.keyLength;
  int32_t highest = 0;
  std::vector<int32_t> pending;
  if (x.root != 0) pending.push_back(x.root);
  // Each page once at most: more would be a page shared or a cycle.
  int32_t pages = 0;
  while (!pending.empty()) {
    const int32_t page = pending.back();
    pending.pop_back();
    if (++pages >= x.file.recordCount) DamagedFile(s, x.file, page);
    const PageBuffer& p = GetPage(s, x, page);
    const int n = ItemCount(p);
    for (int i = 1; i <= n; ++i) highest = std::max(highest, DataRefOf(p, k, i));
    if (Child(p, k, 0) != 0)
      for (int i = 0; i <= n; ++i) pending.push_back(Child(p, k, i));
  }
  x.highestDataRef = highest;
  return highest;
}

}  // namespace tf
