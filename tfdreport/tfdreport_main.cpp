// Prints tfd's reports of the ledger in a directory without its screens: the reports
// named on the command line, in the order of tfd's report selection, to standard
// output, a file or a PDF. The data files are only read; the journal is never cleared.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/run_program.h"
#include "platform/host/output_check.h"
#include "platform/host/program_info.h"
#include "printout/printout.h"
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
      "  --output FILE         the printer's bytes to FILE (default, or -: standard output)\n"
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
      "another program did not end within 60 seconds, DOS_CLOCK cannot be used, or a\n"
      "wrong command line. Beside a running tfd or tfdstart the books are read as their\n"
      "last completed change left them.\n"
      "\n"
      "Environment:\n"
      "  DOS_CLOCK=YYYY-MM-DDTHH:MM:SS   the run stamp's date and time\n";
  return text;
}

int Usage() {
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

bool ParseCommandLine(int argc, char** argv, CommandLine& c) {
  bool haveDir = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if ((arg == "--output" || arg == "--pdf") && hasValue) {
      if (!c.output.empty() || !c.pdf.empty()) return false;
      (arg == "--output" ? c.output : c.pdf) = argv[++i];
      if ((arg == "--output" ? c.output : c.pdf).empty()) return false;
    } else if (arg == "--drive" && hasValue) {
      const std::string letter = argv[++i];
      if (letter.size() != 1 || !std::isalpha(static_cast<unsigned char>(letter[0]))) return false;
      c.drive = char(std::toupper(static_cast<unsigned char>(letter[0])));
    } else if (arg == "--journal-file" && hasValue) {
      if (!c.journalFile.empty() || std::string(argv[i + 1]).empty()) return false;
      c.journalFile = argv[++i];
      SetReport(c, "--journal");
    } else if (arg == "--history") {
      c.history = true;
      SetReport(c, "--journal");
    } else if (arg == "--account" && hasValue) {
      tf::AccountRange range;
      if (!tf::ParseAccountRange(argv[++i], range)) return false;
      c.accounts.push_back(range);
      c.anyReport = true;
    } else if (!arg.empty() && arg[0] != '-' && !haveDir) {
      c.dir = arg;
      haveDir = true;
    } else if (!SetReport(c, arg)) {
      return false;
    }
  }
  return c.anyReport && (c.journalFile.empty() || !c.history);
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

// A file named like the ledger's own (any .TFD, the rollback files) in the ledger's
// folder is never written, whatever the command line says.
bool IsLedgerFile(const std::string& path, const std::string& ledgerDir) {
  const std::filesystem::path p(path);
  std::error_code error;
  const std::filesystem::path folder = p.parent_path().empty() ? "." : p.parent_path();
  if (!std::filesystem::equivalent(folder, ledgerDir, error)) return false;
  std::string name = p.filename().string();
  for (char& ch : name) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  return name.ends_with(".TFD") || name.starts_with(".TFD-ROLLBACK");
}

int WriteFile(const std::string& bytes, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "%s: %s: %s\n", Name, path.c_str(), std::strerror(errno));
    return tf::OutputFailedStatus;
  }
  tf::WriteAll(file, bytes);
  return tf::CloseOutput(file, Name, path) ? 0 : tf::OutputFailedStatus;
}

// The PDF page by page through lptview's layout, to the file or to standard output.
int WritePdf(const std::string& bytes, const std::string& out) {
  const bool toStandardOutput = out == "-";
  std::FILE* file = toStandardOutput ? stdout : std::fopen(out.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "%s: %s: %s\n", Name, out.c_str(), std::strerror(errno));
    return tf::OutputFailedStatus;
  }
  const std::string what = toStandardOutput ? "standard output" : out;
  const bool written = tf::WritePdfAndClose(file, Name, what, [&](tf::PrintoutReader& reader) {
    reader.Read(bytes);
    reader.Finish();
  });
  return written ? 0 : tf::OutputFailedStatus;
}

int WriteReports(const std::string& bytes, const CommandLine& c) {
  if (!c.pdf.empty()) return WritePdf(bytes, c.pdf);
  if (!c.output.empty() && c.output != "-") return WriteFile(bytes, c.output);
  tf::WriteAll(stdout, bytes);
  return tf::EndWithOutput(0, Name);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string details = HelpDetails();
  const tf::ProgramHelp help{Name, "tfdreport REPORT... [--output FILE | --pdf OUT] [--drive LETTER] [DIR]",
                             "Prints the reports of tfd's report selection for a Tallyfold ledger, reading its "
                             "data files only.",
                             details};
  if (auto status = tf::AnswerHelpOrVersion(argc, argv, help)) return *status;
  CommandLine c;
  if (!ParseCommandLine(argc, argv, c)) return Usage();
  std::string clockError;
  const std::unique_ptr<tf::Clock> clock = tf::ClockFromEnvironment(clockError);
  if (!clock) return Refuse("DOS_CLOCK", clockError);

  char* real = realpath(c.dir.c_str(), nullptr);
  if (!real) return Refuse(c.dir, std::strerror(errno));
  const std::string ledgerDir = real;
  std::free(real);
  for (const std::string* out : {&c.output, &c.pdf})
    if (!out->empty() && *out != "-" && IsLedgerFile(*out, ledgerDir))
      return Refuse(*out, "a file of the ledger is never written");

  tf::ToolMachine machine(ledgerDir, tf::DosDateTime{}, c.drive);
  machine.dos.clock = clock.get();  // the run stamp is the time of printing, as in tfd
  const tf::ReportsRun run = tf::PrintReportsOfLedger(machine.dos, RequestOf(c), c.drive);
  if (run.changeUndone) std::fprintf(stderr, "%s: %s: %s\n", Name, c.dir.c_str(), tf::ChangeUndoneNotice);
  if (!run.failure.empty()) return Refuse(c.dir, run.failure);
  for (const std::string& note : run.notes) std::fprintf(stderr, "%s: %s: %s\n", Name, c.dir.c_str(), note.c_str());
  return WriteReports(machine.printer.data, c);
}
