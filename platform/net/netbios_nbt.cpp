// NETBIOS over TCP/IP: adapter n of the network a.b.c is host a.b.c.n. A remote
// adapter status is a node status request to its UDP port 137, matched to its reply
// by transaction identifier, source address and source port; the local adapter's
// status and its added names come from the local name table.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/net/netbios.h"

namespace tf {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The result code is stored before the completion flag, because a caller that polls
// commandComplete reads returnCode as soon as the flag stops being NetbiosPending. NetbiosPending
// itself also goes through here, when a remote status request starts.
void Complete(Ncb& ncb, uint8_t code) {
  ncb.returnCode = code;
  ncb.commandComplete = code;
}

// Takes one to three decimal digits and leaves value alone on failure. Three digits reach at most
// 999, so n cannot overflow before the check against 255. Leading zeros pass: "007" gives 7.
bool ParseByte(std::string_view text, uint8_t& value) {
  if (text.empty() || text.size() > 3) return false;
  int n = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    n = n * 10 + (ch - '0');
  }
  if (n > 255) return false;
  value = uint8_t(n);
  return true;
}

bool ParseNetwork(std::string_view text, std::array<uint8_t, 3>& network) {
  for (size_t i = 0; i < 3; ++i) {
    const size_t dot = i < 2 ? text.find('.') : text.size();
    if (dot == std::string_view::npos || !ParseByte(text.substr(0, dot), network[i])) return false;
    text.remove_prefix(i < 2 ? dot + 1 : dot);
  }
  return true;
}

// The last byte of this host's address in the network, when it has one there.
bool FindOwnAdapter(const std::array<uint8_t, 3>& network, uint8_t& adapter) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* a = list; a != nullptr && !found; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
    uint8_t bytes[4];
    // The address is stored in network order, so bytes[0] to bytes[2] are a, b and c as written
    // and bytes[3] is the adapter number, whatever the byte order of the host.
    std::memcpy(bytes, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, 4);
    if (std::equal(network.begin(), network.end(), bytes)) {
      adapter = bytes[3];
      found = true;
    }
  }
  // The loop ends through its condition and not by a return, so the list is freed whether or not
  // an address matched.
  freeifaddrs(list);
  return found;
}

// Gives the host name up to its first dot, cut to the 15 characters a station name may have. A
// failed lookup gives an empty string, which MakeStationName then refuses.
std::string HostStationName() {
  char host[256] = {};
  // The last byte is withheld from the call, so the zero-filled buffer stays terminated even when
  // a long name is cut.
  if (gethostname(host, sizeof host - 1) != 0) return {};
  std::string name(host);
  name = name.substr(0, name.find('.'));
  return name.substr(0, 15);
}

class NbtNetbios : public Netbios {
 public:
  // Takes ownership of the socket, which the destructor closes. Identifiers start at a random
  // point, so that a late reply to an earlier run is unlikely to match a new request; the process
  // number stands in if no random bytes can be had.
  NbtNetbios(const NbtSettings& settings, int socket) : settings_(settings), socket_(socket) {
    uint16_t seed = 0;
    if (getrandom(&seed, sizeof seed, 0) != sizeof seed) seed = uint16_t(getpid());
    nextId_ = seed;
  }
  ~NbtNetbios() override { close(socket_); }

  uint8_t Call(Ncb& ncb, std::span<uint8_t> buffer) override;
  void Service(int timeoutMs) override;
  bool AnyPending() const override { return !pending_.empty(); }
  SendRefusals Refused() const override { return refused_; }

 private:
  // One remote status request waiting for its reply. The control block and the area belong to the
  // caller and are only pointed to, so both must stay in place until the block is completed by a
  // reply, a timeout or a cancel.
  struct Pending {
    Ncb* ncb;
    std::span<uint8_t> area;
    uint8_t adapter;
    in_addr_t host;  // network order
    uint16_t id;
    SteadyClock::time_point expires;
  };

  uint8_t AdapterStatus(Ncb& ncb, std::span<uint8_t> area, bool wait);
  uint8_t AddName(Ncb& ncb);
  uint8_t Cancel(std::span<uint8_t> buffer);
  uint16_t FreeId();
  void Receive();
  void ExpireOld();

  NbtSettings settings_;
  int socket_;
  uint16_t nextId_;
  std::vector<Pending> pending_;
  // Larger than the largest UDP payload over IPv4, and reused for each datagram.
  std::vector<uint8_t> datagram_ = std::vector<uint8_t>(65536);
  std::vector<NetbiosName> replyNames_;
  SendRefusals refused_;
};

