/*
 * Checks a NetWare shell whose server is described by a text file. A test writes that file through
 * ShellRig, builds a request with RequestOf and a marked reply buffer with ReplyOf, and passes
 * both to Request, which returns a completion code and fills the reply. The file is read when the
 * shell is asked something, not when it is built, so a damaged file shows only at the first call:
 * a report goes to the callback and ProgramEnd is thrown.
 */
#include "platform/net/netware.h"

#include <gtest/gtest.h>

#include "platform/dos/dos.h"
#include "tests/support/test_dos.h"

namespace tf {
namespace {

using Bytes = std::vector<uint8_t>;

// One keyword to a line; a # starts a comment, and the blanks before it do not belong to the
// value. Station 5 is the caller's own connection, and 9 is a second user's. The tests below count
// on these values, among them the two connections and the levels 0 2 1.
const char* const ExampleServer =
    "server FS1                  # default file server's name\n"
    "version 3 11\n"
    "levels 0 2 1\n"
    "description Example Networks, Inc.   # company\n"
    "description v3.11 Rev. A\n"
    "description 08/01/91\n"
    "description (C) Copyright 1991\n"
    "station 5\n"
    "console yes\n"
    "connection 5 1 SUPERVISOR\n"
    "open 5 LEDGER.TFD\n"
    "connection 9 1 MARIA\n"
    "open 9 SCR.TFD\n";

// The shell's callback keeps a pointer to this object, so a rig must stay where it was built. The
// shell is declared last and therefore destroyed first, while reports and the folder still exist.
struct ShellRig {
  TempDir dir;
  std::vector<std::string> reports;
  std::unique_ptr<NetWareShell> shell;

