// The listing of one connection's open files, fetched a reply at a time, and the paging
// it shares with the summary.
#include <algorithm>
#include <cstdio>

#include "openlist/openlist.h"
#include "platform/dos/dos.h"

namespace tf {

namespace {

constexpr size_t OpenFilesRoom = 512;
constexpr size_t OpenFilesHeader = 3;     // next request record (2), number of records (1)
constexpr size_t FileNameInRecord = 7;    // five one-byte fields and the directory entry
constexpr size_t RecordsInRoom = (OpenFilesRoom - OpenFilesHeader) / NetWareOpenFileRecordBytes;
constexpr int ContinuationIndent = 23;    // marker, number, two spaces, name, one space

// One open-files reply and the place in it.
struct OpenFilesBatch {
  std::vector<uint8_t> reply;  // the length word and the room
  unsigned lastRecord = 0;
  size_t position = 0;
  size_t recordCount = 0;
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

std::string NameWithOneCapital(const std::string& name) {
  std::string out;
  for (char c : name) out += out.empty() ? Upper(c) : Lower(c);
  return out;
}

std::string LowerCase(const std::string& name) {
  std::string out;
  for (char c : name) out += Lower(c);
  return out;
}

bool IsBlank(const std::string& name) { return name.find_first_not_of(' ') == std::string::npos; }

void ShowConnectionStart(OpenList& run, uint8_t connection, const std::string& objectName) {
  char numberAndName[80];
  std::snprintf(numberAndName, sizeof numberAndName, "%3d  %-16s ", connection,
                NameWithOneCapital(objectName).c_str());
  const char marker = connection == run.station ? char(OwnConnectionMarker) : ' ';
  LineWrite(run.console, std::string(1, marker) + numberAndName);
}

// The open-files request goes to the default server: the preferred identifier is set
// to none for it and put back after; a default slot without a name fails the request.
bool RequestOpenFiles(NetWareShell& shell, uint8_t connection, OpenFilesBatch& batch) {
  const uint8_t preferred = shell.GetPreferredConnectionId();
  shell.SetPreferredConnectionId(0);
  const uint8_t slot = shell.GetDefaultConnectionId();
  bool named = false;
  if (slot >= 1 && slot <= NetWareServerSlots) named = shell.GetServerNameTable()[slot - 1][0] != 0;
  batch.reply = NetWareReplyBuffer(OpenFilesRoom);
  const bool ok =
      named && shell.Request(NetWareRequestBuffer({NetWareGetConnectionsOpenFiles, 0, connection,
                                                   uint8_t(batch.lastRecord >> 8), uint8_t(batch.lastRecord)}),
                             batch.reply) == NetWareOk;
  shell.SetPreferredConnectionId(preferred);
  return ok;
}

// The next record's file name ("" for an empty record); false when the request failed.
bool NextRecord(NetWareShell& shell, uint8_t connection, OpenFilesBatch& batch, std::string& fileName) {
  fileName.clear();
  if (batch.position == 0) {
    if (!RequestOpenFiles(shell, connection, batch)) {
      batch.position = 0;
      batch.lastRecord = 0;
      return false;
    }
    const uint8_t* fields = batch.reply.data() + 2;
    batch.lastRecord = unsigned(fields[0]) << 8 | fields[1];
    // A count beyond what the room can hold is not believed.
    batch.recordCount = std::min<size_t>(fields[2], RecordsInRoom);
  }
  if (batch.position < batch.recordCount) {
    const uint8_t* name = batch.reply.data() + 2 + OpenFilesHeader +
                          batch.position * NetWareOpenFileRecordBytes + FileNameInRecord;
    size_t length = 0;
    while (length < NetWareFileNameBytes && name[length] != 0) ++length;
    fileName.assign(reinterpret_cast<const char*>(name), length);
  }
  ++batch.position;
  if (batch.position >= batch.recordCount) batch.position = 0;
  return true;
}

}  // namespace

void ShowHeading(OpenList& run) {
  LineClearScreen(run.console);
  LineWrite(run.console, "\n Con  User              Files\n");
  LineWrite(run.console, " ----------------------------------------\n");
  run.lineCounter = LinesAfterHeading;
}

void PageIfFull(OpenList& run) {
  if (run.lineCounter <= LinesPerPage) return;
  if (!run.pages && run.lineCounter != NothingShownYet) {
    // No new page: the count only has to stay clear of a fresh page's, where a
    // connection's line start is shown again.
    run.lineCounter = LinesAfterHeading + 1;
    return;
  }
  if (run.lineCounter != NothingShownYet) {
    LineWrite(run.console, "Press any key to continue...");
    uint8_t key = 0;
    // No key can come any more: the end of the keys is a hang-up.
    if (LineReadKey(run.console, key) == LineStatus::Ended) EndProgram(HangUpExitStatus);
  }
  ShowHeading(run);
}

void ListConnection(OpenList& run, uint8_t connection, const std::string& objectName) {
  OpenFilesBatch batch;
  int filesShown = 0;
  do {
    do {
      PageIfFull(run);
      if (batch.lastRecord == 0 && batch.position == 0) ShowConnectionStart(run, connection, objectName);
      std::string fileName;
      NextRecord(run.shell, connection, batch, fileName);
      if (IsBlank(fileName)) {
        LineWrite(run.console, "\n");
      } else {
        if (filesShown > 0 && run.lineCounter == LinesAfterHeading) {
          ShowConnectionStart(run, connection, objectName);
        } else if (filesShown > 0) {
          LineWrite(run.console, std::string(ContinuationIndent, ' '));
        }
        LineWrite(run.console, " " + LowerCase(fileName) + "\n");
        ++filesShown;
      }
      ++run.lineCounter;
    } while (batch.position != 0);
  } while (batch.lastRecord != 0);
  run.filesOpen += filesShown;
}

}  // namespace tf
