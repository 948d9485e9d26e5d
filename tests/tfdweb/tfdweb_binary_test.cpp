// tfdweb end to end on the built program: every report page holds, line for line, what
// tfdreport prints from the same books; the other pages show the books' own figures and
// the exports are tfdexport's bytes; and the program is safe by construction: read
// only, GET and HEAD only, no path to a file, texts of the books escaped, a password
// (hashed, slowed when wrong) and TLS beyond loopback, slow and oversized requests cut
// off, and clear reasons and exit statuses when it cannot start.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/support/ledger/ledger_fixture.h"
#include "tests/support/test_dos.h"
#include "tests/tfdweb/web_checks.h"

namespace tf {
namespace {

// The web views of the suite and the tools it compares them with run under this same pinned time,
// so that a page and a printout can be compared line for line whatever day the tests run.
constexpr const char* Clock = "2026-12-22T10:15:00";
// A name is used twice: with two dashes before it as tfdreport's option, and after /report/ as the
// page's path. A name added here must therefore be spelled the same in both.
const char* const ReportNames[] = {"trial-balance",     "budget-listing",     "budget-variance",   "variance-by-program",
                                   "variance-by-fund",  "functional-summary", "income-statement",  "income-by-program",
                                   "income-by-fund",    "balance-sheet",      "system-control",    "chart-of-accounts",
                                   "journal"};

// The data files' bytes, to show that nothing the web view does changes them.
std::string BooksBytes(const std::string& dir) {
  // The files are joined in a fixed order with nothing between them, which is enough for an
  // equality check. A file outside this list is not compared.
  std::string all;
  for (const char* name : {"SCR.TFD", "LEDGER.TFD", "INDEX.TFD", "TRANJRNL.TFD"}) all += ReadHostFile(dir + "/" + name);
  return all;
}

// The books are made once for the whole suite, but a fresh web view is started for each test and
// stopped after it. Sharing the books is possible because TearDown compares their bytes with those
// SetUp read, so a test that changed them would fail on its own account.
class WebViewPages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without the program there is nothing to make; books stays null, and SetUp skips each test
    // before it reads through the pointer.
    if (BinaryPath("tfdweb").empty()) return;
    books = new TempDir;
    const BinaryOutcome made = RunTool("makeledger", {"--sample", books->path()}, Clock);
    ASSERT_EQ(made.status, 0) << made.errors;
  }
  static void TearDownTestSuite() {
    delete books;
    books = nullptr;
  }
  void SetUp() override {
    // The skip must come before books is dereferenced, since the suite's set-up leaves it null in
    // the same case.
    if (BinaryPath("tfdweb").empty()) GTEST_SKIP() << "TF_BIN_DIR is set by ctest";
    // Read before the web view starts, so that a write made while starting up shows as well.
    before = BooksBytes(books->path());
    int status = 0;
    std::string errors;
    w = StartWebView({books->path()}, {{"DOS_CLOCK", Clock}}, status, errors);
    ASSERT_GT(w.pid, 0) << "status " << status << ": " << errors;
  }
  void TearDown() override {
    // googletest calls TearDown after a skipped or failed SetUp too; then no process runs and
    // there is nothing to stop or compare.
    if (w.pid <= 0) return;
    std::string errors;
    // The program is stopped first and the books read after it, so that a write made on the way
    // out is caught by the comparison below.
    EXPECT_EQ(StopWebView(w, errors), 0) << errors;
    EXPECT_EQ(BooksBytes(books->path()), before) << "the web view changed the books";
  }
  // For pages expected to succeed. The check is an EXPECT, so the reply is returned even when the
  // status is wrong; tests that want another status call HttpGet themselves.
  HttpReply Get(const std::string& path, const std::string& headers = "") {
    const HttpReply r = HttpGet(w.port, path, headers);
    EXPECT_EQ(r.status, 200) << path << "\n" << r.body.substr(0, 2000);
    return r;
  }
  // The arguments are taken by value because the books' directory is appended to them: options
  // come first, the directory last.
  std::string Tool(const std::string& program, std::vector<std::string> args) {
    args.push_back(books->path());
    const BinaryOutcome o = RunTool(program, args, Clock);
    EXPECT_EQ(o.status, 0) << o.errors;
    return o.output;
  }

  // Static because googletest's suite-wide set-up and tear-down are static functions; a pointer,
  // so that the directory is made and removed at those two moments and not at program start and
  // exit.
  static TempDir* books;
  WebView w;
  std::string before;
};
TempDir* WebViewPages::books = nullptr;

TEST_F(WebViewPages, EveryReportPageHoldsTfdreportsLinesAndItsTextAndPdfAreTfdreportsOwn) {
  for (const char* name : ReportNames) {
    SCOPED_TRACE(name);
    const std::string printed = Tool("tfdreport", {std::string("--") + name});
    const HttpReply page = Get(std::string("/report/") + name);
    const std::vector<std::string> expected = PrintedLines(printed), shown = TableLines(page.body);
    // Guards against two empty lists agreeing: if neither helper found any lines, the comparison
    // below would pass without having compared anything.
    ASSERT_GT(expected.size(), 5u);
    // Fatal, because the loop indexes the page's lines with positions of the printed ones.
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(shown[i], expected[i]) << "line " << i + 1;
    // The text form is compared whole, line ends and page breaks included, where the page above is
    // compared by its lines.
    EXPECT_EQ(Get(std::string("/report/") + name + ".txt").body, printed);
    const HttpReply pdf = Get(std::string("/report/") + name + ".pdf");
    // The PDF is checked by its signature and content type; its drawn text is not compared here.
    EXPECT_TRUE(pdf.body.starts_with("%PDF-")) << pdf.body.substr(0, 20);
    EXPECT_EQ(HeaderValue(pdf, "Content-Type"), "application/pdf");
  }
}

