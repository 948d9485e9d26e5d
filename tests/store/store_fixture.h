// A machine and a store for one test, with helpers to look at the files' bytes and to
// run something that must end through the fatal store error.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "store/records.h"
#include "store/store.h"
#include "store/store_check.h"
#include "tests/support/test_dos.h"

namespace tf {

constexpr int LedgerRecordLength = 66;
constexpr int LedgerPageLength = 725;

// Six-digit keys in the manner of account numbers.
inline std::string KeyOfNumber(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%06d", n);
  return text;
}

inline std::vector<std::string> KeysOfNumbers(int from, int to, int step = 1) {
  std::vector<std::string> keys;
  for (int n = from; n <= to; n += step) keys.push_back(KeyOfNumber(n));
  return keys;
}

// A data record in use: status word 0, then the key as a counted text.
inline std::vector<uint8_t> DataRecordFor(std::string_view key) {
  std::vector<uint8_t> r(LedgerRecordLength, 0);
  PutCountedText(r, 4, 6, key);
  return r;
}

// Byte positions in the ledger's files, for tests that damage them.
inline size_t PageAt(int page) { return size_t(page) * LedgerPageLength; }
inline size_t ItemAt(int page, int item) { return PageAt(page) + 5 + size_t(item - 1) * 15; }
inline size_t RecordAt(int n) { return size_t(n) * LedgerRecordLength; }
inline void SetInt32(std::string& bytes, size_t at, int32_t v) {
  PutInt32(std::span<uint8_t>(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()), at, v);
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { InitStore(s); }

  std::string Bytes(std::string_view name) const { return t.FileBytes(name); }
  // Record n of a file (whole record) as bytes.
  std::string RecordBytes(std::string_view name, int length, int n) const {
    return Bytes(name).substr(size_t(n) * size_t(length), size_t(length));
  }
  int32_t Int32At(const std::string& bytes, size_t at) const {
    return GetInt32(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), at);
  }

  // Runs `body`, which must end the program through the fatal store error (a key is
  // waiting for the error window). Returns the code named in MORVELT.ERR, -1 if the
  // body returned or the file says no code.
  int FatalCode(const std::function<void()>& body) {
    t.Keys(" ");
    const int status = RunToEnd(t.dos, body);
    if (status != 0) return -1;
    const std::string text = Bytes("MORVELT.ERR");
    const size_t at = text.find("\r\n\r\nError ");
    if (at == std::string::npos) return -1;
    return std::atoi(text.c_str() + at + 10);
  }

  // Builds LEDGER.TFD and INDEX.TFD with the keys given (record n holds key n), closed.
  void BuildLedger(const std::vector<std::string>& keys) {
    RecordFile data;
    KeyIndex index;
    CreateRecordFile(s, data, "LEDGER.TFD", LedgerRecordLength);
    CreateKeyIndex(s, index, "INDEX.TFD", 6);
    for (const std::string& key : keys) {
      int32_t n = 0;
      AddRecord(s, data, n, DataRecordFor(key));
      AddKey(s, index, n, key);
      EXPECT_TRUE(s.storeOK) << key;
      if (!s.storeOK) break;  // the files are still closed below
    }
    CloseKeyIndex(s, index);
    CloseRecordFile(s, data);
  }

  // Deletes accounts of a closed store as the ledger does (key, then record) and closes.
  void DeleteAccounts(const std::vector<std::string>& keys) {
    RecordFile data;
    KeyIndex index;
    OpenRecordFile(s, data, "LEDGER.TFD", LedgerRecordLength);
    OpenKeyIndex(s, index, "INDEX.TFD", 6);
    for (const std::string& key : keys) {
      int32_t ref = 0;
      DeleteKey(s, index, ref, key);
      EXPECT_TRUE(s.storeOK) << key;
      if (s.storeOK) DeleteRecord(s, data, ref);
    }
    CloseKeyIndex(s, index);
    CloseRecordFile(s, data);
  }

  std::vector<std::string> Check() { return CheckKeyedStore(t.dos, "LEDGER.TFD", "INDEX.TFD"); }

  TestDos t;
  Console con{t.dos};
  Store s{t.dos};
};

// The items of one index page as read from the file, for byte-level expectations.
struct PageImage {
  int itemCount = 0;
  int32_t leftChild = 0;
  std::vector<int32_t> dataRefs, rightChildren;
  std::vector<std::string> keys;
};

inline PageImage ReadPageImage(const std::string& file, int page, int keyLength = 6) {
  const int length = 5 + 48 * (9 + keyLength);
  const std::span<const uint8_t> all(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  const auto p = all.subspan(size_t(page) * size_t(length), size_t(length));
  PageImage img;
  img.itemCount = p[0];
  img.leftChild = GetInt32(p, 1);
  for (int i = 1; i <= img.itemCount && i <= 48; ++i) {
    const size_t at = size_t(5 + (i - 1) * (9 + keyLength));
    img.dataRefs.push_back(GetInt32(p, at));
    img.rightChildren.push_back(GetInt32(p, at + 4));
    img.keys.push_back(GetCountedText(p, at + 8, size_t(keyLength)));
  }
  return img;
}

}  // namespace tf
