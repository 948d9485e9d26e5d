/*
 * Checks how DOS file names and operations map onto the host's file system. Most tests go through
 * the Dos calls of the fixture's TestDos, preparing or inspecting files on the host side, so a
 * wrong name mapping cannot hide behind itself. They cover case-blind lookup, drives and current
 * directories, host paths, DOS error codes, transfers at the edges of a file, and critical errors
 * with retry. The last tests check the errno table and the drive map read from the environment.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/test_dos.h"

namespace tf {
namespace {

// A view without a copy, so the text must outlive the call that uses it.
std::span<const uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The host path with its directory written the canonical way, as resolution gives it.
std::string Canonical(const std::string& path) {
  // Only the directory part is made canonical, since the file itself need not exist and realpath
  // fails on a missing path. The path must contain a slash.
  size_t slash = path.find_last_of('/');
  // With a null buffer realpath allocates the result, which has to be freed; a missing directory
  // gives null and so an empty string.
  char* real = ::realpath(path.substr(0, slash).c_str(), nullptr);
  std::string out = real ? real : "";
  std::free(real);
  std::string last = path.substr(slash + 1);
  // A path ending in a slash has no last part and gives the directory itself, which the bare root
  // case needs.
  return last.empty() ? out : out + "/" + last;
}

// Names starting with a dot are left out, which drops the directory's own two entries. The rest
// are sorted because readdir promises no order.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class FilesTest : public testing::Test {
 protected:
  // The whole content of a file opened by its DOS name, or the open's code.
  std::string ReadAll(std::string_view name, int* code = nullptr) {
    FileHandle h;
    DosResult r = DosOpen(t.dos, name, OpenMode::ReadOnly, h);
    // Set before the early return, so the caller gets the code of a failed open as well.
    if (code) *code = r.code;
    if (!r.ok()) return {};
    // At most 4096 bytes are read, enough for the short texts used here.
    std::string out(4096, '\0');
    size_t got = 0;
    DosRead(t.dos, h, 0, std::span<uint8_t>(reinterpret_cast<uint8_t*>(out.data()), out.size()), got);
    out.resize(got);
    DosClose(t.dos, h);
    return out;
  }
  // Returns the create's code if that fails, otherwise the write's; the handle is closed in either
  // outcome of the write.
  DosResult CreateWith(std::string_view name, std::string_view content) {
    FileHandle h;
    DosResult r = DosCreate(t.dos, name, h);
    if (!r.ok()) return r;
    size_t put = 0;
    r = DosWrite(t.dos, h, 0, Bytes(content), put);
    DosClose(t.dos, h);
    return r;
  }
  TestDos t;
};

TEST_F(FilesTest, NamesAreFoundWhateverTheirCase) {
  WriteHostFile(t.File("ledger.tfd"), "lower");
  ::mkdir(t.File("Data").c_str(), 0755);
  WriteHostFile(t.File("Data/Index.Tfd"), "mixed");
  EXPECT_EQ(ReadAll("LEDGER.TFD"), "lower");
  EXPECT_EQ(ReadAll("c:ledger.TFD"), "lower");
  EXPECT_EQ(ReadAll("C:\\DATA\\INDEX.TFD"), "mixed");
  EXPECT_EQ(ReadAll("data\\index.tfd"), "mixed");

  // Creating reuses the stored name; a new file gets the name as given.
  ASSERT_TRUE(CreateWith("LEDGER.TFD", "again").ok());
  // Read under the lower-case name, which shows that the create emptied the existing file and made
  // no second one.
  EXPECT_EQ(t.FileBytes("ledger.tfd"), "again");
  ASSERT_TRUE(CreateWith("SCR.TFD", "new").ok());
  ASSERT_TRUE(CreateWith("TESTFILE.", "no extension").ok());
  // The trailing dot means an empty extension and is not stored, so the name without it finds the
  // file.
  EXPECT_EQ(ReadAll("testfile"), "no extension");
  // Exactly four entries: a second spelling of the ledger or a name with a dot at the end would
  // show here.
  EXPECT_EQ(Entries(t.driveC.path()), (std::vector<std::string>{"Data", "SCR.TFD", "TESTFILE", "ledger.tfd"}));
}

TEST_F(FilesTest, DriveLettersRootsAndCurrentDirectories) {
  std::string d = t.MapDrive('D');
  ::mkdir(t.File("work").c_str(), 0755);
  DriveMap drives = t.posix->drives();
  // A changed copy of the drive map goes into a separate file system, so the fixture's own keeps
  // its working directory. With C: at its work directory, C:LEDGER.TFD lands there while a leading
  // backslash starts from the root.
  drives.workingDirectory = t.File("work");
  PosixFileSystem fs(drives);
  struct Case {
    const char* name;
    std::string host;
  } cases[] = {
      {"CONFIG.TFD", t.File("work/CONFIG.TFD")},
      {"C:LEDGER.TFD", t.File("work/LEDGER.TFD")},
      {"\\TESTFILE.QUE", t.File("TESTFILE.QUE")},
      {"C:\\WORK\\A.DAT", t.File("work/A.DAT")},
      {"..\\UP.DAT", t.File("UP.DAT")},
      {"D:X.DAT", d + "/X.DAT"},  // the working directory is not on D: its root is current
      {"D:\\X.DAT", d + "/X.DAT"},
      {"C:", t.File("work")},
      {"C:\\", t.File("")},
  };
  for (const Case& c : cases) {
    std::string host;
    // None of the files named here exist; resolving needs only their directories. An existing
    // directory takes its stored case, so WORK becomes work, and a new last part stays as typed.
    ASSERT_TRUE(fs.Resolve(c.name, host).ok()) << c.name;
    // The expected path goes through Canonical because the temporary directory may be reached by a
    // symbolic link.
    EXPECT_EQ(host, Canonical(c.host)) << c.name;
  }
  EXPECT_TRUE(fs.IsDirectory("C:"));
  EXPECT_TRUE(fs.IsDirectory("\\WORK"));
  EXPECT_FALSE(fs.IsDirectory("\\NOSUCH"));
}

TEST_F(FilesTest, NamesNotOfDosFormAreHostPaths) {
  WriteHostFile(t.File("a long name.txt"), "host");
  EXPECT_EQ(ReadAll(t.File("a long name.txt")), "host");  // absolute
  EXPECT_EQ(ReadAll("a long name.txt"), "host");          // relative to the working directory
  // Eleven characters before the dot are more than the eight a DOS name allows, so this is taken
  // as a host path.
  WriteHostFile(t.File("toolongname.dat"), "eleven");
  EXPECT_EQ(ReadAll("toolongname.dat"), "eleven");
  int code = 0;
  ReadAll("TOOLONGNAME.DAT", &code);  // a host path, so the case matters
  EXPECT_EQ(code, DosFileNotFound);
}

TEST_F(FilesTest, FailuresGiveDosCodes) {
  WriteHostFile(t.File("EXISTS.DAT"), "x");
  WriteHostFile(t.File("OTHER.DAT"), "y");
  ::mkdir(t.File("SUB").c_str(), 0755);
  FileHandle h;
  // The operations run while the table is built, from top to bottom, and the loop below only
  // compares. They share one handle, which must stay closed throughout. The rename row gives its
  // target in lower case, so the clash is found only if the lookup ignores case.
  struct Case {
    const char* what;
    DosResult result;
    int code;
  } cases[] = {
      {"unmapped drive", DosOpen(t.dos, "Q:FILE.DAT", OpenMode::ReadOnly, h), DosInvalidDrive},
      {"missing file", DosOpen(t.dos, "MISSING.DAT", OpenMode::ReadOnly, h), DosFileNotFound},
      {"missing directory", DosOpen(t.dos, "\\NOSUCH\\FILE.DAT", OpenMode::ReadOnly, h), DosPathNotFound},
      {"file as directory", DosOpen(t.dos, "EXISTS.DAT\\FILE.DAT", OpenMode::ReadOnly, h), DosPathNotFound},
      {"create in missing dir", DosCreate(t.dos, "NOSUCH\\NEW.DAT", h), DosPathNotFound},
      {"host path, missing dir", DosOpen(t.dos, "/nonexistent-dir/x", OpenMode::ReadOnly, h), DosPathNotFound},
      {"directory opened", DosOpen(t.dos, "SUB", OpenMode::ReadOnly, h), DosAccessDenied},
      {"directory created", DosCreate(t.dos, "SUB", h), DosAccessDenied},
      {"delete missing", DosDelete(t.dos, "MISSING.DAT"), DosFileNotFound},
      {"delete directory", DosDelete(t.dos, "SUB"), DosAccessDenied},
      {"rename missing", DosRename(t.dos, "MISSING.DAT", "NEW.DAT"), DosFileNotFound},
      {"rename onto a file", DosRename(t.dos, "EXISTS.DAT", "other.dat"), DosAccessDenied},
      {"root above root", DosOpen(t.dos, "\\..\\X.DAT", OpenMode::ReadOnly, h), DosPathNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result.code, c.code) << c.what;
    // A negative value means no critical error, so these failures would not involve a handler.
    EXPECT_LT(c.result.critical, 0) << c.what;
  }
  EXPECT_FALSE(h.isOpen());
  EXPECT_EQ(t.FileBytes("EXISTS.DAT"), "x");
  // Starts at 1 so that the 0 below shows the count is cleared even when the handle is not open.
  size_t got = 1;
  uint8_t b[4];
  EXPECT_EQ(DosRead(t.dos, h, 0, b, got).code, DosFileNotOpen);
  EXPECT_EQ(got, 0u);
}

TEST_F(FilesTest, PermissionDeniedIsAccessDenied) {
  // Root may write to a read-only file, so the refusal could not be seen.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  WriteHostFile(t.File("LOCKED.DAT"), "x");
  ::chmod(t.File("LOCKED.DAT").c_str(), 0444);
  FileHandle h;
  // The open is refused and not quietly lowered to read-only, which the next open shows would have
  // worked.
  EXPECT_EQ(DosOpen(t.dos, "LOCKED.DAT", OpenMode::ReadWrite, h).code, DosAccessDenied);
  EXPECT_TRUE(DosOpen(t.dos, "LOCKED.DAT", OpenMode::ReadOnly, h).ok());
  DosClose(t.dos, h);
}

TEST_F(FilesTest, ReadWriteSizeTruncateAndTheEnd) {
  FileHandle h;
  ASSERT_TRUE(DosCreate(t.dos, "DATA.BIN", h).ok());
  size_t put = 0;
  ASSERT_TRUE(DosWrite(t.dos, h, 0, Bytes("0123456789"), put).ok());
  EXPECT_EQ(put, 10u);
  // Ten bytes are there, so offsets 10 to 19 become zeros and the size is 22.
  ASSERT_TRUE(DosWrite(t.dos, h, 20, Bytes("XY"), put).ok());  // past the end: a gap of zeros
  uint64_t size = 0;
  ASSERT_TRUE(DosSize(t.dos, h, size).ok());
  EXPECT_EQ(size, 22u);
  uint8_t buffer[8];
  size_t got = 0;
  // Eight bytes are asked for at 18, but only 18 to 21 exist.
  ASSERT_TRUE(DosRead(t.dos, h, 18, buffer, got).ok());
  EXPECT_EQ(got, 4u);  // a short read at the end
  // The length is given because the text starts with zero bytes and would otherwise be empty.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), std::string("\0\0XY", 4));
  DosResult atEnd = DosRead(t.dos, h, 22, buffer, got);
  EXPECT_TRUE(atEnd.ok());
  EXPECT_EQ(got, 0u);
  // The offset is so near the 64-bit limit that adding the buffer size would wrap round to a small
  // number.
  ASSERT_TRUE(DosRead(t.dos, h, ~0ULL - 2, buffer, got).ok());  // far beyond: nothing, no crash
  EXPECT_EQ(got, 0u);
  ASSERT_TRUE(DosTruncate(t.dos, h, 4).ok());
  ASSERT_TRUE(DosClose(t.dos, h).ok());
  EXPECT_FALSE(h.isOpen());
  EXPECT_EQ(t.FileBytes("DATA.BIN"), "0123");
  // A second close is reported as a code and does no harm to the file.
  EXPECT_EQ(DosClose(t.dos, h).code, DosFileNotOpen);

  ASSERT_TRUE(DosRename(t.dos, "DATA.BIN", "TR00001.TFD").ok());
  EXPECT_EQ(t.FileBytes("TR00001.TFD"), "0123");
  ASSERT_TRUE(DosDelete(t.dos, "tr00001.tfd").ok());
  EXPECT_FALSE(HostFileExists(t.File("TR00001.TFD")));
}

TEST_F(FilesTest, DiskFreeOfMappedDrives) {
  uint64_t bytes = 0;
  EXPECT_TRUE(DosDiskFree(t.dos, 'C', bytes).ok());
  EXPECT_GT(bytes, 0u);
  // A drive without a root is an invalid drive, unlike one whose root has gone, which is not
  // ready.
  EXPECT_EQ(DosDiskFree(t.dos, 'Q', bytes).code, DosInvalidDrive);
  EXPECT_EQ(t.dos.files->CurrentDrive(), 'C');
}

TEST_F(FilesTest, MissingDriveRootIsNotReadyAndRetriedWhileTheHandlerAsks) {
  std::string d = t.MapDrive('D');
  // Removing the directory while the drive stays mapped plays the part of an empty disk drive.
  ASSERT_EQ(::rmdir(d.c_str()), 0);
  FileHandle h;
  DosResult bare = DosOpen(t.dos, "D:LEDGER.TFD", OpenMode::ReadOnly, h);
  // With no handler the critical code becomes a plain DOS code by adding 19, here 21, and the
  // critical field is cleared.
  EXPECT_EQ(bare.code, CriticalNotReady + 19);
  EXPECT_LT(bare.critical, 0);

  std::vector<CriticalErrorInfo> calls;
  t.dos.criticalErrorHandler = [&](const CriticalErrorInfo& info) {
    calls.push_back(info);
    // The call is recorded first, so the sizes seen are 1, 2 and 3: two retries, then the failure
    // that ends the create.
    return calls.size() < 3 ? CriticalAction::Retry : CriticalAction::Fail;
  };
  DosResult failed = DosCreate(t.dos, "D:LEDGER.TFD", h);
  EXPECT_EQ(failed.code, 21);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_TRUE(calls[0].diskError);
  EXPECT_FALSE(calls[0].characterDevice);
  // Drives count from A as 0, so D is 3.
  EXPECT_EQ(calls[0].drive, 3);
  EXPECT_EQ(calls[0].code, CriticalNotReady);

  // The user puts the disk back and asks for a retry: the operation then succeeds.
  calls.clear();
  t.dos.criticalErrorHandler = [&](const CriticalErrorInfo& info) {
    calls.push_back(info);
    ::mkdir(d.c_str(), 0755);
    return CriticalAction::Retry;
  };
  ASSERT_TRUE(DosCreate(t.dos, "D:\\LEDGER.TFD", h).ok());
  // One call is enough, as the handler restores the directory before it asks for the retry.
  EXPECT_EQ(calls.size(), 1u);
  DosClose(t.dos, h);
  EXPECT_TRUE(HostFileExists(d + "/LEDGER.TFD"));
}

// Host errors a real disk cannot be made to give in a test: those DOS met as critical
// errors reach the handler with its code, the rest are plain codes.
TEST(HostErrorTest, CriticalErrorsAndPlainCodes) {
  // The writing flag matters for EIO, which is a write fault or a read fault depending on the
  // direction. A critical value of -1 marks a plain code that does not reach the handler.
  struct Case {
    int err;
    bool writing;
    int code, critical;
  } cases[] = {
      {EROFS, true, 19, CriticalWriteProtect}, {EIO, true, 29, CriticalWriteFault},
      {EIO, false, 30, CriticalReadFault},     {ENXIO, false, 21, CriticalNotReady},
      {ENOMEDIUM, true, 21, CriticalNotReady}, {ENOSPC, true, DosDiskWriteError, -1},
      {EACCES, true, DosAccessDenied, -1},     {ENOENT, false, DosFileNotFound, -1},
  };
  for (const Case& c : cases) {
    const DosResult r = DosResultFromErrno(c.err, c.writing);
    EXPECT_EQ(r.code, c.code) << c.err;
    EXPECT_EQ(r.critical, c.critical) << c.err;
  }
}

TEST(DriveMapTest, FromTheEnvironment) {
  ::setenv("DOS_DRIVE_E", "/srv/e", 1);
  ::setenv("DOS_DRIVE_F", "rel", 1);
  // The map is built while the variables are set and keeps their values after they are removed.
  DriveMap map = DriveMapFromEnvironment("/home/user");
  ::unsetenv("DOS_DRIVE_E");
  ::unsetenv("DOS_DRIVE_F");
  // With no variable of its own, C falls back to the directory passed in.
  EXPECT_EQ(map.roots.at('C'), "/home/user");
  EXPECT_EQ(map.roots.at('E'), "/srv/e");
  // A relative root is taken from that same directory.
  EXPECT_EQ(map.roots.at('F'), "/home/user/rel");
  // A drive with no variable is absent from the map, not given an empty root.
  EXPECT_EQ(map.roots.count('D'), 0u);
  EXPECT_EQ(map.defaultDrive, 'C');
  ::setenv("DOS_DRIVE_C", "/data", 1);
  // A variable for C takes the place of the fallback.
  EXPECT_EQ(DriveMapFromEnvironment("/home/user").roots.at('C'), "/data");
  ::unsetenv("DOS_DRIVE_C");
}

}  // namespace
}  // namespace tf
