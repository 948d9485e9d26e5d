#include "ioprobe/ioprobe.h"
#include "platform/program_info.h"

namespace {

const tf::ProgramHelp Help{
    "ioprobe", "ioprobe",
    "Measures file write and read throughput in the current folder, on one station or many.",
    "Runs on an 80 x 25 text screen. Takes no arguments. F1 starts a test, F2 waits for\n"
    "another station's start, Esc ends. Each station writes its own TESTFILE.nnn; the\n"
    "stations of a multi-station test start together when TESTFILE.QUE appears in the\n"
    "root of the drive.\n"
    "\n"
    "  NETWARE_SERVER=FILE  the emulated NetWare shell (connection number, revision)\n"
    "\n"
    "Exit status: 0 on every orderly end and a hang-up; 1 when the test file cannot be\n"
    "created, or after an internal error; 2 when a setting, the terminal or the\n"
    "NetWare server file cannot be used (a message says which).\n",
    true};

}  // namespace

int main(int argc, char** argv) {
  if (auto status = tf::AnswerHelpOrVersion(argc, argv, Help)) return *status;
  return tf::RunProgram([](tf::Dos& dos) { tf::RunIoprobe(dos); });
}
