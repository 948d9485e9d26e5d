// Serves the books of a ledger to a web browser, read-only, beside tfd: the reports,
// the chart of accounts, the journal, charts and the exports.
#include <malloc.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/dos/dos.h"
#include "platform/host/run_program.h"
#include "platform/host/program_info.h"
#include "tfdweb/password.h"
#include "tfdweb/web_books.h"
#include "tfdweb/web_server.h"

namespace {

constexpr const char* Name = "tfdweb";
// Exit statuses. Refused also covers a wrong command line and a new password that is turned down;
// CannotStart is for what fails in the doing, such as a file or an address.
constexpr int CannotStart = 1, Refused = 2;

constexpr const char* Details =
    "  --listen ADDR:PORT    the address to serve on (default 127.0.0.1:8080; port 0: any free one)\n"
    "  --cert FILE           the TLS certificate (PEM), with --key: serve HTTPS\n"
    "  --key FILE            the certificate's private key (PEM)\n"
    "  --trusted-network     beyond the loopback address, serve plain HTTP all the same\n"
    "  --request-time SECONDS  a request's line and headers must all come within this\n"
    "                        (1 to 300, default 20); the connection is cut off otherwise\n"
    "  --password-file FILE  where the password's hash is kept\n"
    "                        (default $XDG_CONFIG_HOME/tfdweb/password or ~/.config/tfdweb/password)\n"
    "  --set-password        read a new password from the terminal (asked twice) or from\n"
    "                        standard input (its first line), keep its hash, and end\n"
    "  DIR                   the folder of the data files (default: the working folder)\n"
    "\n"
    "Prints the address to open, then serves until SIGTERM or SIGINT (Ctrl-C). Only GET and\n"
    "HEAD are answered; the data files are opened for reading only, one read a page, so tfd\n"
    "can post beside it. With a password set, the browser asks for it (any user name).\n"
    "An address other than loopback needs a password, and TLS unless --trusted-network.\n"
    "Files read: SCR.TFD, LEDGER.TFD, INDEX.TFD and TRANJRNL.TFD in DIR, opened for reading\n"
    "only; nothing is written but the undoing of a change a killed tfd left half made, which\n"
    "every reader does first when no writer runs.\n"
    "Exit status: 0 ended by SIGTERM or SIGINT, or the password set; 1 the address cannot\n"
    "be listened on (in use, not of this machine), the certificate or key cannot be used,\n"
    "or the password file cannot be read or written; 2 no books in DIR, an address beyond\n"
    "loopback without a password or without TLS, DOS_CLOCK cannot be used, or a wrong\n"
    "command line.\n"
    "\n"
    "Environment:\n"
    "  DOS_CLOCK=YYYY-MM-DDTHH:MM:SS   the reports' run stamp\n";

// What the command line asked for, with the defaults. passwordFile stays empty until
// ParseCommandLine fills it in; cert and key are both set or both empty once that function has
// returned true.
struct CommandLine {
  std::string listen = "127.0.0.1:8080";
  std::string cert, key, passwordFile, dir = ".";
  bool trustedNetwork = false, setPassword = false;
  int requestSeconds = 20;
};

int Usage() {
  std::fputs(
      "usage: tfdweb [--listen ADDR:PORT] [--cert FILE --key FILE] [--trusted-network] [--password-file FILE] [DIR]\n"
      "       tfdweb --set-password [--password-file FILE]\n",
      stderr);
  return Refused;
}

int Fail(int status, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", Name, what.c_str());
  return status;
}

// Fills `c` from the arguments; false means the usage text is due. An option whose value is
// missing or empty matches no branch and ends in the last else, as does a second DIR. The argument
// after an option is taken as its value even when it starts with a dash, and a repeated option
// keeps its last value.
bool ParseCommandLine(int argc, char** argv, CommandLine& c) {
  bool haveDir = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc && argv[i + 1][0] != '\0';
    if (arg == "--listen" && hasValue) {
      c.listen = argv[++i];
    } else if (arg == "--cert" && hasValue) {
      c.cert = argv[++i];
    } else if (arg == "--key" && hasValue) {
      c.key = argv[++i];
    } else if (arg == "--password-file" && hasValue) {
      c.passwordFile = argv[++i];
    } else if (arg == "--request-time" && hasValue) {
      const std::string v = argv[++i];
      // Three digits at most, so std::stoi can neither throw nor overflow: "020" gives 20, while
      // "0" and "999" pass here and are refused by the range below.
      if (v.empty() || v.size() > 3 || v.find_first_not_of("0123456789") != std::string::npos) return false;
      c.requestSeconds = std::stoi(v);
      if (c.requestSeconds < 1 || c.requestSeconds > 300) return false;
    } else if (arg == "--trusted-network") {
      c.trustedNetwork = true;
    } else if (arg == "--set-password") {
      c.setPassword = true;
    } else if (!arg.empty() && arg[0] != '-' && !haveDir) {
      c.dir = arg;
      haveDir = true;
    } else {
      return false;
    }
  }
  if (c.passwordFile.empty()) c.passwordFile = tf::DefaultPasswordFile();
  // A certificate without its key, or a key without its certificate, is a wrong command line.
  return c.cert.empty() == c.key.empty();
}

