// The kept copies of the books: made whole under a dotted name, then renamed.
#include "ledger/kept_books.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "changes/rollback.h"
#include "ledger/end_of_run_notes.h"

namespace tf {

namespace {

// Copies the four data files into a folder with a dotted name, flushes them and renames the folder
// into place, so a name without the dot is given only after every file was copied. Removal runs
// the other way: first the rename to a dotted name, then the deletes. An interruption of either
// leaves a dotted folder, which KeepBooks clears before it picks a name. KeepBooksBefore wraps
// KeepBooks for the ledger and turns a failure into an end-of-run note and a false return.
constexpr const char* MakingPrefix = ".making ";
constexpr const char* RemovingPrefix = ".removing ";
// One buffer of 1 MiB serves a whole copy, so memory use does not grow with the file.
constexpr size_t CopyChunk = 1 << 20;

std::string Join(const std::string& folder, std::string_view name) { return folder + "/" + std::string(name); }

// A full disk shows in two ways: as the host's ENOSPC, or as the DOS write error that
// CopyWholeFile also returns for a short write.
bool DiskFull(const DosResult& r) { return r.hostError == ENOSPC || r.code == DosDiskWriteError; }

KeptCopy Failed(std::string what, const DosResult& r) {
  KeptCopy k;
  k.failure = r;
  k.diskFull = DiskFull(r);
  k.problem = std::move(what) + ": " + (r.code == DosDiskWriteError && r.hostError == 0 ? std::string("the disk is full")
                                                                                         : DosResultReason(r));
  return k;
}

// Removes the files of a folder, then the folder (best effort: what is left is a dotted
// folder that the next copy clears).
void RemoveFolderAndFiles(FileSystem& files, const std::string& folder) {
  std::vector<std::string> names;
  files.ListFolder(folder, names);
  // Results are ignored, so one file that cannot be deleted does not keep the others from going.
  for (const std::string& name : names) files.Delete(Join(folder, name));
  files.RemoveFolder(folder);
}

bool NameTaken(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A name not yet in use in the kept folder: the base, else the base and " 2", " 3"...
std::string FreeName(FileSystem& files, const std::string& keptFolder, const std::string& base) {
  std::vector<std::string> names;
  files.ListFolder(keptFolder, names);
  std::string name = base;
  // The dotted form counts as taken too, since a leftover that could not be cleared would stand in
  // the way of the new folder. With "X" and "X 2" taken, the result is "X 3".
  for (int n = 2; NameTaken(names, name) || NameTaken(names, MakingPrefix + name); ++n)
    name = base + " " + std::to_string(n);
  return name;
}

// The name and the number of its " N" suffix (1 without one).
std::pair<std::string, long> SplitSuffix(const std::string& name) {
  const size_t space = name.rfind(' ');
  if (space == std::string::npos || space + 1 == name.size()) return {name, 1};
  const std::string digits = name.substr(space + 1);
  // Nine digits at most keep std::stol in range even where long has 32 bits. "1990-01-15 before
  // restore 2" splits into the base and 2; without the number, the last word is not digits and the
  // whole name comes back with 1.
  if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return {name, 1};
  return {name.substr(0, space), std::stol(digits)};
}

}  // namespace

DosResult CopyWholeFile(FileSystem& files, std::string_view from, const std::string& to, bool flush, bool& missing) {
  missing = false;
  FileHandle in;
  DosResult r = files.Open(from, OpenMode::ReadOnly, in);
  // An absent source is a success with `missing` set, and `to` is not yet touched; the caller
  // decides whether the absence matters.
  if (r.code == DosFileNotFound) {
    missing = true;
    return {};
  }
  if (!r.ok()) return r;
  FileHandle out;
  r = files.Create(to, out);
  std::vector<uint8_t> buffer(CopyChunk);
  // When Create failed the loop is not entered, and control falls through to close `in`.
  for (uint64_t offset = 0; r.ok();) {
    size_t got = 0;
    r = files.Read(in, offset, buffer, got);
    if (!r.ok() || got == 0) break;
    size_t put = 0;
    r = files.Write(out, offset, std::span<const uint8_t>(buffer.data(), got), put);
    // A write that reports success but takes fewer bytes than were read would leave a cut-short
    // copy, so it is made an error that DiskFull recognises.
    if (r.ok() && put != got) r = DosResult{DosDiskWriteError, -1, ENOSPC};
    offset += got;
  }
  if (r.ok() && flush) r = files.Sync(out);
  // The output is closed after a failure too, but the result of the close counts only when nothing
  // failed earlier, so the first cause is the one reported.
  if (out.isOpen()) {
    const DosResult closed = files.Close(out);
    if (r.ok()) r = closed;
  }
  files.Close(in);
  return r;
}

DosResult BooksFolder(Ledger& l, std::string& folder) { return FolderOf(*l.con.dos.files, l.files.controlFileName, folder); }

std::string KeptFolder(const std::string& booksFolder) { return Join(booksFolder, KeptFolderName); }

std::string KeptCopyBaseName(const CalendarDate& d, std::string_view what) {
  // The clamps hold the date to ten characters, and the zero-padded year, month and day make text
  // order the same as date order.
  char date[32];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", std::clamp<int>(d.year, 0, 9999),
                std::clamp<int>(d.month, 0, 99), std::clamp<int>(d.day, 0, 99));
  return std::string(date) + " before " + std::string(what);
}

KeptCopy KeepBooks(Ledger& l, const CalendarDate& processingDate, std::string_view what) {
  FileSystem& files = *l.con.dos.files;
  std::string books;
  if (const DosResult r = BooksFolder(l, books); !r.ok()) return Failed("the books' folder", r);
  const std::string kept = KeptFolder(books);
  if (!files.IsDirectory(kept)) {
    if (const DosResult r = files.MakeFolder(kept); !r.ok()) return Failed("cannot make " + kept, r);
    // The new folder's own entry is flushed before any copy is made in it.
    if (const DosResult r = files.SyncFolder(books); !r.ok()) return Failed("cannot flush " + books, r);
  }
  // This comes before FreeName, as a leftover dotted name would count as taken and push the new
  // copy to " 2".
  ClearUnfinishedCopies(files, kept);
  KeptCopy copy;
  copy.name = FreeName(files, kept, KeptCopyBaseName(processingDate, what));
  const std::string making = Join(kept, MakingPrefix + copy.name);
  if (const DosResult r = files.MakeFolder(making); !r.ok()) return Failed("cannot make " + making, r);
  // Both arrays run in step, and the journal must stay last because the loop lets only index 3 be
  // missing. The copies get fixed names without the drive.
  const std::string* const sources[] = {&l.files.controlFileName, &l.files.ledgerFileName, &l.files.indexFileName,
                                        &l.files.journalFileName};
  const char* const names[] = {"SCR.TFD", "LEDGER.TFD", "INDEX.TFD", "TRANJRNL.TFD"};
  DosResult r;
  std::string failedFile;
  for (size_t i = 0; i < 4 && r.ok(); ++i) {
    bool missing = false;
    r = CopyWholeFile(files, *sources[i], Join(making, names[i]), true, missing);
    // Only the journal may be missing (a ledger that has never posted).
    if (r.ok() && missing && i < 3) r = DosResult{DosFileNotFound, -1, ENOENT};
    if (!r.ok()) failedFile = names[i];
  }
  // The order matters: the file entries reach the disk before the rename shows the copy, and the
  // rename is then flushed in `kept`.
  if (r.ok()) r = files.SyncFolder(making);
  if (r.ok()) r = files.Rename(making, Join(kept, copy.name));
  if (r.ok()) r = files.SyncFolder(kept);
  if (!r.ok()) {
    RemoveFolderAndFiles(files, making);
    return Failed("cannot copy " + (failedFile.empty() ? std::string("the books") : failedFile) + " to " +
                      Join(kept, copy.name),
                  r);
  }
  copy.made = true;
  return copy;
}

// Success drops the note that an earlier failed attempt may have set.
bool KeepBooksBefore(Ledger& l, const CalendarDate& processingDate, std::string_view what, KeptCopy* out) {
  KeptCopy copy = KeepBooks(l, processingDate, what);
  if (!copy.made)
    l.con.dos.endNotes.Set(KeptBooksNoteKind, "the " + std::string(what) +
                                                  " did not start, and the books are as they were: no copy of them "
                                                  "could be kept first (" +
                                                  copy.problem + ")");
  else
    l.con.dos.endNotes.Drop(KeptBooksNoteKind);
  const bool made = copy.made;
  if (out) *out = std::move(copy);
  return made;
}

// A file that does not open adds nothing, such as the journal of a ledger that has never posted.
uint64_t BooksBytes(Ledger& l) {
  FileSystem& files = *l.con.dos.files;
  uint64_t bytes = 0;
  for (const std::string* name : {&l.files.controlFileName, &l.files.ledgerFileName, &l.files.indexFileName,
                                  &l.files.journalFileName}) {
    FileHandle h;
    if (!files.Open(*name, OpenMode::ReadOnly, h).ok()) continue;
    uint64_t size = 0;
    if (files.Size(h, size).ok()) bytes += size;
    files.Close(h);
  }
  return bytes;
}

// Numbers compare as numbers, so "restore 10" follows "restore 2", where plain text order would
// put it first.
bool KeptNameBefore(const std::string& a, const std::string& b) {
  const auto x = SplitSuffix(a), y = SplitSuffix(b);
  if (x.first != y.first) return x.first < y.first;
  return x.second < y.second;
}

std::vector<std::string> KeptCopyNames(FileSystem& files, const std::string& keptFolder) {
  std::vector<std::string> names, copies;
  files.ListFolder(keptFolder, names);
  // Dotted names are copies half made or half removed, and plain files are no copies; both are
  // left out.
  for (const std::string& name : names)
    if (!name.empty() && name[0] != '.' && files.IsDirectory(Join(keptFolder, name))) copies.push_back(name);
  std::sort(copies.begin(), copies.end(), KeptNameBefore);
  return copies;
}

uint64_t FolderBytes(FileSystem& files, const std::string& folder) {
  std::vector<std::string> names;
  files.ListFolder(folder, names);
  uint64_t bytes = 0;
  for (const std::string& name : names) {
    FileHandle h;
    if (!files.Open(Join(folder, name), OpenMode::ReadOnly, h).ok()) continue;
    uint64_t size = 0;
    if (files.Size(h, size).ok()) bytes += size;
    files.Close(h);
  }
  return bytes;
}

DosResult RemoveKeptCopy(FileSystem& files, const std::string& keptFolder, const std::string& name) {
  const std::string removing = Join(keptFolder, RemovingPrefix + name);
  DosResult r = files.Rename(Join(keptFolder, name), removing);
  // Flushed before the first delete; otherwise a crash could bring back the old name with files
  // already gone.
  if (r.ok()) r = files.SyncFolder(keptFolder);
  if (!r.ok()) return r;
  RemoveFolderAndFiles(files, removing);
  return files.SyncFolder(keptFolder);
}

void ClearUnfinishedCopies(FileSystem& files, const std::string& keptFolder) {
  std::vector<std::string> names;
  files.ListFolder(keptFolder, names);
  // Only the two prefixes used here are cleared; another dotted name stays.
  for (const std::string& name : names)
    if (name.starts_with(MakingPrefix) || name.starts_with(RemovingPrefix))
      RemoveFolderAndFiles(files, Join(keptFolder, name));
}

}  // namespace tf
