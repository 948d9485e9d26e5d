// The web view in a real browser: Debian's chromium, headless, driven by chromedriver,
// both run with tfdweb inside a network namespace that has only loopback, so that
// nothing a page does can leave the machine. Every page loads with no console error and
// asks nothing of any other host; each report's rows as the browser shows them are
// tfdreport's lines; the charts' bars are the variance reports' totals; screenshots of
// the home page and of the charts are kept in the build folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

#include "tests/support/test_dos.h"
#include "tests/tfdweb/web_checks.h"

namespace tf {
namespace {

// tfdweb and the tfdreport runs it is compared with get this same clock, so a run stamp in a
// report cannot make their lines differ.
constexpr const char* Clock = "2026-12-22T10:15:00";
// One fixed port serves both ledger tests: each test's Browser waits for its driver to end before
// the next one starts its own.
constexpr int DriverPort = 9515;
// Each name serves twice, as the page /report/NAME and as tfdreport's option --NAME, so the two
// spellings must stay the same.
const char* const ReportNames[] = {"trial-balance",     "budget-listing",     "budget-variance",   "variance-by-program",
                                   "variance-by-fund",  "functional-summary", "income-statement",  "income-by-program",
                                   "income-by-fund",    "balance-sheet",      "system-control",    "chart-of-accounts",
                                   "journal"};

// The variable's name is also passed to RunTestsInANetworkOfTheirOwn below; the two must agree, or
// the inner tests skip themselves.
bool Inside() { return std::getenv("TF_BROWSER_INSIDE") != nullptr; }

// Quotes a string for a request body. Bytes from 0x80 up pass through as they are, so UTF-8 text
// stays UTF-8; the cast to uint8_t matters there, since a signed char would be negative and count
// as a control character.
std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (uint8_t(c) < 0x20) {
      char e[8];
      std::snprintf(e, sizeof e, "\\u%04x", c);
      out += e;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Covers what four hex digits can say, so three bytes is the longest form. U+00E9 gives C3 A9:
// 0xE9 >> 6 is 3, and 0xE9 & 63 is 0x29.
void AppendUtf8Of(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 63));
  } else {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 63));
    out += char(0x80 | (cp & 63));
  }
}

// The JSON string that starts at `at` (its opening quote), decoded.
std::string ReadJsonString(const std::string& json, size_t at) {
  std::string out;
  for (size_t i = at + 1; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '"') break;
    if (c != '\\') {
      out += c;
      continue;
    }
    // Steps onto the character after the backslash, so an escaped quote does not end the string;
    // the default case takes quote, backslash and slash as themselves.
    const char e = json[++i];
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      // i stands on the u, and its digits are the next four characters; adding 4 leaves i on the
      // last digit, and the loop's own step moves past it.
      case 'u': AppendUtf8Of(out, unsigned(std::stoul(json.substr(i + 1, 4), nullptr, 16))); i += 4; break;
      default: out += e;
    }
  }
  return out;
}

