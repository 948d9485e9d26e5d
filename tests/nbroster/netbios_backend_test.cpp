// The NETBIOS backend against an in-process responder on 127.0.4x.n: the commands, the
// local name table, and remote status requests with good, late and bad replies.
#include <chrono>
#include <cstring>
#include <thread>

#include "tests/nbroster/nbt_rig.h"

namespace tf {
namespace {

using namespace std::chrono_literals;

// Sends commands through Netbios::Call over loopback and checks the returned codes, the completion
// marks in the control block and the bytes of the status area. RemoteStatus builds the usual
// request: a name with the adapter number in its sixteenth byte, no-wait unless told otherwise.
// Where peers take part, they are added before Start, and the backend is made with their network
// number. A no-wait request stays at 0xFF until ServiceFor pumps its reply or its timeout through
// the backend, or a cancel ends it.
Ncb RemoteStatus(uint8_t adapter, bool wait = false) {
  Ncb ncb;
  ncb.command = NetbiosAdapterStatus | (wait ? 0 : NetbiosNoWait);
  SetNcbBufferLength(ncb, 384);
  ncb.callName[15] = adapter;
  return ncb;
}

// The deadline is looked at between Service calls, so the last call may run a little past it. The
// steady clock keeps a change of the system time from altering the wait.
void ServiceFor(Netbios& netbios, std::chrono::milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < until) netbios.Service(5);
}

TEST(NetbiosBackend, AnswersThePresenceTestAndRefusesWhatItCannotDo) {
  auto netbios = LoopbackNetbios(41, 5, "ME");
  std::array<uint8_t, 384> area{};
  struct Case {
    const char* what;
    Ncb ncb;
    size_t bufferSize;
    uint8_t code;
  };
  Ncb invalid;
  invalid.command = 127;
  Ncb unknown;
  unknown.command = 0x10;  // call: sessions are not offered
  // Number 5 is the backend's own, which would otherwise be answered, so the adapter field is the
  // one thing wrong here.
  Ncb otherAdapter = RemoteStatus(5);
  otherAdapter.adapter = 1;
  Ncb tooLong = RemoteStatus(5);
  SetNcbBufferLength(tooLong, 385);
  Ncb byName = RemoteStatus(5);
  std::memcpy(byName.callName, "SOMEONE         ", 16);
  Ncb noHost = RemoteStatus(255);
  // The cases are copied because Call writes its result into the block. The last four are no-wait
  // requests, yet a refusal is final when Call returns and does not leave 0xFF behind.
  for (Case c : {Case{"presence test", invalid, 0, 3}, Case{"unknown command", unknown, 0, 3},
                 Case{"adapter 1", otherAdapter, 384, 0x23}, Case{"length past the buffer", tooLong, 384, 0x01},
                 Case{"a name to look up", byName, 384, 0x15}, Case{"the broadcast host", noHost, 384, 0x15}}) {
    // Filled anew for each case, so that a write by one refused command cannot hide behind an
    // earlier one.
    area.fill(0xEE);
    EXPECT_EQ(netbios->Call(c.ncb, std::span(area).first(c.bufferSize)), c.code) << c.what;
    EXPECT_EQ(c.ncb.returnCode, c.code) << c.what;
    EXPECT_EQ(c.ncb.commandComplete, c.code) << c.what;
    EXPECT_EQ(area[0], 0xEE) << c.what;
  }
}

TEST(NetbiosBackend, LocalStatusComesFromTheLocalNameTableThatAddNameGrows) {
  auto netbios = LoopbackNetbios(42, 5, "me");
  Ncb add;
  add.command = NetbiosAddName;
  std::memcpy(add.name, "SECOND         \x03", 16);
  EXPECT_EQ(netbios->Call(add, {}), NetbiosOK);
  // Entries are numbered from 2: the station's own name has 2, so the first added name gets 3.
  EXPECT_EQ(add.nameNumber, 3);
  EXPECT_EQ(netbios->Call(add, {}), NetbiosDuplicateName);

  Ncb local;
  local.command = NetbiosAdapterStatus;
  SetNcbBufferLength(local, 384);
  std::memcpy(local.callName, "*               ", 16);
  std::array<uint8_t, 384> area{};
  EXPECT_EQ(netbios->Call(local, area), NetbiosOK);
  EXPECT_EQ(Text(area.data(), 6), std::string("\0\0\0\0\0\x05", 6));
  // Still two: the refused duplicate took no entry. Entries are 18 bytes long from offset 60, so
  // the second name starts at 78.
  EXPECT_EQ(area[58], 2);
  EXPECT_EQ(Text(&area[60], 16), std::string("ME             \0", 16));
  EXPECT_EQ(Text(&area[78], 16), "SECOND         \x03");

  // The permanent node name of the local adapter is the local adapter too.
  Ncb permanent = RemoteStatus(5, true);
  std::array<uint8_t, 384> again{};
  EXPECT_EQ(netbios->Call(permanent, again), NetbiosOK);
  EXPECT_EQ(again, area);

  // Sixteen names, NAME2 to NAME17, join the two already there and fill the table at 18. The
  // padding gives memcpy its sixteen bytes even after a one-digit number.
  for (int i = 2; i < 18; ++i) {
    std::memcpy(add.name, ("NAME" + std::to_string(i) + "           ").c_str(), 16);
    EXPECT_EQ(netbios->Call(add, {}), NetbiosOK) << i;
  }
  // The block still holds NAME17. With the table full this must be reported as a duplicate, so
  // that test has to come before the one for room; the same holds for the bad name below.
  EXPECT_EQ(netbios->Call(add, {}), NetbiosDuplicateName);
  std::memcpy(add.name, "ONE TOO MANY    ", 16);
  EXPECT_EQ(netbios->Call(add, {}), NetbiosNameTableFull);
  std::memcpy(add.name, "*               ", 16);
  EXPECT_EQ(netbios->Call(add, {}), NetbiosBadName);
}

TEST(NetbiosBackend, NoWaitStatusCompletesLaterWithTheUnitIdOfTheAdapterNumber) {
  FakeResponder peers(43);
  ASSERT_TRUE(peers.Add(7, FakeResponder::Replies({NetbiosNameBytes("ALPHA"), NetbiosNameBytes("WG", 0x1E)})));
  // The delay of 120 ms lies between the two checks below, at about 75 ms and 175 ms. Changing one
  // of these times means looking at the others.
  ASSERT_TRUE(peers.Add(8, FakeResponder::Replies({NetbiosNameBytes("BETA")}, 120)));
  peers.Start();
  auto netbios = LoopbackNetbios(43, 5, "ME");
  Ncb prompt = RemoteStatus(7), late = RemoteStatus(8);
  // Call returns before the replies come, so the blocks and their areas must stay in place until
  // commandComplete is no longer 0xFF.
  std::array<uint8_t, 384> promptArea{}, lateArea{};
  EXPECT_EQ(netbios->Call(prompt, promptArea), NetbiosPending);
  EXPECT_EQ(netbios->Call(late, lateArea), NetbiosPending);
  EXPECT_EQ(prompt.returnCode, 0xFF);
  EXPECT_EQ(prompt.commandComplete, 0xFF);
  ServiceFor(*netbios, 75ms);
  EXPECT_EQ(prompt.returnCode, NetbiosOK);
  EXPECT_EQ(prompt.commandComplete, NetbiosOK);
  // The responder sends 5A-5A-5A-5A-5A-5A; the adapter's number stands in its place.
  EXPECT_EQ(Text(promptArea.data(), 6), std::string("\0\0\0\0\0\x07", 6));
  EXPECT_EQ(promptArea[58], 2);
  EXPECT_EQ(Text(&promptArea[60], 16), NetbiosNameBytes("ALPHA"));
  EXPECT_EQ(Text(&promptArea[78], 16), NetbiosNameBytes("WG", 0x1E));
  EXPECT_EQ(late.commandComplete, 0xFF);  // still on its way
  ServiceFor(*netbios, 100ms);
  EXPECT_EQ(late.commandComplete, NetbiosOK);
  EXPECT_EQ(Text(&lateArea[60], 16), NetbiosNameBytes("BETA"));
  EXPECT_FALSE(netbios->AnyPending());
}

TEST(NetbiosBackend, DatagramsThatAreNoValidReplyNeverTouchTheAreaAndTheRequestTimesOut) {
  FakeResponder peers(44);
  const std::string good = FakeResponder::Reply(0, {NetbiosNameBytes("GOOD")});
  // Good replies spoilt in one way each, or sent from the wrong place. Byte 56 is the name count:
  // 0xFF there claims 255 names, or 4590 bytes, where the reply carries a single entry of 18.
  const std::vector<std::pair<const char*, FakeResponder::Behaviour>> cases = {
      {"short", FakeResponder::Sends(good.substr(0, 40))},
      {"count past the data", FakeResponder::Sends(good.substr(0, 56) + "\xFF" + good.substr(57))},
      {"from another port", FakeResponder::RepliesFrom(FakeResponder::Kind::FromOtherPort, {NetbiosNameBytes("GOOD")})},
      {"from another host", FakeResponder::RepliesFrom(FakeResponder::Kind::FromOtherHost, {NetbiosNameBytes("GOOD")})},
      {"oversized, cut off", FakeResponder::Sends(good.substr(0, 56) + "\xC8" + std::string(9000, 'X'))},
  };
  for (size_t i = 0; i < cases.size(); ++i) ASSERT_TRUE(peers.Add(int(i + 1), cases[i].second)) << cases[i].first;
  peers.Start();
  auto netbios = LoopbackNetbios(44, 50, "ME");
  std::vector<Ncb> blocks;
  std::vector<std::array<uint8_t, 384>> areas(cases.size());
  // The blocks are all in the vector before the first Call. Growing it later would move blocks
  // that the backend has yet to complete.
  for (size_t i = 0; i < cases.size(); ++i) blocks.push_back(RemoteStatus(uint8_t(i + 1)));
  for (size_t i = 0; i < cases.size(); ++i) {
    areas[i].fill(0xEE);
    netbios->Call(blocks[i], areas[i]);
  }
  // Time enough for the bad datagrams to arrive. The requests must still be pending afterwards: a
  // bad reply is dropped and does not end the wait with an error.
  ServiceFor(*netbios, 100ms);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(peers.RequestsTo(int(i + 1)), 1) << cases[i].first;
    EXPECT_EQ(blocks[i].commandComplete, 0xFF) << cases[i].first;
  }
  // A whole timeout on top of the 100 ms already spent, so that each request is past its limit.
  ServiceFor(*netbios, std::chrono::milliseconds(RemoteStatusTimeoutMs));
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(blocks[i].returnCode, NetbiosTimedOut) << cases[i].first;
    EXPECT_EQ(blocks[i].commandComplete, NetbiosTimedOut) << cases[i].first;
    EXPECT_TRUE(std::all_of(areas[i].begin(), areas[i].end(), [](uint8_t b) { return b == 0xEE; })) << cases[i].first;
  }
}

