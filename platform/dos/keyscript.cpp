// The key-script text of DOS_KEYS and of the tests, turned into PC key bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos/devices.h"

namespace tf {

namespace {

struct NamedKey {
  std::string_view name;
  uint8_t scan;  // extended key: 0 then this code
  uint8_t code;  // character key (when scan is 0)
};

constexpr std::array<NamedKey, 16> NamedKeys = {{
    {"ENTER", 0, 13}, {"ESC", 0, 27},  {"BS", 0, 8},    {"TAB", 0, 9},
    {"SPACE", 0, 32}, {"UP", 72, 0},   {"DOWN", 80, 0}, {"LEFT", 75, 0},
    {"RIGHT", 77, 0}, {"HOME", 71, 0}, {"END", 79, 0},  {"PGUP", 73, 0},
    {"PGDN", 81, 0},  {"INS", 82, 0},  {"DEL", 83, 0},  {"", 0, 0},
}};

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Appends the bytes of one {NAME}; false when the name is not known.
bool AppendNamedKey(std::string_view rawName, std::vector<uint8_t>& keys) {
  std::string name = Upper(rawName);
  for (const NamedKey& k : NamedKeys) {
    if (k.name.empty() || k.name != name) continue;
    if (k.scan != 0) {
      keys.push_back(0);
      keys.push_back(k.scan);
    } else {
      keys.push_back(k.code);
    }
    return true;
  }
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1]))) {
    int n = std::stoi(name.substr(1));
    bool digitsOnly = name.size() == 2 || std::isdigit(static_cast<unsigned char>(name[2]));
    if (digitsOnly && n >= 1 && n <= 10) {
      keys.push_back(0);
      keys.push_back(static_cast<uint8_t>(58 + n));
      return true;
    }
    return false;
  }
  if (name.size() == 6 && name.compare(0, 5, "CTRL-") == 0 && name[5] >= 'A' && name[5] <= 'Z') {
    keys.push_back(static_cast<uint8_t>(name[5] - 'A' + 1));
    return true;
  }
  return false;
}

// The whole file, or the errno that stopped it. A folder opens on Linux and reads as
// nothing: it is refused as a file that is not there would be.
int ReadScriptFile(const std::string& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  int reason = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  char buffer[1 << 14];
  while (reason == 0) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0 && errno != EINTR) reason = errno;
    if (got > 0) text.append(buffer, size_t(got));
  }
  ::close(fd);
  return reason;
}

}  // namespace

std::vector<uint8_t> ParseKeyScript(std::string_view text, std::string* error, std::vector<size_t>* holds) {
  std::vector<uint8_t> keys;
  bool lineStart = true;
  size_t i = 0;
  auto fail = [&](std::string message) {
    if (error) *error = std::move(message);
    return keys;
  };
  while (i < text.size()) {
    char c = text[i];
    if (c == '\n' || c == '\r') {
      lineStart = true;
      ++i;
      continue;
    }
    if (lineStart && c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    lineStart = false;
    if (c != '{') {
      keys.push_back(static_cast<uint8_t>(c));
      ++i;
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '{') {
      keys.push_back('{');
      i += 2;
      continue;
    }
    const size_t close = text.find('}', i + 1);
    // Only the name itself is searched for a line end: a long one-line script stays linear.
    if (close == std::string_view::npos ||
        text.substr(i + 1, close - i - 1).find_first_of("\r\n") != std::string_view::npos) {
      return fail("unclosed key name at offset " + std::to_string(i));
    }
    std::string_view name = text.substr(i + 1, close - i - 1);
    if (Upper(name) == "WAIT") {
      if (holds) holds->push_back(keys.size());
    } else if (!AppendNamedKey(name, keys)) return fail("unknown key name {" + std::string(name) + "}");
    i = close + 1;
  }
  if (error) error->clear();
  return keys;
}

std::unique_ptr<ScriptKeyboard> LoadKeyScript(const std::string& path, std::string& error) {
  std::string text;
  if (const int reason = ReadScriptFile(path, text); reason != 0) {
    error = "DOS_KEYS=" + path + ": cannot read the key script: " + std::strerror(reason);
    return nullptr;
  }
  std::string parseError;
  std::vector<size_t> holds;
  std::vector<uint8_t> keys = ParseKeyScript(text, &parseError, &holds);
  if (!parseError.empty()) {
    error = "DOS_KEYS=" + path + ": " + parseError;
    return nullptr;
  }
  return std::make_unique<ScriptKeyboard>(std::move(keys), std::move(holds));
}

}  // namespace tf
