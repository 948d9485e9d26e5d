// A CSV statement through libcsv (RFC 4180 quoting, strict), fed one physical line at a
// time so that each row knows the line it starts on.
#include <csv.h>

#include <string>
#include <vector>

#include "tfdbank/statement.h"

namespace tf {

namespace {

// Runs on each field after libcsv has removed the quotes, so blanks at the edges of a quoted field
// go as well.
std::string Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

// The context libcsv hands back to both callbacks. It holds references, so the rules and the
// statement must outlive the parsing.
struct CsvReading {
  const BankRules& rules;
  std::string fileName;
  Statement& statement;
  std::vector<std::string> fields;
  int lineNow = 0;     // the physical line being fed
  int rowStart = 0;    // the line the row under way started on; 0 between rows
  std::string error;   // the first row that cannot be read
};

std::string Where(const CsvReading& r, int line, std::string_view field) {
  return r.fileName + ", line " + std::to_string(line) + (field.empty() ? "" : ", field " + std::string(field)) + ": ";
}

// The text of column `column` (1-based), or false with the error set.
bool Column(CsvReading& r, int line, int column, std::string_view field, std::string& text) {
  // Columns count from 1 and 0 means "none", so callers must not pass 0: the index below would
  // wrap round to a huge number.
  if (size_t(column) > r.fields.size()) {
    r.error = Where(r, line, field) + "missing: the row has " + std::to_string(r.fields.size()) + " fields, column " +
              std::to_string(column) + " wanted";
    return false;
  }
  text = r.fields[size_t(column - 1)];
  return true;
}

// The field libcsv was reading when it stopped: its name where the rules give it one.
std::string FieldUnderWay(const CsvReading& r) {
  // Finished fields are already in `fields`, so the one being read is the next: after two fields
  // it is column 3.
  const int column = int(r.fields.size()) + 1;
  const BankRules& k = r.rules;
  if (column == k.dateColumn) return "date";
  if (column == k.descriptionColumn) return "description";
  if (column == k.amountColumn) return "amount";
  if (column == k.debitColumn) return "debit";
  if (column == k.creditColumn) return "credit";
  if (column == k.checkColumn) return "check";
  return "column " + std::to_string(column);
}

// With `emptyIsZero` an empty field gives 0, as one side of a debit and credit pair is normally
// blank. A single amount column must have a value.
bool ReadAmountField(CsvReading& r, int line, int column, std::string_view field, int64_t& cents, bool emptyIsZero) {
  std::string text, why;
  if (!Column(r, line, column, field, text)) return false;
  if (text.empty() && emptyIsZero) return cents = 0, true;
  if (text.empty()) return r.error = Where(r, line, field) + "empty", false;
  if (!ReadStatementAmount(text, r.rules.decimal, cents, why)) {
    r.error = Where(r, line, field) + "'" + text.substr(0, 40) + "' is " + why;
    return false;
  }
  return true;
}

// Money out in the debit column, money in in the credit column; the sign written there
// is taken as the column's.
bool ReadDebitCredit(CsvReading& r, int line, int64_t& cents) {
  int64_t debit = 0, credit = 0;
  if (!ReadAmountField(r, line, r.rules.debitColumn, "debit", debit, true) ||
      !ReadAmountField(r, line, r.rules.creditColumn, "credit", credit, true))
    return false;
  if (debit != 0 && credit != 0) return r.error = Where(r, line, "credit") + "the row has both a debit and a credit", false;
  // The result is negative for money out: a debit of 45.00 or of -45.00 both give -4500, and a
  // credit of either sign gives a positive amount. With both fields empty the row is kept with 0
  // cents.
  cents = credit != 0 ? (credit < 0 ? -credit : credit) : (debit < 0 ? debit : -debit);
  return true;
}

// An empty text passes, since most rows have no check number.
bool CheckNumberFits(const std::string& text) {
  if (text.size() > MaxCheckNumberLength) return false;
  for (char ch : text)
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-') return false;
  return true;
}

// Adds the row only once every field has been read; on any failure it sets `r.error` and adds
// nothing.
void TakeRow(CsvReading& r, int line) {
  bool blank = true;
  for (const std::string& f : r.fields) blank = blank && f.empty();
  // Rows of separators alone, such as ",,,", are passed over; otherwise they would fail on the
  // empty date.
  if (blank) return;
  StatementRow row;
  row.line = line;
  std::string text, why;
  if (!Column(r, line, r.rules.dateColumn, "date", text)) return;
  if (!ReadStatementDate(text, r.rules.dateForm, row.date, why)) {
    r.error = Where(r, line, "date") + "'" + text.substr(0, 40) + "' is " + why;
    return;
  }
  if (!Column(r, line, r.rules.descriptionColumn, "description", row.description)) return;
  // A nonzero amount column decides the way of reading; ParseBankRules has refused rules that give
  // both ways.
  if (r.rules.amountColumn != 0 ? !ReadAmountField(r, line, r.rules.amountColumn, "amount", row.cents, false)
                                : !ReadDebitCredit(r, line, row.cents))
    return;
  if (r.rules.checkColumn != 0) {
    if (!Column(r, line, r.rules.checkColumn, "check", row.checkNumber)) return;
    if (!CheckNumberFits(row.checkNumber)) {
      r.error = Where(r, line, "check") + "a check number is up to 12 letters and digits";
      return;
    }
  }
  r.statement.rows.push_back(std::move(row));
}

void OnField(void* data, size_t length, void* context) {
  CsvReading& r = *static_cast<CsvReading*>(context);
  // Set by the first field the row finishes, so a later quoted field that runs over several lines
  // doesn't move the line reported.
  if (r.rowStart == 0) r.rowStart = r.lineNow;
  // The text must be copied, because libcsv uses its buffer again for the next field. The null
  // test keeps a string_view from being made with a length but no data.
  r.fields.push_back(Trimmed(std::string_view(static_cast<const char*>(data), data ? length : 0)));
}

void OnRowEnd(int, void* context) {
  CsvReading& r = *static_cast<CsvReading*>(context);
  // One csv_parse call may still deliver a row after an error; skipping it keeps the first error.
  // The fields are cleared either way, so that no row inherits any.
  if (r.error.empty()) TakeRow(r, r.rowStart == 0 ? r.lineNow : r.rowStart);
  r.fields.clear();
  r.rowStart = 0;
}

// Tells libcsv that no character is a space to strip, which leaves blanks to Trimmed. In strict
// mode a blank between a closing quote and the separator is then an error.
int NoSpaces(unsigned char) { return 0; }

// Ties csv_free to the parser's scope, so every early return releases libcsv's buffer.
class CsvParser {
 public:
  // CSV_STRICT makes a misplaced quote an error, and CSV_STRICT_FINI does the same for a quote
  // still open at the end of the data.
  CsvParser() { ok_ = csv_init(&p_, CSV_STRICT | CSV_STRICT_FINI) == 0; }
  ~CsvParser() {
    if (ok_) csv_free(&p_);
  }
  // A copy would hold the same buffer, and both destructors would free it.
  CsvParser(const CsvParser&) = delete;
  CsvParser& operator=(const CsvParser&) = delete;
  csv_parser* get() { return ok_ ? &p_ : nullptr; }

