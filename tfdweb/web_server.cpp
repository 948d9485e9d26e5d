#include "tfdweb/web_server.h"

#include <arpa/inet.h>
#include <gnutls/gnutls.h>
#include <malloc.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "tfdweb/pages.h"
#include "tfdweb/password.h"
#include "tfdweb/web_request.h"

namespace tf {

using Clock = std::chrono::steady_clock;

// ---- the listening socket

std::string ParseListenAddress(const std::string& text, std::string& host, int& port) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 >= text.size()) return "give the address as ADDR:PORT";
  host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string p = text.substr(colon + 1);
  if (p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos || std::stoi(p) > 65535)
    return "the port is not a number from 0 to 65535";
  port = std::stoi(p);
  in_addr a4{};
  in6_addr a6{};
  if (inet_pton(AF_INET, host.c_str(), &a4) != 1 && inet_pton(AF_INET6, host.c_str(), &a6) != 1)
    return "the address is not an IPv4 or IPv6 address (" + host + ")";
  return {};
}

bool IsLoopbackAddress(const std::string& host) {
  in_addr a4{};
  in6_addr a6{};
  if (inet_pton(AF_INET, host.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
  return inet_pton(AF_INET6, host.c_str(), &a6) == 1 && IN6_IS_ADDR_LOOPBACK(&a6);
}

std::string OpenListener(const std::string& host, int port, bool tls, Listener& listener) {
  sockaddr_storage address{};
  socklen_t length = 0;
  in_addr a4{};
  in6_addr a6{};
  if (inet_pton(AF_INET, host.c_str(), &a4) == 1) {
    auto* s = reinterpret_cast<sockaddr_in*>(&address);
    s->sin_family = AF_INET;
    s->sin_port = htons(uint16_t(port));
    s->sin_addr = a4;
    length = sizeof *s;
    listener.loopback = (ntohl(a4.s_addr) >> 24) == 127;
  } else if (inet_pton(AF_INET6, host.c_str(), &a6) == 1) {
    auto* s = reinterpret_cast<sockaddr_in6*>(&address);
    s->sin6_family = AF_INET6;
    s->sin6_port = htons(uint16_t(port));
    s->sin6_addr = a6;
    length = sizeof *s;
    listener.loopback = IN6_IS_ADDR_LOOPBACK(&a6);
  } else {
    return "the address is not an IPv4 or IPv6 address (" + host + ")";
  }
  const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::string("no socket: ") + std::strerror(errno);
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (address.ss_family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 64) != 0) {
    const int e = errno;
    ::close(fd);
    if (e == EADDRINUSE) return host + ":" + std::to_string(port) + " is in use by another program";
    if (e == EADDRNOTAVAIL) return host + " is not an address of this machine";
    return host + ":" + std::to_string(port) + ": " + std::strerror(e);
  }
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  const int bound = ntohs(address.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                                       : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  const std::string shown = address.ss_family == AF_INET6 ? "[" + host + "]" : host;
  listener.fd = fd;
  listener.url = std::string(tls ? "https" : "http") + "://" + shown + ":" + std::to_string(bound) + "/";
  return {};
}

std::string CheckCertificate(const std::string& certPem, const std::string& keyPem) {
  gnutls_certificate_credentials_t credentials = nullptr;
  if (gnutls_certificate_allocate_credentials(&credentials) != GNUTLS_E_SUCCESS) return "no memory for TLS";
  gnutls_datum_t cert{reinterpret_cast<unsigned char*>(const_cast<char*>(certPem.data())), unsigned(certPem.size())};
  gnutls_datum_t key{reinterpret_cast<unsigned char*>(const_cast<char*>(keyPem.data())), unsigned(keyPem.size())};
  const int r = gnutls_certificate_set_x509_key_mem(credentials, &cert, &key, GNUTLS_X509_FMT_PEM);
  gnutls_certificate_free_credentials(credentials);
  if (r < 0) return std::string("the certificate and key cannot be used: ") + gnutls_strerror(r);
  return {};
}

int PageThreads(unsigned cores) { return std::max(2, int(cores / 5)); }

// ---- the server's state

namespace {

constexpr const char* CookieName = "tfdweb";
constexpr auto SessionLife = std::chrono::hours(12);
constexpr size_t MostSessions = 1024, MostFailureRecords = 4096;

// A connection as the watch over slow requests sees it.
struct Watched {
  int fd = -1;
  Clock::time_point since;  // when its current request could begin
  bool answering = false;   // its headers are in: the page is being drawn
};

// One request, from its request line to its end.
struct Request {
  std::string uri;  // as sent: path and query, undecoded
  bool started = false;
  size_t bodyBytes = 0;
  // What a page thread drew for it, queued once the connection is taken up again.
  struct Drawn {
    WebAnswer answer;
    std::string cookie;
    bool askPassword = false;
  };
  std::optional<Drawn> drawn;
};

// A request whose headers are in, set aside until a page thread has drawn its answer.
struct Job {
  MHD_Connection* connection = nullptr;
  Request* request = nullptr;
  Route route;
  QueryParameters query;
};

std::string RandomToken() {
  uint8_t bytes[32];
  if (getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) return {};
  static constexpr char Hex[] = "0123456789abcdef";
  std::string token;
  for (const uint8_t b : bytes) {
    token.push_back(Hex[b >> 4]);
    token.push_back(Hex[b & 15]);
  }
  return token;
}

std::string ClientAddress(MHD_Connection* c) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!info || !info->client_addr) return "?";
  char text[INET6_ADDRSTRLEN] = "?";
  const sockaddr* a = info->client_addr;
  if (a->sa_family == AF_INET) inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
  if (a->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr, text, sizeof text);
  return text;
}

}  // namespace

