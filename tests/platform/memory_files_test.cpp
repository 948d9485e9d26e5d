// The files of a folder held in memory: found as the disk finds them, read exactly,
// never changed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dos/memory_files.h"

namespace tf {
namespace {

// Takes the characters without a closing NUL, so a file's size is the length of its text:
// "accounts" is 8 bytes.
MemoryBytes Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// A fresh folder for each test that declares one. The stored names differ in case and one starts
// with a dot, so that lookups by DOS name and by host name can both be tried.
struct Copy {
  MemoryFileSystem files{"/books", {{"SCR.TFD", Bytes("control")}, {"ledger.tfd", Bytes("accounts")},
                                    {".tfd-changes", Bytes("12345678")}}};
};

TEST(MemoryFiles, NamesResolveAsOnTheDiskWhateverTheirCase) {
  Copy c;
  struct Case {
    const char* name;
    int code;
    const char* path;  // when resolved
  };
  // A held file resolves to its stored spelling, whatever the case asked for: LEDGER.TFD becomes
  // /books/ledger.tfd. A name that is not held still resolves, as NEW.TFD shows, because Resolve
  // checks the drive and the folder, not whether the file exists.
  const Case cases[] = {
      {"C:SCR.TFD", DosOK, "/books/SCR.TFD"},     {"c:scr.tfd", DosOK, "/books/SCR.TFD"},
      {"LEDGER.TFD", DosOK, "/books/ledger.tfd"}, {"C:\\Ledger.Tfd", DosOK, "/books/ledger.tfd"},
      {"C:.\\SCR.TFD", DosOK, "/books/SCR.TFD"},  {"C:NEW.TFD", DosOK, "/books/NEW.TFD"},
      {"/books/.tfd-changes", DosOK, "/books/.tfd-changes"},
      {".tfd-changes", DosOK, "/books/.tfd-changes"},
      {"C:", DosOK, "/books"},
      {"D:SCR.TFD", DosInvalidDrive, ""},         {"C:DATA\\SCR.TFD", DosPathNotFound, ""},
      {"C:..\\SCR.TFD", DosPathNotFound, ""},
  };
  for (const Case& k : cases) {
    std::string path;
    const DosResult r = c.files.Resolve(k.name, path);
    EXPECT_EQ(r.code, k.code) << k.name;
    // A refused name is judged by its code alone; what path holds then is left open.
    if (k.code == DosOK) {
      EXPECT_EQ(path, k.path) << k.name;
    }
  }
  EXPECT_TRUE(c.files.IsDirectory("C:"));
  EXPECT_TRUE(c.files.IsDirectory("/books"));
  EXPECT_FALSE(c.files.IsDirectory("C:SCR.TFD"));
  std::vector<std::string> names;
  ASSERT_TRUE(c.files.ListFolder("/books", names).ok());
  // The listing keeps the order and the spelling the files were given in, without sorting.
  EXPECT_EQ(names, (std::vector<std::string>{"SCR.TFD", "ledger.tfd", ".tfd-changes"}));
  EXPECT_EQ(c.files.ListFolder("/elsewhere", names).code, DosPathNotFound);
}

TEST(MemoryFiles, ReadsAndSizesAreExact) {
  Copy c;
  FileHandle h;
  ASSERT_TRUE(c.files.Open("c:ledger.TFD", OpenMode::ReadOnly, h).ok());
  EXPECT_TRUE(h.isOpen());
  uint64_t size = 0;
  ASSERT_TRUE(c.files.Size(h, size).ok());
  EXPECT_EQ(size, 8u);
  struct Read {
    uint64_t offset;
    size_t want;
    std::string got;
  };
  // A read over the end is shortened, not refused: 10 bytes from offset 5 of 8 give the 3 that are
  // left. At the end or beyond it the read succeeds with nothing.
  for (const Read& r : {Read{0, 8, "accounts"}, Read{3, 3, "oun"}, Read{5, 10, "nts"}, Read{8, 4, ""},
                        Read{100, 4, ""}}) {
    std::vector<uint8_t> buffer(r.want, 0);
    // Starts at a wrong count, so a Read that forgot to set it on an empty result would be
    // noticed.
    size_t got = 99;
    ASSERT_TRUE(c.files.Read(h, r.offset, buffer, got).ok()) << r.offset;
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + long(got)), r.got) << r.offset;
  }
  EXPECT_TRUE(c.files.Close(h).ok());
  EXPECT_FALSE(h.isOpen());
  // Three different refusals: no such file in the folder, a folder that is not held, and a name
  // that is the folder itself.
  EXPECT_EQ(c.files.Open("C:NONE.TFD", OpenMode::ReadOnly, h).code, DosFileNotFound);
  EXPECT_EQ(c.files.Open("C:DATA\\NONE.TFD", OpenMode::ReadOnly, h).code, DosPathNotFound);
  EXPECT_EQ(c.files.Open("C:", OpenMode::ReadOnly, h).code, DosAccessDenied);
}

