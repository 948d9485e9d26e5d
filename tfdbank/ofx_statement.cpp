// An OFX (or QFX) statement through libofx: its transactions and its ledger balance.
#include <libofx/libofx.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "tfdbank/statement.h"

namespace tf {

namespace {

// Shared by the two libofx callbacks through their context pointer. `transactions` counts the
// callbacks, and `lines` what the text search found; the two are compared at the end.
struct OfxReading {
  std::string fileName;
  std::vector<int> lines;  // where each <STMTTRN> starts in the file
  Statement statement;
  int transactions = 0;
  bool statementSeen = false;
  std::string error;
};

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& ch : out) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

// libofx names no line, and leaves out a transaction it cannot read without a word, so
// the text is looked through first: where each <STMTTRN> starts, and whether it has the
// fields every row needs.
std::string LookThrough(const std::string& text, const std::string& fileName, std::vector<int>& lines) {
  // Folding the case keeps every byte in its place, so positions found in `upper` hold for `text`
  // too.
  const std::string upper = Upper(text);
  const std::string open = "<STMTTRN>";
  for (size_t at = upper.find(open); at != std::string::npos;) {
    const int line = 1 + int(std::count(upper.begin(), upper.begin() + long(at), '\n'));
    const size_t next = upper.find(open, at + open.size());
    const size_t close = upper.find("</STMTTRN>", at);
    // npos is the largest size_t, so min picks whichever tag exists. Stopping at the nearer one
    // keeps a block from borrowing a field of the next transaction.
    const size_t end = std::min(next, close);
    const std::string_view block = std::string_view(upper).substr(at, end == std::string::npos ? std::string::npos : end - at);
    for (const char* field : {"DTPOSTED", "TRNAMT"})
      if (block.find("<" + std::string(field) + ">") == std::string_view::npos)
        return fileName + ", line " + std::to_string(line) + ", field " + field + ": missing";
    lines.push_back(line);
    at = next;
  }
  return {};
}

// The range is tested before rounding, because llround has no defined result for a value too
// large. Rounding is needed since amounts arrive as double: 0.29 * 100 is slightly below 29, and a
// plain cast would give 28.
bool CentsOf(double amount, int64_t& cents) {
  if (!std::isfinite(amount) || std::fabs(amount) * 100.0 > double(MaxStatementCents)) return false;
  cents = std::llround(amount * 100.0);
  return true;
}

// `n` counts transactions from 1, and the line is found by that position, so it relies on libofx
// delivering them in file order. Beyond the known lines the message names the transaction instead.
std::string Where(const OfxReading& r, int n, const char* field) {
  const int line = n <= int(r.lines.size()) ? r.lines[size_t(n - 1)] : 0;
  return r.fileName + (line ? ", line " + std::to_string(line) : ", transaction " + std::to_string(n)) + ", field " +
         field + ": ";
}

int OnTransaction(const OfxTransactionData d, void* context) {
  OfxReading& r = *static_cast<OfxReading*>(context);
  // Counted before anything can return, so the total covers transactions that are refused too.
  const int n = ++r.transactions;
  // Once a transaction has failed the rest are ignored, which keeps the first error for the
  // message.
  if (!r.error.empty()) return 0;
  StatementRow row;
  row.line = n <= int(r.lines.size()) ? r.lines[size_t(n - 1)] : n;
  struct tm t {};
  if (!d.date_posted_valid) return r.error = Where(r, n, "DTPOSTED") + "missing", 0;
  const time_t posted = d.date_posted;
  // The date is the day on which the posted time falls in the local time zone.
  if (!localtime_r(&posted, &t)) return r.error = Where(r, n, "DTPOSTED") + "not a date", 0;
  row.date = {int16_t(t.tm_year + 1900), int16_t(t.tm_mon + 1), int16_t(t.tm_mday)};
  // The year is tested again as an int because the cast to int16_t may wrap: 67561 would turn into
  // 2025 and look valid.
  if (t.tm_year + 1900 > 9999 || !ValidCalendarDate(row.date))
    return r.error = Where(r, n, "DTPOSTED") + "no day of the years 1980-2099", 0;
  if (!d.amount_valid) return r.error = Where(r, n, "TRNAMT") + "missing", 0;
  if (!CentsOf(d.amount, row.cents)) return r.error = Where(r, n, "TRNAMT") + "not an amount up to 9,999,999,999.99", 0;
  // The memo serves as description only when there is no name. strnlen stops at the array's size,
  // should the text fill it without a final zero.
  if (d.name_valid) row.description.assign(d.name, strnlen(d.name, sizeof d.name));
  else if (d.memo_valid) row.description.assign(d.memo, strnlen(d.memo, sizeof d.memo));
  if (d.check_number_valid) {
    row.checkNumber.assign(d.check_number, strnlen(d.check_number, sizeof d.check_number));
    if (row.checkNumber.size() > MaxCheckNumberLength)
      return r.error = Where(r, n, "CHECKNUM") + "longer than 12 characters", 0;
  }
  r.statement.rows.push_back(std::move(row));
  return 0;
}

// A balance that is missing or out of range leaves `endingBalance` unset and is no error.
int OnStatement(const OfxStatementData d, void* context) {
  OfxReading& r = *static_cast<OfxReading*>(context);
  r.statementSeen = true;
  int64_t cents = 0;
  if (d.ledger_balance_valid && CentsOf(d.ledger_balance, cents)) r.statement.endingBalance = cents;
  return 0;
}

// These switches are globals of libofx, so they hold for the whole process, not just for one
// statement.
void QuietLibofx() {
  ofx_PARSER_msg = ofx_DEBUG_msg = ofx_DEBUG1_msg = ofx_DEBUG2_msg = ofx_DEBUG3_msg = ofx_DEBUG4_msg = ofx_DEBUG5_msg = 0;
  ofx_STATUS_msg = ofx_INFO_msg = ofx_WARNING_msg = ofx_ERROR_msg = 0;
}

}  // namespace