TEST(NetbiosBackend, AReplyWithMoreNamesThanTheAreaHoldsFillsItAndNoMore) {
  FakeResponder peers(45);
  std::vector<std::string> names;
  for (int i = 0; i < 30; ++i) names.push_back(NetbiosNameBytes("N" + std::to_string(i)));
  ASSERT_TRUE(peers.Add(3, FakeResponder::Replies(names)));
  peers.Start();
  auto netbios = LoopbackNetbios(45, 50, "ME");
  // With wait set, Call itself stays until the reply is in, so no ServiceFor is needed.
  Ncb ncb = RemoteStatus(3, true);
  std::array<uint8_t, 384 + 32> memory;
  memory.fill(0xEE);
  EXPECT_EQ(netbios->Call(ncb, std::span(memory).first(384)), NetbiosIncomplete);
  // An area of 384 bytes has room for (384 - 60) / 18 = 18 entries. The last one, N17, starts at
  // 60 + 17 * 18 = 366 and ends exactly at 384, where the guard bytes begin.
  EXPECT_EQ(memory[58], 18);
  EXPECT_EQ(Text(&memory[60 + 17 * 18], 16), NetbiosNameBytes("N17"));
  EXPECT_TRUE(std::all_of(memory.begin() + 384, memory.end(), [](uint8_t b) { return b == 0xEE; }));
}

TEST(NetbiosBackend, CancelEndsAPendingRequest) {
  FakeResponder peers(46);
  ASSERT_TRUE(peers.Add(3, FakeResponder::Silent()));
  peers.Start();
  auto netbios = LoopbackNetbios(46, 50, "ME");
  Ncb status = RemoteStatus(3);
  std::array<uint8_t, 384> area{};
  ASSERT_EQ(netbios->Call(status, area), NetbiosPending);
  Ncb cancel;
  cancel.command = NetbiosCancel;
  SetNcbBufferLength(cancel, 64);
  // The buffer of a cancel is the pending block itself, seen as bytes. It is not a copy, because
  // the cancelled mark has to show up in status.
  const auto target = std::span(reinterpret_cast<uint8_t*>(&status), sizeof status);
  EXPECT_EQ(netbios->Call(cancel, target), NetbiosOK);
  EXPECT_EQ(status.commandComplete, NetbiosCancelled);
  EXPECT_FALSE(netbios->AnyPending());
  // The block is complete by now, so a second cancel finds nothing to end.
  EXPECT_EQ(netbios->Call(cancel, target), NetbiosCannotCancel);
}

}  // namespace
}  // namespace tf