// Every path completes the control block as well as returning the code. AdapterStatus does so
// itself, since it may leave the block pending; for the other commands it happens at the end.
uint8_t NbtNetbios::Call(Ncb& ncb, std::span<uint8_t> buffer) {
  const uint8_t command = ncb.command & uint8_t(~NetbiosNoWait);
  const bool wait = (ncb.command & NetbiosNoWait) == 0;
  const uint16_t length = NcbBufferLength(ncb);
  uint8_t code = NetbiosBadCommand;
  // The adapter check comes before the known commands, so an unknown command on a nonzero adapter
  // reports the bad adapter. NetbiosInvalidCommand is exempt and reports a bad command on any
  // adapter.
  if (command != NetbiosInvalidCommand && ncb.adapter != 0) {
    code = NetbiosBadAdapter;
  } else if (command == NetbiosAdapterStatus) {
    if (length > buffer.size()) {
      code = NetbiosBadBufferLength;
    } else {
      return AdapterStatus(ncb, buffer.first(length), wait);
    }
  } else if (command == NetbiosAddName) {
    code = AddName(ncb);
  } else if (command == NetbiosCancel) {
    // For a cancel, the buffer is the control block to be cancelled, so its stated length must be
    // exactly that of an Ncb.
    code = length == sizeof(Ncb) && buffer.size() >= sizeof(Ncb) ? Cancel(buffer) : uint8_t(NetbiosBadBufferLength);
  }
  Complete(ncb, code);
  return code;
}

uint8_t NbtNetbios::AdapterStatus(Ncb& ncb, std::span<uint8_t> area, bool wait) {
  const LocalNameTable& local = settings_.local;
  const std::array<uint8_t, 16> callName = std::to_array(ncb.callName);
  // Fifteen zero bytes followed by an adapter number is the form PermanentNodeName builds. Any
  // other name that does not start with '*' ends as NetbiosBadName, even if it is in the local
  // table.
  const bool permanent = std::all_of(callName.begin(), callName.end() - 1, [](uint8_t b) { return b == 0; });
  const uint8_t adapter = callName[15];
  uint8_t code = NetbiosBadName;
  if (callName[0] == '*' || (permanent && adapter == local.adapter)) {
    code = FillAdapterStatus(local.adapter, local.names, area);
  } else if (permanent && adapter != 0 && adapter != 255) {  // 0 and 255 are no host's
    // Chosen before the entry joins pending_, so it differs from the identifier of each request
    // still waiting.
    const uint16_t id = FreeId();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(NbtPort);
    const uint8_t host[4] = {settings_.network[0], settings_.network[1], settings_.network[2], adapter};
    std::memcpy(&to.sin_addr, host, 4);
    const auto request = NodeStatusRequest(id);
    // A request that cannot go out is left to time out, as a lost one would; the
    // system's reason is kept for the program to give.
    if (sendto(socket_, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) {
      ++refused_.count;
      refused_.reason = std::strerror(errno);
    }
    pending_.push_back({&ncb, area, adapter, to.sin_addr.s_addr, id,
                        SteadyClock::now() + std::chrono::milliseconds(settings_.remoteTimeoutMs)});
    Complete(ncb, NetbiosPending);
    if (!wait) return NetbiosPending;
    while (ncb.commandComplete == NetbiosPending) Service(settings_.remoteTimeoutMs);
    return ncb.returnCode;
  }
  Complete(ncb, code);
  return code;
}

uint8_t NbtNetbios::AddName(Ncb& ncb) {
  NetbiosName name;
  std::copy(std::begin(ncb.name), std::end(ncb.name), name.bytes.begin());
  // A leading '*' is refused because AdapterStatus takes such a call name to mean the local
  // adapter.
  if (name.bytes[0] == 0 || name.bytes[0] == '*') return NetbiosBadName;
  auto& names = settings_.local.names;
  const auto same = [&](const NetbiosName& n) { return n.bytes == name.bytes; };
  const auto found = std::find_if(names.begin(), names.end(), same);
  if (found != names.end()) {
    // Numbers start at 2, as 1 is the permanent node name: the entry at index 0 has number 2. A
    // duplicate still tells the caller the number of the existing entry.
    ncb.nameNumber = uint8_t(found - names.begin() + 2);
    return NetbiosDuplicateName;
  }
  if (names.size() >= LocalNameTableSize) return NetbiosNameTableFull;
  names.push_back(name);
  // The size already counts the new name, so this is its index plus 2: the first name makes the
  // size 1 and gets number 2.
  ncb.nameNumber = uint8_t(names.size() + 1);
  return NetbiosOK;
}

// Finds the request by the address of its control block, not by its contents, so a copy of the
// block does not match. Two results arise: the cancelled block gets NetbiosCancelled, while the
// return value belongs to the cancel command. A reply that comes later finds no entry and is
// dropped.
uint8_t NbtNetbios::Cancel(std::span<uint8_t> buffer) {
  const auto it = std::find_if(pending_.begin(), pending_.end(),
                               [&](const Pending& p) { return reinterpret_cast<uint8_t*>(p.ncb) == buffer.data(); });
  if (it == pending_.end()) return NetbiosCannotCancel;
  Complete(*it->ncb, NetbiosCancelled);
  pending_.erase(it);
  return NetbiosOK;
}

uint16_t NbtNetbios::FreeId() {
  for (;;) {
    // Wraps from 65535 to 0; an identifier still in use is passed over.
    const uint16_t id = nextId_++;
    if (std::none_of(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.id == id; })) return id;
  }
}