TEST_F(WebViewPages, TheHomePageShowsTheCountersAndEachClassTotalOfTheTrialBalance) {
  // The figures used and left belong together: 66 + 31934 = 32000 accounts. The markup is part of
  // the searched text, so that a figure is found in its own row and not somewhere else on the
  // page.
  const std::string home = Get("/").body;
  // The sample: 66 accounts, 114 journal lines, the last transaction 34.
  for (const char* shown : {"<tr id=\"accounts-used\"><th>Accounts used</th><td class=\"n\">66</td>",
                            "<tr id=\"accounts-left\"><th>Accounts left</th><td class=\"n\">31934</td>",
                            "<tr id=\"journal-used\"><th>Journal entries used</th><td class=\"n\">114</td>",
                            "<tr id=\"last-transaction\"><th>Last transaction</th><td class=\"n\">34</td>",
                            "Processing date <b>12/18/2026</b>", "<h1>Riverbend Community Services</h1>"})
    EXPECT_NE(home.find(shown), std::string::npos) << shown;
  // The trial balance's TOTAL line of each class, in class order, and its two totals.
  const std::string trial = Tool("tfdreport", {"--trial-balance"});
  // Matches a line of exactly eight spaces, TOTAL and one amount with two decimals, up to the
  // carriage return that ends a printed line. Requiring the line end right after the amount keeps
  // out lines with a second amount.
  static const std::regex total(R"(\n {8}TOTAL +(-?[\d,]+\.\d\d)\r)");
  int k = 0;
  // The page numbers its classes from 1 in the order of the printed TOTAL lines, so the count of
  // matches so far is the class looked for.
  for (auto it = std::sregex_iterator(trial.begin(), trial.end(), total); it != std::sregex_iterator(); ++it) {
    ++k;
    EXPECT_NE(home.find("data-class=\"" + std::to_string(k) + "\">" + (*it)[1].str() + "<"), std::string::npos)
        << "class " << k << " " << (*it)[1];
  }
  // Without this count a pattern that matched nothing would skip the loop and pass.
  EXPECT_EQ(k, 6);
  std::smatch m;
  // The two grand totals stand alone on the last line of a page: two amounts, an empty line, then
  // a form feed. Debits come first, credits second.
  ASSERT_TRUE(std::regex_search(trial, m, std::regex(R"(\n +([\d,]+\.\d\d) +([\d,]+\.\d\d)\r\n\r\n\f)")));
  EXPECT_NE(home.find("id=\"debits\">" + m[1].str() + "<"), std::string::npos);
  EXPECT_NE(home.find("id=\"credits\">" + m[2].str() + "<"), std::string::npos);
}

