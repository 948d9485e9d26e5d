/*
 * Turns a password into an Argon2id string, keeps that string as the one line of a file, and
 * checks a typed password against it. What HashPassword returns goes to WritePasswordFile, and
 * ReadPasswordFile hands the same line back for PasswordMatches. The string carries its own salt
 * and costs, so hashes already kept still verify after the constants here change. File errors come
 * back as text, empty on success.
 */
#include "tfdweb/password.h"

#include <argon2.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace tf {

namespace {

// OWASP's smallest Argon2id setting: 19 MiB, two passes, one lane.
constexpr uint32_t TimeCost = 2, MemoryKiB = 19 * 1024, Lanes = 1, SaltBytes = 16, HashBytes = 32;

}  // namespace

std::string DefaultPasswordFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // A variable set to nothing counts as unset. With neither variable the path is relative to the
  // working folder: ./.config/tfdweb/password.
  if (config && *config) {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : ".") + "/.config";
  }
  return base + "/tfdweb/password";
}

std::string HashPassword(const std::string& password) {
  uint8_t salt[SaltBytes];
  if (getrandom(salt, sizeof salt, 0) != ssize_t(sizeof salt)) return {};
  const size_t length = argon2_encodedlen(TimeCost, MemoryKiB, Lanes, SaltBytes, HashBytes, Argon2_id);
  std::vector<char> encoded(length);
  if (argon2id_hash_encoded(TimeCost, MemoryKiB, Lanes, password.data(), password.size(), salt, sizeof salt, HashBytes,
                            encoded.data(), encoded.size()) != ARGON2_OK)
    return {};
  return std::string(encoded.data());
}

bool PasswordMatches(const std::string& encodedHash, const std::string& password) {
  // One check at a time keeps the memory the checks take bounded, whoever asks.
  static std::mutex checking;
  const std::lock_guard<std::mutex> hold(checking);
  return argon2id_verify(encodedHash.c_str(), password.data(), password.size()) == ARGON2_OK;
}

std::string WritePasswordFile(const std::string& path, const std::string& encodedHash) {
  const std::filesystem::path p(path);
  std::error_code error;
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), error);
  if (error) return p.parent_path().string() + ": " + error.message();
  // Written beside the target, so that rename stays within one file system and swaps the whole
  // file at once: a reader finds the old line or the new one, not a part.
  const std::string temporary = path + ".new";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return temporary + ": " + std::strerror(errno);
  const std::string line = encodedHash + "\n";
  const bool written = ::write(fd, line.data(), line.size()) == ssize_t(line.size()) && ::fsync(fd) == 0;
  // Saved before close, which may set errno itself.
  const int writeErrno = errno;
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    const std::string why = std::strerror(written ? errno : writeErrno);
    ::unlink(temporary.c_str());
    return path + ": " + why;
  }
  return {};
}

std::string ReadPasswordFile(const std::string& path, std::string& encodedHash, bool& exists) {
  exists = false;
  std::ifstream in(path);
  if (!in) {
    if (errno == ENOENT) return {};
    return path + ": " + std::strerror(errno);
  }
  // Set before the line is checked: a file with other contents gives both `exists` true and an
  // error text.
  exists = true;
  std::getline(in, encodedHash);
  if (!encodedHash.starts_with("$argon2id$")) return path + ": not a password hash that tfdweb --set-password wrote";
  return {};
}

}  // namespace tf
