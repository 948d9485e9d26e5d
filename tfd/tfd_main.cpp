/*
 * Starts tfd: a call for help or the version is answered first and ends the program, and otherwise
 * the ledger runs inside RunProgram, whose result is the exit status.
 */
#include "platform/host/run_program.h"
#include "ledger/ledger.h"
#include "platform/dos/dos.h"
#include "platform/host/program_info.h"
#include "reports/reports.h"

namespace {

const tf::ProgramHelp Help{
    "tfd", "tfd",
    "The Tallyfold fund ledger: accounts, postings, printed reports and the closes.",
    "Runs on an 80 x 25 text screen in the terminal. Takes no arguments.\n"
    "\n"
    "Files: CONFIG.TFD (colours and data drive) in the current folder; on the data\n"
    "drive SCR.TFD, LEDGER.TFD and INDEX.TFD (made by tfdstart), TRANJRNL.TFD (the\n"
    "journal, created empty when a posting or a report first opens it) and\n"
    "TRnnnnn.TFD (cleared journals); MORVELT.ERR in the current folder on a store\n"
    "error.\n"
    "\n"
    "A full data disk ends a posting or a close with status 101 (\"Runtime error 101\",\n"
    "or the store's error window with error 101) and undoes it; see the manual page.\n"
    "\n"
    "Exit status: 0 on every orderly end, a hang-up and the ledger's fatal messages;\n"
    "2 when a setting below or the terminal cannot be used (a message says which);\n"
    "N after \"Runtime error N\"; 1 after an internal error.\n",
    true, true};

}  // namespace

int main(int argc, char** argv) {
  // The test asks whether there is a status, not what it is, so a status of 0 also ends the
  // program here, before RunProgram is called.
  if (auto status = tf::AnswerHelpOrVersion(argc, argv, Help)) return *status;
  return tf::RunProgram(Help.name, [](tf::Dos& dos) { tf::RunTfd(dos, tf::ReportMenuActions()); });
}
