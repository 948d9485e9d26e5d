// tfdweb on an address beyond the loopback, as an office puts it on its network: inside a
// network namespace of the test's own, whose loopback interface also carries 10.77.0.1
// (an address no other machine can reach), so that nothing leaves this machine. A login
// is asked for every page, a wrong password is refused and slowed, a good one opens a
// session, and the session's cookie is Secure under TLS and not on a trusted network.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>

#include "tests/support/ledger/ledger_fixture.h"
#include "tests/support/test_dos.h"
#include "tests/tfdweb/web_checks.h"

namespace tf {
namespace {

constexpr const char* InsideVariable = "TF_LAN_INSIDE";
constexpr const char* Address = "10.77.0.1";
constexpr const char* GoodLogin = "office:correct horse battery";

bool Inside() { return std::getenv(InsideVariable) != nullptr; }

struct CurlAnswer {
  int status = 0;
  std::string headers;
  double seconds = 0;
};

// One GET by curl (which may go to any address, unlike the tests' loopback client), with
// a login ("user:password") and headers of its own when given.
CurlAnswer Curl(const TempDir& dir, const std::string& url, const std::string& login, const std::string& extra = "") {
  const std::string headers = dir.File("headers.txt");
  std::string command = "curl -sk --max-time 30 -o /dev/null -D " + headers + " -w '%{http_code}' " + extra;
  if (!login.empty()) command += " -u '" + login + "'";
  command += " '" + url + "' > " + dir.File("code.txt");
  const auto start = std::chrono::steady_clock::now();
  const int ran = std::system(command.c_str());
  CurlAnswer a;
  a.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (ran != 0) return a;
  a.status = std::atoi(ReadHostFile(dir.File("code.txt")).c_str());
  a.headers = ReadHostFile(headers);
  return a;
}

std::string CookieOf(const CurlAnswer& a) {
  std::smatch m;
  if (!std::regex_search(a.headers, m, std::regex("[Ss]et-[Cc]ookie: ([^\r\n]*)"))) return {};
  return m[1];
}

class WebViewOnTheLanInside : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Inside()) GTEST_SKIP() << "runs inside the namespace WebViewOnTheLan makes";
    ASSERT_EQ(RunTool("makeledger", {"--sample", books.path()}, "2026-12-22T10:15:00").status, 0);
    BinaryRun set;
    set.program = BinaryPath("tfdweb");
    set.args = {"--set-password", "--password-file", books.File("password")};
    set.input = "correct horse battery\n";
    ASSERT_EQ(RunBinary(set).status, 0);
  }
  WebView Start(std::vector<std::string> args) {
    args.insert(args.begin(), {"--listen", std::string(Address) + ":0", "--password-file", books.File("password")});
    args.push_back(books.path());
    int status = 0;
    std::string errors;
    WebView w = StartWebView(args, {}, status, errors);
    EXPECT_GT(w.pid, 0) << "status " << status << ": " << errors;
    return w;
  }
  TempDir books;
};

TEST_F(WebViewOnTheLanInside, UnderTlsEveryPageAsksTheLoginAndTheSessionCookieIsSecure) {
  const std::string made = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                           "-subj /CN=books.office -keyout " + books.File("key.pem") + " -out " +
                           books.File("cert.pem") + " 2>/dev/null";
  ASSERT_EQ(std::system(made.c_str()), 0);
  WebView w = Start({"--cert", books.File("cert.pem"), "--key", books.File("key.pem")});
  ASSERT_GT(w.pid, 0);
  ASSERT_EQ(w.url.rfind(std::string("https://") + Address + ":", 0), 0u) << w.url;
  const std::string url = w.url;

  EXPECT_EQ(Curl(books, url, "").status, 401);
  EXPECT_EQ(Curl(books, url + "accounts", "").status, 401);
  const CurlAnswer wrong = Curl(books, url, "office:wrong horse");
  EXPECT_EQ(wrong.status, 401);
  EXPECT_GE(wrong.seconds, 1.0) << "a wrong password is answered slowly";
  EXPECT_EQ(CookieOf(wrong), "");

  // The office's own name for the machine is answered once a login is asked.
  const CurlAnswer good = Curl(books, url, GoodLogin, "-H 'Host: books.office'");
  EXPECT_EQ(good.status, 200) << good.headers;
  const std::string cookie = CookieOf(good);
  for (const char* part : {"HttpOnly", "SameSite=Strict", "Secure"})
    EXPECT_NE(cookie.find(part), std::string::npos) << part << " in " << cookie;
  const std::string session = cookie.substr(0, cookie.find(';'));
  EXPECT_EQ(Curl(books, url + "accounts", "", "-H 'Cookie: " + session + "'").status, 200);
  EXPECT_EQ(Curl(books, url + "accounts", "", "-H 'Cookie: tfdweb=0123456789abcdef'").status, 401);
  // Plain HTTP on the TLS port gets no page.
  EXPECT_NE(Curl(books, "http://" + url.substr(8), GoodLogin).status, 200);
  std::string errors;
  EXPECT_EQ(StopWebView(w, errors), 0) << errors;
}

TEST_F(WebViewOnTheLanInside, OnATrustedNetworkThePasswordStillGuardsThePagesWithoutTls) {
  WebView w = Start({"--trusted-network"});
  ASSERT_GT(w.pid, 0);
  ASSERT_EQ(w.url.rfind(std::string("http://") + Address + ":", 0), 0u) << w.url;
  EXPECT_EQ(Curl(books, w.url + "report/trial-balance", "").status, 401);
  const CurlAnswer good = Curl(books, w.url + "report/trial-balance", GoodLogin);
  EXPECT_EQ(good.status, 200) << good.headers;
  const std::string cookie = CookieOf(good);
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos) << cookie;
  EXPECT_EQ(cookie.find("Secure"), std::string::npos) << "no TLS here: " << cookie;
  std::string errors;
  EXPECT_EQ(StopWebView(w, errors), 0) << errors;
}

TEST(WebViewOnTheLan, ServesBeyondTheLoopbackOnlyBehindThePasswordInANetworkOfItsOwn) {
  if (Inside()) GTEST_SKIP() << "already inside";
  if (BinaryPath("tfdweb").empty()) GTEST_SKIP() << "TF_BIN_DIR is set by ctest";
  if (geteuid() != 0) GTEST_SKIP() << "a network namespace needs root";
  if (std::system("command -v openssl >/dev/null && command -v curl >/dev/null && command -v ip >/dev/null") != 0)
    GTEST_SKIP() << "openssl, curl and ip are needed (tools/install-deps.sh)";
  EXPECT_TRUE(RunTestsInANetworkOfTheirOwn("WebViewOnTheLanInside.*", std::string("ip addr add ") + Address + "/32 dev lo",
                                           InsideVariable))
      << "the tests on the network's address failed: see above";
}

}  // namespace
}  // namespace tf
