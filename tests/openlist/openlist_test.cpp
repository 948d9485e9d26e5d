#include <gtest/gtest.h>

#include "tests/openlist/openlist_rig.h"

namespace tf {
namespace {

const std::string Heading =
    "\n Con  User              Files\n"
    " ----------------------------------------\n";
const std::string Prompt = "Press any key to continue...";
const std::string Usage =
    "OPENLIST - Novell Network Open File List Program V1.02a\n"
    "    Usage: OPENLIST [/?]\n";
// The start messages as they go into a pipe; a terminal hears the bell before each.
const std::string NotOnNetwork = "OPENLIST must be run on a Novell network.\n";
const std::string TooOld = "OPENLIST requires Advanced Netware V2.10 or greater.\n";
const std::string NoPrivileges = "You must have Console Privileges to run OPENLIST.\n";

// A server this station may list: version 3.11, station 5, console privileges.
std::string Server(const std::string& connections) {
  return "server FS1\nversion 3 11\nstation 5\nconsole yes\n" + connections;
}

// 23 characters before a first file name: marker, number in 3, two spaces, name in 16,
// a space; later files of a connection are indented as far.
const std::string Indent(23, ' ');

// Station 5 gets the marker because its number equals the station line. Names come out with one
// capital and files in lower case, whatever the server file holds. Connection 9 has no file, yet
// its line is still padded to the 23 columns.
TEST(OpenlistTest, ListsUsersAndTheirFilesWithTheMarkerOnThisStation) {
  OpenlistRig rig(Server(
      "connection 2 1 ADMIN\nopen 2 SYS$LOG.ERR\n"
      "connection 5 1 MARIA\nopen 5 LEDGER.TFD\nopen 5 Index.Tfd\n"
      "connection 9 1 JOHN_SMITH\n"));
  EXPECT_EQ(rig.Run(), 0);
  // Each file name brings one blank of its own after the 23 columns, so names on first and later
  // lines all start in column 25.
  EXPECT_EQ(rig.backend.output, Heading +
                                    "   2  Admin             sys$log.err\n"
                                    "\xFE  5  Maria             ledger.tfd\n" +
                                    Indent + " index.tfd\n"
                                    "   9  John_smith       \n"
                                    "3 Connections, 3 Files.\n");
  // A listing that reaches its summary ends the shell's job exactly once; leaving at the prompt
  // does not.
  EXPECT_EQ(rig.shell->JobsEnded(), 1);
}

// A three-digit number fills its field with no padding, and no line is marked because station 5 is
// not connected here.
TEST(OpenlistTest, OneConnectionWithOneFileIsSingular) {
  OpenlistRig rig(Server("connection 100 7 A\nopen 100 x\n"));
  rig.Run();
  EXPECT_EQ(rig.backend.output, Heading + " 100  A                 x\n1 Connection, 1 File.\n");
}

TEST(OpenlistTest, NoConnectionInUseShowsTheSummaryAlone) {
  // The line counter is 8 bits: 255 ("nothing shown") and one more is 0, so the
  // summary comes without a heading.
  OpenlistRig rig(Server(""));
  rig.Run();
  EXPECT_EQ(rig.backend.output, "0 Connections, 0 Files.\n");
}

// The usage is written once for each argument that asks, and the listing is then left out. In the
// second case only a-?b asks: the question mark need not stand first, while a bare slash does not
// count.
TEST(OpenlistTest, UsageOncePerAskingArgumentAndNothingElse) {
  struct Case {
    std::vector<std::string> args;
    int usages;
  };
  const std::string server = Server("connection 5 1 MARIA\n");
  for (const Case& c : {Case{{"/?", "/?"}, 2}, Case{{"x", "a-?b", "/"}, 1}, Case{{"-"}, 0}}) {
    OpenlistRig rig(server);
    EXPECT_EQ(rig.Run(c.args), 0);
    std::string expected;
    for (int i = 0; i < c.usages; ++i) expected += Usage;
    // With no argument asking, the normal listing runs; this user has no files, so only the padded
    // line appears.
    if (c.usages == 0) expected = Heading + "\xFE  5  Maria            \n1 Connection, 0 Files.\n";
    EXPECT_EQ(rig.backend.output, expected) << c.args[0];
  }
}

// The first failed check's message (with the bell on a terminal only) and, for
// standard error, the server file's line to add or change.
TEST(OpenlistTest, OnlyTheFirstFailedStartCheckIsShown) {
  struct Case {
    std::optional<std::string> server;
    std::string output, advice;  // in the advice, FILE is the server file
  };
  const std::string user = "connection 5 1 MARIA\n";
  const std::string needs = ": OPENLIST needs 2 10 or later (a line such as version 3 11)";
  const std::vector<Case> cases = {
      {std::nullopt, NotOnNetwork, "NETWARE_SERVER is not set: set it to the server file (see openlist(1))"},
      {"server FS1\nversion 1 0\nconsole no\n", NotOnNetwork,  // no station line: number 0
       "the server file FILE has no station line (station N, 1-100)"},
      {"server FS1\nversion 2 9\nstation 5\nconsole no\n" + user, TooOld, "the server file FILE gives version 2 9" + needs},
      {"server FS1\nversion 1 99\nstation 5\nconsole yes\n" + user, TooOld,
       "the server file FILE gives version 1 99" + needs},
      {"server FS1\nstation 5\nconsole yes\n" + user, TooOld, "the server file FILE has no version line" + needs},
      {"server FS1\nversion 3 0\nstation 5\n" + user, NoPrivileges,
       "the server file FILE gives this station no console privileges (add the line console yes)"},
      {"server FS1\nversion 2 10\nlevels 0 0 0\nstation 5\nconsole yes\n" + user,
       Heading + "\xFE  5  Maria            \n1 Connection, 0 Files.\n", ""},
  };
  for (const Case& c : cases) {
    const bool refused = !c.advice.empty();
    for (bool terminal : {false, refused}) {
      OpenlistRig rig(c.server ? &*c.server : nullptr);
      rig.backend.terminal = terminal;
      EXPECT_EQ(rig.Run(), 0);
      EXPECT_EQ(rig.backend.output, (terminal ? "\a" : "") + c.output) << c.server.value_or("no shell");
      std::string advice = c.advice;
      if (const size_t at = advice.find("FILE"); at != std::string::npos) advice.replace(at, 4, rig.ServerFile());
      EXPECT_EQ(rig.outcome.advice, advice);
      EXPECT_EQ(rig.shell->JobsEnded(), 1);
    }
  }
}

// The expected lower-case form of the F1.DAT style names put in the server file.
std::string FileName(int i) { return "f" + std::to_string(i) + ".dat"; }

TEST(OpenlistTest, FilesOverSeveralRepliesAndAPageFillingInsideTheConnection) {
  // 30 files: replies of 24 and 6. A page holds lines 5 to 25, 21 of them; the 22nd
  // file begins a new page that repeats the connection line start.
  std::string server = Server("connection 3 1 PAT\n");
  for (int i = 1; i <= 30; ++i) server += "open 3 F" + std::to_string(i) + ".DAT\n";
  OpenlistRig rig(server);
  // One key serves the single page break; it has to be waiting before the run starts.
  rig.backend.FeedBytes("k");
  rig.Run();
  const std::string start = "   3  Pat              ";
  // Guards the hand-typed line start, so a wrong width fails here and not as a long mismatch
  // below.
  ASSERT_EQ(start.size(), Indent.size());
  std::string expected = Heading + start + " " + FileName(1) + "\n";
  for (int i = 2; i <= 21; ++i) expected += Indent + " " + FileName(i) + "\n";
  // File 22 stands on the repeated connection line, where file 21 before the prompt was only
  // indented.
  expected += Prompt + Heading + start + " " + FileName(22) + "\n";
  for (int i = 23; i <= 30; ++i) expected += Indent + " " + FileName(i) + "\n";
  expected += "1 Connection, 30 Files.\n";
  EXPECT_EQ(rig.backend.output, expected);
  EXPECT_EQ(rig.backend.keyReads, 1);
}

// With one line per connection, 21 fill the page and number 22 meets the full page before its own
// start is written. That start must appear after the new heading only, not before the prompt as
// well.
TEST(OpenlistTest, AConnectionStartingANewPageIsShownOnce) {
  std::string server = Server("");
  for (int i = 1; i <= 22; ++i) server += "connection " + std::to_string(i) + " 1 U\nopen " + std::to_string(i) + " A\n";
  OpenlistRig rig(server);
  rig.backend.FeedBytes("k");
  rig.Run();
  // Builds the line for numbers 1 to 99, padding to three columns and marking station 5.
  auto line = [](int n) {
    const std::string number = (n < 10 ? "  " : " ") + std::to_string(n);
    return (n == 5 ? "\xFE" : " ") + number + "  U                 a\n";
  };
  std::string expected = Heading;
  for (int i = 1; i <= 21; ++i) expected += line(i);
  expected += Prompt + Heading + line(22) + "22 Connections, 22 Files.\n";
  EXPECT_EQ(rig.backend.output, expected);
}

// The 22nd file forces the prompt, and the run stops there: no second heading, no file 22 and no
// summary, but still status 0. The first pass has simply no keys, the second an explicit hang-up.
TEST(OpenlistTest, NoKeyOrAHangUpAtThePromptEndsAtOnce) {
  std::string server = Server("connection 3 1 PAT\n");
  for (int i = 1; i <= 22; ++i) server += "open 3 F" + std::to_string(i) + ".DAT\n";
  for (bool hangUp : {false, true}) {
    OpenlistRig rig(server);
    if (hangUp) rig.backend.FeedHangUp();
    EXPECT_EQ(rig.Run(), 0);
    EXPECT_TRUE(rig.backend.output.ends_with(Indent + " f21.dat\n" + Prompt)) << rig.backend.output;
    // Ending from inside the key wait skips the normal finish, so no job end is counted.
    EXPECT_EQ(rig.shell->JobsEnded(), 0);
  }
}

TEST(OpenlistTest, WithoutPagesTheWholeListingRunsOnUnderItsOneHeading) {
  // 300 files, more lines than the 8-bit line counter counts, then 30 connections of
  // one file each: no prompt, no key read, no connection line start shown again.
  std::string server = Server("connection 3 1 PAT\n");
  for (int i = 1; i <= 300; ++i) server += "open 3 F" + std::to_string(i) + ".DAT\n";
  for (int c = 10; c < 40; ++c) server += "connection " + std::to_string(c) + " 1 U\nopen " + std::to_string(c) + " A\n";
  OpenlistRig rig(server);
  rig.pages = false;
  // Spare keys let an unwanted prompt carry on, so it would show up in keyReads and in the output.
  rig.backend.FeedBytes("kkkkkkkkkkkkkkkkkkkk");
  EXPECT_EQ(rig.Run(), 0);
  const std::string start = "   3  Pat              ";
  ASSERT_EQ(start.size(), Indent.size());
  std::string expected = Heading + start + " " + FileName(1) + "\n";
  for (int i = 2; i <= 300; ++i) expected += Indent + " " + FileName(i) + "\n";
  for (int c = 10; c < 40; ++c) expected += "  " + std::to_string(c) + "  U                 a\n";
  // One connection with 300 files and 30 with one each make 31 and 330.
  expected += "31 Connections, 330 Files.\n";
  EXPECT_EQ(rig.backend.output, expected);
  EXPECT_EQ(rig.backend.keyReads, 0);
  EXPECT_EQ(rig.shell->JobsEnded(), 1);
}

TEST(OpenlistTest, NotOnANetworkSaysWhatToSet) {
  struct Case {
    std::optional<std::string> server;
    std::vector<std::string> words;  // in the advice for standard error
  };
  const std::vector<Case> cases = {
      {std::nullopt, {"NETWARE_SERVER"}},
      {"server FS1\nversion 3 11\nconsole yes\n", {"server.txt", "station"}},
  };
  for (const Case& c : cases) {
    OpenlistRig rig(c.server ? &*c.server : nullptr);
    EXPECT_EQ(rig.Run(), 0);
    EXPECT_EQ(rig.backend.output, NotOnNetwork);
    for (const std::string& word : c.words) {
      EXPECT_NE(rig.outcome.advice.find(word), std::string::npos) << rig.outcome.advice;
    }
  }
  // A listing leaves nothing to add.
  OpenlistRig listed(Server(""));
  listed.Run();
  EXPECT_EQ(listed.outcome.advice, "");
}

TEST(OpenlistTest, AnOpenFilesRequestThatFailsEndsTheConnectionsList) {
  // Without a server name in the default slot the request counts as failed.
  OpenlistRig rig("version 3 11\nstation 5\nconsole yes\nconnection 2 1 ADMIN\nopen 2 A.TXT\n");
  rig.Run();
  // The connection line is already written when its file request fails, so it stays and is
  // counted, while A.TXT is neither shown nor counted.
  EXPECT_EQ(rig.backend.output, Heading + "   2  Admin            \n1 Connection, 0 Files.\n");
}

TEST(OpenlistTest, ADamagedServerFileEndsWithStatus2AndNothingListed) {
  OpenlistRig rig(Server("connection 2 1 ADMIN\nopen 3 A.TXT\n"));
  EXPECT_EQ(rig.Run(), NetWareFileStatus);
  // Not even the heading appears, so the file is checked before anything is written.
  EXPECT_EQ(rig.backend.output, "");
  ASSERT_EQ(rig.reports.size(), 1u);
  EXPECT_EQ(rig.reports[0], "NETWARE_SERVER file " + rig.ServerFile() +
                                ", line 6: a file for connection 3, which is not listed");
}

}  // namespace
}  // namespace tf
