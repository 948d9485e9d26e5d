// A printed report as table rows: lines and pages as the printer makes them, each cell
// at the column it was printed at (so a credit stays in the credit column), without the
// printer's codes, and every text escaped.
#include <gtest/gtest.h>

#include <regex>

#include "tfdweb/html.h"
#include "tfdweb/charts.h"
#include "tfdweb/report_table.h"

namespace tf {
namespace {

const std::string Printed =
    "\x0fRiverbend  <b>&  Page     1\r\n"
    "\r\n"
    "100001  Cash                 1,000.00\r\n"
    "200001  Payable                           500.00\r\n"
    "        TOTAL                ========   ========\r\n"
    "\f\x12\x1b\x21\x0f" "Caf\x82" " page two\r\n";

TEST(ReportTable, LinesPagesAndColumnsAreThePrintedOnes) {
  const auto pages = ReportPages(Printed, {"\x0f", "\x12"});
  ASSERT_EQ(pages.size(), 2u);
  ASSERT_EQ(pages[0].lines.size(), 5u);
  EXPECT_EQ(ReportLineText(pages[0].lines[0]), "Riverbend  <b>&  Page     1");
  EXPECT_TRUE(pages[0].lines[1].cells.empty());
  const auto& credit = pages[0].lines[3].cells;
  ASSERT_EQ(credit.size(), 3u);
  EXPECT_EQ(credit[1].text, "Payable");
  EXPECT_EQ(credit[2].text, "500.00");
  EXPECT_EQ(credit[2].column, 42);
  EXPECT_EQ(pages[0].lines[2].cells[2].column, 29);
  EXPECT_EQ(ReportLineText(pages[0].lines[4]), "        TOTAL                ========   ========");
  // ESC and the byte after it are the printer's; code page 437 becomes UTF-8.
  ASSERT_EQ(pages[1].lines.size(), 1u);
  EXPECT_EQ(ReportLineText(pages[1].lines[0]), "Caf\xc3\xa9 page two");
}

// The grid columns before a row's cell holding `text`, from the colspans of the row.
int GridColumnsBefore(const std::string& row, const std::string& text) {
  int before = 0;
  static const std::regex cell(R"re(<td(?: colspan="(\d+)")?[^>]*>([^<]*)</td>)re");
  for (auto it = std::sregex_iterator(row.begin(), row.end(), cell); it != std::sregex_iterator(); ++it) {
    if ((*it)[2] == text) return before;
    before += (*it)[1].matched ? std::stoi((*it)[1]) : 1;
  }
  return -1;
}

TEST(ReportTable, AFigureKeepsItsColumnInTheTableAndEveryTextIsEscaped) {
  std::string html;
  AppendReportTable(html, ReportPages(Printed, {"\x0f", "\x12"}));
  std::vector<std::string> rows;
  static const std::regex row("<tr>.*?</tr>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), row); it != std::sregex_iterator(); ++it)
    rows.push_back(it->str());
  ASSERT_GE(rows.size(), 4u);
  const int debit = GridColumnsBefore(rows[1], "1,000.00"), credit = GridColumnsBefore(rows[2], "500.00");
  ASSERT_GE(debit, 0);
  EXPECT_GT(credit, debit);  // the credit is not moved into the debit column
  // The rule under the debits lines up with them.
  EXPECT_EQ(GridColumnsBefore(rows[3].substr(0, rows[3].find("========") + 14), "========"), debit);
  EXPECT_NE(html.find("&lt;b&gt;&amp;"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_NE(html.find("class=\"n\" data-c=\"42\">500.00"), std::string::npos);
}

TEST(ReportTable, FiguresAreReadInCents) {
  struct Case {
    const char* text;
    bool good;
    long long cents;
  };
  const Case cases[] = {{"1,234.56", true, 123456}, {"-7,116.66", true, -711666}, {"0.00", true, 0},
                        {"12", false, 0},           {"1.2", false, 0},          {"-20%", false, 0},
                        {"", false, 0},             {".50", false, 0},          {"1,0a0.00", false, 0}};
  for (const Case& c : cases) {
    long long cents = 0;
    EXPECT_EQ(ReportAmountCents(c.text, cents), c.good) << c.text;
    if (c.good) {
      EXPECT_EQ(cents, c.cents) << c.text;
    }
  }
}

TEST(Html, TextsOfTheBooksAreEscapedAndFiguresPrintedAsTheReportsDo) {
  EXPECT_EQ(BooksHtml("<script>alert('x')</script> & \"q\""),
            "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot;");
  EXPECT_EQ(BooksHtml("Caf\x82\x01"), "Caf\xc3\xa9 ");  // code page 437; a control byte is a blank
  EXPECT_EQ(MoneyText(0), "0.00");
  EXPECT_EQ(MoneyText(-5), "-0.05");
  EXPECT_EQ(MoneyText(123456789), "1,234,567.89");
  EXPECT_EQ(MoneyText(-100000), "-1,000.00");
}

}  // namespace
}  // namespace tf

namespace tf {
namespace {

TEST(ReportTable, WideFiguresPartedByOneBlankAreCellsOfTheirOwnAndTheChartsReadThem) {
  const std::string printed =
      "93-1234567      For Service Program  2      1/4/27 18:05\r\n"
      "        TOTAL REVENUES                 38,898.39 7,838,934.00 -7,800,035.61 -100%   38,898.39 "
      "31,355,736.00 -31,316,837.61 -100% 31,316,837.61\r\n"
      "        TOTAL EXPENSES                 23,865.14 7,884,316.25 7,860,451.11  100%   23,865.14 "
      "31,537,265.00 31,513,399.86  100% 31,513,399.86\r\n";
  const auto pages = ReportPages(printed, {});
  ASSERT_EQ(pages.size(), 1u);
  const auto& cells = pages[0].lines[1].cells;
  ASSERT_EQ(cells.size(), 10u);
  EXPECT_EQ(cells[0].text, "TOTAL REVENUES");
  EXPECT_EQ(cells[2].text, "7,838,934.00");
  EXPECT_EQ(cells[4].text, "-100%");
  EXPECT_EQ(pages[0].lines[0].cells[1].text, "For Service Program");  // words of a text stay one cell
  const auto groups = VarianceGroups(pages);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].label, "Service Program 2");
  EXPECT_EQ(groups[0].revenues.periodBudget, 783893400);
  EXPECT_EQ(groups[0].revenues.yearBudget, 3135573600);
  EXPECT_EQ(groups[0].expenses.periodActual, 2386514);
  EXPECT_EQ(groups[0].expenses.yearActual, 2386514);
}

}  // namespace
}  // namespace tf
