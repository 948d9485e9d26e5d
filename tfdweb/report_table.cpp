#include "tfdweb/report_table.h"

#include <algorithm>
#include <map>

#include "platform/dos/cp437.h"
#include "platform/dos/screen.h"
#include "tfdweb/html.h"

namespace tf {

namespace {

bool IsFigure(std::string_view text);

// The word of `line` that starts at `at` (up to the next blank).
std::string_view WordAt(std::string_view line, size_t at) {
  return line.substr(at, std::min(line.find(' ', at), line.size()) - at);
}

// Whether the single blank at `blank` parts two figures, as wide figures are printed.
bool PartsFigures(std::string_view line, size_t wordStart, size_t blank) {
  return IsFigure(line.substr(wordStart, blank - wordStart)) && IsFigure(WordAt(line, blank + 1));
}

// Cuts one printed line (code page 437, no codes left) into its cells.
ReportLine CellsOf(std::string_view line) {
  ReportLine out;
  size_t at = 0;
  while (at < line.size()) {
    if (line[at] == ' ') {
      ++at;
      continue;
    }
    size_t end = at, word = at;
    // A cell goes on over single blanks, but for one between two figures.
    while (end < line.size()) {
      if (line[end] == ' ') {
        if (end + 1 >= line.size() || line[end + 1] == ' ' || PartsFigures(line, word, end)) break;
        word = end + 1;
      }
      ++end;
    }
    ReportCell cell;
    cell.column = int(at);
    cell.width = int(end - at);
    for (const char ch : line.substr(at, end - at)) {
      const uint8_t b = uint8_t(ch);
      if (b < 0x80) {
        cell.text.push_back(ch);
      } else {
        AppendUtf8(cell.text, Cp437ToUnicode(b));
      }
    }
    out.cells.push_back(std::move(cell));
    at = end;
  }
  return out;
}

bool IsFigure(std::string_view text) {
  if (text.empty()) return false;
  bool digit = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c != ',' && c != '.' && c != '-' && c != '%') {
      return false;
    }
  }
  return digit;
}

bool IsRule(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c == '-' || c == '='; });
}

}  // namespace

std::vector<ReportPage> ReportPages(std::string_view bytes, const std::vector<std::string>& printerCodes) {
  std::vector<ReportPage> pages(1);
  std::string line;
  bool lineHasText = false;
  auto endLine = [&] {
    pages.back().lines.push_back(CellsOf(line));
    line.clear();
    lineHasText = false;
  };
  size_t i = 0;
  while (i < bytes.size()) {
    bool code = false;
    for (const std::string& c : printerCodes) {
      if (!c.empty() && bytes.substr(i).starts_with(c)) {
        i += c.size();
        code = true;
        break;
      }
    }
    if (code) continue;
    const char ch = bytes[i++];
    if (ch == '\x1b') {
      ++i;  // an escape sequence's byte goes with it, as the printer takes it
    } else if (ch == '\n') {
      endLine();
    } else if (ch == '\f') {
      // A form feed ends the page; what follows it on its line opens the next.
      if (lineHasText || !line.empty()) endLine();
      if (!pages.back().lines.empty()) pages.emplace_back();
    } else if (uint8_t(ch) >= 0x20 && ch != 0x7F) {
      line.push_back(ch);
      lineHasText = true;
    }
  }
  if (!line.empty()) endLine();
  if (pages.back().lines.empty() && pages.size() > 1) pages.pop_back();
  return pages;
}

std::string ReportLineText(const ReportLine& line) {
  std::string text;
  int at = 0;
  for (const ReportCell& c : line.cells) {
    if (c.column > at) text.append(size_t(c.column - at), ' ');
    text += c.text;
    at = c.column + c.width;
  }
  return text;
}

bool ReportAmountCents(std::string_view text, long long& cents) {
  bool negative = false;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  const size_t dot = text.find('.');
  if (dot == std::string_view::npos || text.size() - dot != 3 || dot == 0) return false;
  long long whole = 0;
  for (size_t i = 0; i < dot; ++i) {
    if (text[i] == ',') continue;
    if (text[i] < '0' || text[i] > '9' || whole > 1'000'000'000'000LL) return false;
    whole = whole * 10 + (text[i] - '0');
  }
  for (size_t i = dot + 1; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  cents = whole * 100 + (text[dot + 1] - '0') * 10 + (text[dot + 2] - '0');
  if (negative) cents = -cents;
  return true;
}

namespace {

void AppendPage(std::string& html, const ReportPage& page) {
  // The page's grid: every column a cell of it starts or ends at.
  std::vector<int> edges{0};
  for (const ReportLine& l : page.lines)
    for (const ReportCell& c : l.cells) {
      edges.push_back(c.column);
      edges.push_back(c.column + c.width);
    }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  auto index = [&edges](int column) {
    return int(std::lower_bound(edges.begin(), edges.end(), column) - edges.begin());
  };
  html += "<tbody class=\"page\">\n";
  for (const ReportLine& l : page.lines) {
    if (l.cells.empty()) {
      html += "<tr class=\"blank\"><td></td></tr>\n";
      continue;
    }
    html += "<tr>";
    int at = 0;
    for (const ReportCell& c : l.cells) {
      const int start = index(c.column), end = index(c.column + c.width);
      if (start > at) html += "<td colspan=\"" + std::to_string(start - at) + "\"></td>";
      html += "<td";
      if (end - start > 1) html += " colspan=\"" + std::to_string(end - start) + "\"";
      if (IsRule(c.text)) {
        html += " class=\"rule\"";
      } else if (IsFigure(c.text)) {
        html += " class=\"n\"";
      }
      html += " data-c=\"" + std::to_string(c.column) + "\">" + HtmlEscape(c.text) + "</td>";
      at = end;
    }
    html += "</tr>\n";
  }
  html += "</tbody>\n";
}

}  // namespace

void AppendReportTable(std::string& html, const std::vector<ReportPage>& pages) {
  html += "<table class=\"report\">\n";
  for (const ReportPage& p : pages) AppendPage(html, p);
  html += "</table>\n";
}

}  // namespace tf
