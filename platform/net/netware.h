// The NetWare shell as the network utilities called it, answered by an emulated file
// server described in a text file (NETWARE_SERVER; the format is in DESIGN.md). The
// file is read afresh for every request, so a test or a user may change it between two.
//
// Requests and replies are the programs' own buffers: a 16-bit little-endian length
// word first (in a request the bytes that follow, in a reply the room after it), the
// fields inside big-endian. The shell never reads a request past its length word or
// the caller's span, and never writes a reply past its room word or the caller's span:
// a request that does not fit, or a reply that would not, is refused with a code.
//
// A server file that is missing or damaged is the user's input: the shell reports one
// message naming the file and the line through its reporter and ends the program with
// EndProgram(NetWareFileStatus).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tf {

constexpr int NetWareFileStatus = 2;  // exit status after a damaged server file

// Completion codes (AL after a request).
constexpr uint8_t NetWareOk = 0x00;
constexpr uint8_t NetWareNoConsoleRights = 0xC6;
constexpr uint8_t NetWareReplyTooSmall = 0xFA;  // the reply's room cannot hold the answer
constexpr uint8_t NetWareBadRequest = 0xFB;     // length word, subfunction or its length wrong
constexpr uint8_t NetWareNoSuchConnection = 0xFD;
constexpr uint8_t NetWareNoServer = 0xFF;  // no shell, or the preferred slot holds no server

// Subfunctions of the NetWare request (E3h).
constexpr uint8_t NetWareGetServerInformation = 17;
constexpr uint8_t NetWareGetConnectionInformation = 22;
constexpr uint8_t NetWareCheckConsolePrivileges = 200;
constexpr uint8_t NetWareGetServerDescriptionStrings = 201;
constexpr uint8_t NetWareGetConnectionsOpenFiles = 219;

constexpr int NetWareMaxConnection = 100;
constexpr int NetWareServerSlots = 8;
constexpr size_t NetWareNameBytes = 48;  // server and object names, NUL-terminated
constexpr size_t NetWareOpenFileRecordBytes = 21;
constexpr size_t NetWareFileNameBytes = 14;  // at the end of an open-file record
constexpr size_t NetWareDescriptionMax = 80;  // characters of one description string

using NetWareServerNameTable = std::array<std::array<char, NetWareNameBytes>, NetWareServerSlots>;

// What a server file describes.
struct ServerConnection {
  uint16_t objectType = 0;  // 0: the slot is not in use
  std::string objectName;
  std::vector<std::string> openFiles;  // in the order of the file
};

struct ServerDescription {
  std::string name;  // empty when the file names no server
  uint8_t version = 0, subversion = 0;
  uint8_t revision = 0, sftLevel = 0, ttsLevel = 0;
  std::vector<std::string> descriptions;  // up to four
  uint8_t station = 0;                    // this station's connection number, 0 none
  bool consolePrivileges = false;
  std::array<ServerConnection, NetWareMaxConnection + 1> connections;  // [0] unused
};

// Parses a server file's text. On a fault returns nothing and sets the line (1-based)
// and what is wrong with it.
std::optional<ServerDescription> ParseServerFile(std::string_view text, int& faultLine,
                                                 std::string& fault);

class NetWareShell {
 public:
  using Reporter = std::function<void(const std::string& message)>;

  // An empty path: no shell is loaded. The reporter receives the damaged-file message
  // (the default writes it and a line end to standard error); a full-screen program
  // keeps it until the terminal is restored.
  explicit NetWareShell(std::string serverFile, Reporter reporter = {});

  // Interrupt 2Fh, AX 7A00h: true when IPX answers (AL 255), that is when a shell is
  // loaded. Does not read the server file.
  bool IpxAnswers() const { return !serverFile_.empty(); }
  const std::string& ServerFile() const { return serverFile_; }
  // DCh: this station's connection number; 0 when no shell is loaded.
  uint8_t GetConnectionNumber();
  // F0h, AL 00 / 01 / 02.
  void SetPreferredConnectionId(uint8_t id) { preferredId_ = id; }
  uint8_t GetPreferredConnectionId() const { return preferredId_; }
  uint8_t GetDefaultConnectionId() const { return IpxAnswers() ? 1 : 0; }
  // EFh, AL 04: slot 1 holds the server's name, the others are empty.
  NetWareServerNameTable GetServerNameTable();
  // E3h: the completion code; the reply's fields are written only on success.
  uint8_t Request(std::span<const uint8_t> request, std::span<uint8_t> reply);
  // D6h.
  void EndOfJob();
  int JobsEnded() const { return jobsEnded_; }

 private:
  ServerDescription Load();  // ends the program on a damaged file

  std::string serverFile_;
  Reporter reporter_;
  uint8_t preferredId_ = 0;
  int jobsEnded_ = 0;
};

// Buffers as the programs built them: the length word, then the bytes (a request) or a
// zeroed room (a reply).
std::vector<uint8_t> NetWareRequestBuffer(std::initializer_list<uint8_t> body);
std::vector<uint8_t> NetWareReplyBuffer(size_t room);

// The shell main sets up from NETWARE_SERVER.
std::string NetWareServerFileFromEnvironment();

}  // namespace tf
