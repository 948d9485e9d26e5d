// The emulated file server behind the NetWare shell: the server file's parser and the
// answers to the shell's requests, built only from what the file says.
#include "platform/net/netware.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>

#include "platform/dos/dos.h"

namespace tf {

namespace {

// Load reads in chunks and stops once the text is longer than this.
constexpr size_t ServerFileMaxBytes = 1 << 20;  // far beyond any real server's file
constexpr size_t MaxFilesPerConnection = 65535;  // "last record" is a 16-bit number
constexpr size_t ServerInformationBytes = 128;
constexpr size_t ConnectionInformationBytes = 62;
constexpr size_t OpenFilesHeaderBytes = 3;
constexpr size_t FileNameMax = 12;
constexpr size_t DescriptionStrings = 4;

// Counting '\r' as blank lets files with CR LF line ends parse. '\n' is absent because
// ParseServerFile has already split on it.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Folds ASCII letters only, so that keywords do not depend on the locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The words are views into line and stay valid only as long as its text does. Runs of blanks never
// yield an empty word.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

bool ParseNumber(std::string_view word, unsigned low, unsigned high, unsigned& value) {
  // Six digits reach at most 999999, so the sum cannot overflow. Leading zeros count towards the
  // six.
  if (word.empty() || word.size() > 6) return false;
  // The result is overwritten even when the word turns out bad, so callers use it only after
  // success.
  value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + unsigned(c - '0');
  }
  return value >= low && value <= high;
}

// Printable ASCII only, so that names and texts mean the same bytes on every locale.
bool Printable(std::string_view text, bool spacesAllowed) {
  for (char c : text) {
    // Going through uint8_t puts bytes from 128 up above 126, where a signed char would make them
    // negative.
    const auto b = uint8_t(c);
    if (b < 32 || b > 126 || (b == ' ' && !spacesAllowed)) return false;
  }
  return true;
}

// Replaces unprintable bytes with '?', so that a damaged file cannot put control characters into
// the fault message.
std::string Quoted(std::string_view word) {
  std::string out = "\"";
  for (char c : word) out += Printable(std::string_view(&c, 1), true) ? c : '?';
  return out + "\"";
}

// One line's parse; the fault text stays empty when the line is good.
class ServerFileParser {
 public:
  // Line never clears this, so the caller must stop at the first line that sets it.
  std::string fault;
  ServerDescription server;
  // Kept so that a file opened on an unlisted connection can be reported at its own line once the
  // whole text has been read.
  std::vector<std::pair<int, int>> openLines;  // (line, connection) of every open line

  // Cuts the comment, splits the rest into words and hands them to the handler for the first word,
  // in either case. Empty lines and lines with only a comment are accepted.
  void Line(std::string_view line, int lineNumber) {
    // The cut applies to every line, so a description cannot contain '#'.
    const size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    const std::vector<std::string_view> w = Words(line);
    if (w.empty()) return;
    const std::string_view key = w[0];
    if (SameWord(key, "server")) return Server(w);
    if (SameWord(key, "version")) return Version(w);
    if (SameWord(key, "levels")) return Levels(w);
    // Gets the line instead of the words, because the spacing inside a description is kept.
    if (SameWord(key, "description")) return Description(line);
    if (SameWord(key, "station")) return Station(w);
    if (SameWord(key, "console")) return Console(w);
    if (SameWord(key, "connection")) return Connection(w);
    if (SameWord(key, "open")) return Open(w, lineNumber);
    fault = "unknown word " + Quoted(key);
  }

 private:
  // Records the keyword and fails on its second use. It guards the lines that set a single value,
  // where a later line would otherwise silently replace an earlier one.
  bool Once(const char* word) {
    if (!seen_.insert(word).second) {
      fault = std::string(word) + " given twice";
      return false;
    }
    return true;
  }

  // Copies the word to out only if it passes. An empty word needs no check here, as Words does not
  // produce any.
  bool Name(std::string_view word, size_t maxLength, const char* what, std::string& out) {
    if (word.size() > maxLength || !Printable(word, false)) {
      fault = std::string(what) + " " + Quoted(word) + " is not 1 to " + std::to_string(maxLength) +
              " printable characters";
      return false;
    }
    out = std::string(word);
    return true;
  }

