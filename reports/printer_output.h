// The one way the reports write to the printer: lines and pages of 66 lines, the
// compressed-print codes, and stopping with Esc.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "reports/reports.h"

namespace tf {

constexpr int PageLines = 66;
constexpr int LastBodyLine = 58;  // a line starts a new page once more are used

// Starts a report: page 0 with the lines used at 99, so its first line starts page 1,
// and `header` as its page header.
void StartReport(Reports& r, std::function<void()> header);
// The text, then `advance` line ends (CR LF); the page header first when the page
// is full.
void PrintLine(Reports& r, std::string_view text, int advance = 1);
// Ends the page: a form feed, or line ends up to 66 lines when formFeedNewPage is off.
void EjectPage(Reports& r);
// A new page with its header lines: the page number grows (the previous page ends
// when it is not the first), the number follows line 1 in six columns, and the lines
// used become the number of lines written. An empty text is a blank line.
void PrintPageHeader(Reports& r, const std::vector<std::string>& lines);
// The compressed-print codes, when compressedPrint is set.
void SendCompressOn(Reports& r);
void SendCompressOff(Reports& r);
// Hands the bytes written so far to LPT1.
void FlushPrinter(Reports& r);
// Ends the print job: every byte handed over and the printer done with them. A fault
// shows the printer's critical-error window, and Enter prints the whole job again;
// false when it was not printed (no window to retry from, or on the way out).
bool EndPrintJob(Reports& r);
// One report, one print job: what a caller of the entry points runs.
void PrintAsJob(Reports& r, ReportEntry print);
// The key a poll found: true when it was Esc and the user confirmed "STOP NOW?"; any
// other key is thrown away. `resendCodes`: the 132-column reports send compressOnCodes
// again when the user goes on.
bool StopAfterKey(Reports& r, bool resendCodes);
// Esc while printing, as StopAfterKey says; inline up to the poll, which the statements
// make for every account of every scope.
inline bool CheckStop(Reports& r, bool resendCodes) {
  return KeyPressed(r.ledger.con.dos) && StopAfterKey(r, resendCodes);
}
// The printing message of a report: the screen cleared, `message` at column 9 of row
// 3 and `note` at column 9 of row 5 (a report that cannot be stopped says so there).
void ShowPrintingMessage(Reports& r, std::string_view message, std::string_view note = "Press ESC to cancel ");

}  // namespace tf
