// Prints tfd's reports of the ledger in a directory without its screens: the reports
// named on the command line, in the order of tfd's report selection, to standard
// output, a file or a PDF. The data files are only read; the journal is never cleared.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/host/run_program.h"
#include "platform/host/output_check.h"
#include "platform/host/output_file.h"
#include "platform/host/program_info.h"
#include "printout/printout.h"
#include "tfdreport/pdf_loader.h"
#include "tfdreport/tfdreport_run.h"
#include "platform/host/tool_machine.h"

namespace {

constexpr const char* Name = "tfdreport";

// The thirteen answers of the selection screen, in its order.
struct ReportOption {
  const char* option;
  tf::ReportChoice choice;
  const char* report;
};
constexpr ReportOption ReportOptions[] = {
    {"--trial-balance", tf::ChooseTrialBalance, "Trial Balance"},
    {"--budget-listing", tf::ChooseBudgetListing, "Budget listing"},
    {"--budget-variance", tf::ChooseVarianceAllAccounts, "Budget Variance Report, all accounts"},
    {"--variance-by-program", tf::ChooseVarianceByProgram, "Budget Variance Report by service program"},
    {"--variance-by-fund", tf::ChooseVarianceByFund, "Budget Variance Report by funding source"},
    {"--functional-summary", tf::ChooseVarianceFunctionalSummary, "Budget Variance Report, functional summary"},
    {"--income-statement", tf::ChooseIncomeAllAccounts, "Income Statement, all accounts"},
    {"--income-by-program", tf::ChooseIncomeByProgram, "Income Statement by service program"},
    {"--income-by-fund", tf::ChooseIncomeByFund, "Income Statement by funding source"},
    {"--balance-sheet", tf::ChooseBalanceSheet, "Balance Sheet"},
    {"--system-control", tf::ChooseSystemControl, "System Control Information"},
    {"--chart-of-accounts", tf::ChooseChartOfAccounts, "Chart of Accounts"},
    {"--journal", tf::ChooseJournal, "Transaction Journal (never cleared)"},
};

std::string HelpDetails() {
  std::string text = "Reports (any number; they print in this order, whatever the order given):\n";
  for (const ReportOption& r : ReportOptions) {
    std::string line = "  " + std::string(r.option);
    line.resize(24, ' ');
    text += line + r.report + "\n";
  }
  text +=
      "  --all                 all thirteen\n"
      "  --journal-file FILE   the journal report of a history file (TR00008.TFD in DIR, or a path)\n"
      "  --history             the journal report of every history file in DIR, oldest first, then\n"
      "                        of the journal\n"
      "  --account NUMBER      an account's history over the fiscal year: its balance at the start,\n"
      "                        each line of the year with the balance after it, the year to date;\n"
      "                        NUMBER is six digits or a range NNNNNN-NNNNNN; given again, more\n"
      "                        accounts (printed after the reports above, in number order)\n"
      "\n"
      "  --output FILE         the printer's bytes to FILE (default, or -: standard output;\n"
      "                        at a terminal without --output, the pages as text)\n"
      "  --pdf OUT             the pages as a PDF, as lptview draws them (- for standard output)\n"
      "  --drive LETTER        the data drive the system control listing names (default C)\n"
      "  DIR                   the folder of the data files (default: the working folder)\n"
      "\n"
      "The bytes are those tfd prints for the same selection: CR LF line ends, 66-line pages,\n"
      "the compressed-print codes of the system control record. The effective date is the\n"
      "ledger's last processing date; the run stamp comes from the clock (DOS_CLOCK).\n"
      "Files read: SCR.TFD, LEDGER.TFD, INDEX.TFD and TRANJRNL.TFD in DIR, and the history\n"
      "files TRnnnnn.TFD for --journal-file, --history and --account; none is written. When\n"
      "transaction numbers are in no journal of DIR (a history file is gone), standard error\n"
      "says which, and the account histories show no balance but the stored year to date.\n"
      "Exit status: 0 printed; 1 the output could not be written; 2 a data file is missing\n"
      "or damaged, a report would end tfd (a balance sheet without 400000), a change by\n"
      "another program did not end within 60 seconds or overtook three reads in a row,\n"
      "DOS_CLOCK cannot be used, or a wrong command line. Beside a running tfd or\n"
      "tfdstart the books are read as their last completed change left them. Into a pipe\n"
      "closed before the output ends (| head) it ends by SIGPIPE, as any filter does:\n"
      "status 141 in the shell.\n"
      "\n"
      "Environment:\n"
      "  DOS_CLOCK=YYYY-MM-DDTHH:MM:SS   the run stamp's date and time\n";
  return text;
}

int Usage(const std::string& problem = {}) {
  if (!problem.empty()) std::fprintf(stderr, "%s: %s\n", Name, problem.c_str());
  std::fputs(
      "usage: tfdreport REPORT... [--output FILE | --pdf OUT] [--drive LETTER] [DIR]\n"
      "REPORT is --trial-balance, --budget-listing, ... --journal, --all, --journal-file FILE,\n"
      "--history or --account NUMBER (see tfdreport --help).\n",
      stderr);
  return 2;
}

int Refuse(const std::string& what, const std::string& why) {
  std::fprintf(stderr, "%s: %s: %s\n", Name, what.c_str(), why.c_str());
  return 2;
}

struct CommandLine {
  tf::ReportSelection selection;
  bool anyReport = false;
  std::string output, pdf, dir = ".";
  char drive = 'C';
  std::string journalFile;
  bool history = false;
  std::vector<tf::AccountRange> accounts;
};

bool SetReport(CommandLine& c, const std::string& arg) {
  bool known = false;
  for (const ReportOption& r : ReportOptions) {
    if (arg == "--all" || arg == r.option) {
      c.selection.Set(r.choice);
      known = true;
    }
  }
  c.anyReport = c.anyReport || known;
  return known;
}

// Empty when the command line is good; else what is wrong with it, for the user.
std::string ParseCommandLine(int argc, char** argv, CommandLine& c) {
  bool haveDir = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--output" || arg == "--pdf" || arg == "--drive") {
      if (!hasValue || std::string(argv[i + 1]).empty()) return arg + " needs a value";
    }
    if (arg == "--output" || arg == "--pdf") {
      if (!c.output.empty() || !c.pdf.empty()) return "only one of --output and --pdf, once";
      (arg == "--output" ? c.output : c.pdf) = argv[++i];
    } else if (arg == "--drive") {
      const std::string letter = argv[++i];
      if (letter.size() != 1 || !std::isalpha(static_cast<unsigned char>(letter[0]))) {
        return "--drive " + letter + ": not a drive letter";
      }
      c.drive = char(std::toupper(static_cast<unsigned char>(letter[0])));
    } else if (arg == "--journal-file") {
      if (!hasValue || std::string(argv[i + 1]).empty()) return arg + " needs a value";
      if (!c.journalFile.empty()) return "only one --journal-file";
      c.journalFile = argv[++i];
      SetReport(c, "--journal");
    } else if (arg == "--history") {
      c.history = true;
      SetReport(c, "--journal");
    } else if (arg == "--account") {
      if (!hasValue) return arg + " needs a value";
      const std::string accounts = argv[++i];
      tf::AccountRange range;
      if (!tf::ParseAccountRange(accounts, range)) return "--account " + accounts + ": not six digits or NNNNNN-NNNNNN";
      c.accounts.push_back(range);
      c.anyReport = true;
    } else if (!arg.empty() && arg[0] != '-') {
      if (haveDir) return arg + ": one folder of data files only (" + c.dir + " is the first)";
      c.dir = arg;
      haveDir = true;
    } else if (!SetReport(c, arg)) {
      return arg + ": not an option of tfdreport";
    }
  }
  if (!c.journalFile.empty() && c.history) return "--journal-file or --history, not both";
  return c.anyReport ? std::string() : "no report chosen";
}

