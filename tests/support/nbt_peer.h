// NetBIOS-over-TCP/IP peers on loopback addresses for tests and benchmarks: Samba's
// nmbd as a real node, and an in-process responder whose answers a test chooses.
// Each test takes a network 127.0.N of its own, so that tests running at once never
// meet; every nmbd is ended by its process id when its object goes.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tf {

std::string LoopbackAddress(int network, int host);  // "127.0.network.host"

class NmbdPeer {
 public:
  // Starts nmbd as NAME in workgroup on 127.0.network.host, in its own folder under
  // dir, and waits until it answers a node status request (false: it did not).
  NmbdPeer(const std::string& dir, int network, int host, std::string name, std::string workgroup);
  ~NmbdPeer();
  NmbdPeer(const NmbdPeer&) = delete;
  NmbdPeer& operator=(const NmbdPeer&) = delete;
  bool ready() const { return ready_; }
  const std::string& name() const { return name_; }
  int host() const { return host_; }
  const std::string& log() const { return logText_; }

 private:
  int host_;
  std::string name_;
  int pid_ = -1;
  bool ready_ = false;
  std::string logText_;
};

// Answers node status requests on 127.0.network.n:137 for the adapters it is given,
// from a thread of its own.
class FakeResponder {
 public:
  enum class Kind {
    Reply,          // a reply with the names, after delayMs
    Silent,         // no answer
    Raw,            // the bytes of `raw` as they are, the request's id written first
    FromOtherPort,  // a good reply, sent from another port of the host
    FromOtherHost,  // a good reply, sent from 127.0.network.(n+100) port 137
  };
  struct Behaviour {
    Kind kind = Kind::Reply;
    std::vector<std::string> names;  // 16 bytes each; the first registered first
    int delayMs = 0;
    std::string raw;
  };
  static Behaviour Replies(std::vector<std::string> names, int delayMs = 0) {
    return {Kind::Reply, std::move(names), delayMs, {}};
  }
  static Behaviour Silent() { return {Kind::Silent, {}, 0, {}}; }
  static Behaviour Sends(std::string raw) { return {Kind::Raw, {}, 0, std::move(raw)}; }
  static Behaviour RepliesFrom(Kind kind, std::vector<std::string> names) { return {kind, std::move(names), 0, {}}; }

  explicit FakeResponder(int network) : network_(network) {}
  ~FakeResponder();
  // Binds the adapter's address; false when it cannot (then the test cannot run).
  bool Add(int adapter, Behaviour behaviour);
  void Start();
  int RequestsTo(int adapter) const;

  // A node status reply as the rules of the protocol build it, with this unit
  // identifier in its statistics.
  static std::string Reply(uint16_t id, const std::vector<std::string>& names,
                           const std::string& unitId = std::string(6, '\x5A'));

 private:
  struct Port {
    int adapter;
    int fd;
    int otherFd = -1;  // FromOtherPort / FromOtherHost
    Behaviour behaviour;
  };
  void Run();

  int network_;
  std::vector<Port> ports_;
  std::thread thread_;
  int stopPipe_[2] = {-1, -1};
  mutable std::mutex mutex_;
  std::map<int, int> requests_;
};

// A 16-byte NetBIOS name: up to 15 characters padded with spaces, then the suffix.
std::string NetbiosNameBytes(const std::string& text, uint8_t suffix = 0);

}  // namespace tf
