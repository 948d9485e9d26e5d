// Turns printer bytes (what LPT1 collected in a file) into pages to read: plain text
// on standard output, or a PDF with one page per printed page.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/program_info.h"
#include "tools/printout.h"

namespace {

// Reads the whole printer capture into memory, has ReadPrintout turn it into pages, and hands them
// to one of two writers: PrintoutText for standard output or WritePrintoutPdf for a file. The
// input is read before either writer runs, so an unreadable file leaves an existing PDF untouched.
// Exit status 2 means bad arguments or unreadable input, 1 that the output could not be written.
const tf::ProgramHelp Help{
    "lptview", "lptview --text [FILE] | lptview --pdf OUT [FILE]",
    "Turns the printer bytes that tfd and tfdstart printed into pages a person can read.",
    "FILE holds the printer bytes (LPT1.PRN by default; - for standard input).\n"
    "  --text             plain text on standard output, a form feed between pages\n"
    "  --pdf OUT          a PDF of letter pages, 66 lines a page, normal print at 10\n"
    "                     and compressed print at 17 characters an inch\n"};

int Usage() {
  std::fprintf(stderr,
               "usage: lptview --text [FILE]\n"
               "       lptview --pdf OUT [FILE]\n"
               "FILE holds the printer bytes (LPT1.PRN by default; - for standard input).\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (auto status = tf::AnswerHelpOrVersion(argc, argv, Help)) return *status;
  std::string pdfPath, input = "LPT1.PRN";
  bool text = false, haveInput = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // With --pdf as the last argument there is no OUT to take, so it falls through to Usage, as
    // does a second input name.
    if (arg == "--text") text = true;
    else if (arg == "--pdf" && i + 1 < argc) pdfPath = argv[++i];
    else if ((arg == "-" || arg[0] != '-') && !haveInput) input = arg, haveInput = true;
    else return Usage();
  }
  // Exactly one mode must be chosen: both give true == true and neither gives false == false, and
  // either way the usage text is the answer.
  if (text == !pdfPath.empty()) return Usage();

  std::string bytes;
  if (input == "-") {
    bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream in(input, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "lptview: cannot read %s\n", input.c_str());
      return 2;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::vector<tf::PrintedPage> pages = tf::ReadPrintout(bytes);
  if (text) {
    const std::string out = tf::PrintoutText(pages);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::string error;
  const bool written = tf::WritePrintoutPdf(pages, pdfPath, error);
  // The font caches go before the end, so a leak checker sees nothing left behind.
  cairo_debug_reset_static_data();
  // Cairo's font caches hold fontconfig objects, so fontconfig may shut down only after the cairo
  // reset.
  FcFini();
  if (!written) {
    std::fprintf(stderr, "lptview: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
