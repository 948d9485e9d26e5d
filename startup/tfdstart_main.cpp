/*
 * Program entry: the command line is checked for a help or version request, and otherwise
 * RunStartup is run on the Dos object that RunProgram hands to it.
 */
#include "platform/host/run_program.h"
#include "platform/dos/dos.h"
#include "platform/host/program_info.h"
#include "startup/tfdstart.h"

namespace {

const tf::ProgramHelp Help{
    "tfdstart", "tfdstart",
    "Creates a Tallyfold ledger and enters its dates, organisation, printer and opening accounts.",
    "Runs on an 80 x 25 text screen in the terminal. Takes no arguments. Refuses to\n"
    "run once tfd has posted a transaction to the ledger.\n"
    "\n"
    "Files: CONFIG.TFD in the current folder; SCR.TFD, LEDGER.TFD and INDEX.TFD\n"
    "created on the data drive.\n"
    "\n"
    "Exit status: 0 on every orderly end and a hang-up; 2 when a setting below or the\n"
    "terminal cannot be used (a message says which); N after \"Runtime error N\"; 1\n"
    "after an internal error.\n",
    true, true};

}  // namespace

int main(int argc, char** argv) {
  // A status returned here ends main before RunProgram is called, so such a request never reaches
  // RunStartup or the ledger's files.
  if (auto status = tf::AnswerHelpOrVersion(argc, argv, Help)) return *status;
  return tf::RunProgram(Help.name, [](tf::Dos& dos) { tf::RunStartup(dos); });
}
