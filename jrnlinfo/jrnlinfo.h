// JRNLINFO: which transaction numbers and dates a journal file holds, and how many
// records it has. It only reads the file.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/dos/line_console.h"
#include "store/records.h"

namespace tf {

// The most a typed name may hold; a name from the command line is taken whole.
constexpr size_t JournalNameLength = 66;
constexpr const char* NameTooLongText = "Name too long: 66 characters at most\a";
constexpr int InputEndedStatus = 1;  // input ended while a name was asked for
constexpr int OvertakenStatus = 2;    // changes overtook every read of a live journal

// Runs the program on its command-line arguments (without the program name) and
// gives the exit status. Ctrl-C ends it through EndProgram. When the file is a live
// journal whose SCR.TFD counts otherwise, the report is given all the same (its figures
// are what mending needs) and `damage` receives the fault in words, for standard error.
int RunJrnlinfo(std::span<const std::string> args, LineConsole& console, Dos& dos,
                std::string* damage = nullptr);

// The name dialog: the candidate first, then the prompt until a file opens.
enum class NameStatus { Found, InputEnded };
NameStatus FindJournalFile(LineConsole& console, Dos& dos, std::string candidate,
                           std::string& name);

struct JournalSummary {
  uint64_t recordCount = 0;
  JournalRecord first, last;  // set when recordCount > 0
};
// Opens the file, counts its whole records and reads the first and the last.
DosResult ReadJournalSummary(Dos& dos, std::string_view name, JournalSummary& summary);
void WriteJournalReport(LineConsole& console, std::string_view upperName,
                        const JournalSummary& summary);

// "MM/DD/YYYY" for no date, else month/day in two places and the year in four,
// blank-padded; never more than 10 characters.
std::string JournalDateText(const CalendarDate& d);
std::string UpperCaseName(std::string_view name);  // a-z only, byte by byte

// The run-time error report that ends the program after a failed open or read; the
// exit status is the error number, as the run-time library gave it (1 when it has none
// that fits a status).
std::string RunTimeErrorText(int dosCode);
void WriteRunTimeError(LineConsole& console, const DosResult& r, std::string_view upperName);
int RunTimeErrorStatus(int dosCode);

}  // namespace tf
