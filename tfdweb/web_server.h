// The HTTP side of the web view, on GNU libmicrohttpd: one thread serving every
// connection's bytes and a few page threads drawing the pages, one at a time each,
// within limits of connections, header bytes and time; TLS through GnuTLS; a password
// asked by HTTP Basic authentication and then kept as a session cookie; the same
// safety headers on every answer. Only GET and HEAD are answered.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

namespace tf {

struct ServerSettings {
  std::string booksDir;
  std::string passwordHash;         // empty: no password is asked
  std::string certPem, keyPem;      // both empty: plain HTTP
  int connectionLimit = 64;
  int perAddressLimit = 32;
  int idleSeconds = 10;             // a connection that sends nothing so long is closed
  int requestSeconds = 20;          // a request's headers must all arrive within this
  size_t connectionMemory = 32768;  // the request line and headers must fit in half of it
  int threads = 2;                  // pages drawn at once (PageThreads)
};

// The page threads on a machine of so many cores: a fifth of them, two at least, so
// that pages asked all at once leave most of the cores to tfd.
int PageThreads(unsigned cores);

// The listening socket for "ADDR:PORT" ("127.0.0.1:8080", "[::1]:8080", "0.0.0.0:0").
struct Listener {
  int fd = -1;
  bool loopback = false;  // the address is 127.0.0.0/8 or ::1
  std::string url;        // what to open, with the port the system gave for port 0
};
// Empty text, else why the address cannot be listened on.
std::string ParseListenAddress(const std::string& text, std::string& host, int& port);
bool IsLoopbackAddress(const std::string& host);
std::string OpenListener(const std::string& host, int port, bool tls, Listener& listener);

// Checks that the certificate and key (PEM) can be used together: empty, else why not.
std::string CheckCertificate(const std::string& certPem, const std::string& keyPem);

class WebServer {
 public:
  WebServer();
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;
  // Serves on the listener (which it then owns) until Stop. Empty text, else why not.
  std::string Start(const ServerSettings& settings, int listenFd);
  void Stop();

  struct State;  // the library's callbacks reach it

 private:
  std::unique_ptr<State> state_;
};

}  // namespace tf
