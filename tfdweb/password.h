// The web view's password, kept only as an Argon2id hash (libargon2) in a file of its
// own, readable by its owner alone.
#pragma once
#include <string>

namespace tf {

// Where the password is kept when no --password-file is given:
// $XDG_CONFIG_HOME/tfdweb/password, else ~/.config/tfdweb/password.
std::string DefaultPasswordFile();

// The encoded hash of a new password, with a fresh salt; empty when it cannot be made.
std::string HashPassword(const std::string& password);
bool PasswordMatches(const std::string& encodedHash, const std::string& password);

// Writes the hash in a new file put in place of the old one (mode 0600, its folder
// made when missing). Empty text, else why not.
std::string WritePasswordFile(const std::string& path, const std::string& encodedHash);
// Reads the hash: empty text, else why not; `exists` false when there is no file.
std::string ReadPasswordFile(const std::string& path, std::string& encodedHash, bool& exists);

}  // namespace tf
