/*
 * Sets up NetBIOS name service peers on loopback addresses, either by forking a real nmbd with a
 * configuration written for it or by answering from a thread inside the test process. The nmbd
 * side probes its child with status requests until one is answered, and ends it in the destructor.
 * The in-process side needs its ports added before the thread starts, since the thread reads them
 * without a lock; the mutex covers only the request counts. That thread queues each answer with
 * the time it is due, so a slow adapter does not hold up the others, and a byte in a pipe stops
 * it.
 */
#include "tests/support/nbt_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tf {

namespace {

sockaddr_in Address(const std::string& ip, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
  return a;
}

// Gives -1 on failure with nothing left open. Port 0 lets the kernel choose a free port, while 137
// is below 1024 and so normally needs privilege on Linux.
int BoundSocket(const std::string& ip, uint16_t port) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const sockaddr_in a = Address(ip, port);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A node status request of the protocol's form, to see whether a peer is up.
std::string StatusRequest(uint16_t id) {
  std::string d(12, '\0');
  d[0] = char(id >> 8);
  d[1] = char(id & 0xFF);
  d[5] = 1;
  d += char(32);
  d += "CK";
  d += std::string(30, 'A');
  d += '\0';
  // The length is passed because the literal begins with a zero byte, where a plain C string would
  // already end.
  d += std::string("\x00\x21\x00\x01", 4);
  return d;
}

// Sends one probe and waits at most 100 ms for the answer. That wait also paces the loop in
// NmbdPeer's constructor, which has no sleep of its own.
bool Answers(const std::string& ip) {
  const int fd = BoundSocket("127.0.0.1", 0);
  if (fd < 0) return false;
  const std::string request = StatusRequest(0x4242);
  const sockaddr_in to = Address(ip, 137);
  sendto(fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  pollfd p{fd, POLLIN, 0};
  char buffer[2048];
  // A reply has 56 bytes before its data: 12 of header, 34 of name, 8 of type, class and TTL, and
  // 2 of length. Only a longer one carries data.
  const bool got = poll(&p, 1, 100) > 0 && recv(fd, buffer, sizeof buffer, 0) > 56;
  close(fd);
  return got;
}

}  // namespace

std::string LoopbackAddress(int network, int host) {
  return "127.0." + std::to_string(network) + "." + std::to_string(host);
}

// The suffix must land at index 15, so longer text is cut and shorter text padded: "TEST" becomes
// 4 letters, 11 spaces and the suffix.
std::string NetbiosNameBytes(const std::string& text, uint8_t suffix) {
  std::string name = text.substr(0, 15);
  name.resize(15, ' ');
  name += char(suffix);
  return name;
}

NmbdPeer::NmbdPeer(const std::string& dir, int network, int host, std::string name, std::string workgroup)
    : host_(host), name_(std::move(name)) {
  const std::string ip = LoopbackAddress(network, host);
  const std::string home = dir + "/nmbd-" + ip;
  for (const char* sub : {"nmbdsock", "private", "lock", "state", "cache", "pid", "ncalrpc", "log"}) {
    std::filesystem::create_directories(home + "/" + sub);
  }
  std::ofstream conf(home + "/smb.conf");
  conf << "[global]\n"
       << "netbios name = " << name_ << "\n"
       << "workgroup = " << workgroup << "\n"
       << "interfaces = " << ip << "/8\n"
       << "bind interfaces only = yes\n"
       << "nbt client socket address = " << ip << "\n"
       << "nmbd:socket dir = " << home << "/nmbdsock\n"
       << "local master = no\ndomain master = no\npreferred master = no\n"
       << "wins support = no\ndns proxy = no\n";
  // These settings share one pattern except for ncalrpc, which takes "dir" where the others take
  // "directory".
  for (const char* d : {"private", "lock", "state", "cache", "pid", "ncalrpc"}) {
    conf << d << (std::strcmp(d, "ncalrpc") == 0 ? " dir = " : " directory = ") << home << "/" << d << "\n";
  }
  conf << "log file = " << home << "/log/log.%m\n";
  // Closed before the fork so that nmbd finds the whole file on disk.
  conf.close();
  const std::string logPath = home + "/nmbd.out";
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // Goes with the test if the test dies.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the test died before prctl took effect, no death signal would come; a changed parent id
    // reveals that case.
    if (getppid() != parent) _exit(127);
    const int out = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out, 1);
    dup2(out, 2);
    const std::string logDir = home + "/log", confPath = home + "/smb.conf";
    // With -F nmbd stays in the foreground, so the forked process id remains the one to signal.
    execlp("nmbd", "nmbd", "-F", "--no-process-group", "--debug-stdout", "-l", logDir.c_str(), "-s",
           confPath.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
    if (Answers(ip)) {
      ready_ = true;
      break;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child has been reaped and its number may be used again, so the destructor must not
      // signal it.
      pid_ = -1;  // it ended by itself
      break;
    }
  }
  // The output is kept only after a failed start; log() is empty for a peer that is ready.
  if (!ready_) {
    std::ifstream in(logPath);
    std::stringstream text;
    text << in.rdbuf();
    logText_ = text.str();
  }
}

NmbdPeer::~NmbdPeer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // Allows 200 looks 10 ms apart, about two seconds, for a normal end. If the loop reaped the
  // child, the next waitpid gives -1 rather than 0 and SIGKILL is skipped.
  for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(10000);
  if (waitpid(pid_, &status, WNOHANG) == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
}