// chromedriver over the WebDriver protocol.
class Browser {
 public:
  // Forks chromedriver, polls it until it is ready, then opens a session, whose id prefixes the
  // path of the later calls. On false the driver may still be running; the destructor ends it.
  bool Start(const std::string& profile) {
    driver_ = fork();
    if (driver_ == 0) {
      const std::string port = "--port=" + std::to_string(DriverPort);
      std::freopen("/dev/null", "w", stdout);
      execl("/usr/bin/chromedriver", "chromedriver", port.c_str(), nullptr);
      // Reached when execl fails. _exit leaves without running the exit handlers and flushing the
      // buffers that the child copied from the test program.
      _exit(127);
    }
    // A hundred tries with 100 ms between them, so at least ten seconds. Running out is not
    // reported here: the session request that follows then fails with its answer.
    for (int i = 0; i < 100 && Call("GET", "/status", "").find("\"ready\":true") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The logging preference makes the driver keep console messages of all levels, which
    // ConsoleProblems reads. Chromium refuses to start as root with its sandbox on, and these
    // tests run as root, hence --no-sandbox.
    const std::string capabilities =
        R"({"capabilities":{"alwaysMatch":{"browserName":"chrome","goog:loggingPrefs":{"browser":"ALL"},)"
        R"("goog:chromeOptions":{"binary":"/usr/bin/chromium","args":["--headless=new","--no-sandbox",)"
        R"("--disable-gpu","--disable-dev-shm-usage","--no-first-run","--window-size=1280,1000",)"
        R"("--user-data-dir=)" + profile + R"("]}}}})";
    const std::string answer = Call("POST", "/session", capabilities);
    std::smatch m;
    if (!std::regex_search(answer, m, std::regex(R"re("sessionId":"([^"]+)")re"))) {
      ADD_FAILURE() << "no session: " << answer;
      return false;
    }
    session_ = "/session/" + m[1].str();
    return true;
  }
  // The session is deleted first, while the driver can still answer and close the browser; then
  // the driver is ended and reaped, which frees the port.
  ~Browser() {
    if (!session_.empty()) Call("DELETE", session_, "");
    // Without this guard a Browser that never started would call kill with -1, which signals all
    // the processes it may reach.
    if (driver_ > 0) {
      kill(driver_, SIGTERM);
      waitpid(driver_, nullptr, 0);
    }
  }
  void Open(const std::string& url) {
    // WebDriver answers a navigation with a null value; an error comes as an object and fails the
    // check. A 404 page still counts as opened.
    const std::string a = Call("POST", session_ + "/url", "{\"url\":" + JsonString(url) + "}");
    EXPECT_NE(a.find("\"value\":null"), std::string::npos) << url << ": " << a;
  }
  // The script's return value, a string.
  std::string Run(const std::string& script) {
    const std::string a = Call("POST", session_ + "/execute/sync", "{\"script\":" + JsonString(script) + ",\"args\":[]}");
    // The pattern is nine characters long, so at + 8 is the value's opening quote, where
    // ReadJsonString starts. A script that returns a number or null does not match, which is why
    // the scripts wrap their results in strings.
    const size_t at = a.find("\"value\":\"");
    if (at == std::string::npos) {
      ADD_FAILURE() << "script: " << a.substr(0, 500);
      return {};
    }
    return ReadJsonString(a, at + 8);
  }
  // The console's messages of level SEVERE or WARNING since the last call.
  std::vector<std::string> ConsoleProblems() {
    const std::string a = Call("POST", session_ + "/se/log", R"({"type":"browser"})");
    std::vector<std::string> problems;
    static const std::regex entry(R"re(\{[^{}]*"level":"(SEVERE|WARNING)"[^{}]*\})re");
    for (auto it = std::sregex_iterator(a.begin(), a.end(), entry); it != std::sregex_iterator(); ++it)
      problems.push_back(it->str());
    return problems;
  }
  void Screenshot(const std::string& file) {
    const std::string a = Call("GET", session_ + "/screenshot", "");
    const size_t at = a.find("\"value\":\"");
    ASSERT_NE(at, std::string::npos) << a.substr(0, 200);
    WriteHostFile(file, Base64Decode(ReadJsonString(a, at + 8)));
  }

 private:
  // Gathers six bits a character and puts out a byte whenever eight are there. For "TWFu", T is 19
  // and W is 22: twelve bits, 1238, whose upper eight are 77, the letter M, with four left over.
  // Padding and line ends are skipped, and leftover bits at the end are dropped.
  static std::string Base64Decode(const std::string& text) {
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
      int v = -1;
      if (c >= 'A' && c <= 'Z') v = c - 'A';
      if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
      if (c >= '0' && c <= '9') v = c - '0' + 52;
      if (c == '+') v = 62;
      if (c == '/') v = 63;
      if (v < 0) continue;
      bits = (bits << 6) | uint32_t(v);
      count += 6;
      if (count >= 8) out += char((bits >> (count -= 8)) & 0xFF);
    }
    return out;
  }
  // One connection for each request; Connection: close asks the driver to end it after its answer.
  // Requests other than GET state their length even when the body is empty, as for DELETE.
  std::string Call(const std::string& method, const std::string& path, const std::string& body) {
    std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (method != "GET") {
      request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    }
    return HttpExchange(DriverPort, request + "\r\n" + body, 120000).body;
  }
  pid_t driver_ = -1;
  std::string session_;
};

// Rebuilds each table row as a printed line: data-c is the cell's starting column, and the line is
// padded to it before the text is added. "Cash" followed by a cell at column 10 gets six spaces
// between.
const char* const RowsScript = R"(
  return Array.from(document.querySelectorAll('table.report tr')).map(function (tr) {
    var line = '';
    tr.querySelectorAll('td[data-c]').forEach(function (td) {
      line = line.padEnd(Number(td.getAttribute('data-c'))) + td.textContent;
    });
    return line;
  }).join('\n');)";

// Every resource the page loaded, and the page itself.
const char* const RequestsScript = R"(
  return [location.href].concat(performance.getEntriesByType('resource').map(function (e) { return e.name; }))
      .join('\n');)";

// One line a bar: its cents, its drawn width and its chart's scale. getBBox measures in the
// drawing's own units, so the width does not depend on how large the page shows the chart.
const char* const BarsScript = R"(
  return Array.from(document.querySelectorAll('svg.chart rect')).map(function (r) {
    var scale = Number(r.closest('svg').getAttribute('data-scale'));
    return r.getAttribute('data-cents') + ' ' + r.getBBox().width + ' ' + scale;
  }).join('\n');)";

