// Reads a bank statement into the books of a Tallyfold ledger: shows what it would post,
// posts it with --post, and reconciles the month against the bank account's journal lines.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "platform/host/output_check.h"
#include "platform/host/output_file.h"
#include "platform/host/program_info.h"
#include "platform/host/run_program.h"
#include "tfdbank/tfdbank_run.h"
#include "printout/printout.h"
#include "platform/host/tool_machine.h"

namespace {

constexpr const char* Name = "tfdbank";

constexpr const char* Details =
    "Commands:\n"
    "  import STATEMENT --rules FILE [--post]\n"
    "      shows each row of the statement with the account its rule chose, or why it is\n"
    "      left (no rule, outside the current period, after the processing date, already\n"
    "      posted); --post posts those rows, all of them or none, as the entry screen would\n"
    "  reconcile STATEMENT --rules FILE [--ending-balance AMOUNT]\n"
    "      matches the rows with the bank account's journal lines, marks them cleared, and\n"
    "      prints the reconciliation as the reports print (printer bytes by default)\n"
    "\n"
    "  --rules FILE            the statement's layout, the bank account and the rules\n"
    "  --format csv|ofx        the statement's format (default: .ofx and .qfx are OFX)\n"
    "  --ending-balance AMOUNT the statement's ending balance (OFX files carry it)\n"
    "  --output FILE           the report's printer bytes to FILE (- standard output)\n"
    "  --text                  the report as plain text pages (also at a terminal)\n"
    "  --pdf OUT               the report as a PDF, as lptview draws it (- standard output)\n"
    "  --drive LETTER          the data drive's letter (default C)\n"
    "  DIR                     the folder of the data files (default: the working folder)\n"
    "\n"
    "Files: SCR.TFD, LEDGER.TFD, INDEX.TFD, TRANJRNL.TFD and the history files TRnnnnn.TFD\n"
    "in DIR; BANKREG.TFD there keeps the rows posted and the lines cleared (tallyfold(5)).\n"
    "Exit status: 0 done (also a preview, and a reconciliation with a difference); 1 the\n"
    "output could not be written; 2 the statement, the rules file or the books cannot be\n"
    "read, the books are in use by tfd or tfdstart, too little room in the journal, or a\n"
    "wrong command line (nothing was posted); N a run-time error N while writing, the\n"
    "change undone. Into a pipe closed before the output ends (| head) it ends by SIGPIPE,\n"
    "as any filter does: status 141 in the shell.\n"
    "\n"
    "Environment:\n"
    "  DOS_CLOCK=YYYY-MM-DDTHH:MM:SS   the report's run stamp\n";

// Returns the status for a wrong command line, so main can return the call itself.
int Usage() {
  std::fputs(
      "usage: tfdbank import STATEMENT --rules FILE [--post] [DIR]\n"
      "       tfdbank reconcile STATEMENT --rules FILE [--ending-balance AMOUNT] [--output FILE | --text | --pdf OUT] [DIR]\n",
      stderr);
  return 2;
}

// For failures found before the run starts; the message goes to standard error, which leaves
// standard output to the report.
int Refuse(const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", Name, why.c_str());
  return 2;
}

// An empty string means the option was not given. ParseCommandLine relies on this to notice a
// repeated option, and WriteReport to choose the output.
struct CommandLine {
  std::string command, statement, rules, dir = ".", output, pdf;
  std::string format;
  bool post = false, text = false;
  std::string endingBalance;
  char drive = 'C';
};

// False stands for a wrong command line of whatever kind, and main answers it with the usage text.
// Options that belong to the other command fall through the chain to the last branch and are
// refused there.
bool ParseCommandLine(int argc, char** argv, CommandLine& c) {
  if (argc < 2) return false;
  c.command = argv[1];
  if (c.command != "import" && c.command != "reconcile") return false;
  bool haveDir = false;
  const bool reconcile = c.command == "reconcile";
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    // Takes the next argument and moves i past it, so the loop does not read it again. A missing
    // value, an empty one or a second use of the option fails. A lone "-" is accepted, as --output
    // and --pdf need it for standard output.
    auto value = [&](std::string& into) {
      if (!hasValue || !into.empty()) return false;
      into = argv[++i];
      return !into.empty();
    };
    if (arg == "--rules") {
      if (!value(c.rules)) return false;
    } else if (arg == "--format") {
      if (!value(c.format) || (c.format != "csv" && c.format != "ofx")) return false;
    } else if (arg == "--post" && !reconcile) {
      c.post = true;
    } else if (arg == "--ending-balance" && reconcile) {
      if (!value(c.endingBalance)) return false;
    } else if (arg == "--output" && reconcile) {
      if (!value(c.output)) return false;
    } else if (arg == "--pdf" && reconcile) {
      if (!value(c.pdf)) return false;
    } else if (arg == "--text" && reconcile) {
      c.text = true;
    } else if (arg == "--drive" && hasValue) {
      const std::string letter = argv[++i];
      // The letter is checked as unsigned char, since isalpha is undefined for negative values; it
      // is kept in upper case, so "d" gives 'D'.
      if (letter.size() != 1 || !std::isalpha(static_cast<unsigned char>(letter[0]))) return false;
      c.drive = char(std::toupper(static_cast<unsigned char>(letter[0])));
    } else if (!arg.empty() && arg[0] != '-' && c.statement.empty()) {
      c.statement = arg;
    } else if (!arg.empty() && arg[0] != '-' && !haveDir) {
      c.dir = arg;
      haveDir = true;
    } else {
      return false;
    }
  }
  // --output, --pdf and --text exclude one another, so WriteReport has at most one of them to
  // obey. With none of them the count is 0, which is allowed.
  const int outputs = (c.output.empty() ? 0 : 1) + (c.pdf.empty() ? 0 : 1) + (c.text ? 1 : 0);
  return !c.statement.empty() && !c.rules.empty() && outputs <= 1;
}

