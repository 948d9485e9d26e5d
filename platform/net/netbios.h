// NETBIOS as the adapter gave it: a 64-byte Network Control Block per request, wait
// commands returning complete, no-wait commands completing later by writing the return
// code and the complete flag into the caller's block.
//
// Completion happens in the caller's own thread, inside Service: a program that waits
// for a no-wait request waits through Service (the adapter's interrupt, in effect).
// The caller keeps the block and its buffer alive and untouched while the complete
// flag reads NetbiosPending.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tf {

// The published layout, byte for byte. The buffer address (bytes 4-7) cannot hold a
// host address: the buffer goes beside the block in the call, and the length at byte 8
// is checked against it.
struct Ncb {
  uint8_t command = 0;          // 0
  uint8_t returnCode = 0;       // 1
  uint8_t localSession = 0;     // 2
  uint8_t nameNumber = 0;       // 3
  uint8_t bufferAddress[4]{};   // 4
  uint8_t bufferLength[2]{};    // 8, little-endian
  uint8_t callName[16]{};       // 10
  uint8_t name[16]{};           // 26
  uint8_t receiveTimeout = 0;   // 42
  uint8_t sendTimeout = 0;      // 43
  uint8_t postRoutine[4]{};     // 44
  uint8_t adapter = 0;          // 48 (LAN adapter number)
  uint8_t commandComplete = 0;  // 49
  uint8_t reserved[14]{};       // 50
};
static_assert(sizeof(Ncb) == 64);

void SetNcbBufferLength(Ncb& ncb, uint16_t length);
uint16_t NcbBufferLength(const Ncb& ncb);

constexpr uint8_t NetbiosNoWait = 0x80;  // added to a command code
enum NetbiosCommand : uint8_t {
  NetbiosAddName = 0x30,
  NetbiosCancel = 0x35,  // buffer: the bytes of the pending block to cancel
  NetbiosAdapterStatus = 0x33,
  NetbiosInvalidCommand = 0x7F,
};

enum NetbiosReturn : uint8_t {
  NetbiosOK = 0x00,
  NetbiosBadBufferLength = 0x01,
  NetbiosBadCommand = 0x03,
  NetbiosTimedOut = 0x05,
  NetbiosIncomplete = 0x06,  // the buffer was too small for the whole reply
  NetbiosCancelled = 0x0B,
  NetbiosDuplicateName = 0x0D,
  NetbiosNameTableFull = 0x0E,
  NetbiosBadName = 0x15,
  NetbiosBadAdapter = 0x23,
  NetbiosCannotCancel = 0x24,  // the block was no longer pending
  NetbiosPending = 0xFF,
};

// The adapter-status area: unit identifier at 0, name count (16 bits) at 58, the name
// table at 60 in 18-byte entries (16-byte name, name number, name status).
constexpr size_t StatusUnitId = 0;
constexpr size_t StatusNameCount = 58;
constexpr size_t StatusNames = 60;
constexpr size_t StatusEntrySize = 18;
constexpr uint8_t NameRegistered = 0x04;  // name status: registered
constexpr uint8_t NameGroup = 0x80;       // name status: a group name

struct NetbiosName {
  std::array<uint8_t, 16> bytes{};
  bool group = false;
};

// The permanent node name of adapter n: ten zero bytes and the unit identifier
// 00-00-00-00-00-n, so fifteen zeros and n.
std::array<uint8_t, 16> PermanentNodeName(uint8_t adapter);

// Writes the adapter status of a node with these names into area (at most length
// bytes of it) and gives the return code: OK, or Incomplete when not every name fits.
uint8_t FillAdapterStatus(uint8_t adapter, std::span<const NetbiosName> names,
                          std::span<uint8_t> area);

// NetBIOS over TCP/IP node status (UDP 137).
constexpr uint16_t NbtPort = 137;
constexpr size_t NodeStatusRequestSize = 50;
std::array<uint8_t, NodeStatusRequestSize> NodeStatusRequest(uint16_t transactionId);

enum class NodeStatusParse { OK, Short, NotAReply, WrongId, Malformed };
// Checks a datagram as the reply to request transactionId and takes its name table.
// Reads only inside the datagram, whatever it holds.
NodeStatusParse ParseNodeStatusReply(std::span<const uint8_t> datagram, uint16_t transactionId,
                                     std::vector<NetbiosName>& names);

class Netbios {
 public:
  virtual ~Netbios() = default;
  // Issues the request in ncb; buffer is what the buffer address would point at. Gives
  // the return code; for a no-wait request that has not completed, NetbiosPending.
  virtual uint8_t Call(Ncb& ncb, std::span<uint8_t> buffer) = 0;
  // Completes the no-wait requests whose answers have come or whose time is up, waiting
  // at most timeoutMs for something to happen. A signal ends the wait early.
  virtual void Service(int timeoutMs) = 0;
  virtual bool AnyPending() const = 0;
  // The remote requests the system would not send (each then times out as a lost one
  // would), and its reason for the last of them; none on a backend that cannot tell.
  struct SendRefusals {
    int count = 0;
    std::string reason;
  };
  virtual SendRefusals Refused() const { return {}; }
};

// The names this station starts with, and those added to it.
struct LocalNameTable {
  uint8_t adapter = 0;  // NETBIOS_LOCAL
  std::vector<NetbiosName> names;
};
constexpr size_t LocalNameTableSize = 18;  // as many as one status area holds

// A name as the table holds it: up to 15 characters, padded with spaces, suffix 00.
bool MakeStationName(std::string_view text, NetbiosName& name);

// A remote status request no answer came to completes with NetbiosTimedOut this long
// after it went out; on a LAN a reply takes well under a millisecond.
constexpr int RemoteStatusTimeoutMs = 250;

struct NbtSettings {
  std::array<uint8_t, 3> network{};  // a.b.c: adapter n is host a.b.c.n
  LocalNameTable local;
  int remoteTimeoutMs = RemoteStatusTimeoutMs;  // longer for a program that waits longer
};

// Reads NETBIOS_NETWORK, NETBIOS_LOCAL and NETBIOS_NAME. Without NETBIOS_NETWORK
// NETBIOS is not installed: installed is false and the result true. A setting that
// cannot be used gives false and the error text.
bool NbtSettingsFromEnvironment(NbtSettings& settings, bool& installed, std::string& error);

// The backend over UDP: remote adapter status as node status requests to a.b.c.n,
// local status and add name on the local table. Null with the error text when its
// socket cannot be opened.
std::unique_ptr<Netbios> MakeNbtNetbios(const NbtSettings& settings, std::string& error);

}  // namespace tf
