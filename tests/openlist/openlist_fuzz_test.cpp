// Random and mutated server files through the shell and OPENLIST, and random request
// and reply buffers through the shell. Meant for the sanitizer build, where a read or
// write past a buffer ends the test. TF_FUZZ_RUNS sets how many cases each test tries
// (default 300), TF_FUZZ_SEED the seed of the first (default 1).
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <random>

#include "tests/openlist/openlist_rig.h"

namespace tf {
namespace {

// Feeds generated server files to the shell and the listing, and generated buffers to
// NetWareShell::Request, to see that bad input ends in a proper report or code. Each case has its
// own Fuzzer, seeded with the base seed plus the number of the run, so a seed shown in a failure
// can be run alone with TF_FUZZ_SEED and one run. For files, ParseServerFile is asked separately
// whether the text is good, and that decides which outcome is expected. A setting that is not a
// number is read as 0.
int Setting(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

const std::string Seed =
    "server FS1\nversion 3 11\nlevels 0 2 1\ndescription Example Networks, Inc.\n"
    "description v3.11 Rev. A\nstation 5\nconsole yes\n"
    "connection 1 1 SUPERVISOR\nopen 1 SYS.LOG\n"
    "connection 5 1 MARIA\nopen 5 LEDGER.TFD\nopen 5 INDEX.TFD\nopen 5 SCR.TFD\n"
    "connection 9 1 TOMAS\nconnection 100 65535 LAST\nopen 100 A\n";

// Many of these sit on either side of a limit, such as 100 and 101 or 65535 and 65536. 4294967297
// is 2^32 + 1, which would turn into 1 if cut to 32 bits. The zero byte is built by length, since
// as a plain literal it would be an empty string.
const std::vector<std::string> Words = {
    "server", "version", "levels", "description", "station", "console", "connection", "open",
    "yes", "no", "0", "1", "2", "5", "9", "10", "99", "100", "101", "255", "256", "65535",
    "65536", "4294967297", "-1", "FS1", "#", "MARIA", std::string(47, 'N'), std::string(48, 'N'),
    "ABCDEFGH.TXT", "ABCDEFGH.TXTX", "\xFE", std::string(1, '\0'), "\t", "\r"};

// All choices come from one generator, so adding or moving a draw changes the rest of the case for
// a given seed. The distributions may also give other values with another standard library.
struct Fuzzer {
  std::mt19937 random;
  explicit Fuzzer(unsigned seed) : random(seed) {}

  // Gives 0 to n - 1. For n of 0 it gives 0, as n - 1 would wrap round to the largest size_t.
  size_t Below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(random); }
  const std::string& Word() { return Words[Below(Words.size())]; }

  std::string Number(unsigned high) { return std::to_string(Below(high) + 1); }

  // Lines of the file's own form, at most one of them spoilt by a word of any kind.
  std::string RandomFile() {
    std::vector<std::string> lines;
    if (Below(5) != 0) lines.push_back("server FS" + Number(9));
    if (Below(5) != 0) lines.push_back("version " + Number(4) + " " + Number(20));
    if (Below(5) != 0) lines.push_back("station " + Number(30));
    if (Below(5) != 0) lines.push_back(Below(4) ? "console yes" : "console no");
    for (size_t d = Below(5); d > 0; --d) lines.push_back("description text " + Number(99));
    // Shuffled so that no connection number comes twice in a file. The loop below uses the places
    // from at most 39 down to 1.
    std::vector<int> numbers(NetWareMaxConnection);
    for (int i = 0; i < NetWareMaxConnection; ++i) numbers[size_t(i)] = i + 1;
    std::shuffle(numbers.begin(), numbers.end(), random);
    for (size_t c = Below(40); c > 0; --c) {
      const std::string number = std::to_string(numbers[c]);
      lines.push_back("connection " + number + " " + Number(3) + " User" + Number(99));
      // One connection in four may have up to 59 files, enough for several pages; the others have
      // at most two.
      for (size_t f = Below(4) == 0 ? Below(60) : Below(3); f > 0; --f) {
        lines.push_back("open " + number + " FILE" + Number(999) + ".DAT");
      }
    }
    if (!lines.empty() && Below(2) == 0) {  // one line spoilt, or not
      std::string& line = lines[Below(lines.size())];
      line = Below(2) ? line + " " + Word() : Word() + " " + line;
    }
    std::string text;
    for (const std::string& line : lines) text += line + (Below(20) == 0 ? " # note\n" : "\n");
    return text;
  }

  std::string Mutated() {
    std::string text = Seed;
    if (Below(3) == 0) {  // many files on one connection, across replies and pages
      for (size_t i = 0; i < Below(80); ++i) text += "open 5 F" + std::to_string(i) + "\n";
    }
    const size_t mutations = 1 + Below(3);
    // Ends early once the text is empty, because the cases below need a valid position in it.
    for (size_t m = 0; m < mutations && !text.empty(); ++m) {
      const size_t at = Below(text.size());
      switch (Below(6)) {
        case 0: text[at] = char(Below(256)); break;
        case 1: text.insert(at, Word()); break;
        case 2: text.erase(at, Below(20)); break;
        case 3: text.insert(at, " "); break;
        // Puts a copy of the line in front of itself. In "a\nbb\n" with at = 3, the line runs from
        // 2 to 4, and the result is "a\nbb\nbb\n". If at is the last line end, from equals the
        // size and nothing is inserted.
        case 4: {  // a line again
          const size_t start = text.rfind('\n', at);
          const size_t from = start == std::string::npos ? 0 : start + 1;
          const size_t end = text.find('\n', from);
          text.insert(from, text.substr(from, end == std::string::npos ? std::string::npos : end - from + 1));
          break;
        }
        default: text.resize(at); break;
      }
    }
    return text;
  }
};

TEST(OpenlistFuzzTest, ServerFilesNeverBreakTheShellOrTheListing) {
  const int runs = Setting("TF_FUZZ_RUNS", 300);
  const unsigned seed = unsigned(Setting("TF_FUZZ_SEED", 1));
  for (int run = 0; run < runs; ++run) {
    Fuzzer fuzz(seed + unsigned(run));
    const std::string text = fuzz.Below(2) == 0 ? fuzz.RandomFile() : fuzz.Mutated();
    OpenlistRig rig(text);
    // At most two keys, so a long listing may run out of them and stop at the prompt, which is
    // accepted below.
    for (size_t k = fuzz.Below(3); k > 0; --k) rig.backend.FeedBytes("k");
    const int status = rig.Run();
    int line = 0;
    std::string fault;
    // Parsed again apart from the shell, which also gives the line and the fault that the shell's
    // report must contain.
    const bool good = ParseServerFile(text, line, fault).has_value();
    SCOPED_TRACE("seed " + std::to_string(seed + unsigned(run)));
    if (good) {
      EXPECT_EQ(status, 0);
      EXPECT_TRUE(rig.reports.empty());
      const std::string& out = rig.backend.output;
      // The first ending fits both the summary and the message that there is no network, since a
      // good file may lack a station.
      EXPECT_TRUE(out.ends_with(".\n") || out.ends_with("Press any key to continue...")) << out;
    } else {
      EXPECT_EQ(status, NetWareFileStatus);
      ASSERT_EQ(rig.reports.size(), 1u);
      EXPECT_EQ(rig.reports[0], "NETWARE_SERVER file " + rig.ServerFile() + ", line " +
                                    std::to_string(line) + ": " + fault);
      EXPECT_EQ(rig.backend.output, "");
    }
  }
}

TEST(OpenlistFuzzTest, RandomBuffersNeverGoPastTheirSpans) {
  const int runs = Setting("TF_FUZZ_RUNS", 300);
  const unsigned seed = unsigned(Setting("TF_FUZZ_SEED", 1));
  std::string server = Seed;
  // With its three from Seed, connection 5 now has 63 open files, too many for the smaller reply
  // buffers.
  for (int i = 0; i < 60; ++i) server += "open 5 G" + std::to_string(i) + "\n";
  OpenlistRig rig(server);
  const uint8_t subfunctions[] = {17, 22, 200, 201, 219, 0, 255};
  for (int run = 0; run < runs * 10; ++run) {
    Fuzzer fuzz(seed + unsigned(run));
    // Exactly sized buffers: the sanitizer sees a byte past either.
    std::vector<uint8_t> request(fuzz.Below(9));
    for (uint8_t& b : request) b = uint8_t(fuzz.Below(256));
    if (request.size() >= 3) {
      // Bytes 0 and 1 hold the length of what follows, low byte first. Half the time it is right,
      // otherwise a number from 0 to 7 that may not match the buffer.
      request[0] = uint8_t(fuzz.Below(2) == 0 ? request.size() - 2 : fuzz.Below(8));
      request[1] = 0;
      request[2] = subfunctions[fuzz.Below(sizeof subfunctions)];
    }
    std::vector<uint8_t> reply(fuzz.Below(600));
    for (uint8_t& b : reply) b = uint8_t(fuzz.Below(256));
    if (reply.size() >= 2 && fuzz.Below(2) == 0) {
      // The caller states the room after the first two bytes. It is either exact or up to 699, so
      // it may promise more than the buffer has, such as 650 in a reply of 302 bytes.
      const size_t room = fuzz.Below(2) == 0 ? reply.size() - 2 : fuzz.Below(700);
      reply[0] = uint8_t(room);
      reply[1] = uint8_t(room >> 8);
    }
    const std::vector<uint8_t> before = reply;
    const uint8_t code = rig.shell->Request(request, reply);
    SCOPED_TRACE("seed " + std::to_string(seed + unsigned(run)));
    if (code != NetWareOk) {
      // A refused request must leave the reply as it was, down to the last byte.
      EXPECT_EQ(reply, before);
    } else {
      ASSERT_GE(reply.size(), 2u);
      EXPECT_EQ(reply[0], before[0]);
      EXPECT_EQ(reply[1], before[1]);
      const size_t room = size_t(reply[0]) | size_t(reply[1]) << 8;
      // Nothing may change past the stated room or the end of the buffer, whichever comes first.
      // With 102 bytes and a room of 40, bytes 42 to 101 must be as before; with a room of 650
      // nothing is left to compare.
      EXPECT_TRUE(std::equal(reply.begin() + 2 + std::min(room, reply.size() - 2), reply.end(),
                             before.begin() + 2 + std::min(room, reply.size() - 2)));
    }
  }
}

}  // namespace
}  // namespace tf
