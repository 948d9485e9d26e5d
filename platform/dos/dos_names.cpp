/*
 * Splits a name into drive, root flag and 8.3 components, or leaves dosForm false so that the name
 * counts as a host path. ParseDosName takes off the drive and the leading backslash, then has
 * IsDosComponent check each part between backslashes. Case is folded for ASCII letters only, and
 * components keep the case they came with.
 */
#include "platform/dos/dos_names.h"

#include <cstring>

namespace tf {

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsNameChar(char c) {
  auto b = static_cast<unsigned char>(c);
  if (b >= 128) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the string's closing zero, so a NUL character has to be ruled out
  // separately.
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0';
}

}  // namespace

bool EqualsCaseBlind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

bool IsDosComponent(std::string_view c) {
  if (c == "." || c == "..") return true;
  size_t dot = c.find('.');
  std::string_view base = c.substr(0, dot);
  // The split is at the first dot: "A.B.C" gets the extension "B.C", short enough at three
  // characters but refused below for its dot.
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : c.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  for (char ch : base) {
    if (!IsNameChar(ch)) return false;
  }
  for (char ch : ext) {
    if (!IsNameChar(ch)) return false;
  }
  return true;
}

DosName ParseDosName(std::string_view name) {
  DosName out;
  if (name.empty() || name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
    return out;
  }
  std::string_view rest = name;
  if (rest.size() >= 2 && rest[1] == ':') {
    char letter = UpperAscii(rest[0]);
    if (letter < 'A' || letter > 'Z') return out;
    out.drive = letter;
    rest.remove_prefix(2);
  }
  if (!rest.empty() && rest[0] == '\\') {
    out.fromRoot = true;
    rest.remove_prefix(1);
  }
  while (!rest.empty()) {
    size_t sep = rest.find('\\');
    std::string_view part = rest.substr(0, sep);
    // A fresh DosName drops the drive and parts gathered so far. Two backslashes in a row give an
    // empty part, refused here.
    if (!IsDosComponent(part)) return DosName{};
    // "NAME." is NAME without an extension, as DOS reads it.
    if (part.size() > 1 && part.back() == '.' && part != "..") part.remove_suffix(1);
    out.components.emplace_back(part);
    if (sep == std::string_view::npos) break;
    rest.remove_prefix(sep + 1);
    if (rest.empty()) return DosName{};  // a trailing backslash names no file
  }
  // "C:" alone also gets here, with a drive and no components.
  out.dosForm = true;
  return out;
}

int DriveNumberOf(std::string_view name, char defaultDrive) {
  if (name.size() >= 2 && name[1] == ':') {
    char letter = UpperAscii(name[0]);
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  }
  // "1:X" has no drive letter and falls through to the default.
  return UpperAscii(defaultDrive) - 'A';
}

}  // namespace tf
