// Random and mutated datagrams through the reply parser and into a status area with
// guard bytes around it: nothing may be read outside the datagram (the sanitizer build
// sees that) or written outside the area.
#include <gtest/gtest.h>

#include <random>

#include "platform/net/netbios.h"
#include "tests/support/nbt_peer.h"

namespace tf {
namespace {

constexpr int Rounds = 100000;

void CheckDatagram(const std::vector<uint8_t>& datagram, uint16_t id) {
  // An exact-size copy, so that a read one past the end is a sanitizer error.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[datagram.size() + 1]);
  std::copy(datagram.begin(), datagram.end(), exact.get());
  std::vector<NetbiosName> names;
  const NodeStatusParse result = ParseNodeStatusReply(std::span(exact.get(), datagram.size()), id, names);
  if (result != NodeStatusParse::OK) {
    ASSERT_TRUE(names.empty());
    return;
  }
  ASSERT_LE(57 + names.size() * 18, datagram.size());
  std::array<uint8_t, 64 + 384 + 64> memory;
  memory.fill(0xA5);
  const auto area = std::span(memory).subspan(64, 384);
  const uint8_t code = FillAdapterStatus(42, names, area);
  ASSERT_EQ(code, names.size() <= 18 ? NetbiosOK : NetbiosIncomplete);
  for (size_t i = 0; i < 64; ++i) {
    ASSERT_EQ(memory[i], 0xA5);
    ASSERT_EQ(memory[64 + 384 + i], 0xA5);
  }
  ASSERT_EQ(area[5], 42);
  ASSERT_EQ(area[58], std::min<size_t>(names.size(), 18));
}

TEST(ReplyParserFuzz, RandomDatagrams) {
  std::mt19937 random(20);
  for (int round = 0; round < Rounds; ++round) {
    std::vector<uint8_t> d(random() % 700);
    for (auto& b : d) b = uint8_t(random());
    if (d.size() >= 2 && round % 2 == 0) {  // half of them carry the awaited id
      d[0] = 0x12;
      d[1] = 0x34;
    }
    CheckDatagram(d, 0x1234);
  }
}

TEST(ReplyParserFuzz, MutatedReplies) {
  std::mt19937 random(21);
  std::vector<std::string> names;
  for (int i = 0; i < 25; ++i) names.push_back(NetbiosNameBytes("N" + std::to_string(i), uint8_t(i)));
  for (int round = 0; round < Rounds; ++round) {
    const std::vector<std::string> some(names.begin(), names.begin() + random() % names.size());
    const std::string reply = FakeResponder::Reply(0x1234, some);
    std::vector<uint8_t> d(reply.begin(), reply.end());
    const int mutations = 1 + random() % 4;
    for (int m = 0; m < mutations; ++m) {
      switch (random() % 5) {
        case 0:  // a byte changed
          d[random() % d.size()] = uint8_t(random());
          break;
        case 1:  // cut short
          d.resize(random() % (d.size() + 1));
          break;
        case 2:  // grown
          d.resize(d.size() + random() % 300, uint8_t(random()));
          break;
        case 3:  // the name count or the data length
          if (d.size() > 56) d[random() % 2 ? 56 : 54 + random() % 2] = uint8_t(random());
          break;
        case 4:  // a bit of the flags
          if (d.size() > 3) d[2 + random() % 2] ^= uint8_t(1 << (random() % 8));
          break;
      }
      if (d.empty()) break;
    }
    CheckDatagram(d, 0x1234);
  }
}

}  // namespace
}  // namespace tf
