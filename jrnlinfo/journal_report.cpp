/*
 * Sums up a journal from its first and last record and words the result as the report.
 * ReadJournalSummary opens the file, derives the record count from its size and decodes the two
 * end records; WriteJournalReport then works from that summary alone, without the file. Failures
 * come back as DosResult values, so the report should be written only after a read that succeeded.
 */
#include <array>

#include "jrnlinfo/jrnlinfo.h"

namespace tf {

namespace {

DosResult ReadRecord(Dos& dos, FileHandle& h, uint64_t number, JournalRecord& record) {
  JournalBytes bytes{};
  size_t got = 0;
  const DosResult result = DosRead(dos, h, number * JournalRecordSize, bytes, got);
  if (!result.ok()) return result;
  // A file that shrank since its length was taken.
  if (got < JournalRecordSize) return {DosReadPastEnd};
  record = DecodeJournalRecord(bytes);
  return {};
}

// Pads on the left and never cuts: 7 in width 2 becomes " 7", while 123 stays "123".
std::string RightAligned(int value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace

DosResult ReadJournalSummary(Dos& dos, std::string_view name, JournalSummary& summary) {
  summary = {};
  FileHandle h;
  DosResult result = DosOpen(dos, name, OpenMode::ReadOnly, h);
  if (!result.ok()) return result;
  uint64_t size = 0;
  result = DosSize(dos, h, size);
  if (result.ok()) {
    // The division drops a partial record at the end. With a count of 1, first and last are both
    // read from record 0.
    summary.recordCount = size / JournalRecordSize;
    if (summary.recordCount > 0) result = ReadRecord(dos, h, 0, summary.first);
    if (result.ok() && summary.recordCount > 0) {
      result = ReadRecord(dos, h, summary.recordCount - 1, summary.last);
    }
  }
  // Closed after a failed read too; the earlier error is the one reported, and a close error
  // counts only when all else went well.
  const DosResult closed = DosClose(dos, h);
  return result.ok() ? closed : result;
}

void WriteJournalReport(LineConsole& console, std::string_view upperName,
                        const JournalSummary& summary) {
  const std::string name(upperName);
  if (summary.recordCount == 0) {
    LineWriteLn(console, name + " contains no transactions.");
    return;
  }
  LineWriteLn(console, name + " contains transactions numbered from " +
                           std::to_string(summary.first.transactionNumber) + " through " +
                           std::to_string(summary.last.transactionNumber));
  LineWriteLn(console, "and dated from " + JournalDateText(summary.first.transactionDate) +
                           " through " + JournalDateText(summary.last.transactionDate) + ".");
  LineWriteLn(console, "It contains " + std::to_string(summary.recordCount) + " physical records.");
}

std::string JournalDateText(const CalendarDate& d) {
  if (!d.IsSet()) return "MM/DD/YYYY";
  // 7 March 1995 gives " 3/ 7/1995".
  std::string text =
      RightAligned(d.month, 2) + "/" + RightAligned(d.day, 2) + "/" + RightAligned(d.year, 4);
  // Dates of a file that is no journal can be wider; the text keeps its 10 places.
  if (text.size() > 10) text.resize(10);
  return text;
}

}  // namespace tf
