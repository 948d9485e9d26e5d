// The layout of the source tree as DESIGN.md gives it: every source folder named there
// with a line on what it holds, no folder named that is not there, and arrows that only
// run downward (a room includes only itself and the rooms listed above it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string SourceDir() {
  const char* dir = std::getenv("TF_SOURCE_DIR");
  return dir != nullptr ? dir : ".";
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct LayoutSection {
  std::vector<std::string> rooms;   // in order, ground floor first
  std::vector<std::string> beside;  // folders that are not rooms (scripts, tests)
};

// The folder names of "- `NAME/` — what it holds" lines: those before "Beside them:"
// are the rooms, those after it the rest. A line without its description is not taken.
LayoutSection ReadLayoutSection(const std::string& design) {
  LayoutSection layout;
  const size_t start = design.find("\n## Layout\n");
  if (start == std::string::npos) return layout;
  const size_t end = design.find("\n## ", start + 1);
  std::istringstream lines(design.substr(start, end - start));
  bool beside = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Beside them", 0) == 0) beside = true;
    if (line.rfind("- `", 0) != 0) continue;
    const size_t close = line.find("/` — ", 3);
    if (close == std::string::npos || line.size() <= close + 7) continue;
    (beside ? layout.beside : layout.rooms).push_back(line.substr(3, close - 3));
  }
  return layout;
}

bool IsSourceFile(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".cpp" || ext == ".h" || ext == ".sh" || p.filename() == "CMakeLists.txt";
}

// Top-level folders the repository ignores (`/NAME/` and `/NAME*/` in .gitignore): the
// builds and the demo's books, not sources.
bool IgnoredAtTop(const std::string& name, const std::string& gitignore) {
  std::istringstream lines(gitignore);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 3 || line.front() != '/' || line.back() != '/') continue;
    const std::string pattern = line.substr(1, line.size() - 2);
    if (!pattern.empty() && pattern.back() == '*') {
      if (name.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0) return true;
    } else if (name == pattern) {
      return true;
    }
  }
  return false;
}

// Every folder below the root that holds a source file, as "a/b".
std::set<std::string> SourceFolders(const fs::path& root) {
  const std::string gitignore = ReadWhole(root / ".gitignore");
  std::set<std::string> folders;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() &&
        (name.front() == '.' || (it.depth() == 0 && IgnoredAtTop(name, gitignore)))) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file() || !IsSourceFile(it->path())) continue;
    const fs::path folder = fs::relative(it->path().parent_path(), root);
    if (folder != ".") folders.insert(folder.generic_string());
  }
  return folders;
}

// The room a path lies in: the longest listed folder it starts with; -1 for none.
int RoomOf(const std::string& path, const std::vector<std::string>& rooms) {
  int found = -1;
  size_t length = 0;
  for (size_t i = 0; i < rooms.size(); ++i) {
    const std::string prefix = rooms[i] + "/";
    if (path.rfind(prefix, 0) == 0 && prefix.size() > length) {
      found = int(i);
      length = prefix.size();
    }
  }
  return found;
}

std::vector<std::string> QuotedIncludes(const std::string& text) {
  std::vector<std::string> includes;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t hash = line.find_first_not_of(" \t");
    if (hash == std::string::npos || line.compare(hash, 8, "#include") != 0) continue;
    const size_t open = line.find('"', hash);
    const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close != std::string::npos) includes.push_back(line.substr(open + 1, close - open - 1));
  }
  return includes;
}

// "FILE includes INCLUDED" for each include of a room's file that reaches a room after
// its own, or a folder that is no room at all (the tests, the benchmarks).
std::vector<std::string> UpwardIncludes(const std::map<std::string, std::string>& files,
                                        const std::vector<std::string>& rooms) {
  std::vector<std::string> upward;
  for (const auto& [path, text] : files) {
    const int own = RoomOf(path, rooms);
    if (own < 0) continue;
    for (const std::string& included : QuotedIncludes(text)) {
      if (included.find('/') == std::string::npos) continue;  // beside the file itself
      if (RoomOf(included, rooms) > own || RoomOf(included, rooms) < 0)
        upward.push_back(path + " includes " + included);
    }
  }
  return upward;
}

std::map<std::string, std::string> RoomFiles(const fs::path& root, const std::vector<std::string>& rooms) {
  std::map<std::string, std::string> files;
  for (const std::string& room : rooms) {
    if (!fs::is_directory(root / room)) continue;
    for (const auto& entry : fs::directory_iterator(root / room)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h"))
        files[room + "/" + entry.path().filename().string()] = ReadWhole(entry.path());
    }
  }
  return files;
}

TEST(Layout, DesignNamesEverySourceFolderAndNoOther) {
  const fs::path root = SourceDir();
  const LayoutSection layout = ReadLayoutSection(ReadWhole(root / "DESIGN.md"));
  ASSERT_FALSE(layout.rooms.empty()) << "DESIGN.md has no \"## Layout\" list";
  std::set<std::string> named(layout.rooms.begin(), layout.rooms.end());
  named.insert(layout.beside.begin(), layout.beside.end());
  const std::set<std::string> present = SourceFolders(root);
  for (const std::string& folder : present)
    EXPECT_TRUE(named.count(folder)) << folder << "/ holds sources but DESIGN.md's layout does not name it";
  for (const std::string& folder : named)
    EXPECT_TRUE(present.count(folder)) << "DESIGN.md's layout names " << folder << "/, which holds no sources";
}

TEST(Layout, EveryIncludeRunsDownward) {
  const fs::path root = SourceDir();
  const LayoutSection layout = ReadLayoutSection(ReadWhole(root / "DESIGN.md"));
  ASSERT_GT(layout.rooms.size(), 10u);
  EXPECT_EQ(UpwardIncludes(RoomFiles(root, layout.rooms), layout.rooms), std::vector<std::string>{});
}

TEST(Layout, TheCheckFindsAnArrowUpward) {
  const std::vector<std::string> rooms{"platform/dos", "changes", "platform/host", "store", "console"};
  const std::map<std::string, std::string> files{
      {"store/store.h", "#include <array>\n#include \"console/console.h\"\n#include \"platform/dos/files.h\"\n"},
      {"store/record_file.cpp", "#include \"store/store.h\"\n  #include \"changes/rollback.h\"\n"},
      {"platform/dos/dos.h", "#include \"platform/host/run_program.h\"\n"},
      {"console/text.cpp", "#include \"store/records.h\"\n#include \"tests/support/test_dos.h\"\n"},
      {"platform/host/terminal.cpp", "#include \"terminal.h\"\n#include \"platform/dos/dos.h\"\n"},
  };
  EXPECT_EQ(UpwardIncludes(files, rooms),
            (std::vector<std::string>{"console/text.cpp includes tests/support/test_dos.h",
                                      "platform/dos/dos.h includes platform/host/run_program.h",
                                      "store/store.h includes console/console.h"}));
}

TEST(Layout, TheSectionIsReadAsWritten) {
  const std::string design =
      "# D\n\n## Layout\n\nIntro.\n\n- `platform/dos/` — the DOS machine.\n- `store/` — the store.\n"
      "- `half/` —\n\nBeside them:\n\n- `tests/` — the tests.\n\n## Next\n\n- `later/` — not here.\n";
  const LayoutSection layout = ReadLayoutSection(design);
  EXPECT_EQ(layout.rooms, (std::vector<std::string>{"platform/dos", "store"}));
  EXPECT_EQ(layout.beside, std::vector<std::string>{"tests"});
}

}  // namespace