// Waits for one burst of datagrams or for the earliest deadline, whichever is first. Receiving
// comes before expiring, so a reply that has already arrived still counts when its deadline has
// just passed.
void NbtNetbios::Service(int timeoutMs) {
  int waitMs = std::max(timeoutMs, 0);
  if (!pending_.empty()) {
    const auto first = std::min_element(pending_.begin(), pending_.end(),
                                        [](const Pending& a, const Pending& b) { return a.expires < b.expires; });
    // Rounded up, so that 0.4 ms left waits 1 ms; rounding down would give 0 and make a waiting
    // caller spin until the deadline.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(first->expires - SteadyClock::now()).count();
    waitMs = int(std::clamp<int64_t>(left, 0, waitMs));
  }
  pollfd fd{socket_, POLLIN, 0};
  if (poll(&fd, 1, waitMs) > 0) Receive();
  ExpireOld();
}

void NbtNetbios::Receive() {
  // A bounded batch: a flood of datagrams cannot hold the caller past its deadlines.
  for (int batch = 0; batch < 1024; ++batch) {
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    // MSG_TRUNC makes the call return the datagram's full length even if it was cut, which is what
    // the size check below relies on.
    const ssize_t got = recvfrom(socket_, datagram_.data(), datagram_.size(), MSG_DONTWAIT | MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got < 0) {
      if (errno == EINTR) continue;
      return;  // nothing more waiting
    }
    if (size_t(got) > datagram_.size() || from.sin_family != AF_INET || ntohs(from.sin_port) != NbtPort) continue;
    const std::span<const uint8_t> bytes(datagram_.data(), size_t(got));
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      if (it->host != from.sin_addr.s_addr) continue;
      // A reply that does not parse leaves the request pending, so a good one may still complete
      // it before the deadline. The identifier tells apart several requests to the same host.
      if (ParseNodeStatusReply(bytes, it->id, replyNames_) != NodeStatusParse::OK) continue;
      Complete(*it->ncb, FillAdapterStatus(it->adapter, replyNames_, it->area));
      pending_.erase(it);
      // The erase has invalidated the iterator, and one datagram answers at most one request.
      break;
    }
  }
}

void NbtNetbios::ExpireOld() {
  const auto now = SteadyClock::now();
  // The predicate also completes the block, just before its entry is removed. An entry whose
  // deadline equals now is expired.
  std::erase_if(pending_, [&](const Pending& p) {
    if (p.expires > now) return false;
    Complete(*p.ncb, NetbiosTimedOut);
    return true;
  });
}

}  // namespace

bool NbtSettingsFromEnvironment(NbtSettings& settings, bool& installed, std::string& error) {
  settings = NbtSettings{};
  const char* network = std::getenv("NETBIOS_NETWORK");
  installed = network != nullptr;
  // Without a network NETBIOS is simply not installed, which is no error: the result is true and
  // installed is false.
  if (!installed) return true;
  if (!ParseNetwork(network, settings.network)) {
    error = "NETBIOS_NETWORK must be three numbers 0-255 with dots between (a.b.c), not \"" +
            std::string(network) + "\"";
    return false;
  }
  // A number given here wins and the host's interfaces are not searched, so it need not match a
  // real address of this host.
  const char* local = std::getenv("NETBIOS_LOCAL");
  if (local != nullptr) {
    if (!ParseByte(local, settings.local.adapter) || settings.local.adapter == 0 || settings.local.adapter == 255) {
      error = "NETBIOS_LOCAL must be an adapter number 1-254, not \"" + std::string(local) + "\"";
      return false;
    }
  } else if (!FindOwnAdapter(settings.network, settings.local.adapter)) {
    error = "NETBIOS_LOCAL is not set and this host has no address in " + std::string(network) + ".0/24";
    return false;
  }
  const char* name = std::getenv("NETBIOS_NAME");
  const std::string text = name != nullptr ? std::string(name) : HostStationName();
  NetbiosName station;
  if (!MakeStationName(text, station)) {
    error = "NETBIOS_NAME must be 1-15 printable characters, not starting with '*', not \"" + text + "\"";
    return false;
  }
  // The station name is the first entry of the local table and therefore gets name number 2.
  settings.local.names = {station};
  return true;
}

std::unique_ptr<Netbios> MakeNbtNetbios(const NbtSettings& settings, std::string& error) {
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) {
    error = std::string("no UDP socket for NETBIOS: ") + std::strerror(errno);
    return nullptr;
  }
  sockaddr_in any{};
  any.sin_family = AF_INET;
  // Port 0 and the zero address let the system pick a free port on all interfaces; replies come
  // back to that port.
  if (bind(s, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
    // The message is built before close, which could change errno.
    error = std::string("no UDP port for NETBIOS: ") + std::strerror(errno);
    close(s);
    return nullptr;
  }
  // From here the object owns the socket.
  return std::make_unique<NbtNetbios>(settings, s);
}

}  // namespace tf