// A line from the terminal without echo, or from standard input.
bool ReadSecretLine(const char* prompt, std::string& line) {
  // The prompt, the echo and the closing line break concern a terminal only; piped input is read
  // as it comes.
  const bool terminal = isatty(STDIN_FILENO);
  termios before{};
  if (terminal) {
    std::fputs(prompt, stderr);
    tcgetattr(STDIN_FILENO, &before);
    termios quiet = before;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    // TCSAFLUSH also drops what was typed before the prompt, so that stray keys do not become part
    // of the password.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  const bool got = bool(std::getline(std::cin, line));
  if (terminal) {
    // Puts back the settings saved above, whether or not a line was read. The line break is
    // printed because the reader's own Enter was not echoed.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
    std::fputs("\n", stderr);
  }
  // Input with CR LF line ends would otherwise leave the CR in the password, and the same password
  // typed in a browser would not match.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return got;
}

// Reads, checks, hashes and writes in that order, so a refusal leaves the kept hash as it was. The
// second reading happens on a terminal only: piped input gives the password once, on its first
// line. An empty line counts as read and is then refused for its length.
int SetPassword(const CommandLine& c) {
  std::string password, again;
  if (!ReadSecretLine("New password: ", password)) return Fail(Refused, "no password given");
  if (isatty(STDIN_FILENO) && (!ReadSecretLine("Again: ", again) || again != password))
    return Fail(Refused, "the two passwords differ; nothing was changed");
  if (password.size() < 8) return Fail(Refused, "a password needs 8 characters at least; nothing was changed");
  const std::string hash = tf::HashPassword(password);
  std::fill(password.begin(), password.end(), '\0');
  if (hash.empty()) return Fail(CannotStart, "the password could not be hashed");
  if (std::string why = tf::WritePasswordFile(c.passwordFile, hash); !why.empty()) return Fail(CannotStart, why);
  std::fprintf(stderr, "%s: the password is kept (hashed) in %s\n", Name, c.passwordFile.c_str());
  return 0;
}

// Reads all of a file, byte for byte. An empty file gives true and empty text; on false, the
// callers take the reason from errno.
bool ReadWholeFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

// Checks everything that can be checked before the port is opened, then starts the server and
// waits for a signal. The steps return Refused or CannotStart as the help text lists them.
int Serve(const CommandLine& c) {
  std::string clockError;
  // Tried once here because ReadMachine, which makes the clock again for each read, has nowhere to
  // report an error.
  if (!tf::ClockFromEnvironment(clockError)) return Fail(Refused, "DOS_CLOCK: " + clockError);
  std::string host;
  int port = 0;
  if (std::string why = tf::ParseListenAddress(c.listen, host, port); !why.empty())
    return Fail(Refused, c.listen + ": " + why);
  // An absolute path, free of symbolic links. realpath allocates it, so it is freed below, after
  // booksDir has taken its copy.
  char* real = realpath(c.dir.c_str(), nullptr);
  if (!real) return Fail(Refused, c.dir + ": " + std::strerror(errno));
  tf::ServerSettings settings;
  settings.booksDir = real;
  settings.requestSeconds = c.requestSeconds;
  // hardware_concurrency() may return 0 when the number is not known, so PageThreads has to take 0
  // as well.
  settings.threads = tf::PageThreads(std::thread::hardware_concurrency());
  // A page's copy of the books (megabytes on a large ledger) is made and let go on each
  // page: kept in the page thread's heap rather than mapped afresh and faulted in each
  // time. The page threads bound what is kept.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // Both limits are 32 MiB (32 << 20 = 33,554,432 bytes).
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
  std::free(real);
  if (std::string why = tf::FindBooks(settings.booksDir); !why.empty()) return Fail(Refused, why);

  bool havePassword = false;
  // A missing file is no error and leaves havePassword false. One that cannot be read, or holds
  // something else, ends the start even on loopback, rather than serving as if no password had
  // been set.
  if (std::string why = tf::ReadPasswordFile(c.passwordFile, settings.passwordHash, havePassword); !why.empty())
    return Fail(CannotStart, why);
  const bool tls = !c.cert.empty();
  // Beyond loopback the password is required first, and --trusted-network does not lift that; it
  // only stands in for TLS.
  if (!tf::IsLoopbackAddress(host)) {
    if (!havePassword)
      return Fail(Refused, "serving beyond the loopback address needs a password: set one with tfdweb --set-password");
    if (!tls && !c.trustedNetwork)
      return Fail(Refused, "serving beyond the loopback address needs TLS (--cert FILE --key FILE), "
                           "or --trusted-network to serve plain HTTP on a network you trust");
  }
  if (tls) {
    // From here on the server works with the text of both files, so the pair is checked as read,
    // not by path.
    if (!ReadWholeFile(c.cert, settings.certPem)) return Fail(CannotStart, c.cert + ": " + std::strerror(errno));
    if (!ReadWholeFile(c.key, settings.keyPem)) return Fail(CannotStart, c.key + ": " + std::strerror(errno));
    if (std::string why = tf::CheckCertificate(settings.certPem, settings.keyPem); !why.empty())
      return Fail(CannotStart, c.cert + ": " + why);
  }
  tf::Listener listener;
  if (std::string why = tf::OpenListener(host, port, tls, listener); !why.empty()) return Fail(CannotStart, why);

  // Every thread the server starts inherits the blocked signals; this one waits for them.
  sigset_t ends;
  sigemptyset(&ends);
  sigaddset(&ends, SIGINT);
  sigaddset(&ends, SIGTERM);
  // Must come before server.Start, since a thread takes its signal mask from the one that creates
  // it. A signal that arrives before sigwait stays pending and is not lost.
  pthread_sigmask(SIG_BLOCK, &ends, nullptr);
  // Writing to a connection the browser has closed would otherwise end the whole process; ignored,
  // the write fails with EPIPE instead.
  signal(SIGPIPE, SIG_IGN);
  tf::WebServer server;
  if (std::string why = server.Start(settings, listener.fd); !why.empty()) return Fail(CannotStart, why);
  std::printf("%s: the books in %s at %s\n", Name, settings.booksDir.c_str(), listener.url.c_str());
  // Standard output is fully buffered when it is a pipe or a file: without the flush, a program
  // waiting for the address, which it cannot know beforehand with port 0, would see nothing until
  // the end.
  std::fflush(stdout);
  int signal = 0;
  sigwait(&ends, &signal);
  server.Stop();
  // After Stop, because a PDF drawn later would fill the caches again.
  tf::ReleasePdfCaches();
  std::fprintf(stderr, "%s: ended by %s\n", Name, signal == SIGINT ? "SIGINT" : "SIGTERM");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const tf::ProgramHelp help{Name,
                             "tfdweb [--listen ADDR:PORT] [--cert FILE --key FILE] [--trusted-network] [DIR]",
                             "Serves the books of a Tallyfold ledger to a web browser, read-only, beside tfd.",
                             Details};
  // Answered before the command line is parsed, so help needs neither valid options nor a folder
  // with books.
  if (auto status = tf::AnswerHelpOrVersion(argc, argv, help)) return *status;
  CommandLine c;
  if (!ParseCommandLine(argc, argv, c)) return Usage();
  return c.setPassword ? SetPassword(c) : Serve(c);
}