struct WebServer::State {
  ServerSettings settings;
  MHD_Daemon* daemon = nullptr;

  std::mutex sessionsLock;
  std::map<std::string, Clock::time_point> sessions;  // token: when it ends
  struct Failures {
    int count = 0;
    Clock::time_point last;
  };
  std::map<std::string, Failures> failures;  // by client address

  std::mutex watchLock;
  std::condition_variable watchWake;
  std::map<MHD_Connection*, Watched> watched;
  // Wrong passwords whose answer is drawn, waiting for their time.
  std::multimap<Clock::time_point, MHD_Connection*> delayed;
  bool stopping = false;
  std::thread watch;

  // The pages asked, in turn for the page threads; none is taken once `closing`.
  std::mutex jobsLock;
  std::condition_variable jobsWake;
  std::deque<Job> jobs;
  bool closing = false;
  std::vector<std::thread> pageThreads;
  // When the last page was drawn, and whether the memory the pages let go of has been
  // given back to the system since.
  std::atomic<Clock::rep> lastDrawn{0};
  std::atomic<bool> drawnSinceTrim{false};

  bool tls() const { return !settings.certPem.empty(); }

  // Cuts off a connection whose request has not come whole in time (its socket is shut
  // down and the library, finding it closed, lets it go), and takes up the wrong
  // passwords whose wait is over.
  void WatchRequests() {
    std::unique_lock<std::mutex> hold(watchLock);
    for (bool last = false; !last;) {
      auto wake = Clock::now() + std::chrono::milliseconds(250);
      if (!delayed.empty()) wake = std::min(wake, delayed.begin()->first);
      watchWake.wait_until(hold, wake);
      last = stopping;  // every connection set aside is taken up before the library stops
      const auto now = Clock::now();
      for (auto& [connection, w] : watched)
        if (!w.answering && w.fd >= 0 && now - w.since > std::chrono::seconds(settings.requestSeconds)) {
          ::shutdown(w.fd, SHUT_RDWR);
          w.fd = -1;
        }
      // A second after the last page, what the pages let go of (kept by the page
      // threads' heaps for the next page) goes back to the system.
      if (lastDrawn < (now - std::chrono::seconds(1)).time_since_epoch().count() && drawnSinceTrim.exchange(false))
        malloc_trim(0);
      std::vector<MHD_Connection*> due;
      while (!delayed.empty() && (last || delayed.begin()->first <= now)) {
        due.push_back(delayed.begin()->second);
        delayed.erase(delayed.begin());
      }
      // Outside the lock: the library's own locks are taken in there.
      hold.unlock();
      for (MHD_Connection* c : due) MHD_resume_connection(c);
      hold.lock();
    }
  }

  // Takes the connection set aside up again at `due` (at once when the server stops).
  void ResumeAt(MHD_Connection* c, Clock::time_point due) {
    {
      const std::lock_guard<std::mutex> hold(watchLock);
      if (!stopping) {
        delayed.emplace(due, c);
        watchWake.notify_all();
        return;
      }
    }
    MHD_resume_connection(c);
  }

  // Sets the connection aside for a page thread; false when the server is stopping.
  bool Hand(Job job) {
    const std::lock_guard<std::mutex> hold(jobsLock);
    if (closing) return false;
    MHD_suspend_connection(job.connection);
    jobs.push_back(std::move(job));
    jobsWake.notify_one();
    return true;
  }

