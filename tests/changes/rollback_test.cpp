// The rollback layer on its own: a change of every kind (overwrites, growth, a cut, a
// new file, a file emptied and rewritten, a deletion, a rename) stopped at each of its
// writes, whole or torn, and played back leaves the folder exactly as before; left to
// commit, exactly as after.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

#include "changes/rollback.h"
#include "platform/dos/dos.h"
#include "tests/support/test_dos.h"

namespace tf {
namespace {

using Folder = std::map<std::string, std::string>;

// Every file of the folder but the rollback file, with its bytes.
Folder Snapshot(const TempDir& dir) {
  Folder files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name != RollbackFileName) files[name] = ReadHostFile(e.path().string());
  }
  return files;
}

std::string Pattern(size_t n, char seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char(seed + i % 23);
  return s;
}

void SetUpFolder(TestDos& t) {
  WriteHostFile(t.File("A.DAT"), Pattern(100, 'a'));
  WriteHostFile(t.File("B.DAT"), Pattern(50, 'b'));
  WriteHostFile(t.File("OLD.DAT"), Pattern(30, 'o'));
  WriteHostFile(t.File("GONE.DAT"), Pattern(40, 'g'));
  WriteHostFile(t.File("C.DAT"), Pattern(20, 'c'));
}

void Put(Dos& dos, FileHandle& h, uint64_t at, const std::string& bytes) {
  size_t put = 0;
  DosWrite(dos, h, at, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), put);
}

void ChangeEverything(TestDos& t) {
  Dos& dos = t.dos;
  ASSERT_TRUE(dos.rollback->Begin("C:").ok());
  FileHandle a, b, fresh, old;
  DosOpen(dos, "A.DAT", OpenMode::ReadWrite, a);
  Put(dos, a, 10, std::string(10, 'X'));
  Put(dos, a, 100, std::string(40, 'Y'));  // grows the file
  Put(dos, a, 15, std::string(30, 'Z'));   // partly over bytes already kept
  DosOpen(dos, "B.DAT", OpenMode::ReadWrite, b);
  Put(dos, b, 0, "12345");
  DosTruncate(dos, b, 20);
  DosCreate(dos, "NEW.DAT", fresh);
  Put(dos, fresh, 0, "brand new");
  DosCreate(dos, "OLD.DAT", old);  // emptied in place and written again
  Put(dos, old, 0, "short");
  DosDelete(dos, "GONE.DAT");
  DosRename(dos, "C.DAT", "D.DAT");
  for (FileHandle* h : {&a, &b, &fresh, &old}) DosClose(dos, *h);
  ASSERT_TRUE(dos.rollback->Commit().ok());
}

TEST(Rollback, ACommittedChangeStandsAndLeavesNoRollbackFile) {
  TestDos t;
  SetUpFolder(t);
  ChangeEverything(t);
  const Folder after = Snapshot(t.driveC);
  EXPECT_EQ(t.FileBytes(RollbackFileName), "");  // kept empty for the next change
  t.rollback.reset();
  EXPECT_FALSE(HostFileExists(t.File(RollbackFileName)));
  t.Restart();
  EXPECT_EQ(after.at("A.DAT"), Pattern(100, 'a').substr(0, 10) + std::string(5, 'X') + std::string(30, 'Z') +
                                   Pattern(100, 'a').substr(45) + std::string(40, 'Y'));
  EXPECT_EQ(after.at("B.DAT"), "12345" + Pattern(50, 'b').substr(5, 15));
  EXPECT_EQ(after.at("NEW.DAT"), "brand new");
  EXPECT_EQ(after.at("OLD.DAT"), "short");
  EXPECT_EQ(after.count("GONE.DAT"), 0u);
  EXPECT_EQ(after.at("D.DAT"), Pattern(20, 'c'));
  EXPECT_EQ(PlayBackRollback(*t.dos.files, "C:"), PlayBackResult::NothingToDo);
  EXPECT_GT(t.files->TotalCounts().syncs, 0u);
}

TEST(Rollback, AChangeStoppedAtAnyWriteWholeOrTornIsPlayedBackToTheStateBefore) {
  TestDos counted;
  SetUpFolder(counted);
  const Folder before = Snapshot(counted.driveC);
  counted.files->StopAtChange(0);
  ChangeEverything(counted);
  const uint64_t n = counted.files->ChangeCount();
  const Folder after = Snapshot(counted.driveC);
  ASSERT_GT(n, 10u);
  std::mt19937 random(7);
  for (uint64_t k = 1; k <= n; ++k) {
    for (bool torn : {false, true}) {
      SCOPED_TRACE("stopped at change " + std::to_string(k) + (torn ? ", torn" : ""));
      TestDos t;
      SetUpFolder(t);
      t.files->StopAtChange(k, torn ? long(random() % 40 + 1) : -1);
      EXPECT_THROW(ChangeEverything(t), SimulatedCrash);
      t.Restart();
      const PlayBackResult played = PlayBackRollback(*t.dos.files, "C:");
      EXPECT_NE(played, PlayBackResult::Failed);
      const Folder now = Snapshot(t.driveC);
      // Stopped on the removal of the rollback file itself, the change has stood.
      EXPECT_TRUE(now == before || (k == n && now == after));
      EXPECT_EQ(PlayBackRollback(*t.dos.files, "C:"), PlayBackResult::NothingToDo);  // nothing left to undo
    }
  }
}

TEST(Rollback, AbandonUndoesAtOnceAndAnEmptyChangeWritesNothing) {
  TestDos t;
  SetUpFolder(t);
  const Folder before = Snapshot(t.driveC);
  ASSERT_TRUE(t.dos.rollback->Begin("C:").ok());
  FileHandle a;
  DosOpen(t.dos, "A.DAT", OpenMode::ReadWrite, a);
  Put(t.dos, a, 90, std::string(30, 'Q'));
  DosClose(t.dos, a);
  EXPECT_TRUE(t.dos.rollback->Abandon().ok());
  EXPECT_EQ(Snapshot(t.driveC), before);

  t.files->ResetCounts();
  ASSERT_TRUE(t.dos.rollback->Begin("C:").ok());
  EXPECT_TRUE(t.dos.rollback->Commit().ok());
  EXPECT_EQ(t.files->TotalCounts().writes, 0u);
  EXPECT_FALSE(HostFileExists(t.File(RollbackFileName)));
}

// Such a file may be a change's that is just beginning, so it stays; the next change
// takes it over.
TEST(Rollback, ARollbackFileWithoutAWholeRecordUndoesNothingAndTheNextChangeTakesItOver) {
  TestDos t;
  SetUpFolder(t);
  const Folder before = Snapshot(t.driveC);
  for (const std::string& junk : {std::string(), std::string("TFROLL01"), std::string("TFROLL01\x40\0\0\0junk", 16),
                                  Pattern(300, 'j')}) {
    WriteHostFile(t.File(RollbackFileName), junk);
    EXPECT_EQ(PlayBackRollback(*t.dos.files, "C:"), PlayBackResult::NothingToDo);
    EXPECT_EQ(Snapshot(t.driveC), before);
  }
  ChangeEverything(t);
  EXPECT_EQ(t.FileBytes(RollbackFileName), "");
  EXPECT_EQ(Snapshot(t.driveC).at("NEW.DAT"), "brand new");
}

}  // namespace
}  // namespace tf
