// A bank statement as read from its file: its rows, in the file's order, and the
// ending balance where the file carries one.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/records.h"
#include "tfdbank/bank_rules.h"

namespace tf {

struct StatementRow {
  int line = 0;  // where the row starts in the file
  CalendarDate date;
  std::string description;  // as the file has it
  int64_t cents = 0;        // money in above zero, money out below
  std::string checkNumber;  // empty: none
};

struct Statement {
  std::vector<StatementRow> rows;
  std::optional<int64_t> endingBalance;  // cents
};

enum class StatementFormat { Csv, Ofx };

constexpr size_t MaxStatementBytes = size_t(64) << 20;
constexpr int64_t MaxStatementCents = int64_t(999999999999);  // 9,999,999,999.99
constexpr size_t MaxCheckNumberLength = 12;

// The CSV statement laid out as the rules say. An empty text, else "FILE, line N,
// field F: WHAT" for the first row that cannot be read (and then no row at all).
std::string ReadCsvStatement(std::string_view bytes, std::string_view fileName, const BankRules& rules,
                             Statement& statement);
// An OFX or QFX statement through libofx, from the file at `path`.
std::string ReadOfxStatement(const std::string& path, std::string_view fileName, Statement& statement);
// The format the name's extension suggests: .ofx and .qfx are OFX, anything else CSV.
StatementFormat FormatOfName(std::string_view name);

// Pieces of a row, shared with the OFX reader: false with the reason.
bool ReadStatementDate(std::string_view text, DateForm form, CalendarDate& date, std::string& why);
bool ReadStatementAmount(std::string_view text, char decimal, int64_t& cents, std::string& why);
bool ValidCalendarDate(const CalendarDate& d);

}  // namespace tf