  // A page thread: draws the pages in turn until the server stops and none is left.
  void DrawPages();

  bool SessionValid(const char* cookie) {
    if (!cookie) return false;
    const std::lock_guard<std::mutex> hold(sessionsLock);
    const auto found = sessions.find(cookie);
    if (found == sessions.end()) return false;
    if (found->second < Clock::now()) {
      sessions.erase(found);
      return false;
    }
    return true;
  }

  std::string NewSession() {
    std::string token = RandomToken();
    if (token.empty()) return {};
    const std::lock_guard<std::mutex> hold(sessionsLock);
    const auto now = Clock::now();
    std::erase_if(sessions, [now](const auto& s) { return s.second < now; });
    if (sessions.size() >= MostSessions) sessions.erase(sessions.begin());
    sessions[token] = now + SessionLife;
    return token;
  }

  // How long a failed login from this address waits before it is answered: a second,
  // doubling with each failure in a row up to eight.
  std::chrono::milliseconds NoteFailure(const std::string& address) {
    const std::lock_guard<std::mutex> hold(sessionsLock);
    if (failures.size() >= MostFailureRecords) failures.clear();
    Failures& f = failures[address];
    if (Clock::now() - f.last > std::chrono::minutes(15)) f.count = 0;
    f.count = std::min(f.count + 1, 4);
    f.last = Clock::now();
    return std::chrono::milliseconds(1000 << (f.count - 1));
  }

  void NoteSuccess(const std::string& address) {
    const std::lock_guard<std::mutex> hold(sessionsLock);
    failures.erase(address);
  }
};

