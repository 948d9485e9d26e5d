/*
 * Answers a request for help or the version first, and otherwise runs the tester on the Dos object
 * that RunProgram passes in.
 */
#include "platform/host/run_program.h"
#include "ioprobe/ioprobe.h"
#include "platform/host/program_info.h"

namespace {

// The exit statuses told here follow the EndProgram calls, 0 in EndIoprobe and 1 when no test file
// can be created, so both change together.
const tf::ProgramHelp Help{
    "ioprobe", "ioprobe",
    "Measures file write and read throughput in the current folder, on one station or many.",
    "Runs on an 80 x 25 text screen. Takes no arguments. F1 starts a test, F2 waits for\n"
    "another station's start, Esc ends. Each station writes its own TESTFILE.nnn; the\n"
    "stations of a multi-station test start together when TESTFILE.QUE appears in the\n"
    "root of the drive. Ctrl-C, SIGTERM or SIGHUP during a test ends it after the\n"
    "transfer under way and removes the test file. Into a pipe or a file, each run\n"
    "is one line of text (see ioprobe(1)).\n"
    "\n"
    "  NETWARE_SERVER=FILE  the emulated NetWare shell (connection number, revision)\n"
    "\n"
    "Exit status: 0 when the program ends through its menu or its question, on\n"
    "SIGTERM or SIGHUP, and on Ctrl-C during a test; 1 when the test file cannot be\n"
    "created (the reason follows on standard error), when standard output does not\n"
    "take a run's line, or on an internal error; 2 when a\n"
    "setting cannot be used (a DOS_ variable, the DOS_KEYS file, the terminal, the\n"
    "NETWARE_SERVER file).\n",
    true};

}  // namespace

int main(int argc, char** argv) {
  // Tests whether a status is there, not its value, so a status of 0 also returns before
  // RunProgram.
  if (auto status = tf::AnswerHelpOrVersion(argc, argv, Help)) return *status;
  // RunIoprobe loops over menu and test without returning; EndProgram, called deep inside, ends
  // it.
  return tf::RunProgram(Help.name, [](tf::Dos& dos) { tf::RunIoprobe(dos); });
}
