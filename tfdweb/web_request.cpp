/*
 * Turns a request's method, raw path and query into a Route and checked parameters. A path is
 * split and decoded into segments, then matched against fixed names or the report table; a page of
 * a kept copy is routed by calling the router again on the rest of its path. The query is decoded
 * into name and value pairs, from which the journal filter and the account search are filled.
 * Apart from the constant report table nothing is shared, so each result rests on the arguments
 * alone.
 */
#include "tfdweb/web_request.h"

#include <charconv>

#include "console/dates.h"
#include "reports/reports.h"

namespace tf {

// The size must agree with the extern declaration. Fewer rows than 13 would leave null names,
// which FindWebReport's comparison cannot take. Each name is also the last segment of the report's
// path.
const WebReport WebReports[13] = {
    {"trial-balance", "Trial Balance", ChooseTrialBalance},
    {"budget-listing", "Budget Listing", ChooseBudgetListing},
    {"budget-variance", "Budget Variance, all accounts", ChooseVarianceAllAccounts},
    {"variance-by-program", "Budget Variance by service program", ChooseVarianceByProgram},
    {"variance-by-fund", "Budget Variance by funding source", ChooseVarianceByFund},
    {"functional-summary", "Budget Variance, functional summary", ChooseVarianceFunctionalSummary},
    {"income-statement", "Income Statement, all accounts", ChooseIncomeAllAccounts},
    {"income-by-program", "Income Statement by service program", ChooseIncomeByProgram},
    {"income-by-fund", "Income Statement by funding source", ChooseIncomeByFund},
    {"balance-sheet", "Balance Sheet", ChooseBalanceSheet},
    {"system-control", "System Control Information", ChooseSystemControl},
    {"chart-of-accounts", "Chart of Accounts", ChooseChartOfAccounts},
    {"journal", "Transaction Journal", ChooseJournal},
};

// The match is exact, case included. The pointer leads into the constant table, so callers never
// free it.
const WebReport* FindWebReport(std::string_view name) {
  for (const WebReport& r : WebReports)
    if (name == r.name) return &r;
  return nullptr;
}

const WebReport* WebReportOf(int choice) {
  for (const WebReport& r : WebReports)
    if (r.choice == choice) return &r;
  return nullptr;
}

namespace {

// -1 marks a character that is no hex digit; DecodePercent tests for it before it combines the two
// halves.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path's segments, or nullopt when one could reach outside the pages.
std::optional<std::vector<std::string>> PathSegments(std::string_view raw) {
  if (raw.empty() || raw[0] != '/') return std::nullopt;
  std::vector<std::string> segments;
  size_t at = 1;
  // "<=" lets a trailing slash give one last empty segment: for "/a/", `at` reaches 3, the size,
  // and the empty segment added there makes the path refused below.
  while (at <= raw.size()) {
    const size_t end = std::min(raw.find('/', at), raw.size());
    // Splitting comes before decoding, so an encoded slash (%2F) cannot make a new segment; it
    // turns up inside the decoded text and is refused by the next test but one.
    const std::optional<std::string> s = DecodePercent(raw.substr(at, end - at), false);
    if (!s) return std::nullopt;
    if (*s == "." || *s == ".." || s->find_first_of("/\\") != std::string::npos) return std::nullopt;
    segments.push_back(*s);
    at = end + 1;
  }
  // "/" is one empty segment; a trailing slash elsewhere or "//" is none of ours.
  if (segments.size() == 1 && segments[0].empty()) return std::vector<std::string>{};
  for (const std::string& s : segments)
    if (s.empty()) return std::nullopt;
  return segments;
}

Route ReportRoute(const std::string& file) {
  struct Suffix {
    std::string_view text;
    PageKind kind;
  };
  // The empty suffix fits every name, so a bare report name is looked up whole. For
  // "trial-balance.pdf", 17 characters less 4 leave "trial-balance". A stem that is not in the
  // table falls through to NotFound.
  for (const Suffix s : {Suffix{".txt", PageKind::ReportText}, Suffix{".pdf", PageKind::ReportPdf},
                         Suffix{"", PageKind::Report}}) {
    if (!std::string_view(file).ends_with(s.text)) continue;
    if (const WebReport* r = FindWebReport(std::string_view(file).substr(0, file.size() - s.text.size())))
      return Route{s.kind, r->choice, {}, {}};
  }
  return {};
}

// The whole text must be one number within low to high: "12x", an empty text and a number too
// large for int all fail. On failure `value` is left alone, so callers keep their defaults.
bool ParseInt(std::string_view text, int low, int high, int& value) {
  int v = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (error != std::errc() || end != text.data() + text.size() || v < low || v > high) return false;
  value = v;
  return true;
}

// The limit counts bytes, not characters. With a limit of 6, "abcdeé" (7 bytes) would be cut
// between the two bytes of "é"; the cut moves back to 5 and gives "abcde".
std::string Bounded(const std::string& text, size_t most) {
  if (text.size() <= most) return text;
  // Never end inside a UTF-8 character.
  size_t cut = most;
  while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

}  // namespace

std::optional<std::string> DecodePercent(std::string_view text, bool plusIsBlank) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Two characters must follow the percent sign: "%4" is refused, while "%41" gives 4 * 16 + 1
      // = 65, "A".
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = char(high * 16 + low);
      i += 2;
    } else if (c == '+' && plusIsBlank) {
      c = ' ';
    }
    // Catches a plain NUL as well as a decoded %00.
    if (c == '\0') return std::nullopt;
    out.push_back(c);
  }
  return out;
}

