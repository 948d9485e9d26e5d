// Deletion: a key on an inner page is replaced by its predecessor from the rightmost
// leaf of its left subtree; a page left with 23 items borrows from its right neighbour
// (the left one for the last subtree) or merges with it, and an empty root gives way
// to its only child.
#include "store/key_page.h"
#include "store/store_internal.h"

namespace tf {

namespace {

bool Underflows(const PageBuffer& p) { return ItemCount(p) < PageOrder; }

// Child c of `parent` (now short of items) takes items from its right neighbour S:
// m = (S.itemCount - 23) div 2 of them through the separator, or all of S when m is 0.
bool RepairFromRight(Store& s, KeyIndex& x, PageBuffer& parent, int c, PageBuffer& child,
                     PageBuffer& right) {
  const int k = x.keyLength;
  const int rightCount = ItemCount(right);
  const int m = (rightCount - (PageOrder - 1)) / 2;
  const int childCount = ItemCount(child);
  ItemSlot separator = ReadItem(parent, k, c + 1);
  SetSlotRightChild(separator, Child(right, k, 0));
  WriteItem(child, k, childCount + 1, separator);
  parent.dirty = child.dirty = right.dirty = true;
  if (m > 0) {
    MoveItems(child, childCount + 2, right, 1, m - 1, k);
    ItemSlot up = ReadItem(right, k, m);
    SetChild(right, k, 0, SlotRightChild(up));
    SetSlotRightChild(up, right.page);
    WriteItem(parent, k, c + 1, up);
    MoveItems(right, 1, right, m + 1, rightCount - m, k);
    SetItemCount(right, rightCount - m);
    SetItemCount(child, childCount + m);
    return false;
  }
  MoveItems(child, childCount + 2, right, 1, rightCount, k);
  SetItemCount(child, childCount + 1 + rightCount);
  RemoveItem(parent, k, c + 1);
  FreePage(s, x, right);
  return Underflows(parent);
}

// The mirror image for the parent's last subtree, with its left neighbour S.
bool RepairFromLeft(Store& s, KeyIndex& x, PageBuffer& parent, int c, PageBuffer& child,
                    PageBuffer& left) {
  const int k = x.keyLength;
  const int leftCount = ItemCount(left);
  const int m = (leftCount - (PageOrder - 1)) / 2;
  const int childCount = ItemCount(child);
  ItemSlot separator = ReadItem(parent, k, c);
  SetSlotRightChild(separator, Child(child, k, 0));
  parent.dirty = child.dirty = left.dirty = true;
  if (m > 0) {
    MoveItems(child, m + 1, child, 1, childCount, k);
    WriteItem(child, k, m, separator);
    MoveItems(child, 1, left, leftCount - m + 2, m - 1, k);
    ItemSlot up = ReadItem(left, k, leftCount - m + 1);
    SetChild(child, k, 0, SlotRightChild(up));
    SetSlotRightChild(up, child.page);
    WriteItem(parent, k, c, up);
    SetItemCount(left, leftCount - m);
    SetItemCount(child, childCount + m);
    return false;
  }
  WriteItem(left, k, leftCount + 1, separator);
  MoveItems(left, leftCount + 2, child, 1, childCount, k);
  SetItemCount(left, leftCount + 1 + childCount);
  RemoveItem(parent, k, c);
  FreePage(s, x, child);
  return Underflows(parent);
}

// Repairs child c of page `page`, which holds fewer than 24 items; true when `page`
// itself is then short of items.
bool Repair(Store& s, KeyIndex& x, int32_t page, int c) {
  const int k = x.keyLength;
  PageBuffer& parent = GetPage(s, x, page);
  const int n = ItemCount(parent);
  const bool hasRight = c < n;
  if (c > n || (!hasRight && c == 0)) DamagedFile(s, x.file, page);
  const int32_t childPage = Child(parent, k, c);
  const int32_t neighbourPage = Child(parent, k, hasRight ? c + 1 : c - 1);
  // Pages shared inside the tree would be merged into themselves or overfill a page.
  if (childPage == page || neighbourPage == childPage || neighbourPage == page)
    DamagedFile(s, x.file, page);
  PageBuffer& child = GetPage(s, x, childPage);
  PageBuffer& neighbour = GetPage(s, x, neighbourPage);
  if (!Underflows(child)) DamagedFile(s, x.file, childPage);
  if (hasRight) return RepairFromRight(s, x, parent, c, child, neighbour);
  return RepairFromLeft(s, x, parent, c, child, neighbour);
}

// Removes the last item of the rightmost leaf below `page` into `taken`; true when
// `page` is then short of items.
bool TakeLast(Store& s, KeyIndex& x, int32_t page, int depth, ItemSlot& taken) {
  if (depth >= MaxTreeDepth) DamagedFile(s, x.file, page);
  PageBuffer& p = GetPage(s, x, page);
  const int n = ItemCount(p);
  if (n == 0) DamagedFile(s, x.file, page);
  const int32_t child = Child(p, x.keyLength, n);
  if (child == 0) {
    taken = ReadItem(p, x.keyLength, n);
    SetItemCount(p, n - 1);
    p.dirty = true;
    return Underflows(p);
  }
  if (!TakeLast(s, x, child, depth + 1, taken)) return false;
  return Repair(s, x, page, n);
}

// Deletes `key` below `page`; true when `page` is then short of items. A missing key
// clears StoreOK.
bool Delete(Store& s, KeyIndex& x, int32_t page, int depth, std::string_view key, int32_t& dataRef) {
  if (page == 0) {
    s.storeOK = false;
    return false;
  }
  if (depth >= MaxTreeDepth) DamagedFile(s, x.file, page);
  const int k = x.keyLength;
  PageBuffer& p = GetPage(s, x, page);
  const PageSearch at = SearchPage(p, k, key);
  if (!at.found) {
    if (!Delete(s, x, Child(p, k, at.r), depth + 1, key, dataRef)) return false;
    return Repair(s, x, page, at.r);
  }
  dataRef = DataRefOf(p, k, at.k);
  const int32_t leftSubtree = Child(p, k, at.k - 1);
  if (leftSubtree == 0) {
    RemoveItem(p, k, at.k);
    p.dirty = true;
    return Underflows(p);
  }
  ItemSlot predecessor;
  const bool shortBelow = TakeLast(s, x, leftSubtree, depth + 1, predecessor);
  PageBuffer& q = GetPage(s, x, page);
  SetSlotRightChild(predecessor, Child(q, k, at.k));
  WriteItem(q, k, at.k, predecessor);
  q.dirty = true;
  if (!shortBelow) return false;
  return Repair(s, x, page, at.k - 1);
}

}  // namespace

void DeleteKey(Store& s, KeyIndex& x, int32_t& dataRef, std::string_view key) {
  key = CutKey(key, x.keyLength);
  x.pathDepth = 0;
  s.storeOK = true;
  Delete(s, x, x.root, 0, key, dataRef);
  if (!s.storeOK || x.root == 0) return;
  PageBuffer& root = GetPage(s, x, x.root);
  if (ItemCount(root) > 0) return;
  const int32_t newRoot = Child(root, x.keyLength, 0);
  FreePage(s, x, root);
  x.root = newRoot;
}

}  // namespace tf
