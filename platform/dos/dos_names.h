// The form of a DOS file name: an optional drive letter, a path from the root or from
// the drive's current directory, and 8.3 components.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tf {

struct DosName {
  bool dosForm = false;   // false: a host path, used as given
  char drive = 0;         // upper-case letter, 0 when none was given
  bool fromRoot = false;  // starts with a backslash
  std::vector<std::string> components;
};

DosName ParseDosName(std::string_view name);
bool IsDosComponent(std::string_view component);
bool EqualsCaseBlind(std::string_view a, std::string_view b);
// Drive number (0 = A) a name refers to: its letter, else the default drive.
int DriveNumberOf(std::string_view name, char defaultDrive);

}  // namespace tf
