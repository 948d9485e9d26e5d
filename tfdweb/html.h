// The pieces every page of the web view is made of. Every text from the books goes
// through HtmlEscape after BooksText, so that a title holding markup is shown as text.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "store/records.h"

namespace tf {

// & < > " ' as character references; everything else as it is.
std::string HtmlEscape(std::string_view utf8);
// The same, appended to `out`.
void AppendHtmlEscaped(std::string& out, std::string_view utf8);
// A text of the books (code page 437) as escaped UTF-8, control bytes as blanks.
std::string BooksHtml(std::string_view cp437);
// "1,234.56" and "-7,116.66", as the reports print figures.
std::string MoneyText(int64_t cents);
// "12/18/2026"; "none" for no date.
std::string UsDate(const CalendarDate& d);

// What the top of every page tells, from SCR.TFD.
struct PageHeading {
  std::string organization;  // code page 437, as stored
  CalendarDate processingDate, periodStart, periodEnd, fiscalYearStart, fiscalYearEnd;
  std::string stamp;  // the data files' stamp when the page was drawn
};
PageHeading HeadingOf(const ControlRecord& c, std::string stamp);

// A whole page: the heading, the links to every page, `title` and `body` (HTML).
std::string PageHtml(const PageHeading& h, std::string_view title, std::string_view body);
// The same in two halves, for a page that draws its long body in place between them.
void AppendPageStart(std::string& html, const PageHeading& h, std::string_view title);
void AppendPageEnd(std::string& html);
// A page that says why the books cannot be shown.
std::string ErrorPageHtml(std::string_view title, std::string_view why);

}  // namespace tf
