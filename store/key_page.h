// The B-tree page as it lies on disk for key length k: itemCount, leftChild, then 48
// item slots of dataRef, rightChild and a counted key. Items are numbered 1..itemCount;
// child 0 is leftChild, child i the rightChild of item i. Callers keep indexes in range.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "store/store.h"
#include "store/records.h"

namespace tf {

constexpr int MaxSlotLength = 9 + MaxKeyLength;

inline int SlotLength(int k) { return 9 + k; }
inline size_t SlotOffset(int k, int item) { return size_t(5 + (item - 1) * SlotLength(k)); }

// One item lifted out of a page.
struct ItemSlot {
  std::array<uint8_t, MaxSlotLength> bytes{};
};

// Keys longer than the index's key length are cut to it before any use.
inline std::string_view CutKey(std::string_view key, int k) { return key.substr(0, size_t(k)); }

// Little-endian page fields, inline because every page read checks all 49 children.
inline int32_t PageInt32(const PageBuffer& p, size_t at) {
  return int32_t(uint32_t(p.bytes[at]) | uint32_t(p.bytes[at + 1]) << 8 | uint32_t(p.bytes[at + 2]) << 16 |
                 uint32_t(p.bytes[at + 3]) << 24);
}

inline int ItemCount(const PageBuffer& p) { return p.bytes[0]; }
inline void SetItemCount(PageBuffer& p, int n) { p.bytes[0] = uint8_t(n); }

inline int32_t Child(const PageBuffer& p, int k, int i) {
  return PageInt32(p, i == 0 ? 1 : SlotOffset(k, i) + 4);
}
inline void SetChild(PageBuffer& p, int k, int i, int32_t page) {
  PutInt32(p.bytes, i == 0 ? 1 : SlotOffset(k, i) + 4, page);
}
inline int32_t DataRefOf(const PageBuffer& p, int k, int i) { return PageInt32(p, SlotOffset(k, i)); }

inline std::string_view KeyOf(const PageBuffer& p, int k, int i) {
  const size_t at = SlotOffset(k, i) + 8;
  return {reinterpret_cast<const char*>(&p.bytes[at + 1]), p.bytes[at]};
}

inline ItemSlot MakeSlot(int32_t dataRef, int32_t rightChild, std::string_view key) {
  ItemSlot s;
  PutInt32(s.bytes, 0, dataRef);
  PutInt32(s.bytes, 4, rightChild);
  PutCountedText(s.bytes, 8, MaxKeyLength, key);
  return s;
}
inline int32_t SlotRightChild(const ItemSlot& s) { return GetInt32(s.bytes, 4); }
inline void SetSlotRightChild(ItemSlot& s, int32_t page) { PutInt32(s.bytes, 4, page); }

inline ItemSlot ReadItem(const PageBuffer& p, int k, int i) {
  ItemSlot s;
  std::memcpy(s.bytes.data(), &p.bytes[SlotOffset(k, i)], size_t(SlotLength(k)));
  return s;
}
inline void WriteItem(PageBuffer& p, int k, int i, const ItemSlot& s) {
  std::memcpy(&p.bytes[SlotOffset(k, i)], s.bytes.data(), size_t(SlotLength(k)));
}

// Copies `count` items from `from` (starting at item `fromItem`) to `to` at `toItem`;
// the two may be the same page and overlap.
inline void MoveItems(PageBuffer& to, int toItem, const PageBuffer& from, int fromItem, int count, int k) {
  if (count <= 0) return;
  std::memmove(&to.bytes[SlotOffset(k, toItem)], &from.bytes[SlotOffset(k, fromItem)],
               size_t(count) * size_t(SlotLength(k)));
}

// Puts `s` after item `after`; the page must have room.
inline void InsertItem(PageBuffer& p, int k, int after, const ItemSlot& s) {
  const int n = ItemCount(p);
  MoveItems(p, after + 2, p, after + 1, n - after, k);
  WriteItem(p, k, after + 1, s);
  SetItemCount(p, n + 1);
}

inline void RemoveItem(PageBuffer& p, int k, int item) {
  const int n = ItemCount(p);
  MoveItems(p, item, p, item + 1, n - item, k);
  SetItemCount(p, n - 1);
}

// The order of std::string_view::compare (bytes as unsigned, then length) without a
// call to memcmp, for keys of a few bytes: every search and page check compares many.
inline int CompareKeys(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const uint8_t x = uint8_t(a[i]), y = uint8_t(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The binary search of a page: found at item `k`, or the key lies between items
// `r` and r+1 and the subtree to follow is child r.
struct PageSearch {
  bool found = false;
  int k = 0;
  int r = 0;
};
PageSearch SearchPage(const PageBuffer& p, int keyLength, std::string_view key);

}  // namespace tf
