// Writes a ledger into a directory: the sample (--sample) or a large one for measuring
// (--accounts N --lines M [--seed S]).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/program_info.h"
#include "tools/sample_ledger.h"

namespace {

// Sets up a DOS machine inside the process around one real directory and lets the ledger code
// write its files there. DIR's resolved path serves as both drive C and the working directory.
// When the writer gives up with ProgramEnd, the text left on the machine's screen is printed as
// the reason; otherwise the returned counts are reported.
const tf::ProgramHelp Help{
    "makeledger", "makeledger --sample DIR | makeledger --accounts N --lines M [--seed S] DIR",
    "Writes a ready Tallyfold ledger into the folder DIR, through the ledger's own code.",
    "  --sample           the sample ledger: a community-services non-profit with three\n"
    "                     programs, four funding sources and a quarter's postings\n"
    "  --accounts N       a large ledger of N accounts (2 to 32000) for measuring\n"
    "  --lines M          with M journal lines (0 to 32000)\n"
    "  --seed S           the seed of its random amounts (default 1)\n"
    "\n"
    "Files: SCR.TFD, LEDGER.TFD, INDEX.TFD, TRANJRNL.TFD and CONFIG.TFD in DIR\n"
    "(created when missing). Start tfd in DIR to use the ledger.\n"};

int Usage() {
  std::fprintf(stderr,
               "usage: makeledger --sample DIR\n"
               "       makeledger --accounts N --lines M [--seed S] DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (auto status = tf::AnswerHelpOrVersion(argc, argv, Help)) return *status;
  bool sample = false;
  int accounts = 0, lines = 0;
  uint32_t seed = 1;
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Consumes the next argument, so it may run only once the option's name has matched; the &&
    // below sees to that. A trailing "--lines" gets null, matches nothing further and ends in
    // Usage.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (arg == "--sample") sample = true;
    else if (arg == "--accounts" && (v = value())) accounts = std::atoi(v);
    else if (arg == "--lines" && (v = value())) lines = std::atoi(v);
    else if (arg == "--seed" && (v = value())) seed = uint32_t(std::strtoul(v, nullptr, 10));
    else if (arg[0] != '-' && dir.empty()) dir = arg;
    else return Usage();
  }
  // The sample needs no --accounts, but the upper limits hold for it too. Text that is no number
  // becomes 0 in atoi, so "--accounts x" is refused here.
  if (dir.empty() || (!sample && accounts < 2) || accounts > 32000 || lines < 0 || lines > 32000) return Usage();
  // The result is ignored because DIR may already exist; if its parent is missing, realpath fails
  // next and reports it.
  mkdir(dir.c_str(), 0777);
  char* real = realpath(dir.c_str(), nullptr);
  if (!real) {
    std::perror(dir.c_str());
    return 1;
  }
  tf::DriveMap drives;
  drives.roots['C'] = real;
  drives.workingDirectory = real;
  std::free(real);
  tf::PosixFileSystem files(drives);
  tf::HeadlessDisplay display;
  tf::ScriptKeyboard keyboard({});
  // A fixed starting moment, so the ledger does not depend on the host's clock.
  tf::VirtualClock clock(tf::DosDateTime{2026, 12, 18, 5, 17, 0, 0, 0});
  tf::RecordingSpeaker speaker;
  tf::MemoryPrinter printer;
  tf::Dos dos;
  // The machine keeps plain pointers to these locals, which must outlive its use.
  dos.display = &display;
  dos.keyboard = &keyboard;
  dos.clock = &clock;
  dos.speaker = &speaker;
  dos.files = &files;
  dos.printer = &printer;
  tf::SampleLedgerSummary s;
  try {
    s = sample ? tf::WriteSampleLedger(dos) : tf::WriteLargeLedger(dos, accounts, lines, seed);
  } catch (const tf::ProgramEnd& end) {
    std::fprintf(stderr, "makeledger: the ledger could not be written:\n%s", tf::ScreenUtf8(dos.screen).c_str());
    return 1;
  }
  std::printf("%s: %d accounts, %d transactions, %d journal lines\n", dir.c_str(), s.accounts, s.transactions,
              s.journalLines);
  return 0;
}