namespace {

void AddSafetyHeaders(MHD_Response* r) {
  MHD_add_response_header(r, "Content-Security-Policy",
                          "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self'; "
                          "connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'self'; "
                          "frame-ancestors 'none'");
  MHD_add_response_header(r, "X-Frame-Options", "DENY");
  MHD_add_response_header(r, "X-Content-Type-Options", "nosniff");
  MHD_add_response_header(r, "Referrer-Policy", "no-referrer");
  MHD_add_response_header(r, "Cross-Origin-Opener-Policy", "same-origin");
  MHD_add_response_header(r, "Cross-Origin-Resource-Policy", "same-origin");
}

// An answer's body and what it was drawn from, held by the library until it has sent
// the body, which it takes as it is, not copied.
struct SentBody {
  std::string bytes;
  std::shared_ptr<const void> afterSending;
};

void LetGoOfBody(void* body) { delete static_cast<SentBody*>(body); }

MHD_Result Queue(MHD_Connection* c, WebAnswer&& a, const std::string& cookie, bool secure,
                 bool askPassword = false) {
  auto* body = new SentBody{std::move(a.body), std::move(a.afterSending)};
  MHD_Response* r =
      MHD_create_response_from_buffer_with_free_callback_cls(body->bytes.size(), body->bytes.data(), &LetGoOfBody, body);
  if (!r) {
    delete body;
    return MHD_NO;
  }
  AddSafetyHeaders(r);
  MHD_add_response_header(r, "Content-Type", a.contentType.c_str());
  const bool fixed = a.contentType.starts_with("text/css") || a.contentType.starts_with("text/javascript") ||
                     a.contentType.starts_with("image/");
  MHD_add_response_header(r, "Cache-Control", fixed ? "max-age=300" : "no-store");
  if (!a.download.empty()) {
    const bool shown = a.download.ends_with(".pdf") || a.download.ends_with(".txt");
    const std::string disposition = std::string(shown ? "inline" : "attachment") + "; filename=\"" + a.download + "\"";
    MHD_add_response_header(r, "Content-Disposition", disposition.c_str());
  }
  if (a.status == MHD_HTTP_METHOD_NOT_ALLOWED) MHD_add_response_header(r, "Allow", "GET, HEAD");
  if (!cookie.empty()) {
    const std::string set = std::string(CookieName) + "=" + cookie + "; Path=/; Max-Age=43200; HttpOnly; SameSite=Strict" +
                            (secure ? "; Secure" : "");
    MHD_add_response_header(r, "Set-Cookie", set.c_str());
  }
  MHD_Result queued;
  if (askPassword) {
    queued = MHD_queue_basic_auth_fail_response(c, "tfdweb", r);
  } else {
    queued = MHD_queue_response(c, unsigned(a.status), r);
  }
  MHD_destroy_response(r);
  return queued;
}

WebAnswer Text(int status, const char* text) {
  WebAnswer a;
  a.status = status;
  a.contentType = "text/plain; charset=utf-8";
  a.body = text;
  return a;
}

// Whether the request may see the books; `askPassword` when it is to be asked, `wait` how
// long before a wrong one is answered. A good password given by Basic authentication
// opens a session kept in a cookie.
bool Authorised(WebServer::State& s, MHD_Connection* c, std::string& newCookie, bool& askPassword,
                std::chrono::milliseconds& wait) {
  if (s.settings.passwordHash.empty()) return true;
  if (s.SessionValid(MHD_lookup_connection_value(c, MHD_COOKIE_KIND, CookieName))) return true;
  char* password = nullptr;
  char* user = MHD_basic_auth_get_username_password(c, &password);
  const bool given = user != nullptr && password != nullptr;
  const bool good = given && PasswordMatches(s.settings.passwordHash, password);
  if (password) {
    std::memset(password, 0, std::strlen(password));
    MHD_free(password);
  }
  if (user) MHD_free(user);
  const std::string address = ClientAddress(c);
  if (good) {
    s.NoteSuccess(address);
    newCookie = s.NewSession();
    return true;
  }
  if (given) wait = s.NoteFailure(address);
  askPassword = true;
  return false;
}

// Without a password, only a Host naming this machine's loopback is answered: a page of
// another site that has its name turned to 127.0.0.1 (DNS rebinding) reads nothing.
bool LoopbackHost(const char* host) {
  if (!host) return false;
  std::string h = host;
  if (h.starts_with("[")) {
    h = h.substr(1, h.find(']') == std::string::npos ? 0 : h.find(']') - 1);
  } else if (const size_t colon = h.rfind(':'); colon != std::string::npos) {
    h = h.substr(0, colon);
  }
  for (char& ch : h) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return h == "localhost" || IsLoopbackAddress(h);
}

void SetAnswering(WebServer::State& s, MHD_Connection* c, bool answering) {
  const std::lock_guard<std::mutex> hold(s.watchLock);
  const auto found = s.watched.find(c);
  if (found == s.watched.end()) return;
  found->second.answering = answering;
  found->second.since = Clock::now();
}

constexpr size_t MostBodyBytes = 16384;

MHD_Result Answer(void* cls, MHD_Connection* c, const char* /*url*/, const char* method, const char* /*version*/,
                  const char* /*upload*/, size_t* uploadSize, void** context) {
  auto& s = *static_cast<WebServer::State*>(cls);
  auto* request = static_cast<Request*>(*context);
  if (!request) return MHD_NO;
  const std::string_view uri = request->uri;
  const size_t mark = uri.find('?');
  if (!request->started) {
    request->started = true;
    // Refused at once, body unread: the library then closes the connection.
    if (RouteRequest(method, uri.substr(0, mark)).kind == PageKind::MethodNotAllowed)
      return Queue(c, Text(405, "Only GET and HEAD are answered: the books are read, never changed.\n"), "", s.tls());
    // The answer waits for the end of the request, so the connection can be kept.
    return MHD_YES;
  }
  if (*uploadSize > 0) {
    // A body nobody asked for is read and dropped; a large one cuts the connection off.
    request->bodyBytes += *uploadSize;
    *uploadSize = 0;
    return request->bodyBytes > MostBodyBytes ? MHD_NO : MHD_YES;
  }
  if (request->drawn) {  // taken up again with its answer
    Request::Drawn d = std::move(*request->drawn);
    request->drawn.reset();
    return Queue(c, std::move(d.answer), d.cookie, s.tls(), d.askPassword);
  }
  SetAnswering(s, c, true);
  const Route route = RouteRequest(method, uri.substr(0, mark));
  if (s.settings.passwordHash.empty() && !LoopbackHost(MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Host")))
    return Queue(c, Text(421, "This web view answers only to the loopback address's names.\n"), "", s.tls());
  // The password's check and the page are drawn by a page thread, while this one goes
  // on serving the other connections.
  Job job{c, request, route,
          ParseQuery(mark == std::string_view::npos ? std::string_view() : uri.substr(mark + 1))};
  if (!s.Hand(std::move(job))) return Queue(c, Text(503, "The web view is stopping.\n"), "", s.tls());
  return MHD_YES;
}

}  // namespace

void WebServer::State::DrawPages() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> hold(jobsLock);
      jobsWake.wait(hold, [this] { return !jobs.empty() || closing; });
      if (jobs.empty()) return;
      job = std::move(jobs.front());
      jobs.pop_front();
    }
    // The connection is set aside: the library touches neither it nor its request.
    Request::Drawn d;
    std::chrono::milliseconds wait{0};
    if (Authorised(*this, job.connection, d.cookie, d.askPassword, wait)) {
      d.answer = AnswerPage(settings.booksDir, job.route, job.query);
    } else {
      d.answer = Text(401, "The password of this web view is needed.\n");
    }
    job.request->drawn = std::move(d);
    lastDrawn = Clock::now().time_since_epoch().count();
    drawnSinceTrim = true;
    if (wait.count() > 0) {
      ResumeAt(job.connection, Clock::now() + wait);
    } else {
      MHD_resume_connection(job.connection);
    }
  }
}

