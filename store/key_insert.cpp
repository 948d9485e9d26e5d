// Insertion: down the tree with the binary search, then the new item is handed up to
// its leaf; a full page splits 24 / 1 / 24 and hands its middle item to the parent,
// and a root that hands one up gets a new root above it.
#include <algorithm>

#include "store/key_page.h"
#include "store/store_internal.h"

namespace tf {

namespace {

// Puts `item` after item `after` of page `page`; true when the page split and `up`
// is the item to hand to the parent.
bool PutItem(Store& s, KeyIndex& x, int32_t page, int after, const ItemSlot& item, ItemSlot& up) {
  const int k = x.keyLength;
  PageBuffer& p = GetPage(s, x, page);
  p.dirty = true;
  if (ItemCount(p) < PageItems) {
    InsertItem(p, k, after, item);
    return false;
  }
  // The 49 items in key order, in a page-shaped scratch of one slot more.
  std::array<ItemSlot, PageItems + 1> all;
  for (int i = 1, j = 0; j <= PageItems; ++j) {
    all[size_t(j)] = j == after ? item : ReadItem(p, k, i++);
  }
  PageBuffer& right = NewPage(s, x);
  right.dirty = true;
  for (int i = 1; i <= PageOrder; ++i) {
    WriteItem(p, k, i, all[size_t(i - 1)]);
    WriteItem(right, k, i, all[size_t(PageOrder + i)]);
  }
  SetItemCount(p, PageOrder);
  SetItemCount(right, PageOrder);
  up = all[size_t(PageOrder)];
  SetChild(right, k, 0, SlotRightChild(up));
  SetSlotRightChild(up, right.page);
  return true;
}

// Inserts below `page`; true when an item is handed up to the caller. A key that is
// already there clears StoreOK and changes nothing.
bool Insert(Store& s, KeyIndex& x, int32_t page, int depth, std::string_view key, int32_t dataRef,
            ItemSlot& up) {
  if (page == 0) {
    up = MakeSlot(dataRef, 0, key);
    return true;
  }
  if (depth >= MaxTreeDepth) DamagedFile(s, x.file, page);
  const PageBuffer& p = GetPage(s, x, page);
  const PageSearch at = SearchPage(p, x.keyLength, key);
  if (at.found) {
    s.storeOK = false;
    return false;
  }
  ItemSlot fromChild;
  if (!Insert(s, x, Child(p, x.keyLength, at.r), depth + 1, key, dataRef, fromChild)) return false;
  return PutItem(s, x, page, at.r, fromChild, up);
}

}  // namespace

void AddKey(Store& s, KeyIndex& x, int32_t dataRef, std::string_view key) {
  key = CutKey(key, x.keyLength);
  x.pathDepth = 0;
  s.storeOK = true;
  ItemSlot up;
  const bool handedUp = Insert(s, x, x.root, 0, key, dataRef, up);
  if (s.storeOK && x.highestDataRef >= 0) x.highestDataRef = std::max(x.highestDataRef, dataRef);
  if (handedUp) {
    PageBuffer& root = NewPage(s, x);
    root.dirty = true;
    SetChild(root, x.keyLength, 0, x.root);
    InsertItem(root, x.keyLength, 0, up);
    x.root = root.page;
  }
}

}  // namespace tf