// Appends to bytes, which the caller passes in empty. A file longer than most is not refused here:
// reading stops once the limit is passed, and the size of bytes then shows it to the caller.
bool ReadWholeFile(const std::string& path, size_t most, std::string& bytes, std::string& why) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return why = path + ": " + std::strerror(errno), false;
  char buffer[65536];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    bytes.append(buffer, got);
    if (bytes.size() > most) break;
  }
  // The error flag has to be read before fclose, after which the stream may no longer be used.
  const bool failed = std::ferror(file);
  std::fclose(file);
  // Names a general input error instead of reading errno, which fclose may have changed by now.
  if (failed) return why = path + ": " + std::strerror(EIO), false;
  return true;
}


// Reads the printer bytes back into pages and joins their text, so the text form comes from the
// same bytes as the printed report.
std::string PagesAsText(const std::string& bytes) {
  std::string text;
  for (const tf::PrintedPage& page : tf::ReadPrintout(bytes)) text += tf::PageText(page);
  return text;
}

// The report as text pages (also at a terminal, where printer bytes would garble it),
// as printer bytes, or as a PDF.
int WriteReport(const std::string& bytes, const CommandLine& c) {
  // Hands the whole report to a reader in one piece; both PDF branches below use it, for standard
  // output and for a named file.
  auto feed = [&](tf::PrintoutReader& reader) {
    reader.Read(bytes);
    reader.Finish();
  };
  if (!c.pdf.empty()) {
    // "-" stands for standard output here as with --output, so no file of that name is written.
    if (c.pdf == "-") return tf::WritePdfAndClose(stdout, Name, "standard output", feed) ? 0 : tf::OutputFailedStatus;
    return tf::WriteReplacedFile(Name, c.pdf, [&](std::FILE* file) { return tf::WritePdf(file, Name, c.pdf, feed); });
  }
  if (!c.output.empty() && c.output != "-")
    return tf::WriteReplacedFile(Name, c.output, [&](std::FILE* file) {
      tf::WriteAll(file, c.text ? PagesAsText(bytes) : bytes);
      return true;
    });
  // Without options, a terminal gets text while a pipe or a redirected file gets the printer
  // bytes. An explicit "--output -" sends the bytes to a terminal too.
  const bool asText = c.text || (c.output.empty() && ::isatty(STDOUT_FILENO));
  tf::WriteAll(stdout, asText ? PagesAsText(bytes) : bytes);
  return tf::EndWithOutput(0, Name);
}

// The report's output (or standard output) is never one of the books nor an input.
std::string WhyNotAnOutputHere(const CommandLine& c, const std::string& ledgerDir) {
  // The guard covers the ledger's folder as well as the statement and the rules file, so that a
  // report cannot overwrite what it was made from.
  const tf::OutputGuard guard{{ledgerDir}, {c.statement, c.rules}};
  const std::string& named = c.pdf.empty() ? c.output : c.pdf;
  // With no file named, the report goes to standard output, which the shell may have redirected to
  // one of the books; the descriptor is checked instead of a name.
  if (named.empty() || named == "-") return tf::WhyNotAnOutput(STDOUT_FILENO, guard);
  return tf::WhyNotAnOutput(named, guard);
}

}  // namespace