namespace {

void* RequestBegins(void* /*cls*/, const char* uri, MHD_Connection* /*c*/) {
  auto* r = new Request;
  r->uri = uri ? uri : "";
  return r;
}

void RequestEnds(void* cls, MHD_Connection* c, void** context, MHD_RequestTerminationCode) {
  delete static_cast<Request*>(*context);
  *context = nullptr;
  SetAnswering(*static_cast<WebServer::State*>(cls), c, false);
}

void ConnectionNotice(void* cls, MHD_Connection* c, void** /*socketContext*/, MHD_ConnectionNotificationCode code) {
  auto& s = *static_cast<WebServer::State*>(cls);
  const std::lock_guard<std::mutex> hold(s.watchLock);
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
    s.watched[c] = Watched{info ? info->connect_fd : -1, Clock::now(), false};
  } else {
    s.watched.erase(c);
  }
}

void Log(void* /*cls*/, const char* format, va_list arguments) {
  std::fputs("tfdweb: ", stderr);
  std::vfprintf(stderr, format, arguments);
}

}  // namespace

WebServer::WebServer() : state_(std::make_unique<State>()) {}
WebServer::~WebServer() { Stop(); }

std::string WebServer::Start(const ServerSettings& settings, int listenFd) {
  State& s = *state_;
  s.settings = settings;
  // One thread serves every connection's bytes and never waits for a page; a few page
  // threads draw the pages, one at a time each, so that pages wait their turn rather
  // than take the cores from tfd.
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
  if (s.tls()) flags |= MHD_USE_TLS;
  s.daemon = MHD_start_daemon(
      flags, 0, nullptr, nullptr, &Answer, &s, MHD_OPTION_EXTERNAL_LOGGER, &Log, &s, MHD_OPTION_LISTEN_SOCKET,
      listenFd, MHD_OPTION_CONNECTION_LIMIT, unsigned(settings.connectionLimit),
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, unsigned(settings.perAddressLimit),
      MHD_OPTION_CONNECTION_TIMEOUT, unsigned(settings.idleSeconds), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
      settings.connectionMemory, MHD_OPTION_URI_LOG_CALLBACK, &RequestBegins, &s, MHD_OPTION_NOTIFY_COMPLETED,
      &RequestEnds, &s, MHD_OPTION_NOTIFY_CONNECTION, &ConnectionNotice, &s,
      s.tls() ? MHD_OPTION_HTTPS_MEM_KEY : MHD_OPTION_END, settings.keyPem.c_str(), MHD_OPTION_HTTPS_MEM_CERT,
      settings.certPem.c_str(), MHD_OPTION_END);
  if (!s.daemon) {
    ::close(listenFd);
    return "the HTTP server could not start";
  }
  s.watch = std::thread([&s] { s.WatchRequests(); });
  for (int i = 0; i < std::max(1, settings.threads); ++i) s.pageThreads.emplace_back([&s] { s.DrawPages(); });
  return {};
}

void WebServer::Stop() {
  State& s = *state_;
  // The page threads draw what was asked, then the watch takes up the wrong passwords
  // still waiting: the library is stopped with no connection left set aside.
  {
    const std::lock_guard<std::mutex> hold(s.jobsLock);
    s.closing = true;
  }
  s.jobsWake.notify_all();
  for (std::thread& t : s.pageThreads) t.join();
  s.pageThreads.clear();
  {
    const std::lock_guard<std::mutex> hold(s.watchLock);
    s.stopping = true;
  }
  s.watchWake.notify_all();
  if (s.watch.joinable()) s.watch.join();
  if (s.daemon) {
    MHD_stop_daemon(s.daemon);
    s.daemon = nullptr;
  }
}

}  // namespace tf
