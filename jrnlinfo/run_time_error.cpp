/*
 * Turns the DOS error code of a failed open or read into the closing message and the exit status.
 * Both are derived separately from the same number, so a code without a text of its own still
 * shows its number and can still be the status.
 */
#include "jrnlinfo/jrnlinfo.h"

namespace tf {

std::string RunTimeErrorText(int dosCode) {
  switch (dosCode) {
    case 2: return "File not found";
    case 3: return "Path not found";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 6: return "Invalid file handle";
    case 12: return "Invalid file access code";
    case 15: return "Invalid drive number";
    case 19: return "Disk is write-protected";
    case 20: return "Unknown unit";
    case 21: return "Drive not ready";
    case 22: return "Unknown command";
    case 23: return "CRC error in data";
    case 25: return "Disk seek error";
    case 26: return "Unknown media type";
    case 27: return "Sector not found";
    case 28: return "Printer out of paper";
    case 29: return "Device write fault";
    case 30: return "Device read fault";
    case 31: return "Hardware failure";
    case 100: return "Disk read error";
    case 101: return "Disk write error";
    case 103: return "File not open";
    default: return "Input/output error";
  }
}

// Zero, negative numbers and codes from 256 up become 1, so a failure never ends with status 0: 5
// stays 5, 300 gives 1.
int RunTimeErrorStatus(int dosCode) { return dosCode > 0 && dosCode < 256 ? dosCode : 1; }

void WriteRunTimeError(LineConsole& console, const DosResult& r, std::string_view upperName) {
  // The Dos wrappers have turned a failed critical error into its DOS code already.
  const int code = r.code;
  // Ends a line that is still open, so that the message starts at column 1.
  if (console.column != 1) LineWriteLn(console);
  LineWriteLn(console, "Runtime error " + std::to_string(code) + ": " + RunTimeErrorText(code) +
                           " (" + std::string(upperName) + ")");
}

}  // namespace tf
