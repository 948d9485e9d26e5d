/*
 * Answers help and version requests first and otherwise runs the ledger program under RunProgram.
 */
#include "ledger/ledger.h"
#include "platform/dos.h"
#include "platform/program_info.h"
#include "reports/reports.h"

namespace {

const tf::ProgramHelp Help{
    "tfd", "tfd",
    "The Tallyfold fund ledger: accounts, postings, printed reports and the closes.",
    "Runs on an 80 x 25 text screen in the terminal. Takes no arguments.\n"
    "\n"
    "Files: CONFIG.TFD (colours and data drive) in the current folder; SCR.TFD,\n"
    "LEDGER.TFD, INDEX.TFD and TRANJRNL.TFD on the data drive (made by tfdstart);\n"
    "MORVELT.ERR on a store error.\n",
    true, true};

}  // namespace

int main(int argc, char** argv) {
  // The test is for a status being present, so an exit code of 0 also returns here.
  if (auto status = tf::AnswerHelpOrVersion(argc, argv, Help)) return *status;
  // The report actions go in as an argument, so RunTfd needs no report header.
  return tf::RunProgram(Help.name, [](tf::Dos& dos) { tf::RunTfd(dos, tf::ReportMenuActions()); });
}