  bool Numbers(const std::vector<std::string_view>& w, size_t count, unsigned high,
               std::vector<unsigned>& out, const char* expected) {
    out.assign(count, 0);
    // The keyword itself is w[0], so "version 3 12" has three words for a count of 2. A wrong
    // number of words stops the loop before it could index past the end of w.
    bool good = w.size() == count + 1;
    for (size_t i = 0; good && i < count; ++i) good = ParseNumber(w[i + 1], 0, high, out[i]);
    if (!good) fault = std::string("expected ") + expected;
    return good;
  }

  void Server(const std::vector<std::string_view>& w) {
    if (w.size() != 2) {
      fault = "expected: server NAME";
      return;
    }
    // One byte of the fixed name field is kept for the terminating zero.
    if (Once("server")) Name(w[1], NetWareNameBytes - 1, "server name", server.name);
  }

  void Version(const std::vector<std::string_view>& w) {
    std::vector<unsigned> n;
    // Once runs only when the numbers are good, so the two checks never overwrite each other's
    // fault.
    if (!Numbers(w, 2, 255, n, "version VERSION SUBVERSION, each 0-255") || !Once("version")) return;
    server.version = uint8_t(n[0]);
    server.subversion = uint8_t(n[1]);
  }

  void Levels(const std::vector<std::string_view>& w) {
    std::vector<unsigned> n;
    if (!Numbers(w, 3, 255, n, "levels REVISION SFT TTS, each 0-255") || !Once("levels")) return;
    server.revision = uint8_t(n[0]);
    server.sftLevel = uint8_t(n[1]);
    server.ttsLevel = uint8_t(n[2]);
  }

  void Description(std::string_view line) {
    std::string_view text = Trim(line);
    // Line has already matched the first word, so dropping the keyword's length works in any mix
    // of cases: "  Description Main  hall " becomes "Main  hall". The keyword alone gives an empty
    // description, which still takes one of the four places.
    text.remove_prefix(std::string_view("description").size());
    text = Trim(text);
    if (server.descriptions.size() == DescriptionStrings) {
      fault = "more than four descriptions";
    } else if (text.size() > NetWareDescriptionMax || !Printable(text, true)) {
      fault = "a description is up to " + std::to_string(NetWareDescriptionMax) +
              " printable characters";
    } else {
      server.descriptions.emplace_back(text);
    }
  }

  void Station(const std::vector<std::string_view>& w) {
    unsigned n = 0;
    if (w.size() != 2 || !ParseNumber(w[1], 1, NetWareMaxConnection, n)) {
      fault = "expected: station NUMBER (1-100)";
    } else if (Once("station")) {
      server.station = uint8_t(n);
    }
  }

  void Console(const std::vector<std::string_view>& w) {
    if (w.size() != 2 || !(SameWord(w[1], "yes") || SameWord(w[1], "no"))) {
      fault = "expected: console yes, or console no";
    } else if (Once("console")) {
      server.consolePrivileges = SameWord(w[1], "yes");
    }
  }

  void Connection(const std::vector<std::string_view>& w) {
    unsigned number = 0, type = 0;
    // Type 0 is not allowed because objectType 0 marks a connection that is not listed.
    if (w.size() != 4 || !ParseNumber(w[1], 1, NetWareMaxConnection, number) ||
        !ParseNumber(w[2], 1, 65535, type)) {
      fault = "expected: connection NUMBER (1-100) TYPE (1-65535) NAME";
      return;
    }
    // Connection numbers start at 1 and index the table directly, so no line can fill entry 0. The
    // entry may already hold files from earlier open lines, and these are kept.
    ServerConnection& c = server.connections[number];
    if (c.objectType != 0) {
      fault = "connection " + std::to_string(number) + " given twice";
      return;
    }
    if (!Name(w[3], NetWareNameBytes - 1, "object name", c.objectName)) return;
    // Set last, so that the connection counts as listed only once its name has been accepted.
    c.objectType = uint16_t(type);
  }

  // The connection may be listed further down, so a missing one is no fault here; ParseServerFile
  // checks that at the end. Repeated names are stored as separate open files, in file order.
  void Open(const std::vector<std::string_view>& w, int lineNumber) {
    unsigned number = 0;
    if (w.size() != 3 || !ParseNumber(w[1], 1, NetWareMaxConnection, number)) {
      fault = "expected: open CONNECTION (1-100) FILENAME";
      return;
    }
    std::vector<std::string>& files = server.connections[number].openFiles;
    if (files.size() == MaxFilesPerConnection) {
      fault = "more than " + std::to_string(MaxFilesPerConnection) + " files open on connection " +
              std::to_string(number);
      return;
    }
    std::string name;
    if (!Name(w[2], FileNameMax, "file name", name)) return;
    files.push_back(std::move(name));
    openLines.emplace_back(lineNumber, int(number));
  }

