// What a request to the web view asks for, read from its method, path and query alone:
// the routing and the query parameters, kept apart from the HTTP server so that they
// can be tested and fuzzed on their own. Nothing here touches a file: no path names one.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/records.h"

namespace tf {

enum class PageKind {
  Home,
  Report,      // the report as an HTML table
  ReportText,  // the printer's bytes, as tfdreport writes them
  ReportPdf,
  Accounts,
  Account,
  Journal,
  Charts,
  ExportJournal,     // tfdexport's journal for hledger and ledger
  ExportChartCsv,
  ExportJournalCsv,
  Style,
  Script,
  Icon,
  Stamp,  // a short text that changes when the data files do
  KeptCopies,  // the copies of the books kept before each close
  NotFound,
  MethodNotAllowed,
};

struct Route {
  PageKind kind = PageKind::NotFound;
  int report = 0;       // a ReportChoice, for the report pages
  std::string account;  // for the account page: the number as typed, at most six characters
  std::string kept;     // a page of this kept copy of the books ("/past/NAME/..."), not of the books
};

// The reports of the selection by the names of tfdreport's options, in its order.
struct WebReport {
  const char* name;   // "trial-balance"
  const char* title;  // "Trial Balance"
  int choice;         // ReportChoice
};
extern const WebReport WebReports[13];
const WebReport* FindWebReport(std::string_view name);
const WebReport* WebReportOf(int choice);

// %XX and "+" decoded; nullopt for a broken escape or a decoded NUL byte.
std::optional<std::string> DecodePercent(std::string_view text, bool plusIsBlank);

// "a=1&b=x%20y": each name and value decoded; a pair that cannot be decoded is left out.
using QueryParameters = std::vector<std::pair<std::string, std::string>>;
QueryParameters ParseQuery(std::string_view query);
// The value of the first parameter of that name, or empty.
std::string QueryValue(const QueryParameters& q, std::string_view name);

// GET and HEAD only; a path is matched on its decoded segments, and one that holds a
// dot-segment, a NUL, a backslash or an empty segment is not found.
Route RouteRequest(std::string_view method, std::string_view rawPath);

// The journal's filters, each checked and bounded.
struct JournalFilter {
  CalendarDate from, to;  // unset: no bound
  std::string account;    // up to six characters
  int transaction = 0;    // 0: any
  std::string memo;       // up to 67 characters, matched without regard to case
  int page = 1;           // from 1
};
// Empty when every parameter given can be used; else what is wrong, for the user
// (the filter keeps what could be read).
std::string ReadJournalFilter(const QueryParameters& q, JournalFilter& f);

struct AccountSearch {
  std::string text;  // number or part of the title, up to 28 characters
  int page = 1;
};
std::string ReadAccountSearch(const QueryParameters& q, AccountSearch& s);

// "2026-12-18" as a real date of years 1-9999.
std::optional<CalendarDate> ParseIsoDate(std::string_view text);

// Every byte but letters, digits and "-._" as %XX.
std::string PercentEncode(std::string_view text);
// The query as links write it: names and values percent-encoded.
std::string EncodeQuery(const QueryParameters& q);

}  // namespace tf