// A copy of a file's end alone: the file keeps its size, the end reads as it stood, and
// a read that reaches before it is refused rather than answered with bytes never copied.
TEST(MemoryFiles, AFileHeldFromItsEndKeepsItsSizeAndRefusesWhatWasNotCopied) {
  // The last value is where the held bytes begin in the full file: 16 bytes not copied plus 8 held
  // make the size of 24.
  MemoryFile tail{"TRANJRNL.TFD", Bytes("lastline"), 16};
  MemoryFileSystem files{"/books", {tail}};
  FileHandle h;
  ASSERT_TRUE(files.Open("C:TRANJRNL.TFD", OpenMode::ReadOnly, h).ok());
  uint64_t size = 0;
  ASSERT_TRUE(files.Size(h, size).ok());
  EXPECT_EQ(size, 24u);
  struct Read {
    uint64_t offset;
    size_t want;
    int code;
    std::string got;
  };
  // Offsets are those of the full file, so 20 is the fifth held byte and leaves "line". The read
  // at 15 wants one byte from before the held part and is refused whole, though its other three
  // bytes are there.
  for (const Read& r : {Read{16, 8, DosOK, "lastline"}, Read{20, 10, DosOK, "line"}, Read{24, 4, DosOK, ""},
                        Read{15, 4, DosAccessDenied, ""}, Read{0, 24, DosAccessDenied, ""}}) {
    std::vector<uint8_t> buffer(r.want, 0);
    size_t got = 99;
    EXPECT_EQ(files.Read(h, r.offset, buffer, got).code, r.code) << r.offset;
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + long(got)), r.got) << r.offset;
  }
  // Counts what is in memory, 8 bytes, not the 24 the file reports as its size.
  EXPECT_EQ(files.HeldBytes(), 8u);
}

TEST(MemoryFiles, EveryChangeIsRefusedAndTheBytesStay) {
  Copy c;
  FileHandle h;
  // Opened before the changes are tried, so that write and truncate get a valid handle and are
  // refused for what they do.
  ASSERT_TRUE(c.files.Open("C:SCR.TFD", OpenMode::ReadOnly, h).ok());
  const MemoryBytes bytes = Bytes("new");
  size_t put = 9;
  FileHandle made;
  // The calls are wrapped so that they run one by one in the loop below, each with its label. They
  // share h, put and made by reference, which lets the checks after the loop see whether a refused
  // call left a trace.
  const std::pair<const char*, std::function<DosResult()>> changes[] = {
      {"open for writing", [&] { FileHandle w; return c.files.Open("C:SCR.TFD", OpenMode::ReadWrite, w); }},
      {"create", [&] { return c.files.Create("C:NEW.TFD", made); }},
      {"create over", [&] { return c.files.Create("C:SCR.TFD", made); }},
      {"write", [&] { return c.files.Write(h, 0, bytes, put); }},
      {"truncate", [&] { return c.files.Truncate(h, 0); }},
      {"rename", [&] { return c.files.Rename("C:SCR.TFD", "C:OLD.TFD"); }},
      {"delete", [&] { return c.files.Delete("C:SCR.TFD"); }},
      {"make a folder", [&] { return c.files.MakeFolder("/books/kept"); }},
      {"remove the folder", [&] { return c.files.RemoveFolder("/books"); }},
  };
  for (const auto& [what, change] : changes) EXPECT_EQ(change().code, DosAccessDenied) << what;
  EXPECT_EQ(put, 0u);
  EXPECT_FALSE(made.isOpen());
  // Room for 16 bytes, more than the 7 held, so that text added to the file would show up too.
  std::vector<uint8_t> buffer(16);
  size_t got = 0;
  ASSERT_TRUE(c.files.Read(h, 0, buffer, got).ok());
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + long(got)), "control");
  std::string path;
  // Resolving succeeds for names that are not held, so it says nothing about the rename; the
  // failed Open is the proof that OLD.TFD was not made.
  ASSERT_TRUE(c.files.Resolve("C:OLD.TFD", path).ok());
  FileHandle old;
  EXPECT_EQ(c.files.Open(path, OpenMode::ReadOnly, old).code, DosFileNotFound);
}

// Nothing can change the copy, so every lock is there to be had, by any number of
// holders at once.
TEST(MemoryFiles, LocksAreAlwaysGranted) {
  Copy c;
  FileHandle first, second;
  ASSERT_TRUE(c.files.Open("C:SCR.TFD", OpenMode::ReadOnly, first).ok());
  ASSERT_TRUE(c.files.Open("C:SCR.TFD", OpenMode::ReadOnly, second).ok());
  // Two handles take an exclusive lock on the same byte in every wait mode. That byte lies at
  // 2^30, far past the 7 bytes of the file, so a lock range need not fall inside it.
  for (const LockWait wait : {LockWait::No, LockWait::Test, LockWait::Yes}) {
    EXPECT_TRUE(c.files.Lock(first, FileLock::Exclusive, LockRange{uint64_t(1) << 30, 1}, wait).ok());
    EXPECT_TRUE(c.files.Lock(second, FileLock::Exclusive, LockRange{uint64_t(1) << 30, 1}, wait).ok());
    EXPECT_TRUE(c.files.Lock(second, FileLock::Shared, LockRange{}, wait).ok());
  }
  EXPECT_TRUE(c.files.Lock(first, FileLock::Unlock, LockRange{}, LockWait::No).ok());
  // The handle still has to be an open one; this is the one refusal expected of Lock here.
  FileHandle closed;
  EXPECT_EQ(c.files.Lock(closed, FileLock::Shared, LockRange{}, LockWait::No).code, DosInvalidHandle);
}

}  // namespace
}  // namespace tf