  std::set<std::string> seen_;
};

// High byte first: 300 is stored as 01 2C. Bits above the low sixteen are dropped.
void PutBig16(std::span<uint8_t> out, size_t at, unsigned value) {
  out[at] = uint8_t(value >> 8);
  out[at + 1] = uint8_t(value);
}

unsigned Big16(std::span<const uint8_t> in, size_t at) { return unsigned(in[at]) << 8 | in[at + 1]; }

// Clears the whole field and copies at most width - 1 bytes, so the text always ends in a zero. A
// width of 0 would make the limit wrap, so the field needs at least one byte.
void PutText(std::span<uint8_t> out, size_t at, size_t width, std::string_view text) {
  std::memset(out.data() + at, 0, width);
  std::memcpy(out.data() + at, text.data(), std::min(text.size(), width - 1));
}

uint8_t ServerInformation(const ServerDescription& s, std::span<uint8_t> out) {
  // Checked before any write, so a reply that is too small is left untouched.
  if (out.size() < ServerInformationBytes) return NetWareReplyTooSmall;
  unsigned inUse = 0;
  // A connection counts as in use when it has an object type, which entry 0 never gets.
  for (const ServerConnection& c : s.connections) inUse += c.objectType != 0 ? 1 : 0;
  std::memset(out.data(), 0, ServerInformationBytes);
  PutText(out, 0, NetWareNameBytes, s.name);
  out[48] = s.version;
  out[49] = s.subversion;
  PutBig16(out, 50, NetWareMaxConnection);  // connections supported
  PutBig16(out, 52, inUse);
  PutBig16(out, 54, 1);  // volumes supported
  out[56] = s.revision;
  out[57] = s.sftLevel;
  out[58] = s.ttsLevel;
  // The file tells only the present state, so the peak equals the number in use.
  PutBig16(out, 59, inUse);  // peak connections used
  return NetWareOk;
}

// A number outside the table is an error, but a valid number that is not listed succeeds with a
// reply of all zeros.
uint8_t ConnectionInformation(const ServerDescription& s, unsigned number, std::span<uint8_t> out) {
  if (number < 1 || number > NetWareMaxConnection) return NetWareNoSuchConnection;
  if (out.size() < ConnectionInformationBytes) return NetWareReplyTooSmall;
  const ServerConnection& c = s.connections[number];
  std::memset(out.data(), 0, ConnectionInformationBytes);
  if (c.objectType != 0) {
    // The object identifier is this server's own numbering: one object per connection.
    PutBig16(out, 2, number);
    PutBig16(out, 4, c.objectType);
    PutText(out, 6, NetWareNameBytes, c.objectName);
  }
  return NetWareOk;  // bytes 54-60, the login time, stay zero: the file keeps none
}

// Gives the list in pages. The caller starts with lastRecord 0 and passes back the number from the
// start of each reply until that is 0. With five files and room for two, the replies hold records
// 0-1, 2-3 and 4, and return 2, 4 and 0.
uint8_t OpenFiles(const ServerDescription& s, unsigned number, unsigned lastRecord,
                  std::span<uint8_t> out) {
  if (number < 1 || number > NetWareMaxConnection) return NetWareNoSuchConnection;
  if (out.size() < OpenFilesHeaderBytes + NetWareOpenFileRecordBytes) return NetWareReplyTooSmall;
  const std::vector<std::string>& files = s.connections[number].openFiles;
  // The count field is a single byte, so a reply holds at most 255 records however large the room
  // is. The size check above guarantees room for at least one, without which the paging could not
  // advance.
  const size_t perReply =
      std::min<size_t>((out.size() - OpenFilesHeaderBytes) / NetWareOpenFileRecordBytes, 255);
  // A start beyond the list is pulled back to its end, giving an empty last page instead of a
  // wrapped subtraction.
  const size_t first = std::min<size_t>(lastRecord, files.size());
  const size_t count = std::min(perReply, files.size() - first);
  const size_t next = first + count < files.size() ? first + count : 0;
  PutBig16(out, 0, unsigned(next));
  out[2] = uint8_t(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = OpenFilesHeaderBytes + i * NetWareOpenFileRecordBytes;
    std::memset(out.data() + at, 0, NetWareOpenFileRecordBytes);
    out[at] = 1;  // task number
    PutText(out, at + 7, NetWareFileNameBytes, files[first + i]);
  }
  return NetWareOk;
}

// Sends exactly four zero-terminated strings, with empty ones for those the file lacks. For "A"
// and "BC" the size is 2 + 3 + 1 + 1 = 7 bytes. The total is worked out first, so nothing is
// written when it does not fit.
uint8_t DescriptionStringsReply(const ServerDescription& s, std::span<uint8_t> out) {
  size_t need = 0;
  for (size_t i = 0; i < DescriptionStrings; ++i) {
    need += (i < s.descriptions.size() ? s.descriptions[i].size() : 0) + 1;
  }
  if (out.size() < need) return NetWareReplyTooSmall;
  size_t at = 0;
  for (size_t i = 0; i < DescriptionStrings; ++i) {
    const std::string_view text = i < s.descriptions.size() ? std::string_view(s.descriptions[i]) : "";
    std::memcpy(out.data() + at, text.data(), text.size());
    at += text.size();
    out[at++] = 0;
  }
  return NetWareOk;
}

}  // namespace