QueryParameters ParseQuery(std::string_view query) {
  QueryParameters q;
  size_t at = 0;
  // The limit of 64 counts the pairs kept; empty and undecodable ones do not use it up.
  while (at <= query.size() && q.size() < 64) {
    const size_t end = std::min(query.find('&', at), query.size());
    const std::string_view pair = query.substr(at, end - at);
    at = end + 1;
    if (pair.empty()) continue;
    // Only the first "=" divides, so "a=b=c" is name "a" with value "b=c". Without any, the whole
    // pair is the name and the value is empty.
    const size_t equals = pair.find('=');
    const auto name = DecodePercent(pair.substr(0, equals), true);
    const auto value =
        DecodePercent(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1), true);
    if (name && value) q.emplace_back(*name, *value);
  }
  return q;
}

// A missing parameter and one given empty look the same here, and the readers below treat both as
// not given.
std::string QueryValue(const QueryParameters& q, std::string_view name) {
  for (const auto& [n, v] : q)
    if (n == name) return v;
  return {};
}

Route RouteRequest(std::string_view method, std::string_view rawPath) {
  if (method != "GET" && method != "HEAD") return Route{PageKind::MethodNotAllowed, 0, {}, {}};
  const auto segments = PathSegments(rawPath);
  if (!segments) return {};
  const std::vector<std::string>& s = *segments;
  if (s.empty()) return Route{PageKind::Home, 0, {}, {}};
  if (s.size() == 1) {
    struct Fixed {
      std::string_view path;
      PageKind kind;
    };
    for (const Fixed f : {Fixed{"accounts", PageKind::Accounts}, Fixed{"journal", PageKind::Journal},
                          Fixed{"charts", PageKind::Charts}, Fixed{"style.css", PageKind::Style},
                          Fixed{"tfdweb.js", PageKind::Script}, Fixed{"favicon.svg", PageKind::Icon},
                          Fixed{"past", PageKind::KeptCopies}, Fixed{"stamp", PageKind::Stamp}})
      if (s[0] == f.path) return Route{f.kind, 0, {}, {}};
    return {};
  }
  if (s[0] == "past") {
    if (s.size() == 1) return Route{PageKind::KeptCopies, 0, {}, {}};
    // The rest of the path is a page of the copy's, routed as any other.
    std::string inner;
    // The segments are already decoded and will be decoded again, so they are encoded anew:
    // "%2541" came out as "%41", and without this step would end as "A".
    for (size_t i = 2; i < s.size(); ++i) inner += "/" + PercentEncode(s[i]);
    Route r = RouteRequest(method, inner.empty() ? "/" : inner);
    // A copy inside a copy is refused, so `kept` holds one name at most. "/past/NAME" alone leaves
    // `inner` empty and gives the copy's home page.
    if (r.kind == PageKind::NotFound || r.kind == PageKind::KeptCopies || !r.kept.empty()) return {};
    r.kept = s[1];
    return r;
  }
  if (s.size() != 2) return {};
  if (s[0] == "report") return ReportRoute(s[1]);
  // A longer number is not found rather than cut, since a cut one could name another account.
  if (s[0] == "account" && s[1].size() <= 6) return Route{PageKind::Account, 0, s[1], {}};
  if (s[0] == "export") {
    if (s[1] == "books.journal") return Route{PageKind::ExportJournal, 0, {}, {}};
    if (s[1] == "chart.csv") return Route{PageKind::ExportChartCsv, 0, {}, {}};
    if (s[1] == "journal.csv") return Route{PageKind::ExportJournalCsv, 0, {}, {}};
  }
  return {};
}