 private:
  csv_parser p_{};
  bool ok_ = false;
};

}  // namespace

std::string ReadCsvStatement(std::string_view bytes, std::string_view fileName, const BankRules& rules,
                             Statement& statement) {
  const std::string name(fileName);
  if (bytes.size() > MaxStatementBytes) return name + ": the file is larger than 64 MiB";
  if (bytes.find('\0') != std::string_view::npos) return name + ": a NUL byte: this is no CSV text";
  if (rules.dateColumn == 0) return name + ": the rules file names no date column ('date COLUMN FORM')";
  if (rules.descriptionColumn == 0) return name + ": the rules file names no description column";
  // Testing the debit column is enough, as ParseBankRules accepts it only together with a credit
  // column.
  if (rules.amountColumn == 0 && rules.debitColumn == 0) return name + ": the rules file names no amount column";
  // Rows gather in this local statement, so the caller's object stays as it was when a later line
  // fails.
  Statement read;
  CsvReading r{rules, name, read, {}, 0, 0, {}};
  CsvParser parser;
  csv_parser* p = parser.get();
  if (!p) return name + ": out of memory";
  csv_set_delim(p, static_cast<unsigned char>(rules.separator));
  csv_set_space_func(p, NoSpaces);
  while (!bytes.empty() && r.error.empty()) {
    ++r.lineNow;
    // A line ends at LF, CR LF or a CR alone, as libcsv ends a row.
    size_t end = bytes.find_first_of("\r\n");
    // Takes CR LF as one line end. For "a\r\nb" the search stops at 1, `end` moves to 2 and the
    // line has 3 bytes; otherwise the LF would count as a line of its own.
    if (end != std::string_view::npos && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ++end;
    const std::string_view line = bytes.substr(0, end == std::string_view::npos ? bytes.size() : end + 1);
    bytes.remove_prefix(line.size());
    // Skipped lines are counted but never reach libcsv, so a stray quote in a bank's heading does
    // no harm.
    if (r.lineNow <= rules.skipLines) continue;
    // csv_parse returns how many bytes it took; fewer than given means it stopped at an error.
    if (csv_parse(p, line.data(), line.size(), OnField, OnRowEnd, &r) != line.size()) {
      r.error = Where(r, r.rowStart ? r.rowStart : r.lineNow, FieldUnderWay(r)) + "a quote out of place (" +
                csv_strerror(csv_error(p)) + ")";
    }
  }
  // Also delivers a last row that has no line end. That row can set `r.error` while csv_fini
  // returns 0, so the error is tested again below.
  if (r.error.empty() && csv_fini(p, OnField, OnRowEnd, &r) != 0)
    r.error = Where(r, r.rowStart ? r.rowStart : r.lineNow, FieldUnderWay(r)) + "a quoted field is not closed";
  if (!r.error.empty()) return r.error;
  statement = std::move(read);
  return {};
}

}  // namespace tf
