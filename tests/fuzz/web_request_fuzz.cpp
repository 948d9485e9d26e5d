// A request as the web view reads it, "METHOD PATH?QUERY": its routing, its query and
// the journal's and the chart's filters, and the same bytes as a printed report cut
// into table rows. Whatever the bytes: no route reaches outside the pages, every filter
// stays within its bounds, what links write is read back the same, and no row keeps a
// control byte or an unescaped text.
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/fuzz/fuzz_machine.h"
#include "tfdweb/html.h"
#include "tfdweb/report_table.h"
#include "tfdweb/web_request.h"

namespace tf {
namespace {

void CheckRoute(std::string_view method, std::string_view path) {
  const Route r = RouteRequest(method, path);
  if (method != "GET" && method != "HEAD") Require(r.kind == PageKind::MethodNotAllowed, "only GET and HEAD");
  if (r.kind == PageKind::Account) {
    Require(r.account.size() <= 6, "an account number of six characters at most");
    Require(r.account.find_first_of("/\\") == std::string::npos && r.account != "." && r.account != "..",
            "an account number is no path");
  }
  Require(r.kept.find_first_of("/\\") == std::string::npos && r.kept != "." && r.kept != "..",
          "a kept copy's name is no path");
  if (r.kind == PageKind::Report || r.kind == PageKind::ReportText || r.kind == PageKind::ReportPdf)
    Require(WebReportOf(r.report) != nullptr, "a report of the selection");
  // A path that decodes to a dot-segment reaches no page but the refusal.
  if (const auto decoded = DecodePercent(path, false)) {
    const std::string d = "/" + *decoded + "/";
    if (d.find("/../") != std::string::npos || d.find("/./") != std::string::npos)
      Require(r.kind == PageKind::NotFound || r.kind == PageKind::MethodNotAllowed, "no dot-segment is served");
  }
}

void CheckQuery(std::string_view query) {
  const QueryParameters q = ParseQuery(query);
  Require(q.size() <= 64, "a bounded number of parameters");
  JournalFilter f;
  ReadJournalFilter(q, f);
  Require(f.account.size() <= 6 && f.memo.size() <= 67, "the journal's filters are bounded");
  Require(f.transaction >= 0 && f.transaction <= 32767 && f.page >= 1, "numbers within their ranges");
  AccountSearch s;
  ReadAccountSearch(q, s);
  Require(s.text.size() <= 28 && s.page >= 1, "the chart's search is bounded");
  QueryParameters kept;
  for (const auto& p : q)
    if (!p.second.empty()) kept.push_back(p);
  const std::string encoded = EncodeQuery(kept);
  const QueryParameters back = ParseQuery(encoded.empty() ? "" : encoded.substr(1));
  Require(back == kept, "a query as links write it is read back the same");
  for (const auto& [name, value] : q)
    Require(HtmlEscape(value).find_first_of("<>\"'") == std::string::npos, "an escaped value holds no markup");
}

void CheckReportRows(std::string_view bytes) {
  const auto pages = ReportPages(bytes, {"\x0f", "\x12"});
  std::string html;
  AppendReportTable(html, pages);
  for (const ReportPage& p : pages)
    for (const ReportLine& l : p.lines) {
      int at = -1;
      for (const ReportCell& c : l.cells) {
        Require(c.column > at, "cells in column order, apart");
        at = c.column + c.width;
        for (const char ch : c.text) Require(uint8_t(ch) >= 0x20, "no control byte in a cell");
        Require(HtmlEscape(c.text).find('<') == std::string::npos, "a cell's text escaped");
      }
    }
}

}  // namespace
}  // namespace tf

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t space = input.find(' ');
  const std::string_view method = input.substr(0, space);
  const std::string_view uri = space == std::string_view::npos ? std::string_view() : input.substr(space + 1);
  const size_t mark = uri.find('?');
  tf::CheckRoute(method, uri.substr(0, mark));
  tf::CheckQuery(mark == std::string_view::npos ? std::string_view() : uri.substr(mark + 1));
  tf::CheckReportRows(input);
  return 0;
}