// The inputs are read and checked in full before the machine over the ledger's folder is set up,
// so a bad option, rules file or statement ends the program before the books are opened.
int main(int argc, char** argv) {
  const tf::ProgramHelp help{Name,
                             "tfdbank import STATEMENT --rules FILE [--post] [DIR]\n"
                             "       tfdbank reconcile STATEMENT --rules FILE [--ending-balance AMOUNT] [DIR]",
                             "Reads a bank statement (CSV, OFX or QFX) into a Tallyfold ledger: posts what the books "
                             "do not hold yet and reconciles the month.",
                             Details};
  // Answered ahead of parsing, since a request for help alone would fail for want of a statement
  // and rules.
  if (auto status = tf::AnswerHelpOrVersion(argc, argv, help)) return *status;
  CommandLine c;
  if (!ParseCommandLine(argc, argv, c)) return Usage();
  std::string clockError;
  // Declared before the machine, which keeps a plain pointer to it, and so destroyed after it.
  const std::unique_ptr<tf::Clock> clock = tf::ClockFromEnvironment(clockError);
  if (!clock) return Refuse("DOS_CLOCK: " + clockError);

  std::string rulesText, why;
  if (!ReadWholeFile(c.rules, tf::MaxRulesFileBytes, rulesText, why)) return Refuse(why);
  tf::BankRules rules;
  if (std::string failure = tf::ParseBankRules(rulesText, c.rules, rules); !failure.empty()) return Refuse(failure);
  tf::Statement statement;
  // --format wins over the file name; without it, a name such as march.qfx is read as OFX.
  const bool ofx = c.format.empty() ? tf::FormatOfName(c.statement) == tf::StatementFormat::Ofx : c.format == "ofx";
  std::string failure;
  if (ofx) {
    // The OFX reader opens the file by its path, so this check reports a missing or unreadable
    // file with the system's own reason.
    if (::access(c.statement.c_str(), R_OK) != 0) return Refuse(c.statement + ": " + std::strerror(errno));
    // The first argument is the path to open, the second the name for messages; here they are the
    // same.
    failure = tf::ReadOfxStatement(c.statement, c.statement, statement);
  } else {
    std::string bytes;
    if (!ReadWholeFile(c.statement, tf::MaxStatementBytes, bytes, why)) return Refuse(why);
    failure = tf::ReadCsvStatement(bytes, c.statement, rules, statement);
  }
  if (!failure.empty()) return Refuse(failure + "; nothing was posted");
  // Stays empty unless the option is given, which keeps a balance of zero apart from no balance at
  // all.
  std::optional<int64_t> ending;
  if (!c.endingBalance.empty()) {
    int64_t cents = 0;
    // The decimal mark is a point here, whatever the statement uses: 1,234.56 gives 123456 cents.
    // A minus sign in front is accepted for an overdrawn account.
    if (!tf::ReadStatementAmount(c.endingBalance, '.', cents, why)) return Refuse("--ending-balance " + c.endingBalance + ": " + why);
    ending = cents;
  }

  // realpath resolves links and relative parts and fails if the folder does not exist. It
  // allocates its result, which is copied into a string and then freed.
  char* real = realpath(c.dir.c_str(), nullptr);
  if (!real) return Refuse(c.dir + ": " + std::strerror(errno));
  const std::string ledgerDir = real;
  std::free(real);
  // Checked before the run, so a refused output leaves the register and the journal as they were.
  if (c.command == "reconcile") {
    if (const std::string why = WhyNotAnOutputHere(c, ledgerDir); !why.empty()) {
      const std::string& named = c.pdf.empty() ? c.output : c.pdf;
      return Refuse((named.empty() || named == "-" ? std::string("standard output") : named) + ": " + why);
    }
  }
  tf::InstallHangUpSignals();
  tf::ToolMachine machine(ledgerDir, tf::DosDateTime{}, c.drive);
  machine.dos.clock = clock.get();

  tf::BankRun run = c.command == "import"
                        ? tf::RunBankImport(machine.dos, {statement, rules, c.post}, c.drive)
                        : tf::RunBankReconcile(machine.dos, {statement, rules, c.statement, ending}, c.drive);
  // Told apart from the failure itself and ahead of it, so the user learns that the books were put
  // back as well as why the run stopped.
  if (run.changeUndone) std::fprintf(stderr, "%s: %s: %s\n", Name, c.dir.c_str(), tf::ChangeUndoneNotice);
  if (run.status != 0) {
    std::fprintf(stderr, "%s: %s\n", Name, run.failure.c_str());
    return run.status;
  }
  if (c.command == "import") {
    tf::WriteAll(stdout, run.output);
    return tf::EndWithOutput(0, Name);
  }
  // The run's messages go to standard error, because standard output may be carrying the report's
  // bytes or a PDF.
  std::fprintf(stderr, "%s: %s", Name, run.output.c_str());
  // The run prints to the machine's printer, which collects the bytes in memory; they are written
  // out here, after the run has succeeded.
  return WriteReport(machine.printer.data, c);
}
