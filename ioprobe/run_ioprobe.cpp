// Start-up, the menu and test loop, and what a hang-up leaves behind: nothing this
// station created.
#include "ioprobe/ioprobe.h"

namespace tf {

namespace {

void CloseOnHangUp(Probe& p) {
  ReleaseQueueFile(p);
  LeaveTheWaiters(p);
  RemoveTestFile(p);
  CursorToThePromptsPlace(p);
}

}  // namespace

void RunIoprobe(Dos& dos) {
  Probe p(dos);
  HangUpHookScope hooks(dos);
  dos.hangUpHooks.push_back([&p] { CloseOnHangUp(p); });
  ShowTitleScreen(p);
  ChooseColours(p);
  DrawMainScreen(p);
  p.station = AskNetWareShell(dos);
  ShowEnvironmentLine(p);
  ShowMenuLines(p);
  CreateTestFile(p);
  for (;;) {
    RunMenu(p);
    RunTest(p);
  }
}

}  // namespace tf