std::optional<CalendarDate> ParseIsoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int year = 0, month = 0, day = 0;
  if (!ParseInt(text.substr(0, 4), 1, 9999, year) || !ParseInt(text.substr(5, 2), 1, 12, month) ||
      !ParseInt(text.substr(8, 2), 1, 31, day))
    return std::nullopt;
  const CalendarDate d{int16_t(year), int16_t(month), int16_t(day)};
  // The ranges alone would let 2026-02-31 through, so the date is also checked as a whole.
  if (!IsRealDate(d)) return std::nullopt;
  return d;
}

std::string ReadJournalFilter(const QueryParameters& q, JournalFilter& f) {
  std::string wrong;
  auto note = [&wrong](const std::string& what) { wrong += (wrong.empty() ? "" : "; ") + what; };
  // The pointers lead into the caller's filter; a bound that is absent or cannot be read stays as
  // it was.
  for (const auto& [name, bound] : {std::pair{"from", &f.from}, std::pair{"to", &f.to}}) {
    const std::string text = QueryValue(q, name);
    if (text.empty()) continue;
    if (auto d = ParseIsoDate(text)) {
      *bound = *d;
    } else {
      note(std::string(name) + " is not a date of the form 2026-12-31");
    }
  }
  // Overlong text is cut without a note, unlike a bad number or date, which is reported in
  // `wrong`.
  f.account = Bounded(QueryValue(q, "account"), 6);
  if (const std::string t = QueryValue(q, "tran"); !t.empty() && !ParseInt(t, 1, 32767, f.transaction))
    note("the transaction number is not one of 1 to 32767");
  f.memo = Bounded(QueryValue(q, "memo"), 67);
  if (const std::string p = QueryValue(q, "page"); !p.empty() && !ParseInt(p, 1, 1000000, f.page))
    note("the page is not a number from 1");
  return wrong;
}

std::string ReadAccountSearch(const QueryParameters& q, AccountSearch& s) {
  // Set before the page is checked, so the search text is filled in even when an error is
  // returned.
  s.text = Bounded(QueryValue(q, "q"), 28);
  if (const std::string p = QueryValue(q, "page"); !p.empty() && !ParseInt(p, 1, 1000000, s.page))
    return "the page is not a number from 1";
  return {};
}

std::string PercentEncode(std::string_view text) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // A plain char may be negative, and the shift below would then index outside Hex.
    const uint8_t b = uint8_t(c);
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '-' || b == '.' ||
        b == '_') {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(Hex[b >> 4]);
      out.push_back(Hex[b & 15]);
    }
  }
  return out;
}

std::string EncodeQuery(const QueryParameters& q) {
  std::string out;
  for (const auto& [name, value] : q) {
    // Parameters without a value stay out of the link: an empty "from" with page "2" gives
    // "?page=2", and with no values at all the result is empty, so it can be added to any path
    // without a query.
    if (value.empty()) continue;
    out += (out.empty() ? "?" : "&") + PercentEncode(name) + "=" + PercentEncode(value);
  }
  return out;
}

}  // namespace tf