// Undoes the scripts' join: a final line end yields a last empty line, so an empty last row still
// counts, while an empty text yields no lines at all.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!text.empty()) lines.push_back(line);
  return lines;
}

std::string ArtefactDir() {
  const char* bin = std::getenv("TF_BIN_DIR");
  const std::string dir = std::string(bin ? bin : ".") + "/../tfdweb-screenshots";
  std::filesystem::create_directories(dir);
  return dir;
}

// Each page loads with no console problem and no request beyond the web view.
void CheckPage(Browser& b, const WebView& w, const std::string& path) {
  SCOPED_TRACE(path);
  // The view's address ends in a slash, so the path's leading one is dropped.
  b.Open(w.url + path.substr(1));
  for (const std::string& asked : Lines(b.Run(RequestsScript)))
    EXPECT_TRUE(asked.starts_with(w.url)) << "a request beyond the web view: " << asked;
  // Reading the log also empties it, so a message left by an earlier Open without a read would be
  // blamed on this page.
  EXPECT_EQ(b.ConsoleProblems(), std::vector<std::string>{});
}

// Checks one ledger from start to end with a single web view. The change to the journal's time
// comes last, after the pages have been compared with tfdreport's output from the same books.
void CheckLedger(Browser& b, const std::string& dir, const std::string& name) {
  int status = 0;
  std::string errors;
  WebView w = StartWebView({dir}, {{"DOS_CLOCK", Clock}}, status, errors);
  ASSERT_GT(w.pid, 0) << errors;
  for (const char* path : {"/", "/accounts", "/accounts?q=sal", "/accounts?q=6&page=2", "/journal",
                           "/journal?account=6&from=2026-01-01", "/journal?page=3", "/account/100001", "/charts", "/past"})
    CheckPage(b, w, path);
  // The console is read: a page that is not there is a 404 it reports.
  b.Open(w.url + "nothing-here");
  // Guards the checks above and below: were the log not captured, their empty lists would prove
  // nothing. The call also clears the expected 404 before the next page is checked.
  EXPECT_FALSE(b.ConsoleProblems().empty()) << "the console's messages are not read";
  b.Open(w.url);
  b.Screenshot(ArtefactDir() + "/" + name + "-home.png");
  b.Open(w.url + "charts");
  b.Screenshot(ArtefactDir() + "/" + name + "-charts.png");

  for (const char* report : ReportNames) {
    SCOPED_TRACE(report);
    CheckPage(b, w, std::string("/report/") + report);
    const BinaryOutcome printed = RunTool("tfdreport", {std::string("--") + report, dir}, Clock);
    ASSERT_EQ(printed.status, 0) << printed.errors;
    const std::vector<std::string> expected = PrintedLines(printed.output), shown = Lines(b.Run(RowsScript));
    // The loop below indexes both lists by one counter, so unequal lengths must stop here.
    ASSERT_EQ(shown.size(), expected.size());
    size_t differing = 0;
    // The count goes on past five, but only the first five differing lines are shown, to keep a
    // failure readable.
    for (size_t i = 0; i < expected.size(); ++i)
      if (shown[i] != expected[i] && differing++ < 5) ADD_FAILURE() << "line " << i + 1 << ":\n" << shown[i] << "\n" << expected[i];
    EXPECT_EQ(differing, 0u);
  }

  // The bars as drawn: the variance reports' totals, each as long as its figure.
  b.Open(w.url + "charts");
  const std::vector<std::string> bars = Lines(b.Run(BarsScript));
  std::vector<long long> expected;
  for (const char* report : {"--variance-by-program", "--variance-by-fund"}) {
    // The expected order is the drawing order: for each report, one chart from figures 0 and 1,
    // then one from figures 2 and 3. Within a chart the totals go in pairs, two bars a line, so
    // four totals give 8 bars a chart and 16 a report.
    const auto totals = VarianceTotals(RunTool("tfdreport", {report, dir}, Clock).output);
    for (const int span : {0, 2})
      for (size_t g = 0; g + 1 < totals.size(); g += 2)
        for (const size_t line : {g, g + 1}) {
          expected.push_back(totals[line].figures[span]);
          expected.push_back(totals[line].figures[span + 1]);
        }
  }
  // Further rectangles are allowed; the comparison covers the leading ones.
  ASSERT_GE(bars.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    long long cents = 0, scale = 1;
    double width = 0;
    ASSERT_EQ(std::sscanf(bars[i].c_str(), "%lld %lf %lld", &cents, &width, &scale), 3) << bars[i];
    EXPECT_EQ(cents, expected[i]) << "bar " << i;
    // A bar as long as the scale is 460 units wide: 50000 cents at a scale of 100000 make 230.
    // Negative figures are drawn by their size, hence llabs.
    EXPECT_NEAR(width, double(std::llabs(cents)) * 460.0 / double(scale), 0.05) << "bar " << i;
  }

  // A page drawn before the books changed says so, within seconds.
  b.Open(w.url + "accounts");
  // The notice must be hidden before the file is touched, or finding it shown later would prove
  // nothing.
  ASSERT_EQ(b.Run("return String(document.getElementById('changed').hidden);"), "true");
  // UTIME_NOW is resolved when utimensat runs, after the sleep. The journal's bytes stay the same;
  // its times alone change, and the page must notice that.
  const timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/TRANJRNL.TFD").c_str(), now, 0), 0);
  std::string hidden = "true";
  for (int i = 0; i < 100 && hidden == "true"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    hidden = b.Run("return String(document.getElementById('changed').hidden);");
  }
  EXPECT_EQ(hidden, "false") << "the page did not say that the books changed";
  EXPECT_EQ(StopWebView(w, errors), 0) << errors;
}

