#include "tfdweb/report_table.h"

#include <algorithm>
#include <array>
#include <charconv>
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

// The cell's text as UTF-8: the printed characters themselves when they are ASCII
// (`high` holds a byte of 0x80 or more when they are not).
std::string_view Utf8Of(std::string_view cp437, bool high, std::deque<std::string>& converted) {
  if (!high) return cp437;
  std::string& text = converted.emplace_back();
  text.reserve(cp437.size() * 2);
  for (const char ch : cp437) {
    const uint8_t b = uint8_t(ch);
    if (b < 0x80) {
      text.push_back(ch);
    } else {
      AppendUtf8(text, Cp437ToUnicode(b));
    }
  }
  return text;
}

// Cuts one printed line (code page 437, no codes left) into its cells, appended to `cells`.
void CellsOf(std::string_view line, std::vector<ReportCell>& cells, std::deque<std::string>& converted) {
  size_t at = 0;
  while (at < line.size()) {
    if (line[at] == ' ') {
      ++at;
      continue;
    }
    size_t end = at, word = at;
    uint8_t high = 0;
    // A cell goes on over single blanks, but for one between two figures.
    while (end < line.size()) {
      const char ch = line[end];
      if (ch == ' ') {
        if (end + 1 >= line.size() || line[end + 1] == ' ' || PartsFigures(line, word, end)) break;
        word = end + 1;
      }
      high |= uint8_t(ch);
      ++end;
    }
    cells.push_back(ReportCell{int(at), int(end - at), Utf8Of(line.substr(at, end - at), high >= 0x80, converted)});
    at = end;
  }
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

PrintedReport ReportPages(std::string_view bytes, const std::vector<std::string>& printerCodes) {
  PrintedReport report;
  PrintedReport::Held& held = *report.held;
  std::string& printed = held.printed;
  printed.reserve(bytes.size());
  // First every line's characters, each line where it starts in `printed`; the cells are
  // cut once `printed` is whole, so that they can point into it.
  std::vector<size_t> lineStarts;
  std::vector<ReportPage>& pages = report.pages;
  pages.emplace_back();
  size_t lineStart = 0;
  auto endLine = [&] {
    pages.back().lines.emplace_back();
    lineStarts.push_back(lineStart);
    lineStart = printed.size();
  };
  // The bytes printed as they are: not a control byte, nor one a printer's code may
  // start with (only there is a code looked for).
  std::array<bool, 256> plainByte{};
  for (int b = 0x20; b < 0x100; ++b) plainByte[size_t(b)] = b != 0x7F;
  for (const std::string& c : printerCodes)
    if (!c.empty()) plainByte[uint8_t(c[0])] = false;
  auto plain = [&plainByte](char ch) { return plainByte[uint8_t(ch)]; };
  size_t i = 0;
  while (i < bytes.size()) {
    const char ch = bytes[i];
    if (plain(ch)) {
      size_t end = i + 1;
      while (end < bytes.size() && plain(bytes[end])) ++end;
      printed.append(bytes, i, end - i);
      i = end;
      continue;
    }
    bool code = false;
    for (const std::string& c : printerCodes) {
      if (!c.empty() && c[0] == ch && bytes.compare(i, c.size(), c) == 0) {
        i += c.size();
        code = true;
        break;
      }
    }
    if (code) continue;
    ++i;
    if (ch == '\x1b') {
      ++i;  // an escape sequence's byte goes with it, as the printer takes it
    } else if (ch == '\n') {
      endLine();
    } else if (ch == '\f') {
      // A form feed ends the page; what follows it on its line opens the next.
      if (printed.size() > lineStart) endLine();
      if (!pages.back().lines.empty()) pages.emplace_back();
    } else if (uint8_t(ch) >= 0x20 && ch != 0x7F) {
      printed.push_back(ch);
    }
  }
  if (printed.size() > lineStart) endLine();
  if (pages.back().lines.empty() && pages.size() > 1) pages.pop_back();
  // Then the cells, and each line's share of them once they stand still.
  lineStarts.push_back(printed.size());
  std::vector<size_t> firstCells;
  firstCells.reserve(lineStarts.size());
  held.cells.reserve(printed.size() / 8);
  const std::string_view text = printed;
  for (size_t n = 0; n + 1 < lineStarts.size(); ++n) {
    firstCells.push_back(held.cells.size());
    CellsOf(text.substr(lineStarts[n], lineStarts[n + 1] - lineStarts[n]), held.cells, held.converted);
  }
  firstCells.push_back(held.cells.size());
  const std::span<const ReportCell> cells = held.cells;
  size_t n = 0;
  for (ReportPage& p : pages)
    for (ReportLine& l : p.lines) {
      l.cells = cells.subspan(firstCells[n], firstCells[n + 1] - firstCells[n]);
      ++n;
    }
  return report;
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

// A cell's tags, put together before they are appended at once.
struct Tags {
  char bytes[160];
  size_t size = 0;
  void Add(std::string_view text) {
    text.copy(bytes + size, text.size());
    size += text.size();
  }
  void Add(int n) { size = size_t(std::to_chars(bytes + size, bytes + sizeof bytes, n).ptr - bytes); }
};

// The page's grid: every column a cell of it starts or ends at, and the first. `grid`
// becomes, at each such column, how many of them come before it.
void GridOf(const ReportPage& page, std::vector<int>& grid) {
  int widest = 0;
  for (const ReportLine& l : page.lines)
    if (!l.cells.empty()) widest = std::max(widest, l.cells.back().column + l.cells.back().width);
  grid.assign(size_t(widest) + 1, 0);
  grid[0] = 1;
  for (const ReportLine& l : page.lines)
    for (const ReportCell& c : l.cells) grid[size_t(c.column)] = grid[size_t(c.column + c.width)] = 1;
  int before = 0;
  for (int& g : grid) {
    const int edge = g;
    g = before;
    before += edge;
  }
}

void AppendPage(std::string& html, const ReportPage& page, std::vector<int>& grid) {
  GridOf(page, grid);
  auto index = [&grid](int column) { return grid[size_t(column)]; };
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
      Tags tags;
      if (start > at) {
        tags.Add("<td colspan=\"");
        tags.Add(start - at);
        tags.Add("\"></td>");
      }
      tags.Add("<td");
      if (end - start > 1) {
        tags.Add(" colspan=\"");
        tags.Add(end - start);
        tags.Add("\"");
      }
      // Rules and figures hold nothing to escape.
      const bool rule = IsRule(c.text), figure = !rule && IsFigure(c.text);
      if (rule) {
        tags.Add(" class=\"rule\"");
      } else if (figure) {
        tags.Add(" class=\"n\"");
      }
      tags.Add(" data-c=\"");
      tags.Add(c.column);
      tags.Add("\">");
      html.append(tags.bytes, tags.size);
      if (rule || figure) {
        html += c.text;
      } else {
        AppendHtmlEscaped(html, c.text);
      }
      html += "</td>";
      at = end;
    }
    html += "</tr>\n";
  }
  html += "</tbody>\n";
}

}  // namespace

void AppendReportTable(std::string& html, const PrintedReport& pages) {
  // Room for every cell's tags and text, that the page grows once.
  size_t lines = 0;
  for (const ReportPage& p : pages) lines += p.lines.size();
  html.reserve(html.size() + pages.held->printed.size() + pages.held->cells.size() * 56 + lines * 40 + 64);
  html += "<table class=\"report\">\n";
  std::vector<int> grid;
  for (const ReportPage& p : pages) AppendPage(html, p, grid);
  html += "</table>\n";
}

}  // namespace tf
