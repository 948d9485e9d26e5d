// Turns printer bytes (what LPT1 collected in a file, or one job on standard input)
// into pages to read: plain text on standard output, or a PDF with one page per
// printed page. It reads and lays out page by page, so any length of input will do.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/host/output_check.h"
#include "platform/host/output_file.h"
#include "platform/host/program_info.h"
#include "printout/printout.h"

namespace {

const tf::ProgramHelp Help{
    "lptview", "lptview --text [FILE] | lptview --pdf OUT [FILE]",
    "Turns the printer bytes that tfd and tfdstart printed into pages a person can read.",
    "FILE holds the printer bytes; - is standard input. Without FILE: standard input\n"
    "when bytes are piped or redirected to it, else LPT1.PRN in the working folder.\n"
    "  --text             plain text on standard output, a form feed after each page\n"
    "  --pdf OUT          a PDF of letter pages in OUT (- for standard output): each\n"
    "                     page of 66 lines, normal print at 10 and compressed print at\n"
    "                     17 characters an inch, scaled to fit within margins of a\n"
    "                     third of an inch\n"
    "\n"
    "To print on any printer CUPS knows, one PDF for each report run:\n"
    "  DOS_LPT1='|lptview --pdf - | lp' tfd\n"
    "\n"
    "Exit status: 0 written; 1 when the output could not be written; 2 on wrong\n"
    "arguments or when FILE cannot be read, or OUT is FILE or a file of the books.\n"
    "Into a pipe closed before the output ends (| head) it ends by SIGPIPE, as any\n"
    "filter does: status 141 in the shell.\n"};

int Usage() {
  std::fprintf(stderr,
               "usage: lptview --text [FILE]\n"
               "       lptview --pdf OUT [FILE]\n"
               "FILE holds the printer bytes (- standard input; without FILE, piped or\n"
               "redirected input, else LPT1.PRN); OUT is the PDF file (- standard output).\n");
  return 2;
}

constexpr int UnreadableStatus = 2;

struct Arguments {
  bool text = false;
  std::optional<std::string> pdf;
  std::optional<std::string> input;
};

// Without a FILE: standard input when bytes are piped or redirected to it (a printer
// command's job), else the file LPT1 collects by default. A terminal or /dev/null is
// not taken for input.
std::string DefaultInput() {
  struct stat st {};
  if (fstat(STDIN_FILENO, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISREG(st.st_mode))) {
    return "-";
  }
  return "LPT1.PRN";
}

bool ParseArguments(int argc, char** argv, Arguments& a) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--text" && !a.text) a.text = true;
    else if (arg == "--pdf" && !a.pdf && i + 1 < argc) a.pdf = argv[++i];
    else if ((arg == "-" || (!arg.empty() && arg[0] != '-')) && !a.input) a.input = arg;
    else return false;
  }
  return a.text != a.pdf.has_value();
}

int Refuse(const std::string& what, int error, int status) {
  std::fprintf(stderr, "lptview: %s: %s\n", what.c_str(), std::strerror(error));
  return status;
}

// The input opened for reading, or -1 with errno set. A folder opens, but is no input.
int OpenInput(const std::string& input) {
  if (input == "-") return STDIN_FILENO;
  const int fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return -1;
  }
  return fd;
}

// Feeds the whole input to the reader, chunk by chunk, while `more` says the output
// still takes pages; 0 at its end, else the errno of the read that failed.
template <typename More>
int ReadInput(int fd, tf::PrintoutReader& reader, More more) {
  char buffer[1 << 16];
  while (more()) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    reader.Read(std::string_view(buffer, size_t(got)));
  }
  reader.Finish();
  return 0;
}

int ShowAsText(int fd, const std::string& input) {
  bool written = true;
  tf::PrintoutReader reader([&](const tf::PrintedPage& page) {
    if (written) written = tf::WriteAll(stdout, tf::PageText(page));
  });
  const int readError = ReadInput(fd, reader, [&] { return written && std::ferror(stdout) == 0; });
  const int status = tf::EndWithOutput(0, "lptview");
  return readError != 0 ? Refuse(input, readError, UnreadableStatus) : status;
}

int ShowAsPdf(int fd, const std::string& input, const std::string& outPath) {
  int readError = 0;
  auto feed = [&](std::FILE* out) {
    return [&readError, fd, out](tf::PrintoutReader& reader) {
      readError = ReadInput(fd, reader, [out] { return std::ferror(out) == 0; });
    };
  };
  bool written = false;
  if (outPath == "-") {
    written = tf::WritePdfAndClose(stdout, "lptview", "standard output", feed(stdout));
  } else {
    // The new PDF takes the old one's place only once it is whole.
    tf::ReplacedFile file;
    if (!file.Open(outPath)) return Refuse(outPath, errno, tf::OutputFailedStatus);
    written = tf::WritePdf(file.stream(), "lptview", outPath, feed(file.stream())) && readError == 0 &&
              file.Finish("lptview");
  }
  if (readError != 0) return Refuse(input, readError, UnreadableStatus);
  return written ? 0 : tf::OutputFailedStatus;
}

// The output is neither the input nor a file of the books beside it or in this folder.
std::string WhyNotAnOutputOf(const Arguments& a, const std::string& input) {
  tf::OutputGuard guard{{"."}, {input == "-" ? "/dev/stdin" : input}};
  if (input != "-") {
    guard.booksFolders.push_back(std::filesystem::path(input).parent_path().empty()
                                     ? std::string(".")
                                     : std::filesystem::path(input).parent_path().string());
  }
  if (a.pdf && *a.pdf != "-") return tf::WhyNotAnOutput(*a.pdf, guard);
  return tf::WhyNotAnOutput(STDOUT_FILENO, guard);
}

}  // namespace

int main(int argc, char** argv) {
  if (auto status = tf::AnswerHelpOrVersion(argc, argv, Help)) return *status;
  Arguments a;
  if (!ParseArguments(argc, argv, a)) return Usage();
  const std::string input = a.input ? *a.input : DefaultInput();
  if (const std::string why = WhyNotAnOutputOf(a, input); !why.empty()) {
    const std::string output = a.pdf && *a.pdf != "-" ? *a.pdf : "standard output";
    std::fprintf(stderr, "lptview: %s: %s\n", output.c_str(), why.c_str());
    return 2;
  }
  const int fd = OpenInput(input);
  if (fd < 0) return Refuse(input, errno, UnreadableStatus);
  return a.text ? ShowAsText(fd, input) : ShowAsPdf(fd, input, *a.pdf);
}
