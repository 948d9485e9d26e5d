// Key scripts (DOS_KEYS), mutated: parsed as the programs load them, and keys chosen by
// the input written as a script in the documented form and parsed back. Whatever the
// text, the parser gives keys or one message saying where it stopped.
#include <array>
#include <cctype>

#include "tests/fuzz/fuzz_machine.h"

namespace tf {
namespace {

struct Named {
  const char* name;
  std::vector<uint8_t> keys;
};

const std::array<Named, 17> NamedKeys = {{
    {"{ENTER}", {13}}, {"{ESC}", {27}}, {"{BS}", {8}}, {"{UP}", {0, 72}}, {"{DOWN}", {0, 80}},
    {"{LEFT}", {0, 75}}, {"{RIGHT}", {0, 77}}, {"{HOME}", {0, 71}}, {"{END}", {0, 79}}, {"{DEL}", {0, 83}},
    {"{INS}", {0, 82}}, {"{PGUP}", {0, 73}}, {"{PGDN}", {0, 81}}, {"{F1}", {0, 59}}, {"{F10}", {0, 68}},
    {"{CTRL-Z}", {26}}, {"{{", {'{'}},
}};

// Each input byte picks a key: a printable character typed as itself, or a named key;
// a line end, or a comment line, goes between some of them.
void RoundTrip(const uint8_t* data, size_t size) {
  std::string script;
  std::vector<uint8_t> expected;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = data[i];
    if (b >= 0x20 && b < 0x7f && b != '{' && b != '#') {
      script += char(b);
      expected.push_back(b);
    } else if (b >= 0x80) {
      const Named& k = NamedKeys[b % NamedKeys.size()];
      std::string name = k.name;
      if (b & 0x40) {  // names are case-blind
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
      }
      script += name;
      expected.insert(expected.end(), k.keys.begin(), k.keys.end());
    } else {
      script += b % 2 ? "\n" : "\r\n# a comment {UNCLOSED\n";
    }
  }
  std::string error = "unset";
  const std::vector<uint8_t> keys = ParseKeyScript(script, &error);
  Require(error.empty(), "a script in the documented form parses");
  Require(keys == expected, "a script in the documented form types the keys it names");
}

}  // namespace
}  // namespace tf

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tf;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error = "unset";
  const std::vector<uint8_t> keys = ParseKeyScript(text, &error);
  Require(error != "unset", "the parser always says whether it stopped");
  if (error.empty()) Require(keys.size() <= size, "no key comes from nothing");

  static FuzzFolder folder;
  folder.Empty();
  folder.Put("KEYS.TXT", text);
  std::string loadError;
  const auto keyboard = LoadKeyScript(folder.path() + "/KEYS.TXT", loadError);
  Require((keyboard != nullptr) == error.empty(), "loading a script file fails where parsing it does");
  Require(keyboard == nullptr || keyboard->Remaining() == keys.size(), "a loaded script holds the parsed keys");
  Require(keyboard != nullptr || loadError.find(error) != std::string::npos, "the load names the parse error");

  tf::RoundTrip(data, size);
  return 0;
}