FakeResponder::~FakeResponder() {
  if (thread_.joinable()) {
    // Run may be in poll without a timeout, and this byte wakes it. The join comes before the
    // closes so that the thread never uses a closed descriptor.
    const ssize_t put = write(stopPipe_[1], "x", 1);
    (void)put;
    thread_.join();
  }
  for (const Port& p : ports_) {
    close(p.fd);
    if (p.otherFd >= 0) close(p.otherFd);
  }
  for (int fd : stopPipe_) {
    if (fd >= 0) close(fd);
  }
}

bool FakeResponder::Add(int adapter, Behaviour behaviour) {
  Port port{adapter, BoundSocket(LoopbackAddress(network_, adapter), 137), -1, std::move(behaviour)};
  if (port.fd < 0) return false;
  if (port.behaviour.kind == Kind::FromOtherPort) {
    port.otherFd = BoundSocket(LoopbackAddress(network_, adapter), 0);
  } else if (port.behaviour.kind == Kind::FromOtherHost) {
    // Adapter 5 answers from host 105, so the adapter number can be at most 155 here.
    port.otherFd = BoundSocket(LoopbackAddress(network_, adapter + 100), 137);
  }
  // Relies on the two kinds with a second socket being last in the enum.
  if (port.behaviour.kind >= Kind::FromOtherPort && port.otherFd < 0) {
    close(port.fd);
    return false;
  }
  ports_.push_back(std::move(port));
  return true;
}

void FakeResponder::Start() {
  if (pipe2(stopPipe_, O_CLOEXEC) != 0) return;
  thread_ = std::thread([this] { Run(); });
}

int FakeResponder::RequestsTo(int adapter) const {
  std::lock_guard lock(mutex_);
  const auto it = requests_.find(adapter);
  return it == requests_.end() ? 0 : it->second;
}

// Two names give 1 + 2 * 18 + 6 + 40 = 83 bytes of data after the 56 fixed ones, 139 in all. Names
// must be 16 bytes and the unit identifier 6, as shorter ones are not padded.
std::string FakeResponder::Reply(uint16_t id, const std::vector<std::string>& names, const std::string& unitId) {
  std::string d(12, '\0');
  d[0] = char(id >> 8);
  d[1] = char(id & 0xFF);
  d[2] = char(0x84);  // response, authoritative answer
  d[7] = 1;           // one answer record
  d += char(32);
  d += "CK";
  d += std::string(30, 'A');
  d += '\0';
  d += std::string("\x00\x21\x00\x01\x00\x00\x00\x00", 8);  // type, class, TTL 0
  std::string data(1, char(names.size()));
  for (const std::string& n : names) {
    data += n.substr(0, 16);
    data += std::string("\x04\x00", 2);  // active
  }
  data += unitId.substr(0, 6);
  data += std::string(40, '\0');  // the rest of the statistics
  d += char(data.size() >> 8);
  d += char(data.size() & 0xFF);
  return d + data;
}

void FakeResponder::Run() {
  struct Due {
    std::chrono::steady_clock::time_point at;
    int fd;
    std::string bytes;
    sockaddr_in to;
  };
  std::vector<Due> due;
  for (;;) {
    std::vector<pollfd> fds;
    // Same order as ports_, so fds[i] belongs to ports_[i] and the stop pipe is last.
    for (const Port& p : ports_) fds.push_back({p.fd, POLLIN, 0});
    fds.push_back({stopPipe_[0], POLLIN, 0});
    int timeout = -1;
    const auto now = std::chrono::steady_clock::now();
    for (const Due& d : due) {
      // Rounded up, so that 0.4 ms left waits 1 ms instead of spinning on a zero timeout. Overdue
      // entries become 0, because poll takes a negative timeout as endless.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(d.at - now).count();
      timeout = timeout < 0 ? int(std::max<int64_t>(left, 0)) : std::min(timeout, int(std::max<int64_t>(left, 0)));
    }
    poll(fds.data(), fds.size(), timeout);
    if (fds.back().revents != 0) return;
    for (size_t i = 0; i < ports_.size(); ++i) {
      if (fds[i].revents == 0) continue;
      const Port& p = ports_[i];
      char buffer[2048];
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t got = recvfrom(p.fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
      // Anything shorter than a header, or a failed receive, is neither counted nor answered.
      if (got < 12) continue;
      {
        std::lock_guard lock(mutex_);
        ++requests_[p.adapter];
      }
      const uint16_t id = uint16_t(uint8_t(buffer[0]) << 8 | uint8_t(buffer[1]));
      const Behaviour& b = p.behaviour;
      std::string bytes;
      int fd = p.fd;
      switch (b.kind) {
        case Kind::Silent:
          // Continues the loop over the ports, so the request is counted but nothing is queued.
          continue;
        case Kind::Raw:
          bytes = b.raw;
          if (bytes.size() >= 2) {
            bytes[0] = char(id >> 8);
            bytes[1] = char(id & 0xFF);
          }
          break;
        case Kind::FromOtherPort:
        case Kind::FromOtherHost:
          fd = p.otherFd;
          bytes = Reply(id, b.names);
          break;
        case Kind::Reply:
          bytes = Reply(id, b.names);
          break;
      }
      // With no delay the answer is already due when the sweep below reads the clock, and leaves
      // in this same pass.
      due.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(b.delayMs), fd, bytes, from});
    }
    const auto later = std::chrono::steady_clock::now();
    std::erase_if(due, [&](const Due& d) {
      if (d.at > later) return false;
      sendto(d.fd, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&d.to), sizeof d.to);
      return true;
    });
  }
}

}  // namespace tf