TEST(BrowserInside, SampleLedger) {
  if (!Inside()) GTEST_SKIP() << "runs inside the namespace BrowserTest makes";
  // Declared before the Browser and so destroyed after it: the driver is gone before the profile
  // folder is removed.
  TempDir books, profile;
  ASSERT_EQ(RunTool("makeledger", {"--sample", books.path()}, Clock).status, 0);
  Browser b;
  ASSERT_TRUE(b.Start(profile.path()));
  CheckLedger(b, books.path(), "sample");
}

TEST(BrowserInside, LedgerOf32000Accounts) {
  if (!Inside()) GTEST_SKIP() << "runs inside the namespace BrowserTest makes";
  TempDir books, profile;
  const BinaryOutcome made = RunTool("makeledger", {"--accounts", "32000", "--lines", "4000", books.path()}, Clock);
  ASSERT_EQ(made.status, 0) << made.errors;
  Browser b;
  ASSERT_TRUE(b.Start(profile.path()));
  CheckLedger(b, books.path(), "large");
}

// Runs the BrowserInside tests again within the namespace, with the variable set that lets them
// through. Inside, this test skips itself, so the rerun cannot start another one.
TEST(BrowserTest, PagesInHeadlessChromiumInANetworkOfLoopbackOnly) {
  if (Inside()) GTEST_SKIP() << "already inside";
  if (BinaryPath("tfdweb").empty()) GTEST_SKIP() << "TF_BIN_DIR is set by ctest";
  if (geteuid() != 0) GTEST_SKIP() << "a network namespace needs root";
  if (access("/usr/bin/chromium", X_OK) != 0 || access("/usr/bin/chromedriver", X_OK) != 0)
    GTEST_SKIP() << "chromium and chromium-driver are needed (tools/install-deps.sh)";
  EXPECT_TRUE(RunTestsInANetworkOfTheirOwn("BrowserInside.*", "", "TF_BROWSER_INSIDE"))
      << "the browser's tests failed: see above";
}

}  // namespace
}  // namespace tf