// `path` is what gets opened, and `fileName` appears only in messages. The file is read twice:
// once here as text, then by libofx itself.
std::string ReadOfxStatement(const std::string& path, std::string_view fileName, Statement& statement) {
  OfxReading r;
  r.fileName = std::string(fileName);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return r.fileName + ": cannot be read";
  std::string text;
  char buffer[65536];
  // Stops soon after the limit is passed, so a huge file costs at most one buffer more than 64
  // MiB.
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() <= MaxStatementBytes;)
    text.append(buffer, got);
  std::fclose(file);
  if (text.size() > MaxStatementBytes) return r.fileName + ": the file is larger than 64 MiB";
  // Done before libofx runs, because a missing field can be reported with its line only from the
  // text.
  if (std::string failure = LookThrough(text, r.fileName, r.lines); !failure.empty()) return failure;
  QuietLibofx();
  LibofxContextPtr context = libofx_get_new_context();
  ofx_set_transaction_cb(context, OnTransaction, &r);
  ofx_set_statement_cb(context, OnStatement, &r);
  // Its result says little: files it read whole give 1 as well.
  libofx_proc_file(context, path.c_str(), OFX);
  libofx_free_context(context);
  // The specific error comes first; the two checks after it are for failures that no callback saw.
  if (!r.error.empty()) return r.error;
  if (!r.statementSeen) return r.fileName + ": no bank statement could be read from it as OFX";
  // Shows up transactions that libofx dropped silently: five tags but four callbacks refuse the
  // whole file, so no statement is taken in with a row missing.
  if (r.transactions != int(r.lines.size()))
    return r.fileName + ": " + std::to_string(r.lines.size()) + " transactions in the file, " +
           std::to_string(r.transactions) + " of them readable as OFX";
  statement = std::move(r.statement);
  return {};
}

}  // namespace tf