tf::ReportsRequest RequestOf(const CommandLine& c) {
  tf::ReportsRequest request;
  request.selection = c.selection;
  // A path is the user's, from the working folder; a bare name is in the ledger's.
  request.journalFile = c.journalFile.find('/') == std::string::npos
                            ? c.journalFile
                            : std::filesystem::absolute(c.journalFile).string();
  request.history = c.history;
  request.accounts = c.accounts;
  return request;
}

// The output named on the command line (or standard output) is never one of the books.
std::string WhyNotAnOutputHere(const CommandLine& c, const std::string& ledgerDir) {
  const tf::OutputGuard guard{{ledgerDir}, {}};
  const std::string& named = c.pdf.empty() ? c.output : c.pdf;
  if (named.empty() || named == "-") return tf::WhyNotAnOutput(STDOUT_FILENO, guard);
  return tf::WhyNotAnOutput(named, guard);
}


// The PDF page by page through lptview's layout, to the file or to standard output.
int WritePdf(const std::string& bytes, const std::string& out) {
  const bool toStandardOutput = out == "-";
  const std::string what = toStandardOutput ? "standard output" : out;
  std::string notLoaded;
  tf::WritePdfOfBytes* writePdf = tf::LoadPdfWriter(notLoaded);
  if (writePdf == nullptr) {
    std::fprintf(stderr, "%s: %s: %s\n", Name, what.c_str(), notLoaded.c_str());
    return tf::OutputFailedStatus;
  }
  auto draw = [&](std::FILE* file) { return writePdf(file, Name, what.c_str(), bytes.data(), bytes.size()); };
  if (!toStandardOutput) return tf::WriteReplacedFile(Name, out, draw);
  if (!draw(stdout)) {
    std::fclose(stdout);
    return tf::OutputFailedStatus;
  }
  return tf::CloseOutput(stdout, Name, what) ? 0 : tf::OutputFailedStatus;
}