// Parses line by line and stops at the first fault, setting faultLine, counted from 1, and fault.
// If all is well neither is touched.
std::optional<ServerDescription> ParseServerFile(std::string_view text, int& faultLine,
                                                 std::string& fault) {
  ServerFileParser parser;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const size_t end = text.find('\n');
    // On a last line without a newline, end is npos and substr takes the rest.
    parser.Line(text.substr(0, end), lineNumber);
    if (!parser.fault.empty()) {
      faultLine = lineNumber;
      fault = parser.fault;
      return std::nullopt;
    }
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  // Runs after all lines, since a connection may be listed below its open files. The first
  // offending open line in the file is the one reported.
  for (const auto& [line, number] : parser.openLines) {
    if (parser.server.connections[number].objectType == 0) {
      faultLine = line;
      fault = "a file for connection " + std::to_string(number) + ", which is not listed";
      return std::nullopt;
    }
  }
  // The move is spelled out because a member of a local object is not moved from implicitly.
  return std::move(parser.server);
}

NetWareShell::NetWareShell(std::string serverFile, Reporter reporter)
    : serverFile_(std::move(serverFile)), reporter_(std::move(reporter)) {
  // An empty reporter is replaced here, so Load can call it without a check.
  if (!reporter_) {
    reporter_ = [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); };
  }
}

// Reads and parses the file anew on each call, so an edit takes effect with the next request and
// nothing is cached. An unreadable or faulty file is reported and ends the program, so callers
// need not handle a failure; the function has no return after EndProgram and relies on it not
// coming back.
ServerDescription NetWareShell::Load() {
  std::string text;
  std::ifstream in(serverFile_, std::ios::binary);
  std::string problem;
  if (!in) {
    problem = std::string("cannot be read: ") + std::strerror(errno);
  } else {
    char chunk[16384];
    // The last, partly filled chunk makes read fail but still has a nonzero gcount, so it is
    // appended; the next round gets 0 and ends the loop. The text may pass the limit by up to one
    // chunk, which the check below then reports.
    while (text.size() <= ServerFileMaxBytes && in.read(chunk, sizeof chunk).gcount() > 0) {
      text.append(chunk, size_t(in.gcount()));
    }
    if (in.bad()) problem = "cannot be read";
    if (text.size() > ServerFileMaxBytes) problem = "is larger than 1 MiB";
  }
  int line = 0;
  std::optional<ServerDescription> server;
  if (problem.empty()) {
    server = ParseServerFile(text, line, problem);
    if (server) return std::move(*server);
  }
  std::string message = "NETWARE_SERVER file " + serverFile_;
  // The line stays 0 when the file could not be read or was too large, so only parse faults name
  // one.
  if (line > 0) message += ", line " + std::to_string(line);
  reporter_(message + ": " + problem);
  EndProgram(NetWareFileStatus);
}

// The file is read only if IpxAnswers(); otherwise the answer is 0 and a bad file goes unnoticed.
uint8_t NetWareShell::GetConnectionNumber() { return IpxAnswers() ? Load().station : 0; }

