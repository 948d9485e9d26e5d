/*
 * Sets up a clock, host files and a line console on standard input and output, runs the journal
 * report on them and turns its outcome into the exit status. A failed setup step ends the program
 * with 2 before the report starts. What the report finds against a journal's counters waits in a
 * string until the output has been ended, and only then goes to standard error, ahead of the notes
 * gathered in the Dos object.
 */
#include <filesystem>
#include <iostream>

#include "platform/host/run_program.h"
#include "jrnlinfo/jrnlinfo.h"
#include "platform/host/output_check.h"
#include "platform/host/program_info.h"

namespace {

const tf::ProgramHelp Help{
    "jrnlinfo", "jrnlinfo [FILE]",
    "Tells which transaction numbers and dates a Tallyfold journal file holds.",
    "FILE is a journal (TRANJRNL.TFD) or a cleared journal (TRnnnnn.TFD); without it\n"
    "the program asks for the name. Drive letters are mapped as in tfd\n"
    "(DOS_DRIVE_X=DIR; drive C is the working folder).\n"
    "\n"
    "Exit status: 0 when the report was given, 1 when the input ended at the name\n"
    "prompt, on Ctrl-C or when the report could not be written, N after\n"
    "\"Runtime error N\" when the file cannot be read; 2 when a setting (DOS_FLUSH) or\n"
    "the working folder cannot be used, or when changes overtook three reads of a live\n"
    "journal in a row. Into a pipe closed before the report ends (| head) it ends by\n"
    "SIGPIPE, as any filter does: status 141 in the shell.\n"};

}  // namespace

// A line program: no screen backend, only the files and standard input and output.
int main(int argc, char** argv) {
  if (auto status = tf::AnswerHelpOrVersion(argc, argv, Help)) return *status;
  std::error_code error;
  (void)std::filesystem::current_path(error);
  if (error) {
    std::cerr << "jrnlinfo: no working directory: " << error.message() << "\n";
    return 2;
  }
  tf::RealClock clock;
  tf::Dos dos;
  tf::HostFiles files;
  if (std::string bad = tf::SetUpHostFiles(dos, files); !bad.empty()) {
    std::cerr << bad << "\n";
    return 2;
  }
  dos.clock = &clock;
  tf::StdioLineBackend backend;
  tf::LineConsole console{&backend, &clock};
  console.dos = &dos;
  // With argc 0 a start of argv + 1 would lie past the end, argv + argc; with argc 2 the range
  // holds just argv[1].
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string damage;
  const int status = tf::RunLineProgram(console, [&] { return tf::RunJrnlinfo(args, console, dos, &damage); });
  const int ended = tf::EndWithOutput(status, "jrnlinfo", backend.WriteError());
  // A counter fault is told but leaves the exit status as it was.
  if (!damage.empty()) std::cerr << "jrnlinfo: " << damage << "\n";
  std::cerr << dos.endNotes.Text("jrnlinfo");
  return ended;
}