  explicit ShellRig(std::string_view text) {
    WriteHostFile(dir.File("server.txt"), text);
    shell = std::make_unique<NetWareShell>(dir.File("server.txt"),
                                           [this](const std::string& m) { reports.push_back(m); });
  }
};

// A request buffer: the length word, then the bytes.
Bytes RequestOf(Bytes body) {
  // The length word counts the body without itself, low byte first: a body of 5 bytes starts 5, 0.
  Bytes r(2 + body.size());
  r[0] = uint8_t(body.size());
  r[1] = uint8_t(body.size() >> 8);
  std::copy(body.begin(), body.end(), r.begin() + 2);
  return r;
}

// A reply buffer of `room` after the length word, filled with a mark so that bytes the
// shell did not write show; `extra` bytes of the same mark follow the room.
Bytes ReplyOf(size_t room, size_t extra = 0) {
  // The extra bytes are real memory that the length word does not admit to, so a write beyond the
  // stated room changes a mark instead of going unseen.
  Bytes r(2 + room + extra, 0xEE);
  r[0] = uint8_t(room);
  r[1] = uint8_t(room >> 8);
  return r;
}

// The offset counts from behind the length word, hence the 2. The text ends at the first NUL;
// without one the full width is returned.
std::string TextAt(const Bytes& reply, size_t at, size_t width) {
  std::string s(reinterpret_cast<const char*>(reply.data()) + 2 + at, width);
  return s.substr(0, s.find('\0'));
}

TEST(NetWareShellTest, WithoutAServerFileNoShellIsLoaded) {
  NetWareShell shell("");
  EXPECT_FALSE(shell.IpxAnswers());
  EXPECT_EQ(shell.GetConnectionNumber(), 0);
  EXPECT_EQ(shell.GetDefaultConnectionId(), 0);
  EXPECT_EQ(shell.GetServerNameTable()[0][0], 0);
  Bytes reply = ReplyOf(128);
  EXPECT_EQ(shell.Request(RequestOf({17}), reply), NetWareNoServer);
}

TEST(NetWareShellTest, PresenceConnectionNumberAndNameTable) {
  ShellRig rig(ExampleServer);
  EXPECT_TRUE(rig.shell->IpxAnswers());
  EXPECT_EQ(rig.shell->GetConnectionNumber(), 5);
  // Connection ids count from 1 while the table's slots count from 0, so id 1 belongs to the name
  // in table[0].
  EXPECT_EQ(rig.shell->GetDefaultConnectionId(), 1);
  EXPECT_EQ(rig.shell->GetPreferredConnectionId(), 0);
  const NetWareServerNameTable table = rig.shell->GetServerNameTable();
  EXPECT_EQ(std::string(table[0].data()), "FS1");
  for (int slot = 1; slot < NetWareServerSlots; ++slot) EXPECT_EQ(table[slot][0], 0) << slot;
  EXPECT_TRUE(rig.reports.empty());
}

TEST(NetWareShellTest, ServerDescriptionStringsOneAfterTheOther) {
  ShellRig rig(ExampleServer);
  // The NULs are added one by one because a NUL inside a literal would cut the string short. The
  // four texts of 22, 12, 8 and 18 characters come to 64 bytes with them.
  const std::string strings =
      std::string("Example Networks, Inc.") + '\0' + "v3.11 Rev. A" + '\0' + "08/01/91" + '\0' +
      "(C) Copyright 1991" + '\0';
  Bytes reply = ReplyOf(512);
  ASSERT_EQ(rig.shell->Request(RequestOf({201}), reply), NetWareOk);
  EXPECT_EQ(std::string(reply.begin() + 2, reply.begin() + 2 + strings.size()), strings);
  EXPECT_EQ(reply[0] | reply[1] << 8, 512);  // the room word is the caller's

  // Exactly the room the strings need is enough; one byte less is refused untouched.
  Bytes exact = ReplyOf(strings.size(), 4);
  EXPECT_EQ(rig.shell->Request(RequestOf({201}), exact), NetWareOk);
  // The four bytes behind the room keep their mark, so the last NUL was the last byte written.
  EXPECT_EQ(Bytes(exact.end() - 4, exact.end()), Bytes(4, 0xEE));
  Bytes small = ReplyOf(strings.size() - 1);
  EXPECT_EQ(rig.shell->Request(RequestOf({201}), small), NetWareReplyTooSmall);
  EXPECT_EQ(Bytes(small.begin() + 2, small.end()), Bytes(strings.size() - 1, 0xEE));
}

TEST(NetWareShellTest, MissingDescriptionsAreEmptyStrings) {
  ShellRig rig("server FS1\ndescription Acme\n");
  Bytes reply = ReplyOf(512);
  ASSERT_EQ(rig.shell->Request(RequestOf({201}), reply), NetWareOk);
  // Four strings are sent whatever the file gives: Acme with its NUL, then one NUL for each of the
  // three that are missing, 8 bytes in all.
  EXPECT_EQ(Bytes(reply.begin() + 2, reply.begin() + 10), (Bytes{'A', 'c', 'm', 'e', 0, 0, 0, 0}));
}

TEST(NetWareShellTest, ServerInformationFields) {
  ShellRig rig(ExampleServer);
  Bytes reply = ReplyOf(128);
  ASSERT_EQ(rig.shell->Request(RequestOf({17}), reply), NetWareOk);
  EXPECT_EQ(TextAt(reply, 0, 48), "FS1");
  EXPECT_EQ(reply[2 + 48], 3);   // version
  EXPECT_EQ(reply[2 + 49], 11);  // subversion
  // Numbers inside a reply have the high byte first, unlike the length word in front of it. The 2
  // counts connections 5 and 9 of the example file.
  EXPECT_EQ(reply[2 + 52] << 8 | reply[2 + 53], 2);  // connections in use, big-endian
  EXPECT_EQ(reply[2 + 56], 0);   // revision
  EXPECT_EQ(reply[2 + 57], 2);   // SFT level
  EXPECT_EQ(reply[2 + 58], 1);   // TTS level
  // The reply needs the full 128 bytes; a room one byte smaller is refused.
  Bytes small = ReplyOf(127);
  EXPECT_EQ(rig.shell->Request(RequestOf({17}), small), NetWareReplyTooSmall);

  ShellRig bare("server FS2\n");  // levels default to 0 0 0
  Bytes plain = ReplyOf(128);
  ASSERT_EQ(bare.shell->Request(RequestOf({17}), plain), NetWareOk);
  EXPECT_EQ(Bytes(plain.begin() + 2 + 48, plain.begin() + 2 + 50), Bytes(2, 0));
  EXPECT_EQ(Bytes(plain.begin() + 2 + 56, plain.begin() + 2 + 59), Bytes(3, 0));
}

TEST(NetWareShellTest, ConnectionInformation) {
  ShellRig rig("connection 7 258 maria\nconnection 100 1 LAST\n");
  struct Case {
    uint8_t number;
    uint8_t code;
    unsigned type;
    std::string name;
  };
  // Type 258 is 1 and 2 as bytes, so swapped bytes would read as 513 and fail. Numbers 1 to 100
  // are valid: 8 is not listed and still answers, with type 0 and no name, while 0 and 101 lie
  // outside and are refused.
  for (const Case& c : {Case{7, NetWareOk, 258, "maria"}, Case{100, NetWareOk, 1, "LAST"},
                        Case{8, NetWareOk, 0, ""}, Case{0, NetWareNoSuchConnection, 0, ""},
                        Case{101, NetWareNoSuchConnection, 0, ""}}) {
    Bytes reply = ReplyOf(62);
    ASSERT_EQ(rig.shell->Request(RequestOf({22, c.number}), reply), c.code) << int(c.number);
    if (c.code != NetWareOk) continue;
    EXPECT_EQ(unsigned(reply[2 + 4] << 8 | reply[2 + 5]), c.type) << int(c.number);
    EXPECT_EQ(TextAt(reply, 6, 48), c.name);
    EXPECT_EQ(reply[2 + 53], 0);  // the name's field ends in a NUL
  }
  Bytes small = ReplyOf(61);
  EXPECT_EQ(rig.shell->Request(RequestOf({22, 7}), small), NetWareReplyTooSmall);
}

// File i becomes open record i of connection 3, so a name in a reply tells which record it came
// from.
std::string ManyFiles(int count) {
  std::string text = "connection 3 1 PAT\n";
  for (int i = 1; i <= count; ++i) text += "open 3 F" + std::to_string(i) + ".DAT\n";
  return text;
}

// The open-files request: subfunction, connection (big-endian), last record (big-endian).
Bytes OpenFilesRequest(unsigned connection, unsigned lastRecord) {
  // The two numbers go high byte first, although RequestOf puts the length word in front low byte
  // first.
  return RequestOf({219, uint8_t(connection >> 8), uint8_t(connection), uint8_t(lastRecord >> 8),
                    uint8_t(lastRecord)});
}

TEST(NetWareShellTest, OpenFilesComeInRepliesOf21ByteRecordsWithTheNextRecord) {
  ShellRig rig(ManyFiles(30));
  // 512 bytes hold (512 - 3) / 21 = 24 records: files 1-24, next request record 24.
  Bytes first = ReplyOf(512);
  // A last record of 0 asks from the start. The reply opens with three bytes, the next record in
  // two and the count in one; record i then starts at 3 + 21 * i, with its name 7 bytes in.
  ASSERT_EQ(rig.shell->Request(OpenFilesRequest(3, 0), first), NetWareOk);
  EXPECT_EQ(first[2] << 8 | first[3], 24);
  EXPECT_EQ(first[4], 24);
  for (int i = 0; i < 24; ++i) {
    EXPECT_EQ(TextAt(first, 3 + 21 * i + 7, 14), "F" + std::to_string(i + 1) + ".DAT") << i;
  }
  // The rest, 25-30, and no more (next 0).
  Bytes second = ReplyOf(512);
  // The next record of one reply is handed back as the last record of the following request; 24
  // therefore continues with file 25. A next record of 0 ends the chain.
  ASSERT_EQ(rig.shell->Request(OpenFilesRequest(3, 24), second), NetWareOk);
  EXPECT_EQ(second[2] << 8 | second[3], 0);
  EXPECT_EQ(second[4], 6);
  EXPECT_EQ(TextAt(second, 3 + 7, 14), "F25.DAT");
  EXPECT_EQ(TextAt(second, 3 + 21 * 5 + 7, 14), "F30.DAT");
  EXPECT_EQ(second[2 + 3 + 21 * 6], 0xEE);  // nothing written after the last record

  // A room of 3 + 2 * 21 holds two; 23 bytes cannot hold one record.
  Bytes two = ReplyOf(45);
  // Continuing after record 26 brings files 27 and 28. Two more remain, so the next record is 28
  // and not 0.
  ASSERT_EQ(rig.shell->Request(OpenFilesRequest(3, 26), two), NetWareOk);
  EXPECT_EQ(two[2] << 8 | two[3], 28);
  EXPECT_EQ(two[4], 2);
  EXPECT_EQ(TextAt(two, 3 + 21 + 7, 14), "F28.DAT");
  Bytes none = ReplyOf(23);
  EXPECT_EQ(rig.shell->Request(OpenFilesRequest(3, 0), none), NetWareReplyTooSmall);
}

TEST(NetWareShellTest, OpenFilesOfIdleAndUnusedConnections) {
  ShellRig rig("connection 3 1 PAT\nopen 3 A.TXT\nconnection 4 1 IDLE\n");
  // Connection 4 is listed without files and 50 is not listed at all; both are valid numbers and
  // get an empty list, not an error.
  for (unsigned connection : {4u, 50u}) {
    Bytes reply = ReplyOf(512);
    ASSERT_EQ(rig.shell->Request(OpenFilesRequest(connection, 0), reply), NetWareOk);
    EXPECT_EQ(reply[4], 0);
    EXPECT_EQ(reply[2] << 8 | reply[3], 0);
  }
  Bytes beyond = ReplyOf(512);  // a last record past the end: nothing more
  ASSERT_EQ(rig.shell->Request(OpenFilesRequest(3, 9), beyond), NetWareOk);
  EXPECT_EQ(beyond[4], 0);
  // 0x0103 has 3 as its low byte, which is a listed connection. Looking at that byte alone would
  // return its files, so the refusal shows that both bytes count.
  for (unsigned connection : {0u, 101u, 0x0103u}) {
    Bytes reply = ReplyOf(512);
    EXPECT_EQ(rig.shell->Request(OpenFilesRequest(connection, 0), reply), NetWareNoSuchConnection);
  }
}

TEST(NetWareShellTest, ConsolePrivilegesAndThePreferredServer) {
  ShellRig yes("console YES\n");
  ShellRig no("console no\n");
  // This request answers through its completion code alone, so a room of zero is enough.
  Bytes reply = ReplyOf(0);
  EXPECT_EQ(yes.shell->Request(RequestOf({200}), reply), NetWareOk);
  EXPECT_EQ(no.shell->Request(RequestOf({200}), reply), NetWareNoConsoleRights);
  // Only slot 1 holds a server.
  yes.shell->SetPreferredConnectionId(2);
  EXPECT_EQ(yes.shell->GetPreferredConnectionId(), 2);
  EXPECT_EQ(yes.shell->Request(RequestOf({200}), reply), NetWareNoServer);
  yes.shell->SetPreferredConnectionId(1);
  EXPECT_EQ(yes.shell->Request(RequestOf({200}), reply), NetWareOk);
  // Ending the job clears the preferred id back to 0 and raises the count of ended jobs.
  yes.shell->EndOfJob();
  EXPECT_EQ(yes.shell->GetPreferredConnectionId(), 0);
  EXPECT_EQ(yes.shell->JobsEnded(), 1);
}

TEST(NetWareShellTest, RequestsThatDoNotFitAreRefused) {
  ShellRig rig(ExampleServer);
  struct Case {
    const char* what;
    Bytes request;
    Bytes reply;
    uint8_t code;
  };
  // The buffers lie about their size in several ways. {2, 0, 17} claims two bytes where one
  // follows, and the reply {200, 0, ...} claims a room of 200 with two bytes behind it. The shell
  // has to compare these words with the real buffer sizes before it uses them.
  const std::vector<Case> cases = {
      {"no length word", {17}, ReplyOf(128), NetWareBadRequest},
      {"length past the buffer", {2, 0, 17}, ReplyOf(128), NetWareBadRequest},
      {"length zero", {0, 0, 17}, ReplyOf(128), NetWareBadRequest},
      {"length wrong for the subfunction", RequestOf({17, 0}), ReplyOf(128), NetWareBadRequest},
      {"open files with four bytes", RequestOf({219, 0, 5, 0}), ReplyOf(512), NetWareBadRequest},
      {"unknown subfunction", RequestOf({99}), ReplyOf(128), NetWareBadRequest},
      {"room past the buffer", RequestOf({17}), Bytes{200, 0, 0xEE, 0xEE}, NetWareReplyTooSmall},
      {"no room word", RequestOf({200}), Bytes{0}, NetWareReplyTooSmall},
  };
  // Each case is copied, since Request may write into the reply; comparing with the copy made
  // before the call shows that a refusal leaves the buffer untouched.
  for (Case c : cases) {
    const Bytes before = c.reply;
    EXPECT_EQ(rig.shell->Request(c.request, c.reply), c.code) << c.what;
    EXPECT_EQ(c.reply, before) << c.what;
  }
}

TEST(NetWareShellTest, ADamagedServerFileEndsTheProgramNamingFileAndLine) {
  // The name fields in replies are 48 bytes including the NUL, so one character more than these 47
  // no longer fits.
  const std::string name47(47, 'N');
  struct Case {
    std::string text;
    int line;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"server FS1\n\n# note\nbogus 1\n", 4, "unknown word \"bogus\""},
      {"station 101\n", 1, "station"},
      {"station 0\n", 1, "station"},
      {"version 3\n", 1, "version"},
      {"version 256 0\n", 1, "version"},
      {"server " + name47 + "N\n", 1, "server name"},
      {"connection 5 1 " + name47 + "X\n", 1, "object name"},
      {"connection 5 0 JO\n", 1, "connection"},
      {"connection 5 1 JO\nopen 5 ABCDEFGH.TXTX\n", 2, "file name"},
      {"connection 5 1 JO\nopen 6 A.TXT\n", 2, "connection 6, which is not listed"},
      {"connection 5 1 JO\nconnection 5 1 AL\n", 2, "given twice"},
      {"station 1\nstation 2\n", 2, "given twice"},
      {"console maybe\n", 1, "console"},
      {"description a\ndescription b\ndescription c\ndescription d\ndescription e\n", 5,
       "more than four"},
      {"description " + std::string(81, 'x') + "\n", 1, "description"},
      {"server F\x01S\n", 1, "server name"},
  };
  for (const Case& c : cases) {
    ShellRig rig(c.text);
    // No expected status is -1, so a call that returns without ending the program fails the check.
    int status = -1;
    try {
      rig.shell->GetConnectionNumber();
    } catch (const ProgramEnd& end) {
      status = end.code;
    }
    EXPECT_EQ(status, NetWareFileStatus) << c.text;
    // Stops the test when there is no report, as the lines below read the first one.
    ASSERT_EQ(rig.reports.size(), 1u) << c.text;
    const std::string& m = rig.reports[0];
    EXPECT_NE(m.find(rig.dir.File("server.txt") + ", line " + std::to_string(c.line) + ": "),
              std::string::npos)
        << m;
    EXPECT_NE(m.find(c.says), std::string::npos) << m;
  }
}

TEST(NetWareShellTest, AMissingServerFileIsNamed) {
  TempDir dir;
  std::string report;
  NetWareShell shell(dir.File("nowhere.txt"), [&](const std::string& m) { report = m; });
  // A shell with a file name counts as present even when that file does not exist; the missing
  // file comes to light with the first request that needs it.
  EXPECT_TRUE(shell.IpxAnswers());
  Bytes reply = ReplyOf(0);
  EXPECT_THROW(shell.Request(RequestOf({200}), reply), ProgramEnd);
  // Searching backwards from position 0 tests for a prefix, so further text may follow the
  // message.
  EXPECT_EQ(report.rfind("NETWARE_SERVER file " + dir.File("nowhere.txt") + ": cannot be read", 0), 0u)
      << report;
}

TEST(NetWareShellTest, AFileOver1MiBIsRefused) {
  // The #, 1022 letters and the line end make 1024 bytes, and 1024 such lines make 1048576,
  // exactly the limit. The second rig adds a single line end to go one byte over.
  const std::string comment = "#" + std::string(1022, 'c') + "\n";  // 1 KiB a line
  std::string text;
  for (int i = 0; i < 1024; ++i) text += comment;
  ShellRig exact(text);
  // The file has comments only and names no station, so the connection number is 0 and nothing is
  // thrown.
  EXPECT_EQ(exact.shell->GetConnectionNumber(), 0);  // 1 MiB exactly is read
  ShellRig over(text + "\n");
  EXPECT_THROW(over.shell->GetConnectionNumber(), ProgramEnd);
  ASSERT_EQ(over.reports.size(), 1u);
  EXPECT_EQ(over.reports[0], "NETWARE_SERVER file " + over.dir.File("server.txt") + ": is larger than 1 MiB");
}

TEST(NetWareShellTest, TheFileIsReadAfreshForEachRequest) {
  ShellRig rig("station 5\n");
  EXPECT_EQ(rig.shell->GetConnectionNumber(), 5);
  // Same shell, new contents: an answer kept from the first call would still be 5.
  WriteHostFile(rig.dir.File("server.txt"), "station 6\n");
  EXPECT_EQ(rig.shell->GetConnectionNumber(), 6);
}

TEST(NetWareShellTest, KeywordsAreCaseBlindAndNamesKeepTheirCase) {
  // The lines end in CR LF here; the CR must not become part of a name.
  ShellRig rig("SERVER Fs1\r\nConnection 2 1 MaRiA # comment\r\nOPEN 2 a.b\r\n");
  EXPECT_EQ(std::string(rig.shell->GetServerNameTable()[0].data()), "Fs1");
  Bytes reply = ReplyOf(62);
  ASSERT_EQ(rig.shell->Request(RequestOf({22, 2}), reply), NetWareOk);
  EXPECT_EQ(TextAt(reply, 6, 48), "MaRiA");
}

}  // namespace
}  // namespace tf