NetWareServerNameTable NetWareShell::GetServerNameTable() {
  NetWareServerNameTable table{};
  // Without an answer the table stays all zeros, again without reading the file.
  if (!IpxAnswers()) return table;
  const std::string name = Load().name;
  // The one server takes the first slot, which is the connection 1 that Request accepts. The byte
  // left over keeps the name terminated.
  std::memcpy(table[0].data(), name.data(), std::min(name.size(), NetWareNameBytes - 1));
  return table;
}

// Both buffers begin with a two-byte length, low byte first, that does not count itself. The
// request's tells how long the body is, the reply's how much room the caller offers; the latter is
// left as it was. The lengths are checked before the server slot, so a malformed request is
// reported as such on any slot.
uint8_t NetWareShell::Request(std::span<const uint8_t> request, std::span<uint8_t> reply) {
  if (!IpxAnswers()) return NetWareNoServer;
  if (request.size() < 2) return NetWareBadRequest;
  const size_t length = size_t(request[0]) | size_t(request[1]) << 8;
  // The body needs at least the subfunction byte read below. A buffer longer than the stated
  // length is accepted and the excess ignored.
  if (length == 0 || length > request.size() - 2) return NetWareBadRequest;
  if (reply.size() < 2) return NetWareReplyTooSmall;
  const size_t room = size_t(reply[0]) | size_t(reply[1]) << 8;
  if (room > reply.size() - 2) return NetWareReplyTooSmall;
  const std::span<const uint8_t> in = request.subspan(2, length);
  const std::span<uint8_t> out = reply.subspan(2, room);
  // A preferred server of 0 means none is set, and the default connection is used.
  const uint8_t slot = preferredId_ != 0 ? preferredId_ : GetDefaultConnectionId();
  if (slot != 1) return NetWareNoServer;

  const uint8_t subfunction = in[0];
  // Lengths must match exactly and include the subfunction byte. Each case checks this before
  // Load, so a malformed request never reads the file.
  auto expect = [&](size_t bytes) { return in.size() == bytes; };
  switch (subfunction) {
    case NetWareGetServerInformation:
      if (!expect(1)) return NetWareBadRequest;
      return ServerInformation(Load(), out);
    case NetWareCheckConsolePrivileges:
      if (!expect(1)) return NetWareBadRequest;
      return Load().consolePrivileges ? NetWareOk : NetWareNoConsoleRights;
    case NetWareGetConnectionInformation:
      if (!expect(2)) return NetWareBadRequest;
      return ConnectionInformation(Load(), in[1], out);
    case NetWareGetConnectionsOpenFiles:
      if (!expect(5)) return NetWareBadRequest;
      // The body is the subfunction, the connection in bytes 1-2 and the last record in bytes 3-4,
      // both high byte first, unlike the length in front.
      return OpenFiles(Load(), Big16(in, 1), Big16(in, 3), out);
    case NetWareGetServerDescriptionStrings:
      if (!expect(1)) return NetWareBadRequest;
      return DescriptionStringsReply(Load(), out);
    default:
      return NetWareBadRequest;
  }
}

// With the preference back at 0, the next Request falls back on GetDefaultConnectionId().
void NetWareShell::EndOfJob() {
  // The job's preferred server goes with it.
  preferredId_ = 0;
  ++jobsEnded_;
}

// Puts the length in front of the body in the layout Request expects: a body of five bytes starts
// with 05 00. The length has sixteen bits, so the body must not exceed 65535 bytes.
std::vector<uint8_t> NetWareRequestBuffer(std::initializer_list<uint8_t> body) {
  std::vector<uint8_t> request(2 + body.size());
  request[0] = uint8_t(body.size());
  request[1] = uint8_t(body.size() >> 8);
  std::copy(body.begin(), body.end(), request.begin() + 2);
  return request;
}

// The stated room leaves out the two length bytes: a room of 128 gives 130 bytes, starting with 80
// 00. As with the request, the room must fit in sixteen bits.
std::vector<uint8_t> NetWareReplyBuffer(size_t room) {
  std::vector<uint8_t> reply(2 + room, 0);
  reply[0] = uint8_t(room);
  reply[1] = uint8_t(room >> 8);
  return reply;
}

std::string NetWareServerFileFromEnvironment() {
  const char* value = std::getenv("NETWARE_SERVER");
  // A std::string must not be built from a null pointer, so an unset variable becomes an empty
  // string, and callers cannot tell it from one set to nothing.
  return value != nullptr ? value : "";
}

}  // namespace tf
