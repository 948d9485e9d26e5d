// Writes a ledger into a directory: the sample (--sample) or a large one for measuring
// (--accounts N --lines M [--seed S]).
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/output_check.h"
#include "platform/host/output_file.h"
#include "platform/host/program_info.h"
#include "sample/sample_ledger.h"
#include "platform/host/tool_machine.h"

namespace {

// The ranges quoted here are enforced in ParseArguments, so a changed limit has to be changed in
// both places.
const tf::ProgramHelp Help{
    "makeledger", "makeledger --sample DIR | makeledger --accounts N --lines M [--seed S] DIR",
    "Writes a ready Tallyfold ledger into the folder DIR, through the ledger's own code.",
    "  --sample           the sample ledger: a community-services non-profit with three\n"
    "                     programs, four funding sources and a quarter's postings\n"
    "  --accounts N       a large ledger of N accounts (2 to 32000) for measuring\n"
    "  --lines M          with M journal lines (0 to 32000); needed with --accounts\n"
    "  --seed S           the seed of its random amounts (0 to 4294967295, default 1)\n"
    "\n"
    "Files: SCR.TFD, LEDGER.TFD, INDEX.TFD and TRANJRNL.TFD in DIR (created when\n"
    "missing; data files already there are replaced). CONFIG.TFD is not written: tfd\n"
    "started in DIR makes it, with drive C taken. Prints one line: the accounts,\n"
    "transactions and journal lines written.\n"
    "\n"
    "Exit status: 0 written; 1 when the ledger or the line could not be written;\n"
    "2 on wrong or incomplete arguments, or when standard output is a file of the\n"
    "books. Into a closed pipe it ends by SIGPIPE, as any filter does: status 141.\n"};

// Returns the exit status for wrong arguments, so that main can return the call itself.
int Usage() {
  std::fprintf(stderr,
               "usage: makeledger --sample DIR\n"
               "       makeledger --accounts N --lines M [--seed S] DIR\n");
  return 2;
}

struct LedgerArguments {
  bool sample = false;
  // -1 lies outside the range of each option, so it also tells ParseArguments whether an option
  // has been given before.
  long accounts = -1, lines = -1, seed = -1;  // -1: not given
  std::string dir;
};

// A whole decimal number from `low` to `high`, nothing before or after it.
bool ParseCount(const char* text, long low, long high, long& out) {
  const char* end = text + std::char_traits<char>::length(text);
  long value = 0;
  const auto [stop, error] = std::from_chars(text, end, value);
  // Each test catches its own case: an empty text or an overflow sets the error, "12x" stops
  // before the end, and "-5" parses but falls below `low`. `out` keeps its value on failure.
  if (error != std::errc() || stop != end || stop == text || value < low || value > high) return false;
  out = value;
  return true;
}

// Each option once, with a value it can take; one kind of ledger, complete.
bool ParseArguments(int argc, char** argv, LedgerArguments& a) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    // Fails on a repeated option, a missing value or a value out of range. On success it steps
    // over the value, so the loop doesn't take it for the folder.
    auto take = [&](long& field, long low, long high) {
      if (field != -1 || value == nullptr || !ParseCount(value, low, high, field)) return false;
      ++i;
      return true;
    };
    // A second --sample fails this test and falls through to the final `return false`, as does a
    // second folder.
    if (arg == "--sample" && !a.sample) a.sample = true;
    else if (arg == "--accounts") { if (!take(a.accounts, 2, 32000)) return false; }
    else if (arg == "--lines") { if (!take(a.lines, 0, 32000)) return false; }
    else if (arg == "--seed") { if (!take(a.seed, 0, 4294967295L)) return false; }
    else if (!arg.empty() && arg[0] != '-' && a.dir.empty()) a.dir = arg;
    else return false;
  }
  // Any one of the numbers marks a large ledger. `a.sample == large` then refuses both kinds
  // together as well as neither. "--seed 5 DIR" gets past that test but fails the next one, for
  // want of accounts and lines.
  const bool large = a.accounts != -1 || a.lines != -1 || a.seed != -1;
  if (a.dir.empty() || a.sample == large) return false;
  return a.sample || (a.accounts != -1 && a.lines != -1);
}

}  // namespace

int main(int argc, char** argv) {
  if (auto status = tf::AnswerHelpOrVersion(argc, argv, Help)) return *status;
  LedgerArguments a;
  if (!ParseArguments(argc, argv, a)) return Usage();
  // The result is not looked at, because the folder may already exist. A folder that could not be
  // made shows up when realpath returns null.
  mkdir(a.dir.c_str(), 0777);
  char* real = realpath(a.dir.c_str(), nullptr);
  if (!real) {
    std::perror(a.dir.c_str());
    return 1;
  }
  // realpath allocates its result, so the path is copied and the buffer freed before any later
  // return.
  const std::string booksFolder = real;
  std::free(real);
  // Its line must not land in the books it writes.
  if (const std::string why = tf::WhyNotAnOutput(STDOUT_FILENO, tf::OutputGuard{{booksFolder}, {}}); !why.empty()) {
    std::fprintf(stderr, "makeledger: standard output: %s\n", why.c_str());
    return 2;
  }
  // The machine gets a fixed date, 18 December 2026, which is also the date of the sample
  // quarter's last postings.
  tf::ToolMachine machine(booksFolder, tf::DosDateTime{2026, 12, 18, 5, 17, 0, 0, 0});
  tf::Dos& dos = machine.dos;
  tf::SampleLedgerSummary s;
  try {
    // ParseArguments has bounded the numbers, so the casts lose nothing; a seed that was not given
    // becomes 1.
    s = a.sample ? tf::WriteSampleLedger(dos)
                 : tf::WriteLargeLedger(dos, int(a.accounts), int(a.lines), uint32_t(a.seed == -1 ? 1 : a.seed));
  } catch (const tf::ProgramEnd& end) {
    // The text on the emulated screen is passed on to standard error, since the user of this tool
    // doesn't see that screen.
    std::fprintf(stderr, "makeledger: the ledger could not be written:\n%s", tf::ScreenUtf8(dos.screen).c_str());
    return 1;
  }
  // The line names the folder as the user typed it, not the resolved path.
  tf::WriteAll(stdout, a.dir + ": " + std::to_string(s.accounts) + " accounts, " + std::to_string(s.transactions) +
                           " transactions, " + std::to_string(s.journalLines) + " journal lines\n");
  return tf::EndWithOutput(0, "makeledger");
}
