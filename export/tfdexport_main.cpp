// Writes the books of the ledger in a directory to standard output: as a journal for
// hledger and ledger (--journal), the chart of accounts as CSV (--csv) or the journal
// lines as CSV (--csv-journal). The data files are only read.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/output_check.h"
#include "platform/host/output_file.h"
#include "platform/host/program_info.h"
#include "export/export_books.h"
#include "platform/host/tool_machine.h"

namespace {

// The exit statuses promised here are produced below: Usage and Refuse both return 2, and main
// hands 0 to EndWithOutput once everything is written. A new option or status has to be changed
// here, in UsageText and in main's argument loop together.
const tf::ProgramHelp Help{
    "tfdexport", "tfdexport --journal [--history] | --csv | --csv-journal [DIR]",
    "Writes the books of a Tallyfold ledger to standard output, reading its data files only.",
    "  --journal          a journal for hledger and ledger: the accounts declared, an\n"
    "                     opening at the start of the fiscal year, the transactions of\n"
    "                     TRANJRNL.TFD and the budgets as monthly periodic transactions\n"
    "  --history          with --journal: the lines of every history file TRnnnnn.TFD of\n"
    "                     DIR too, oldest first, so that every year the books hold is\n"
    "                     there; the opening is then what the books held before the\n"
    "                     oldest line, and the year-end closing transactions are tagged\n"
    "                     closing (hledger balance -p 2025 not:tag:closing: the year's\n"
    "                     activity); transaction numbers in no journal of DIR are named\n"
    "                     in a comment and on standard error, and the opening holds them\n"
    "  --csv              the chart of accounts with balances and budgets as CSV\n"
    "  --csv-journal      the journal lines as CSV\n"
    "  DIR                the folder of the data files (default: the working folder)\n"
    "\n"
    "Files read: SCR.TFD, LEDGER.TFD, INDEX.TFD and TRANJRNL.TFD in DIR (and with\n"
    "--history every TRnnnnn.TFD there). Nothing is\n"
    "written to them but the undoing of a change a killed tfd or tfdstart left half\n"
    "made, which a program on the ledger does first when no writer runs, and which is\n"
    "reported. Beside tfd or tfdstart, the books as their last completed change left them.\n"
    "Exit status: 0 written; 1 standard output could not be written; 2 a data file is\n"
    "missing or damaged, a change by another program did not end within 60 seconds\n"
    "or overtook three reads in a row, a transaction does not balance, or a wrong\n"
    "command line. Into a pipe closed before the output ends (| head) it ends by\n"
    "SIGPIPE, as any filter does: status 141.\n"};

const char* const UsageText =
    "usage: tfdexport --journal [DIR]      the books as an hledger/ledger journal\n"
    "       tfdexport --journal --history [DIR]\n"
    "                                      the same with every year the history files hold\n"
    "       tfdexport --csv [DIR]          the chart of accounts with balances and budgets as CSV\n"
    "       tfdexport --csv-journal [DIR]  the journal lines as CSV\n"
    "DIR is the directory of the ledger's data files (default: the current directory).\n";

// Returns the status as well as printing, so that main can leave with a single return.
int Usage() {
  std::fputs(UsageText, stderr);
  return 2;
}

// `dir` is only the subject of the message: main also passes "standard output". Both texts go in
// as %s arguments, so a percent sign in a folder's name is printed as it stands.
int Refuse(const std::string& dir, const std::string& why) {
  std::fprintf(stderr, "tfdexport: %s: %s\n", dir.c_str(), why.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before the loop below, which takes any unknown word with a leading dash for a
  // wrong command line.
  if (auto status = tf::AnswerHelpOrVersion(argc, argv, Help)) return *status;
  std::string format, dir;
  bool history = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Only noted here, because --journal may still follow; whether the two fit is decided after
    // the loop.
    if (arg == "--history") {
      history = true;
    } else if (arg == "--journal" || arg == "--csv" || arg == "--csv-journal") {
      // A second format is refused even when it repeats the first: --csv --csv ends with status 2.
      if (!format.empty()) return Usage();
      format = arg;
    } else if (!arg.empty() && arg[0] != '-' && dir.empty()) {
      dir = arg;
    } else {
      return Usage();
    }
  }
  if (format.empty() || (history && format != "--journal")) return Usage();
  if (dir.empty()) dir = ".";

  // With a null buffer realpath allocates the result, which is freed once copied. It fails for a
  // folder that does not exist, so a mistyped DIR ends here with the system's reason.
  char* real = realpath(dir.c_str(), nullptr);
  if (!real) return Refuse(dir, std::strerror(errno));
  const std::string booksFolder = real;
  std::free(real);
  // Asked before any data file is opened, and with the resolved path, so a relative DIR or a
  // symbolic link reaches the check as the real folder.
  if (const std::string why = tf::WhyNotAnOutput(STDOUT_FILENO, tf::OutputGuard{{booksFolder}, {}}); !why.empty()) {
    return Refuse("standard output", why);
  }
  tf::ToolMachine machine(booksFolder, tf::DosDateTime{2026, 1, 1, 0, 0, 0, 0, 0});
  tf::Dos& dos = machine.dos;

  tf::Books books;
  // The failure text is kept, not acted on yet: an undone change and the end notes are reported
  // first, since a change can have been undone even when the read then failed.
  const std::string unread = tf::ReadBooks(dos, books, history);
  if (books.changeUndone) std::fprintf(stderr, "tfdexport: %s: %s\n", dir.c_str(), tf::ChangeUndoneNotice);
  std::fputs(dos.endNotes.Text("tfdexport").c_str(), stderr);
  if (!unread.empty()) return Refuse(dir, unread);
  // The export is built whole in memory, so when ExportJournal refuses the books, nothing has gone
  // to standard output.
  std::string out;
  if (format == "--journal") {
    std::vector<std::string> notes;
    if (const std::string why = tf::ExportJournal(books, out, &notes); !why.empty()) return Refuse(dir, why);
    // Notes go to standard error, which keeps them out of a redirected journal, and are printed
    // only when the export succeeded.
    for (const std::string& note : notes) std::fprintf(stderr, "tfdexport: %s: %s\n", dir.c_str(), note.c_str());
  } else if (format == "--csv") {
    tf::ExportChartCsv(books, out);
  } else {
    tf::ExportJournalCsv(books, out);
  }
  tf::WriteAll(stdout, out);
  return tf::EndWithOutput(0, "tfdexport");
}
