/*
 * Builds the outer HTML of the web view and turns stored values into text for it. AppendPageStart
 * and AppendPageEnd append to one string that the caller owns, and PageHtml wraps a finished body
 * between them. Titles, stamps and reasons are escaped here, while a body passes through as HTML,
 * so its maker must have escaped it. ErrorPageHtml needs no PageHeading and so works when no books
 * could be read.
 */
#include "tfdweb/html.h"

#include <array>

#include "export/export_books.h"

namespace tf {

namespace {

// The character reference of each byte that needs one, else nullptr.
constexpr std::array<const char*, 256> References = [] {
  std::array<const char*, 256> r{};
  r['&'] = "&amp;";
  r['<'] = "&lt;";
  r['>'] = "&gt;";
  r['"'] = "&quot;";
  r['\''] = "&#39;";
  return r;
}();

}  // namespace

void AppendHtmlEscaped(std::string& out, std::string_view utf8) {
  // Runs of plain bytes go at once: most texts hold no character to escape.
  size_t from = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    // The cast keeps the index within 0 to 255: where char is signed, the bytes of a UTF-8
    // sequence are negative. They have no reference and stay in the run.
    const char* reference = References[uint8_t(utf8[i])];
    if (reference == nullptr) continue;
    out.append(utf8, from, i - from);
    out += reference;
    from = i + 1;
  }
  // When the last byte was escaped, from equals the size and this appends nothing.
  out.append(utf8, from);
}

std::string HtmlEscape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 8);
  AppendHtmlEscaped(out, utf8);
  return out;
}

std::string BooksHtml(std::string_view cp437) { return HtmlEscape(SafeText(cp437)); }

std::string MoneyText(int64_t cents) {
  // Negating in unsigned arithmetic also holds for the lowest int64_t, whose positive value does
  // not fit the signed type.
  const uint64_t magnitude = cents < 0 ? uint64_t(0) - uint64_t(cents) : uint64_t(cents);
  const std::string whole = std::to_string(magnitude / 100);
  std::string text;
  for (size_t i = 0; i < whole.size(); ++i) {
    // A comma goes in wherever a multiple of three digits is left. For 1234567 cents, whole is
    // "12345"; at i = 2 three digits remain, which gives "12,345.67".
    if (i > 0 && (whole.size() - i) % 3 == 0) text.push_back(',');
    text.push_back(whole[i]);
  }
  const unsigned fraction = unsigned(magnitude % 100);
  text += '.';
  // Both digits are written, so 5 cents give ".05".
  text += char('0' + fraction / 10);
  text += char('0' + fraction % 10);
  // The sign comes from cents, not from the whole part, so -5 gives "-0.05".
  return cents < 0 ? "-" + text : text;
}

std::string UsDate(const CalendarDate& d) {
  if (!d.IsSet()) return "none";
  return std::to_string(d.month) + "/" + std::to_string(d.day) + "/" + std::to_string(d.year);
}

PageHeading HeadingOf(const ControlRecord& c, std::string stamp) {
  // The values follow the order of PageHeading's members; four neighbours are dates, so a swap
  // would still compile.
  return PageHeading{c.organizationName, c.lastProcessingDate, c.periodStart,   c.periodEnd,
                     c.fiscalYearStart,  c.fiscalYearEnd,      std::move(stamp)};
}

namespace {

constexpr std::string_view Head =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<link rel=\"stylesheet\" href=\"/style.css\">\n"
    "<link rel=\"icon\" href=\"/favicon.svg\">\n"
    "<script src=\"/tfdweb.js\" defer></script>\n";

constexpr std::string_view Links =
    "<nav><a href=\"/\">Home</a> <a href=\"/accounts\">Chart of accounts</a> <a href=\"/journal\">Journal</a> "
    "<a href=\"/charts\">Charts</a> <a href=\"/#reports\">Reports</a> <a href=\"/#exports\">Exports</a> "
    "<a href=\"/past\">Kept copies</a></nav>\n";

}  // namespace

void AppendPageStart(std::string& html, const PageHeading& h, std::string_view title) {
  html += Head;
  // The title is UTF-8 already, but the organization is code page 437 and must go through
  // BooksHtml.
  html += "<title>" + HtmlEscape(title) + " - " + BooksHtml(h.organization) + "</title>\n</head>\n";
  // PointIntoCopy looks for data-base="/ as written here.
  html += "<body data-stamp=\"" + HtmlEscape(h.stamp) + "\" data-base=\"/\">\n<header>\n";
  html += "<h1>" + BooksHtml(h.organization) + "</h1>\n<p class=\"dates\">";
  html += "Processing date <b>" + UsDate(h.processingDate) + "</b> &middot; Period <b>" + UsDate(h.periodStart) +
          " &ndash; " + UsDate(h.periodEnd) + "</b> &middot; Fiscal year <b>" + UsDate(h.fiscalYearStart) +
          " &ndash; " + UsDate(h.fiscalYearEnd) + "</b></p>\n";
  html += Links;
  // An empty href leads to the page's own address, query included.
  html += "<p id=\"changed\" hidden>The books have changed since this page was drawn. "
          "<a href=\"\">Show them as they are now</a>.</p>\n</header>\n<main>\n";
  html += "<h2>" + HtmlEscape(title) + "</h2>\n";
}

void AppendPageEnd(std::string& html) { html += "</main>\n</body>\n</html>\n"; }

std::string PageHtml(const PageHeading& h, std::string_view title, std::string_view body) {
  std::string html;
  html.reserve(body.size() + 2048);
  AppendPageStart(html, h, title);
  html += body;
  AppendPageEnd(html);
  return html;
}

std::string ErrorPageHtml(std::string_view title, std::string_view why) {
  std::string html(Head);
  html += "<title>" + HtmlEscape(title) + "</title>\n</head>\n<body>\n<header>\n";
  html += Links;
  html += "</header>\n<main>\n<h2>" + HtmlEscape(title) + "</h2>\n<p class=\"error\">" + HtmlEscape(why) +
          "</p>\n</main>\n</body>\n</html>\n";
  return html;
}

}  // namespace tf
