// The control block, the adapter-status area and the node status datagrams, against
// the published layouts written out here.
#include <gtest/gtest.h>

#include <cstddef>

#include "platform/net/netbios.h"
#include "tests/support/nbt_peer.h"

namespace tf {
namespace {

// Compares control blocks, datagrams and status areas with literal bytes and offsets, so a changed
// layout fails here. Replies come from FakeResponder::Reply, are damaged where a case needs it,
// and reach ParseNodeStatusReply through the span that Bytes makes. The area tests build their
// NetbiosName lists by hand, which keeps FillAdapterStatus apart from the parser. Bytes only views
// its argument, so the string must outlive the span.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(NcbLayout, FieldsSitAtThePublishedOffsets) {
  EXPECT_EQ(sizeof(Ncb), 64u);
  EXPECT_EQ(offsetof(Ncb, returnCode), 1u);
  EXPECT_EQ(offsetof(Ncb, bufferAddress), 4u);
  EXPECT_EQ(offsetof(Ncb, bufferLength), 8u);
  EXPECT_EQ(offsetof(Ncb, callName), 10u);
  EXPECT_EQ(offsetof(Ncb, name), 26u);
  EXPECT_EQ(offsetof(Ncb, postRoutine), 44u);
  EXPECT_EQ(offsetof(Ncb, adapter), 48u);
  EXPECT_EQ(offsetof(Ncb, commandComplete), 49u);
  Ncb ncb;
  SetNcbBufferLength(ncb, 384);
  EXPECT_EQ(ncb.bufferLength[0], 0x80);  // 384 = 0x0180, low byte first
  EXPECT_EQ(ncb.bufferLength[1], 0x01);
}

TEST(NodeStatusRequest, IsTheHeaderTheStarNameAndTheStatusQuestion) {
  // The length 12 is needed: without it the string would end at the first zero byte, after two
  // bytes.
  std::string expected("\x12\x34\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00", 12);
  expected += '\x20';
  expected += "CK" + std::string(30, 'A');  // '*' = 0x2A: 'A'+2, 'A'+10; then zeros
  // The first zero ends the name; type 0x0021 and class 0x0001 follow, high byte first. The whole
  // request is 12 + 1 + 32 + 5 = 50 bytes.
  expected += std::string("\x00\x00\x21\x00\x01", 5);
  const auto request = NodeStatusRequest(0x1234);
  EXPECT_EQ(std::string(request.begin(), request.end()), expected);
}

TEST(NodeStatusReply, TakesTheNamesInOrderWithTheirGroupBit) {
  std::string group = NetbiosNameBytes("WG", 0x1E);
  std::string reply = FakeResponder::Reply(7, {NetbiosNameBytes("ALPHA"), group});
  // Entries start at 57, after the count byte at 56, and take 18 bytes each: 16 of name, 2 of
  // flags. So this is byte 57 + 18 + 16 = 91.
  reply[57 + 18 + 16] = char(0x84);  // the second name's flags: group, active
  std::vector<NetbiosName> names;
  ASSERT_EQ(ParseNodeStatusReply(Bytes(reply), 7, names), NodeStatusParse::OK);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(std::string(names[0].bytes.begin(), names[0].bytes.end()), NetbiosNameBytes("ALPHA"));
  EXPECT_FALSE(names[0].group);
  EXPECT_EQ(std::string(names[1].bytes.begin(), names[1].bytes.end()), group);
  EXPECT_TRUE(names[1].group);
}

TEST(NodeStatusReply, RefusesWhatIsNotAWholeReplyToThisRequest) {
  const std::string good = FakeResponder::Reply(7, {NetbiosNameBytes("ALPHA"), NetbiosNameBytes("BETA")});
  auto with = [&](size_t at, char value) {
    std::string d = good;
    d[at] = value;
    return d;
  };
  struct Case {
    const char* what;
    std::string datagram;
    NodeStatusParse expected;
  };
  // Offsets in the reply: id 0-1, flags 2-3, answer count 6-7, name length 12, name letters 13-44,
  // type 46-47, data length 54-55, name count 56. The 56-byte case stops just before the count,
  // and the last one 5 bytes into the second entry.
  const std::vector<Case> cases = {
      {"header and name only", good.substr(0, 56), NodeStatusParse::Short},
      {"another request's id", with(1, 8), NodeStatusParse::WrongId},
      {"a request, not a reply", with(2, 0x04), NodeStatusParse::NotAReply},
      {"an error code", with(3, 0x03), NodeStatusParse::NotAReply},
      {"no answer record", with(7, 0), NodeStatusParse::Malformed},
      {"name of another length", with(12, 0x1F), NodeStatusParse::Malformed},
      {"name letter past P", with(20, 'Q'), NodeStatusParse::Malformed},
      {"a name record, not status", with(47, 0x20), NodeStatusParse::Malformed},
      {"data longer than the datagram", with(54, 0x10), NodeStatusParse::Malformed},
      {"more names than its data holds", with(56, 40), NodeStatusParse::Malformed},
      {"names cut off", good.substr(0, 57 + 18 + 5), NodeStatusParse::Malformed},
  };
  for (const Case& c : cases) {
    // The list starts with three names, so finding it empty proves that a refused reply clears
    // what was there.
    std::vector<NetbiosName> names(3);
    EXPECT_EQ(ParseNodeStatusReply(Bytes(c.datagram), 7, names), c.expected) << c.what;
    EXPECT_TRUE(names.empty()) << c.what;
  }
}

TEST(AdapterStatusArea, UnitIdCountAndEntriesWhereTheLayoutPutsThem) {
  std::vector<NetbiosName> names(2);
  names[0].bytes = {'A', 'L', 'P', 'H', 'A', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0};
  names[1].bytes.fill('W');
  names[1].group = true;
  std::array<uint8_t, 384> area;
  area.fill(0xEE);
  EXPECT_EQ(FillAdapterStatus(9, names, area), NetbiosOK);
  EXPECT_EQ(std::vector<uint8_t>(area.begin(), area.begin() + 6), (std::vector<uint8_t>{0, 0, 0, 0, 0, 9}));
  EXPECT_EQ(area[58], 2);
  EXPECT_EQ(area[59], 0);
  EXPECT_EQ(std::string(area.begin() + 60, area.begin() + 76), std::string("ALPHA          \0", 16));
  EXPECT_EQ(area[76], 2);     // name number
  EXPECT_EQ(area[77], 0x04);  // registered
  // The second entry starts at 60 + 18 = 78 and its flags are at 78 + 16, so 95 is their high
  // byte. Two entries end at 60 + 2 * 18 = 96.
  EXPECT_EQ(area[78 + 17], 0x84);  // registered group name
  EXPECT_EQ(area[96], 0xEE);  // nothing after the last entry
}

TEST(AdapterStatusArea, NeverWritesPastTheCallersLength) {
  std::vector<NetbiosName> names(20);
  struct Case {
    size_t length;
    size_t entries;  // the count the area says
    uint8_t code;
  };
  // Only whole entries after the 60 bytes in front count: (384 - 60) / 18 = 18 and (100 - 60) / 18
  // = 2, while 40 bytes hold none.
  for (const Case& c : {Case{384, 18, NetbiosIncomplete}, Case{100, 2, NetbiosIncomplete},
                        Case{40, 0, NetbiosIncomplete}}) {
    std::array<uint8_t, 512> memory;
    memory.fill(0xEE);
    EXPECT_EQ(FillAdapterStatus(1, names, std::span(memory).first(c.length)), c.code) << c.length;
    for (size_t i = c.length; i < memory.size(); ++i) {
      ASSERT_EQ(memory[i], 0xEE) << c.length << " " << i;
    }
    // A 40-byte area ends before offset 58, where memory still holds the fill byte and no count.
    if (c.length > 58) {
      EXPECT_EQ(memory[58], c.entries) << c.length;
    }
  }
}

TEST(StationName, CapitalsPaddedWithSpacesAndSuffixZero) {
  NetbiosName name;
  ASSERT_TRUE(MakeStationName("ws-05", name));
  EXPECT_EQ(std::string(name.bytes.begin(), name.bytes.end()), std::string("WS-05          \0", 16));
  // The second name has 16 characters, one too many, because the sixteenth byte is the suffix.
  for (const char* bad : {"", "SIXTEEN-LETTERS!", "*STAR", "TAB\tNAME", "SP ACE"}) {
    EXPECT_FALSE(MakeStationName(bad, name)) << bad;
  }
}

}  // namespace
}  // namespace tf