// At a terminal the printer's control bytes would garble it: the pages as text.
int WriteToStandardOutput(const std::string& bytes, bool named) {
  if (!named && ::isatty(STDOUT_FILENO)) {
    for (const tf::PrintedPage& page : tf::ReadPrintout(bytes)) tf::WriteAll(stdout, tf::PageText(page));
  } else {
    tf::WriteAll(stdout, bytes);
  }
  return tf::EndWithOutput(0, Name);
}

int WriteReports(const std::string& bytes, const CommandLine& c) {
  if (!c.pdf.empty()) return WritePdf(bytes, c.pdf);
  if (c.output.empty() || c.output == "-") return WriteToStandardOutput(bytes, !c.output.empty());
  // A refused write shows at the flush, where Finish says why.
  return tf::WriteReplacedFile(Name, c.output, [&](std::FILE* file) {
    tf::WriteAll(file, bytes);
    return true;
  });
}

// The printout written into the new output file as it is printed: a full ledger's
// reports are many megabytes, which would otherwise wait whole in memory first. A write
// that fails shows when the file is finished.
class FilePrintout : public tf::StreamedPrintout {
 public:
  // Written in large pieces, as a printout kept whole would be: a few hundred small
  // writes cost more than the pages of memory saved.
  // The buffer is given, not only its size: the C library keeps its own small default
  // when given none. It is static, so that it outlives the stream whoever closes it.
  explicit FilePrintout(std::FILE* file) : file_(file) {
    static char buffer[BufferBytes];
    std::setvbuf(file_, buffer, _IOFBF, BufferBytes);
  }
  tf::DosResult Write(std::span<const uint8_t> bytes, size_t& taken) override {
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    taken = bytes.size();
    return {};
  }
  bool StartAgain() override {
    std::rewind(file_);
    return std::fflush(file_) == 0 && ::ftruncate(::fileno(file_), 0) == 0;
  }

