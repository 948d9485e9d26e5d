// Writes the books of the ledger in a directory to standard output: as a journal for
// hledger and ledger (--journal), the chart of accounts as CSV (--csv) or the journal
// lines as CSV (--csv-journal). The data files are only read.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/export_books.h"
#include "tools/tool_machine.h"

namespace {

const char* const UsageText =
    "usage: tfdexport --journal [DIR]      the books as an hledger/ledger journal\n"
    "       tfdexport --csv [DIR]          the chart of accounts with balances and budgets as CSV\n"
    "       tfdexport --csv-journal [DIR]  the journal lines as CSV\n"
    "DIR is the directory of the ledger's data files (default: the current directory).\n";

int Usage(FILE* to, int status) {
  std::fputs(UsageText, to);
  return status;
}

// Shares exit status 2 with bad usage; a failed write to standard output gives 1.
int Refuse(const std::string& dir, const std::string& why) {
  std::fprintf(stderr, "tfdexport: %s: %s\n", dir.c_str(), why.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string format, dir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return Usage(stdout, 0);
    if (arg == "--journal" || arg == "--csv" || arg == "--csv-journal") {
      // A second format is refused even when it repeats the first.
      if (!format.empty()) return Usage(stderr, 2);
      format = arg;
    } else if (!arg.empty() && arg[0] != '-' && dir.empty()) {
      // Reached only for the first directory; a second one, an empty argument or an unknown option
      // ends in the usage text.
      dir = arg;
    } else {
      return Usage(stderr, 2);
    }
  }
  if (format.empty()) return Usage(stderr, 2);
  if (dir.empty()) dir = ".";

  // Yields an absolute path in a malloc'd buffer, or null with errno set, for instance when the
  // directory does not exist.
  char* real = realpath(dir.c_str(), nullptr);
  if (!real) return Refuse(dir, std::strerror(errno));
  // The fixed start time keeps the output independent of the day it runs. The constructor receives
  // a std::string built from the buffer, so the buffer can be freed right after.
  tf::ToolMachine machine(real, tf::DosDateTime{2026, 1, 1, 0, 0, 0, 0, 0});
  std::free(real);
  tf::Dos& dos = machine.dos;

  tf::Books books;
  // An empty string means success; anything else is the reason to report.
  if (const std::string why = tf::ReadBooks(dos, books); !why.empty()) return Refuse(dir, why);
  // The export is collected here in full first, so a refused journal leaves standard output empty.
  std::string out;
  if (format == "--journal") {
    if (const std::string why = tf::ExportJournal(books, out); !why.empty()) return Refuse(dir, why);
  } else if (format == "--csv") {
    tf::ExportChartCsv(books, out);
  } else {
    tf::ExportJournalCsv(books, out);
  }
  // The flush matters because fwrite may only fill a buffer; an error such as a full disk can
  // first show up there.
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    std::perror("tfdexport: standard output");
    return 1;
  }
  return 0;
}
