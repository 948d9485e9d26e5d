// OPENLIST in a real terminal: the heading on a cleared screen, the marker drawn as the
// small square, the paging key taken without echo and the terminal left as found.
#include <gtest/gtest.h>

#include "tests/support/binary_run.h"
#include "tests/support/tmux_session.h"

namespace tf {
namespace {

TEST(OpenlistTerminalTest, PagesOnAClearedScreenAndTakesTheKeyWithoutEcho) {
  const std::string program = BinaryPath("openlist");
  if (program.empty()) GTEST_SKIP() << "TF_BIN_DIR is set by ctest";
  TempDir dir;
  std::string server = "server FS1\nversion 3 11\nstation 3\nconsole yes\nconnection 3 1 PAT\n";
  for (int i = 1; i <= 25; ++i) server += "open 3 F" + std::to_string(i) + "\n";
  WriteHostFile(dir.File("server.txt"), server);

  TmuxSession tmux;
  ASSERT_TRUE(tmux.Start(ShellQuote(program), {{"NETWARE_SERVER", dir.File("server.txt")}}, dir.path()));
  ASSERT_TRUE(tmux.WaitForText("Press any key to continue..."));
  std::string pane = tmux.Capture();
  // Row 1 blank, the heading, the first file on row 4 behind the marker.
  EXPECT_EQ(pane.rfind("\n Con  User              Files\n -----", 0), 0u) << pane;
  EXPECT_NE(pane.find("\xE2\x96\xA0  3  Pat               f1\n"), std::string::npos) << pane;

  tmux.SendText("z");
  ASSERT_TRUE(tmux.WaitForText("1 Connection, 25 Files."));
  const std::optional<int> status = tmux.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  pane = tmux.Capture();
  EXPECT_EQ(pane.rfind("\n Con  User              Files\n -----", 0), 0u) << pane;
  EXPECT_NE(pane.find("\xE2\x96\xA0  3  Pat               f22\n"), std::string::npos) << pane;
  EXPECT_EQ(pane.find('z'), std::string::npos) << pane;
  EXPECT_TRUE(tmux.TerminalSettingsRestored());
}

}  // namespace
}  // namespace tf