 private:
  static constexpr size_t BufferBytes = 64 * 1024;
  std::FILE* file_;
};

// Only a file that is replaced whole can take the printout as it comes: a read that a
// change overtook starts it again.
bool StreamsToFile(const CommandLine& c) {
  if (!c.pdf.empty() || c.output.empty() || c.output == "-") return false;
  struct stat st {};
  return ::stat(c.output.c_str(), &st) != 0 ? errno == ENOENT : S_ISREG(st.st_mode);
}

// What the run left to say on standard error, in the order it is said; the status of
// a run that failed, else -1.
int SayAfterTheRun(const tf::ReportsRun& run, const CommandLine& c, tf::ToolMachine& machine) {
  if (run.changeUndone) std::fprintf(stderr, "%s: %s: %s\n", Name, c.dir.c_str(), tf::ChangeUndoneNotice);
  std::fputs(machine.dos.endNotes.Text(Name).c_str(), stderr);
  if (!run.failure.empty()) return Refuse(c.dir, run.failure);
  for (const std::string& note : run.notes) std::fprintf(stderr, "%s: %s: %s\n", Name, c.dir.c_str(), note.c_str());
  return -1;
}

constexpr const char* NoBooksText =
    "no books here (no SCR.TFD, LEDGER.TFD, INDEX.TFD or TRANJRNL.TFD); name the folder that holds them: tfdreport REPORT... DIR";

}  // namespace

int main(int argc, char** argv) {
  const std::string details = HelpDetails();
  const tf::ProgramHelp help{Name, "tfdreport REPORT... [--output FILE | --pdf OUT] [--drive LETTER] [DIR]",
                             "Prints the reports of tfd's report selection for a Tallyfold ledger, reading its "
                             "data files only.",
                             details};
  if (auto status = tf::AnswerHelpOrVersion(argc, argv, help)) return *status;
  CommandLine c;
  if (const std::string problem = ParseCommandLine(argc, argv, c); !problem.empty()) return Usage(problem);
  std::string clockError;
  const std::unique_ptr<tf::Clock> clock = tf::ClockFromEnvironment(clockError);
  if (!clock) return Refuse("DOS_CLOCK", clockError);

  char* real = realpath(c.dir.c_str(), nullptr);
  if (!real) return Refuse(c.dir, std::strerror(errno));
  const std::string ledgerDir = real;
  std::free(real);
  const std::string& named = c.pdf.empty() ? c.output : c.pdf;
  if (const std::string why = WhyNotAnOutputHere(c, ledgerDir); !why.empty()) {
    return Refuse(named.empty() || named == "-" ? "standard output" : named, why);
  }
  if (!tf::FolderHoldsBooks(ledgerDir)) return Refuse(c.dir, NoBooksText);

  tf::ToolMachine machine(ledgerDir, tf::DosDateTime{}, c.drive);
  machine.dos.clock = clock.get();  // the run stamp is the time of printing, as in tfd
  // An output file that cannot be opened is said after the reading, as when the
  // printout is written at the end.
  tf::ReplacedFile file;
  if (StreamsToFile(c) && file.Open(c.output)) {
    FilePrintout printout(file.stream());
    const tf::ReportsRun run = tf::PrintReportsOfLedger(machine.dos, RequestOf(c), c.drive, printout);
    if (const int status = SayAfterTheRun(run, c, machine); status >= 0) return status;
    return file.Finish(Name) ? 0 : tf::OutputFailedStatus;
  }
  const tf::ReportsRun run = tf::PrintReportsOfLedger(machine.dos, RequestOf(c), c.drive);
  if (const int status = SayAfterTheRun(run, c, machine); status >= 0) return status;
  return WriteReports(machine.printer.data, c);
}