// The journal lines of tfdexport's CSV: line, date, transaction, debit, credit, amount, memo.
std::vector<std::vector<std::string>> CsvLines(const std::string& csv) {
  std::vector<std::vector<std::string>> rows;
  // Starts after the heading line. With no newline in the text, npos + 1 wraps round to 0 and
  // reading starts at the beginning.
  size_t at = csv.find('\n') + 1;
  while (at < csv.size()) {
    std::vector<std::string> fields;
    std::string field;
    // Whether the reader is inside quotation marks. While it is true, commas and line ends are
    // ordinary characters of the field, which is why this state is tested before the separators.
    bool quoted = false;
    for (; at < csv.size(); ++at) {
      const char c = csv[at];
      if (quoted) {
        // Two quotation marks inside a quoted field stand for one, and the second is stepped over
        // here; a single one closes the field. So "a ""b""" is read as a "b".
        if (c == '"' && at + 1 < csv.size() && csv[at + 1] == '"') {
          field.push_back('"');
          ++at;
        } else if (c == '"') {
          quoted = false;
        } else {
          field.push_back(c);
        }
      } else if (c == '"') {
        quoted = true;
      } else if (c == ',') {
        fields.push_back(field);
        field.clear();
      } else if (c == '\n') {
        // The break leaves the loop without its own increment, so the newline is stepped over
        // here; otherwise the next row would start on it and come out empty.
        ++at;
        break;
      } else if (c != '\r') {
        field.push_back(c);
      }
    }
    // A comma ends the fields before it, but the last field of a row ends with the line or the
    // text, so it is added here, even when empty.
    fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

// Counts the table's rows by their opening tr tags without attributes, and takes off the heading.
// A missing table gives -1, which keeps it apart from a table that is there but has no rows, 0.
int RowsOf(const std::string& html, const std::string& tableId) {
  const size_t from = html.find("<table class=\"data\" id=\"" + tableId + "\">");
  if (from == std::string::npos) return -1;
  // The search is confined to this table, so that rows of other tables on the page are not
  // counted. The second argument is a length, hence the subtraction of the start.
  const std::string table = html.substr(from, html.find("</table>", from) - from);
  int rows = 0;
  for (size_t at = table.find("<tr>"); at != std::string::npos; at = table.find("<tr>", at + 1)) ++rows;
  return rows - 1;  // the heading
}

TEST_F(WebViewPages, TheJournalIsFilteredAsAskedAndEachAccountShowsItsLinesWithTheRunningBalance) {
  const auto lines = CsvLines(Tool("tfdexport", {"--csv-journal"}));
  // The predicates below read fields by position and count over these lines, so a wrong export
  // stops the test before it can give misleading counts.
  ASSERT_EQ(lines.size(), 114u);
  // Pairs a query of the journal page with the same rule written over tfdexport's fields. The
  // expected number of rows is thus counted from the export and not from the page's own filter.
  struct Case {
    const char* query;
    std::function<bool(const std::vector<std::string>&)> selects;
  };
  // The cast matters for memo bytes above 127: tolower is undefined for negative values other than
  // EOF, and a plain char may be signed.
  auto lower = [](std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  // An account filter matches on the debit or the credit side, and a shorter number such as 61
  // matches as a prefix. Dates are compared as text, which works because year-month-day with fixed
  // widths sorts in date order. The last case shows that two filters must both hold.
  const Case cases[] = {
      {"", [](auto&) { return true; }},
      {"?account=602001", [](auto& l) { return l[3] == "602001" || l[4] == "602001"; }},
      {"?account=61", [](auto& l) { return l[3].starts_with("61") || l[4].starts_with("61"); }},
      {"?tran=2", [](auto& l) { return l[2] == "2"; }},
      {"?memo=RENT", [&](auto& l) { return lower(l[6]).find("rent") != std::string::npos; }},
      {"?from=2026-11-01&to=2026-11-30", [](auto& l) { return l[1] >= "2026-11-01" && l[1] <= "2026-11-30"; }},
      {"?from=2026-11-01&account=100001",
       [](auto& l) { return l[1] >= "2026-11-01" && (l[3] == "100001" || l[4] == "100001"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    int expected = 0;
    // A predicate's true adds 1 and false adds 0.
    for (const auto& l : lines) expected += c.selects(l);
    EXPECT_EQ(RowsOf(Get(std::string("/journal") + c.query).body, "journal"), expected);
  }
  // A bad filter is said, not taken for no filter's answer.
  EXPECT_NE(Get("/journal?from=2026-02-30").body.find("from is not a date"), std::string::npos);

  // Checking: each line's running balance, ending at the balance of the trial balance.
  const std::string account = Get("/account/100001").body;
  const std::string trial = Tool("tfdreport", {"--trial-balance"});
  std::smatch m;
  // Takes the last amount on the account's line: the dot does not match a line end, and the
  // carriage return must follow the amount at once.
  ASSERT_TRUE(std::regex_search(trial, m, std::regex(R"(\n100001  .*? ([\d,]+\.\d\d)\r)")));
  // Ties the amount to its column: it must be followed by one more cell and then the end of the
  // row. Other amounts in the same row do not fit this.
  static const std::regex balance(R"re(<td class="n">(-?[\d,]+\.\d\d)</td><td>[^<]*</td></tr>)re");
  std::vector<std::string> balances;
  for (auto it = std::sregex_iterator(account.begin(), account.end(), balance); it != std::sregex_iterator(); ++it)
    balances.push_back((*it)[1]);
  int withChecking = 0;
  // A line with the account on both sides would count once, as one row.
  for (const auto& l : lines) withChecking += l[3] == "100001" || l[4] == "100001";
  ASSERT_EQ(int(balances.size()), withChecking + 1);  // the balance before them, then one a line
  // Ties the two views together: adding up the journal on the account's page must end at the
  // figure the trial balance prints.
  EXPECT_EQ(balances.back(), m[1].str());
  // HttpGet is used because Get would fail the test on a status other than 200.
  EXPECT_EQ(HttpGet(w.port, "/account/999999").status, 404);
}

TEST_F(WebViewPages, TheChartOfAccountsIsSearchedByNumberOrTitle) {
  // The queries cover a title without regard to case, a title with spaces (a plus sign in a query
  // stands for a space), and a number by its first digits.
  struct Case {
    const char* query;
    int rows;
  };
  // The sample's accounts: six salaries accounts, three of 6000.., all of class 6.
  for (const Case c : {Case{"", 66}, Case{"?q=salaries", 5}, Case{"?q=SALARIES+-+admin", 1}, Case{"?q=6000", 1},
                       Case{"?q=6", 27}, Case{"?q=nothing+like+it", 0}}) {
    SCOPED_TRACE(c.query);
    // The search without a match expects 0 and not RowsOf's -1, so the page must still hold the
    // table with its heading.
    EXPECT_EQ(RowsOf(Get(std::string("/accounts") + c.query).body, "accounts"), c.rows);
  }
}

TEST_F(WebViewPages, TheExportsAreTfdexportsBytes) {
  // Whole bodies are compared, so a changed line end or a missing last newline fails as well as a
  // wrong figure.
  EXPECT_EQ(Get("/export/books.journal").body, Tool("tfdexport", {"--journal"}));
  EXPECT_EQ(Get("/export/chart.csv").body, Tool("tfdexport", {"--csv"}));
  EXPECT_EQ(Get("/export/journal.csv").body, Tool("tfdexport", {"--csv-journal"}));
}

TEST_F(WebViewPages, TheChartsBarsAreTheVarianceReportsTotalsOnOneScale) {
  const std::string charts = Get("/charts").body;
  const std::vector<DrawnBar> bars = ChartBars(charts);
  // Each report's totals lines, program by program (or source by source): the period's
  // chart, then the year's, each with revenues actual and budgeted, then expenses.
  std::vector<long long> expected;
  for (const char* report : {"--variance-by-program", "--variance-by-fund"}) {
    const auto totals = VarianceTotals(Tool("tfdreport", {report}));
    // The loops below take the lines two at a time, revenues then expenses, so an odd number would
    // read past the end.
    ASSERT_EQ(totals.size() % 2, 0u);
    // The index of the first of two neighbouring figures on a totals line: 0 and 1 are actual and
    // budget of the period, 2 and 3 those of the year.
    for (const int span : {0, 2})
      for (size_t g = 0; g < totals.size(); g += 2)
        for (const size_t line : {g, g + 1}) {
          expected.push_back(totals[line].figures[span]);
          expected.push_back(totals[line].figures[span + 1]);
        }
  }
  // Fatal because the loop indexes the bars by the expected figures. More bars are allowed here,
  // since those of the classes follow; the exact number is checked at the end.
  ASSERT_GE(bars.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(bars[i].cents, expected[i]) << "bar " << i;
    // A bar as large as its scale is 460 wide, so one of half the scale is 230. The magnitude is
    // used, so a negative total still has a positive width; the small tolerance takes up rounding
    // in the drawn width.
    EXPECT_NEAR(bars[i].width, double(std::llabs(bars[i].cents)) * 460.0 / double(bars[i].scale), 0.011) << "bar " << i;
  }
  // The classes' totals last: the home page's figures.
  EXPECT_EQ(bars.size(), expected.size() + 6);
}

TEST_F(WebViewPages, EveryAnswerCarriesTheSafetyHeadersAndOnlyGetAndHeadAreAnswered) {
  // The paths mix a page, a report, a PDF, static files and an unknown path, so that the headers
  // are checked on error answers too. For that reason HttpGet is used and the status is left
  // alone.
  for (const char* path : {"/", "/report/trial-balance", "/report/journal.pdf", "/style.css", "/tfdweb.js", "/nothing"}) {
    SCOPED_TRACE(path);
    const HttpReply r = HttpGet(w.port, path);
    const std::string policy = HeaderValue(r, "Content-Security-Policy");
    EXPECT_NE(policy.find("default-src 'self'"), std::string::npos);
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos);
    // Allowing inline script or style would undo much of what the policy gives should markup from
    // the books ever reach a page unescaped.
    EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos);
    EXPECT_EQ(HeaderValue(r, "X-Frame-Options"), "DENY");
    EXPECT_EQ(HeaderValue(r, "X-Content-Type-Options"), "nosniff");
  }
  for (const char* method : {"POST", "PUT", "DELETE", "PATCH"}) {
    // The headers argument carries its own empty line and the four bytes of body that
    // Content-Length announces, so the server gets a complete request and refuses it for its
    // method.
    const HttpReply r = HttpGet(w.port, "/", "Content-Length: 4\r\n\r\nabcd", method);
    EXPECT_EQ(r.status, 405) << method;
    EXPECT_EQ(HeaderValue(r, "Allow"), "GET, HEAD") << method;
  }
  // Without a password, a name that is not the loopback's gets nothing (DNS rebinding).
  for (const char* host : {"books.example", "127.0.0.1.example", ""}) {
    // HttpExchange sends the request as written here, which lets the test choose the Host header
    // itself.
    const HttpReply r = HttpExchange(w.port, "GET / HTTP/1.1\r\nHost: " + std::string(host) + "\r\nConnection: close\r\n\r\n");
    EXPECT_NE(r.status, 200) << host;
    EXPECT_EQ(r.body.find("Riverbend"), std::string::npos) << host;
  }
  // The loopback's names are accepted with or without a port, and the port named need not be the
  // one the server listens on. The IPv6 form has its address in brackets.
  for (const char* host : {"localhost:8080", "127.0.0.1", "[::1]:80"})
    EXPECT_EQ(HttpExchange(w.port, "GET / HTTP/1.1\r\nHost: " + std::string(host) + "\r\nConnection: close\r\n\r\n").status,
              200)
        << host;
  // HEAD answers with the status GET would give, and no body.
  const HttpReply head = HttpGet(w.port, "/", "", "HEAD");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, "");
}

TEST_F(WebViewPages, NoPathServesADataFileHoweverItIsWritten) {
  // The file's first 40 bytes serve below as the mark by which its contents would be recognised in
  // a reply.
  const std::string scr = ReadHostFile(books->path() + "/SCR.TFD");
  // The spellings try plain dots, percent-encoded dots and slashes in both letter cases, an
  // encoded backslash, an encoded zero byte, an overlong UTF-8 form of the slash, and the
  // directory's full path. Each one reaches a different step of decoding and matching.
  for (const std::string& path : std::vector<std::string>{"/../SCR.TFD", "/%2e%2e/SCR.TFD", "/%2E%2E%2FSCR.TFD", "/report/..%2f..%2fSCR.TFD",
                           "/./SCR.TFD", "/SCR.TFD", "/%2fSCR.TFD", "/report/%2e%2e%5cSCR.TFD",
                           "/account/..%2fSCR.TFD", "/report/trial-balance%00.txt", "/..%c0%afSCR.TFD",
                           "/" + std::string(books->path()) + "/SCR.TFD"}) {
    SCOPED_TRACE(path);
    const HttpReply r = HttpGet(w.port, path);
    EXPECT_NE(r.status, 200);
    // The line above alone would also pass for a reply without a status; this asks for a real
    // answer.
    EXPECT_GT(r.status, 0);
    EXPECT_EQ(r.body.find(scr.substr(0, 40)), std::string::npos);
  }
}

TEST_F(WebViewPages, OversizedAndSlowRequestsAreCutOffAndTheServerGoesOn) {
  // Size is tried in turn in a header, in the query and in a body. What is asked is that no page
  // is served; which refusal comes is left open. The slow request has its own test,
  // ARequestThatTricklesInIsCutOff.
  const HttpReply big = HttpGet(w.port, "/", "X-Big: " + std::string(64 * 1024, 'a') + "\r\n");
  EXPECT_NE(big.status, 200);
  const HttpReply longPath = HttpGet(w.port, "/journal?memo=" + std::string(100 * 1024, 'm'));
  EXPECT_NE(longPath.status, 200);
  const HttpReply bigBody = HttpGet(w.port, "/", "Content-Length: 100000\r\n\r\n" + std::string(100000, 'b'));
  EXPECT_NE(bigBody.status, 200);
  // An ordinary request afterwards shows that the three before it did not bring the server down.
  EXPECT_EQ(HttpGet(w.port, "/").status, 200);
}

// ---- a ledger whose texts hold markup

TEST(WebViewTexts, TitlesAndMemosHoldingMarkupAreShownAsText) {
  if (BinaryPath("tfdweb").empty()) GTEST_SKIP() << "TF_BIN_DIR is set by ctest";
  LedgerFixture f;
  f.AddAccount("100000", "<script>alert(1)</script>", Real6(10.0));
  // Byte 0x82 is an e with acute accent in the DOS code page, so this title tests two things at
  // once: conversion to UTF-8 and the escaping of quotation marks, ampersand and angle brackets.
  f.AddAccount("300100", "Caf\x82 \"fund\" & <b>co</b>", Real6(10.0));
  f.WriteJournal({JournalEntry({2026, 10, 1}, 1, "100000", "300100", 10.0, "<img src=x onerror=alert(2)>")});
  // The control record is read, changed and written back, so that the fixture's other fields stay
  // as they were.
  ControlRecord c = f.ReadControl();
  c.organizationName = "<i>Org</i>";
  // Must agree with the one line written above: a count larger than the file holds makes the
  // journal page report damage.
  c.journalEntriesUsed = 1;
  c.lastTransactionNumber = 1;
  f.WriteControl(c);
  int status = 0;
  std::string errors;
  WebView w = StartWebView({f.t.driveC.path()}, {{"DOS_CLOCK", Clock}}, status, errors);
  ASSERT_GT(w.pid, 0) << errors;
  for (const char* path : {"/", "/accounts", "/journal", "/account/100000", "/report/chart-of-accounts",
                           "/report/journal", "/charts"}) {
    SCOPED_TRACE(path);
    const HttpReply r = HttpGet(w.port, path);
    EXPECT_EQ(r.status, 200) << r.body;
    // The fragments are long enough to belong to the books' texts: pages use the b tag for their
    // own purposes, so looking for that tag alone would fail.
    for (const char* raw : {"<script>alert", "<img src=x", "<b>co", "<i>Org"})
      EXPECT_EQ(r.body.find(raw), std::string::npos) << raw;
  }
  // Absence of raw markup would also hold if the texts were dropped; these checks show that they
  // are displayed, in escaped form.
  EXPECT_NE(HttpGet(w.port, "/accounts").body.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(HttpGet(w.port, "/accounts").body.find("Caf\xc3\xa9 &quot;fund&quot; &amp; &lt;b&gt;co&lt;/b&gt;"),
            std::string::npos);
  EXPECT_NE(HttpGet(w.port, "/journal").body.find("&lt;img src=x onerror=alert(2)&gt;"), std::string::npos);
  EXPECT_EQ(StopWebView(w, errors), 0);
}

// ---- the chart of accounts of a large ledger, page by page

// The account numbers of the rows of the chart of accounts page, in turn.
std::vector<std::string> AccountsShown(const std::string& html) {
  std::vector<std::string> numbers;
  // The link must open a table row, so links to accounts elsewhere on the page do not count. The
  // raw string needs its own delimiter because the pattern holds a closing parenthesis followed by
  // a quotation mark, which would end a plain one.
  static const std::regex link(R"re(<tr><td><a href="/account/([0-9A-Za-z]+)">)re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator(); ++it)
    numbers.push_back((*it)[1]);
  return numbers;
}

TEST(WebViewLarge, TheChartOfAccountsShowsEachPageOfFiveHundredInNumberOrderAndCountsThemAll) {
  if (BinaryPath("tfdweb").empty()) GTEST_SKIP() << "TF_BIN_DIR is set by ctest";
  TempDir books;
  // 1201 accounts make two full pages of 500 and a third of 201, so a first, a middle and a short
  // last page can be checked.
  const BinaryOutcome made = RunTool("makeledger", {"--accounts", "1201", "--lines", "40", books.path()}, Clock);
  ASSERT_EQ(made.status, 0) << made.errors;
  // Every account in number order, as tfdexport's chart lists them (number, class,
  // program, fund, title, ...), and those a search for "es account" finds in its title (the large ledger's titles
  // are "REVENUES account 400123" and the like).
  const BinaryOutcome chart = RunTool("tfdexport", {"--csv", books.path()}, Clock);
  ASSERT_EQ(chart.status, 0) << chart.errors;
  std::vector<std::string> all, found;
  std::istringstream lines(chart.output);
  std::string line;
  // Reads past the heading line.
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    // A plain split at commas is enough as long as the fields up to the title hold none; only the
    // number and the title are used.
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, ',');) fields.push_back(field);
    ASSERT_GE(fields.size(), 5u) << line;
    all.push_back(fields[0]);
    std::string title = fields[4];
    for (char& ch : title) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    // The search text spans the space between two words and is in lower case here, while the
    // queries below send it in both cases.
    if (title.find("es account") != std::string::npos) found.push_back(fields[0]);
  }
  ASSERT_EQ(all.size(), 1201u);
  // The case for page 2 of the search needs a second page to exist.
  ASSERT_GT(found.size(), 500u) << "a search of more than one page";
  int status = 0;
  std::string errors;
  WebView w = StartWebView({books.path()}, {{"DOS_CLOCK", Clock}}, status, errors);
  ASSERT_GT(w.pid, 0) << errors;
  // Division rounded up: 500 matches give 999 / 500 = 1 page, 501 give 2.
  const size_t foundPages = (found.size() + 499) / 500;
  // The lists are held by pointer, so they must stay unchanged and alive while the cases run.
  struct Case {
    std::string query;
    const std::vector<std::string>* of;  // the accounts the page is one of
    size_t page;                         // the page shown
  } const cases[] = {
      {"", &all, 1},
      {"?page=2", &all, 2},
      {"?page=3", &all, 3},
      {"?page=999", &all, 3},  // past the last: the last
      {"?q=ES+ACCOUNT&page=2", &found, 2},
      {"?q=es+account&page=" + std::to_string(foundPages + 5), &found, foundPages},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const HttpReply r = HttpGet(w.port, "/accounts" + c.query);
    EXPECT_EQ(r.status, 200);
    const std::vector<std::string>& of = *c.of;
    // The first number counts the accounts the search found, not those on this page; the second is
    // the size of the whole chart.
    EXPECT_NE(r.body.find("<p>" + std::to_string(of.size()) + " of 1201 accounts.</p>"), std::string::npos);
    EXPECT_NE(r.body.find("Page " + std::to_string(c.page) + " of " + std::to_string((of.size() + 499) / 500)),
              std::string::npos);
    // The slice of the list that the page must show. Page 3 of the full chart runs from 1000 to
    // min(1201, 1500) = 1201, which is 201 accounts.
    const size_t first = (c.page - 1) * 500, end = std::min(of.size(), first + 500);
    EXPECT_EQ(AccountsShown(r.body),
              std::vector<std::string>(of.begin() + ptrdiff_t(first), of.begin() + ptrdiff_t(end)));
  }
  EXPECT_EQ(StopWebView(w, errors), 0);
}

// ---- a damaged journal

TEST(WebViewTexts, TheJournalPageSaysWhyADamagedJournalCannotBeShown) {
  if (BinaryPath("tfdweb").empty()) GTEST_SKIP() << "TF_BIN_DIR is set by ctest";
  // One case has too few lines for the count in the control record, the other has the right count
  // but a date that does not exist, so the damage is found by two separate checks.
  struct Case {
    const char* what;
    CalendarDate date;
    int counted;  // the lines SCR.TFD counts; the journal holds one
  } const cases[] = {
      {"fewer lines than counted", {2026, 10, 1}, 2},
      {"a line dated the 13th month", {2026, 13, 1}, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    LedgerFixture f;
    f.AddAccount("100000", "Cash", Real6(10.0));
    f.AddAccount("300100", "Fund", Real6(10.0));
    f.WriteJournal({JournalEntry(k.date, 1, "100000", "300100", 10.0, "memo")});
    ControlRecord c = f.ReadControl();
    // The count is stored in 16 bits in the control record, hence the cast.
    c.journalEntriesUsed = int16_t(k.counted);
    c.lastTransactionNumber = 1;
    f.WriteControl(c);
    int status = 0;
    std::string errors;
    WebView w = StartWebView({f.t.driveC.path()}, {{"DOS_CLOCK", Clock}}, status, errors);
    // Damage to the journal does not keep the web view from starting; it is told on the page that
    // needs the journal.
    ASSERT_GT(w.pid, 0) << errors;
    const HttpReply r = HttpGet(w.port, "/journal");
    // The answer is an error status with its reason, not a page that shows the readable part as if
    // it were the whole journal.
    EXPECT_EQ(r.status, 503);
    EXPECT_NE(r.body.find("TRANJRNL.TFD is damaged"), std::string::npos) << r.body;
    EXPECT_EQ(StopWebView(w, errors), 0);
  }
}

// ---- the books' past

TEST(WebViewKept, EachKeptCopyIsShownAsItStoodWithLinksIntoTheCopy) {
  if (BinaryPath("tfdweb").empty()) GTEST_SKIP() << "TF_BIN_DIR is set by ctest";
  TempDir books;
  ASSERT_EQ(RunTool("makeledger", {"--sample", books.path()}, Clock).status, 0);
  // The copy's name holds spaces, so the links must carry the percent-encoded form while the text
  // shown keeps the plain one.
  const std::string name = "2026-09-30 before period close", encoded = "2026-09-30%20before%20period%20close";
  const std::string copy = books.path() + "/kept/" + name;
  std::filesystem::create_directories(copy);
  // The copy is given 100 accounts where the books have the sample's 66, so a page that read the
  // wrong directory would show a different count.
  ASSERT_EQ(RunTool("makeledger", {"--accounts", "100", "--lines", "50", copy}, Clock).status, 0);
  int status = 0;
  std::string errors;
  WebView w = StartWebView({books.path()}, {{"DOS_CLOCK", Clock}}, status, errors);
  ASSERT_GT(w.pid, 0) << errors;
  const HttpReply list = HttpGet(w.port, "/past");
  EXPECT_EQ(list.status, 200);
  EXPECT_NE(list.body.find("<a href=\"/past/" + encoded + "\">" + name + "</a>"), std::string::npos) << list.body;

  const HttpReply home = HttpGet(w.port, "/past/" + encoded);
  EXPECT_EQ(home.status, 200);
  EXPECT_NE(home.body.find("A kept copy of the books: <b>" + name + "</b>"), std::string::npos);
  EXPECT_NE(home.body.find("<tr id=\"accounts-used\"><th>Accounts used</th><td class=\"n\">100</td>"),
            std::string::npos);
  // Its links stay in the copy, but the one back to the books as they are.
  EXPECT_NE(home.body.find("href=\"/past/" + encoded + "/accounts\""), std::string::npos);
  EXPECT_NE(home.body.find("data-base=\"/past/" + encoded + "/\""), std::string::npos);
  // A link to the current books' accounts on a copy's page would lead the reader out of the copy
  // unnoticed.
  EXPECT_EQ(home.body.find("href=\"/accounts\""), std::string::npos);
  // The copy's pages find their style sheet and stamp under the copy's own path, so these must be
  // answered there as well.
  EXPECT_EQ(HttpGet(w.port, "/past/" + encoded + "/style.css").status, 200);
  EXPECT_EQ(HttpGet(w.port, "/past/" + encoded + "/stamp").status, 200);

  // tfdreport is run on the copy's directory, which shows that a report under the copy's path is
  // drawn from the copy's files.
  const BinaryOutcome printed = RunTool("tfdreport", {"--trial-balance", copy}, Clock);
  ASSERT_EQ(printed.status, 0) << printed.errors;
  EXPECT_EQ(TableLines(HttpGet(w.port, "/past/" + encoded + "/report/trial-balance").body), PrintedLines(printed.output));
  EXPECT_EQ(HttpGet(w.port, "/past/" + encoded + "/report/trial-balance.txt").body, printed.output);
  // A well-formed name without a directory behind it is not found, and a copy has no list of past
  // copies of its own.
  EXPECT_EQ(HttpGet(w.port, "/past/2026-01-01%20before%20nothing").status, 404);
  EXPECT_EQ(HttpGet(w.port, "/past/" + encoded + "/past").status, 404);
  EXPECT_EQ(StopWebView(w, errors), 0) << errors;
}

// ---- starting and ending

struct Started {
  // Overwritten with the status of a start that failed or, if the program did start, with that of
  // its end.
  int status = -1;
  std::string errors;
};

// Meant for starts that should fail. If the program starts after all, it is stopped at once, so
// that no process is left behind and the caller sees the status of a normal end instead of the one
// it expected.
Started StartAndEnd(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env = {}) {
  Started s;
  WebView w = StartWebView(args, env, s.status, s.errors);
  if (w.pid > 0) s.status = StopWebView(w, s.errors);
  return s;
}

// tfdweb --set-password into `file`, the password typed as `input`; its exit status.
int SetPassword(const std::string& file, const std::string& input) {
  // The password goes in through the program's input and not its arguments. Its line end is part
  // of what the caller passes, as if typed.
  BinaryRun set;
  set.program = BinaryPath("tfdweb");
  set.args = {"--set-password", "--password-file", file};
  set.input = input;
  return RunBinary(set).status;
}

TEST(WebViewStart, SaysWhyItCannotStartWithItsDocumentedStatus) {
  if (BinaryPath("tfdweb").empty()) GTEST_SKIP() << "TF_BIN_DIR is set by ctest";
  TempDir books, empty;
  ASSERT_EQ(RunTool("makeledger", {"--sample", books.path()}, Clock).status, 0);
  // This file is never written; the path stands for a password that has not been set.
  const std::string noPassword = empty.File("no-password");
  const std::string password = empty.File("password");
  ASSERT_EQ(SetPassword(password, "a good long password\n"), 0);
  // Has the outer lines of a certificate but no valid content, so the file can be opened and fails
  // only when it is parsed.
  WriteHostFile(empty.File("cert.pem"), "-----BEGIN CERTIFICATE-----\nnot one\n-----END CERTIFICATE-----\n");

  // An address in use: another web view's.
  int status = 0;
  std::string errors;
  WebView first = StartWebView({books.path()}, {}, status, errors);
  ASSERT_GT(first.pid, 0) << errors;
  // The first web view stays running until the cases are done, which keeps its port taken.
  const std::string taken = "127.0.0.1:" + std::to_string(first.port);

  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  // Status 2 goes with arguments or settings the program will not start with, 1 with things that
  // fail when tried: an address in use or not of this machine, a certificate that cannot be
  // loaded. In the row with --trusted-network a password is given and TLS is waived, so that the
  // address itself is what fails.
  const Case cases[] = {
      {{empty.path()}, 2, "no books in"},
      {{"--listen", taken, books.path()}, 1, "is in use by another program"},
      {{"--listen", "0.0.0.0:0", "--password-file", noPassword, books.path()}, 2, "needs a password"},
      {{"--listen", "0.0.0.0:0", "--password-file", password, books.path()}, 2, "needs TLS"},
      {{"--listen", "192.0.2.1:0", "--password-file", password, "--trusted-network", books.path()}, 1,
       "is not an address of this machine"},
      {{"--cert", empty.File("cert.pem"), "--key", empty.File("cert.pem"), books.path()}, 1, "cannot be used"},
      {{"--cert", empty.File("missing.pem"), "--key", empty.File("cert.pem"), books.path()}, 1, "missing.pem"},
      {{"--cert", empty.File("cert.pem"), books.path()}, 2, "usage"},
      {{"--listen", "localhost", books.path()}, 2, "ADDR:PORT"},
      {{"--listen", "127.0.0.1:99999", books.path()}, 2, "port"},
      {{"--request-time", "0", books.path()}, 2, "usage"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const Started s = StartAndEnd(c.args);
    EXPECT_EQ(s.status, c.status) << s.errors;
    EXPECT_NE(s.errors.find(c.says), std::string::npos) << s.errors;
  }
  // A clock that cannot be read as a time is refused like a wrong argument.
  EXPECT_EQ(StartAndEnd({books.path()}, {{"DOS_CLOCK", "yesterday"}}).status, 2);
  EXPECT_EQ(StopWebView(first, errors), 0);
  // StopWebView hands back what the program wrote while it ran, its closing message among it.
  EXPECT_NE(errors.find("ended by SIGTERM"), std::string::npos);

  // SIGINT ends it as cleanly.
  WebView second = StartWebView({books.path()}, {}, status, errors);
  ASSERT_GT(second.pid, 0) << errors;
  // Sent by hand, because StopWebView ends the program with SIGTERM, as the message checked above
  // shows.
  kill(second.pid, SIGINT);
  int wstatus = 0;
  ASSERT_EQ(waitpid(second.pid, &wstatus, 0), second.pid);
  // The program must have exited by itself with 0; a process killed by the signal would not count
  // as WIFEXITED.
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
}

// ---- the password

std::string Basic(const std::string& userAndPassword) {
  static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Holds the bits not yet written in its low end; count says how many they are. Older bits are
  // shifted out at the top, which does no harm because only the lowest count bits are still
  // needed.
  uint32_t bits = 0;
  int count = 0;
  for (const unsigned char c : userAndPassword) {
    // Each byte adds eight bits and each output character takes six from the top of those waiting.
    // M is 01001101: 010011 is 19, the letter T, and 01 waits for the next byte.
    bits = (bits << 8) | c;
    count += 8;
    while (count >= 6) out.push_back(Alphabet[(bits >> (count -= 6)) & 63]);
  }
  // The two or four bits left over are filled up with zeros on the right. For M alone 01 becomes
  // 010000, which is 16, the letter Q; padding to a multiple of four then gives TQ==.
  if (count > 0) out.push_back(Alphabet[(bits << (6 - count)) & 63]);
  while (out.size() % 4) out.push_back('=');
  // Returned as a whole header line with its line end, ready to pass to HttpGet.
  return "Authorization: Basic " + out + "\r\n";
}

double SecondsOf(const std::function<void()>& f) {
  // The steady clock is not moved by changes to the system time, so the lower and upper bounds on
  // waiting times hold.
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(WebViewPassword, IsKeptHashedAndAWrongOneIsRefusedAndSlowedAndAGoodOneOpensASession) {
  if (BinaryPath("tfdweb").empty()) GTEST_SKIP() << "TF_BIN_DIR is set by ctest";
  TempDir books;
  ASSERT_EQ(RunTool("makeledger", {"--sample", books.path()}, Clock).status, 0);
  const std::string file = books.File("settings/password");
  EXPECT_EQ(SetPassword(file, "short\n"), 2);  // too short: nothing kept
  ASSERT_EQ(SetPassword(file, "correct horse battery\n"), 0);
  const std::string kept = ReadHostFile(file);
  // The file starts with the mark of an Argon2id hash, and the check below makes sure the
  // password's text is not stored beside it.
  EXPECT_TRUE(kept.starts_with("$argon2id$")) << kept;
  EXPECT_EQ(kept.find("correct horse"), std::string::npos);
  struct stat s {};
  ASSERT_EQ(stat(file.c_str(), &s), 0);
  // The mask leaves the permission bits: read and write for the owner, nothing for group or
  // others.
  EXPECT_EQ(s.st_mode & 0777, 0600u);

  int status = 0;
  std::string errors;
  WebView w = StartWebView({"--password-file", file, books.path()}, {}, status, errors);
  ASSERT_GT(w.pid, 0) << errors;
  const HttpReply none = HttpGet(w.port, "/");
  EXPECT_EQ(none.status, 401);
  // This header is what makes a browser ask for a password; a bare 401 would not.
  EXPECT_NE(HeaderValue(none, "WWW-Authenticate").find("Basic"), std::string::npos);
  // The refusal must not give away the organization's name.
  EXPECT_EQ(none.body.find("Riverbend"), std::string::npos);
  HttpReply wrong;
  // The wait is measured around the whole exchange, so it is a lower bound on how long the refusal
  // was held back.
  const double first = SecondsOf([&] { wrong = HttpGet(w.port, "/", Basic("office:wrong horse")); });
  EXPECT_EQ(wrong.status, 401);
  EXPECT_GE(first, 1.0);
  const double second = SecondsOf([&] { wrong = HttpGet(w.port, "/", Basic("office:wrong again")); });
  EXPECT_EQ(wrong.status, 401);
  EXPECT_GE(second, 2.0);  // each failure in a row waits longer

  // The user name differs from the one used before and was not given when the password was set:
  // only the password counts. It is also accepted straight after two failures.
  const HttpReply good = HttpGet(w.port, "/", Basic("anyone:correct horse battery"));
  EXPECT_EQ(good.status, 200);
  const std::string cookie = HeaderValue(good, "Set-Cookie");
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos) << cookie;
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos) << cookie;
  EXPECT_EQ(cookie.find("Secure"), std::string::npos) << "no TLS here: " << cookie;
  // A browser sends back just the name and value, so everything from the first semicolon on, the
  // attributes, is cut off.
  const std::string session = cookie.substr(0, cookie.find(';'));
  // The session's cookie alone opens a page, without the password; a made-up value under a cookie
  // name is refused.
  EXPECT_EQ(HttpGet(w.port, "/accounts", "Cookie: " + session + "\r\n").status, 200);
  EXPECT_EQ(HttpGet(w.port, "/accounts", "Cookie: tfdweb=0123456789abcdef\r\n").status, 401);
  EXPECT_EQ(StopWebView(w, errors), 0);
}

// A wrong password waits for its answer without holding up anyone else: the server's
// few threads (as many as the wrong passwords here, on most machines) go on drawing
// pages meanwhile.
TEST(WebViewPassword, AWrongOneWaitsWithoutHoldingUpOtherPages) {
  if (BinaryPath("tfdweb").empty()) GTEST_SKIP() << "TF_BIN_DIR is set by ctest";
  TempDir books;
  ASSERT_EQ(RunTool("makeledger", {"--sample", books.path()}, Clock).status, 0);
  const std::string file = books.File("settings/password");
  ASSERT_EQ(SetPassword(file, "correct horse battery\n"), 0);
  int status = 0;
  std::string errors;
  WebView w = StartWebView({"--password-file", file, books.path()}, {}, status, errors);
  ASSERT_GT(w.pid, 0) << errors;
  // The session is opened before the wrong passwords arrive, so that the page timed below is asked
  // for by cookie and does not depend on a password check.
  const HttpReply good = HttpGet(w.port, "/", Basic("anyone:correct horse battery"));
  ASSERT_EQ(good.status, 200);
  const std::string cookie = HeaderValue(good, "Set-Cookie");
  const std::string session = "Cookie: " + cookie.substr(0, cookie.find(';')) + "\r\n";

  // Answered after one, two and four seconds.
  std::vector<std::thread> wrong;
  // Sized before the threads start and not resized, so each thread can write its own element
  // without a lock.
  std::vector<int> refused(3);
  for (int i = 0; i < 3; ++i)
    wrong.emplace_back([&, i] { refused[size_t(i)] = HttpGet(w.port, "/", Basic("office:wrong horse")).status; });
  // Time for the three requests to arrive, while the earliest refusal, due after one second, is
  // still being held back.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  HttpReply page;
  const double seconds = SecondsOf([&] { page = HttpGet(w.port, "/accounts", session); });
  // Not an ASSERT: returning here would destroy threads not yet joined, which ends the whole test
  // program.
  EXPECT_EQ(page.status, 200);
  // 0.3 seconds of sleep and 0.7 make one second, so a page within this limit came before the
  // first refusal was due. A server that made pages wait for the refusals would miss it.
  EXPECT_LT(seconds, 0.7);
  // The statuses may be read only once the threads that write them have ended.
  for (std::thread& t : wrong) t.join();
  EXPECT_EQ(refused, (std::vector<int>{401, 401, 401}));
  EXPECT_EQ(StopWebView(w, errors), 0) << errors;
}

TEST(WebViewPassword, UnderTlsTheCookieIsSecure) {
  if (BinaryPath("tfdweb").empty()) GTEST_SKIP() << "TF_BIN_DIR is set by ctest";
  if (std::system("command -v openssl >/dev/null && command -v curl >/dev/null") != 0)
    GTEST_SKIP() << "openssl and curl are needed (tools/install-deps.sh)";
  TempDir books;
  ASSERT_EQ(RunTool("makeledger", {"--sample", books.path()}, Clock).status, 0);
  // Makes a key and a self-signed certificate for the test, valid for two days, with the key
  // unencrypted so that the server can load it without asking.
  const std::string made = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                           "-subj /CN=localhost -keyout " + books.File("key.pem") + " -out " + books.File("cert.pem") +
                           " 2>/dev/null";
  ASSERT_EQ(std::system(made.c_str()), 0);
  const std::string file = books.File("password");
  ASSERT_EQ(SetPassword(file, "correct horse battery\n"), 0);
  int status = 0;
  std::string errors;
  WebView w = StartWebView({"--password-file", file, "--cert", books.File("cert.pem"), "--key", books.File("key.pem"),
                            books.path()},
                           {}, status, errors);
  ASSERT_GT(w.pid, 0) << errors;
  const std::string headers = books.File("headers.txt");
  // curl is told to accept the self-signed certificate, to write the reply's headers to a file and
  // to drop the body; the headers are what the test reads.
  const std::string get = "curl -sk -u office:'correct horse battery' -D " + headers + " -o /dev/null https://127.0.0.1:" +
                          std::to_string(w.port) + "/";
  EXPECT_EQ(std::system(get.c_str()), 0);
  const std::string got = ReadHostFile(headers);
  EXPECT_NE(got.find(" 200"), std::string::npos) << got;
  std::smatch m;
  // Header names are not case-sensitive, so both usual spellings are accepted; the value runs to
  // the end of the line.
  ASSERT_TRUE(std::regex_search(got, m, std::regex("[Ss]et-[Cc]ookie: ([^\r\n]*)"))) << got;
  EXPECT_NE(m[1].str().find("; Secure"), std::string::npos) << m[1];
  // Plain HTTP on the TLS port gets no page.
  EXPECT_NE(HttpGet(w.port, "/").status, 200);
  EXPECT_EQ(StopWebView(w, errors), 0);
}

// A connection from `source` (an address of the loopback network) to the port, held
// open without a word.
int HeldConnection(const char* source, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in from{};
  // The port is left at zero, so the system picks a free one; only the source address is fixed.
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, source, &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(uint16_t(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Binding before connecting is what sets the address the server sees, and so the one it counts
  // the connection under. The caller must close the descriptor returned; -1 means there is none.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the held connection is answered within `seconds`: a request on it, and the
// status line back.
bool Answered(int fd, int seconds) {
  const std::string request = "GET /favicon.svg HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  // The server may have closed a refused connection already. Without MSG_NOSIGNAL writing to it
  // could raise SIGPIPE and end the test program; this way it is a plain false.
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) return false;
  // The limit applies to each wait for data, not to the whole answer.
  timeval wait{seconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  // Twelve bytes are exactly the length of HTTP/1.1 200, so the rest of the answer need not be
  // read.
  char head[12] = {};
  size_t got = 0;
  // The status line may arrive in pieces, so reading goes on until twelve bytes are in, the
  // connection ends or the wait runs out. n starts at 1 to enter the loop, and the max keeps a
  // failed read's -1 out of the count.
  for (ssize_t n = 1; got < sizeof head && n > 0; got += size_t(std::max<ssize_t>(n, 0)))
    n = ::recv(fd, head + got, sizeof head - got, 0);
  // The length is given because a full buffer has no terminating zero.
  return std::string(head, got).starts_with("HTTP/1.1 200");
}

// 64 connections served at once and 32 from one address: one more from that address is
// refused, and one more beyond the 64 is not served while they are held.
TEST(WebViewLimits, ConnectionsAreCountedInAllAndByAddress) {
  if (BinaryPath("tfdweb").empty()) GTEST_SKIP() << "TF_BIN_DIR is set by ctest";
  TempDir books;
  ASSERT_EQ(RunTool("makeledger", {"--sample", books.path()}, Clock).status, 0);
  int status = 0;
  std::string errors;
  WebView w = StartWebView({books.path()}, {}, status, errors);
  ASSERT_GT(w.pid, 0) << errors;
  struct Group {
    const char* source;
    int connections;
    int answered;  // of them, in the order below
  };
  // Each group's connections taken in before the next group's come; the last one is
  // asked first, while all the others are held.
  const Group groups[] = {{"127.0.0.1", 33, 32}, {"127.0.0.2", 32, 32}, {"127.0.0.3", 1, 0}};
  std::vector<std::vector<int>> held;
  for (const Group& g : groups) {
    held.emplace_back();
    for (int i = 0; i < g.connections; ++i) held.back().push_back(HeldConnection(g.source, w.port));
    // Gives the server time to accept and count this group before the next one connects; the
    // expected numbers depend on that order.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // Asking also closes, which frees places. The third group must therefore be asked first, while
  // the other 64 places are still taken.
  for (const size_t k : {size_t(2), size_t(0), size_t(1)}) {
    int answered = 0;
    for (const int fd : held[k]) {
      // The connection expected to stay unanswered gets one second, so the test does not wait long
      // for nothing; those expected to be answered get five.
      answered += fd >= 0 && Answered(fd, k == 2 ? 1 : 5);
      if (fd >= 0) ::close(fd);
    }
    EXPECT_EQ(answered, groups[k].answered) << groups[k].source;
  }
  EXPECT_EQ(HttpGet(w.port, "/").status, 200);  // once they are closed
  EXPECT_EQ(StopWebView(w, errors), 0) << errors;
}

TEST(WebViewLimits, ARequestThatTricklesInIsCutOff) {
  if (BinaryPath("tfdweb").empty()) GTEST_SKIP() << "TF_BIN_DIR is set by ctest";
  TempDir books;
  ASSERT_EQ(RunTool("makeledger", {"--sample", books.path()}, Clock).status, 0);
  int status = 0;
  std::string errors;
  WebView w = StartWebView({"--request-time", "2", books.path()}, {}, status, errors);
  ASSERT_GT(w.pid, 0) << errors;
  // A header line every 300 ms, well inside the idle limit: only the request's time limit ends it.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(w.port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const auto start = std::chrono::steady_clock::now();
  // Starts a valid request, to which the loop adds one header line at a time. The empty line that
  // would complete it is never sent.
  std::string line = "GET / HTTP/1.1\r\n";
  bool cut = false;
  // Forty rounds of 300 ms are about 12 seconds, so the test ends even if the server never cuts
  // the connection.
  for (int i = 0; i < 40 && !cut; ++i) {
    cut = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) < 0;
    char c;
    // A read of 0 bytes means the server has closed its side. With nothing to read the call
    // returns -1 at once because of MSG_DONTWAIT, and the loop goes on.
    cut = cut || ::recv(fd, &c, 1, MSG_DONTWAIT) == 0;
    line = "X-Slow-" + std::to_string(i) + ": x\r\n";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::close(fd);
  EXPECT_TRUE(cut);
  // The limit set is 2 seconds; the rest is room for a slow machine, and still far from the 12
  // seconds the loop could run.
  EXPECT_LT(seconds, 5.0);
  EXPECT_EQ(HttpGet(w.port, "/").status, 200);
  EXPECT_EQ(StopWebView(w, errors), 0);
}

}  // namespace
}  // namespace tf
