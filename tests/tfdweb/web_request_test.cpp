// What a request asks for, read off its method, path and query: only GET and HEAD,
// only the pages there are (no path reaches a file, however it is written), and the
// journal's and the chart's filters checked and bounded.
#include <gtest/gtest.h>

#include "reports/reports.h"
#include "tfdweb/web_request.h"

namespace tf {
namespace {

// Cases that give no report or account expect 0 and an empty string, so a refused path must also
// leave nothing of itself in the route.
TEST(WebRequest, PathsReachOnlyThePagesThereAre) {
  struct Case {
    const char* path;
    PageKind kind;
    int report = 0;
    const char* account = "";
  };
  const Case cases[] = {
      {"/", PageKind::Home},
      {"/accounts", PageKind::Accounts},
      {"/journal", PageKind::Journal},
      {"/charts", PageKind::Charts},
      {"/report/trial-balance", PageKind::Report, ChooseTrialBalance},
      {"/report/journal.txt", PageKind::ReportText, ChooseJournal},
      {"/report/balance-sheet.pdf", PageKind::ReportPdf, ChooseBalanceSheet},
      {"/report/variance%2Dby%2Dfund", PageKind::Report, ChooseVarianceByFund},  // escapes are decoded
      {"/account/100001", PageKind::Account, 0, "100001"},
      {"/export/books.journal", PageKind::ExportJournal},
      {"/export/journal.csv", PageKind::ExportJournalCsv},
      // Never a file, however the path is written.
      {"/../SCR.TFD", PageKind::NotFound},
      {"/%2e%2e/SCR.TFD", PageKind::NotFound},
      {"/report/..%2fSCR.TFD", PageKind::NotFound},
      {"/report/%2e%2e%2f%2e%2e%2fSCR.TFD", PageKind::NotFound},
      {"/account/..%5c..", PageKind::NotFound},
      {"/SCR.TFD", PageKind::NotFound},
      {"/report/trial-balance%00.txt", PageKind::NotFound},
      {"/report/trial-balance.TXT", PageKind::NotFound},
      {"/report/", PageKind::NotFound},
      {"//accounts", PageKind::NotFound},
      {"/accounts/", PageKind::NotFound},
      {"/report/trial-balance/x", PageKind::NotFound},
      {"/report/%zz", PageKind::NotFound},
      {"/report/%4", PageKind::NotFound},
      {"/account/1234567", PageKind::NotFound},  // longer than an account number
      {"accounts", PageKind::NotFound},
      {"", PageKind::NotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Route r = RouteRequest("GET", c.path);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.report, c.report);
    EXPECT_EQ(r.account, c.account);
    // None of these paths lies under /past, so no kept copy may be named.
    EXPECT_EQ(r.kept, "");
  }
}

// The segment after /past names the copy and is decoded; what follows it is routed like a path of
// its own, and nothing after it means the home page. A copy has no /past of its own, and a refused
// path must not hand on the name it carried.
TEST(WebRequest, AKeptCopysPagesAreThePagesThereAreOfThatCopy) {
  struct Case {
    const char* path;
    PageKind kind;
    const char* kept;
  };
  // The name must stay a single segment after decoding: %20 is fine in it, while "a%2fb" would
  // bring in a slash and "%2e%2e" would be the parent folder.
  const Case cases[] = {
      {"/past", PageKind::KeptCopies, ""},
      {"/past/2026-09-30%20before%20period%20close", PageKind::Home, "2026-09-30 before period close"},
      {"/past/2026-09-30%20before%20period%20close/report/trial-balance.pdf", PageKind::ReportPdf,
       "2026-09-30 before period close"},
      {"/past/x/account/100001", PageKind::Account, "x"},
      {"/past/x/past", PageKind::NotFound, ""},
      {"/past/x/past/y/accounts", PageKind::NotFound, ""},
      {"/past/x/nothing", PageKind::NotFound, ""},
      {"/past/..", PageKind::NotFound, ""},
      {"/past/%2e%2e/accounts", PageKind::NotFound, ""},
      {"/past/a%2fb/accounts", PageKind::NotFound, ""},
      {"/past/x/..%2fSCR.TFD", PageKind::NotFound, ""},
      {"/past/", PageKind::NotFound, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Route r = RouteRequest("GET", c.path);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.kept, c.kept);
  }
  // The method is checked for a kept copy's pages too.
  EXPECT_EQ(RouteRequest("POST", "/past/x/accounts").kind, PageKind::MethodNotAllowed);
}

// Method names are compared with their case, so "get" is refused just as POST is, and so is an
// empty method.
TEST(WebRequest, OnlyGetAndHeadAreAnswered) {
  EXPECT_EQ(RouteRequest("HEAD", "/").kind, PageKind::Home);
  for (const char* method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS", "TRACE", "CONNECT", "get", ""})
    EXPECT_EQ(RouteRequest(method, "/").kind, PageKind::MethodNotAllowed) << method;
}

TEST(WebRequest, QueriesAreDecodedAndBrokenPairsLeftOut) {
  // Between the good pairs stand an empty one (&&), a broken escape (%g1), a name without a value
  // (x) and a second memo; none of them may stop the pairs after it from being read.
  const QueryParameters q = ParseQuery("memo=rent+for%20May&account=6&&bad=%g1&from=2026-10-01&x&memo=second");
  EXPECT_EQ(QueryValue(q, "memo"), "rent for May");  // the first of a name counts
  EXPECT_EQ(QueryValue(q, "account"), "6");
  // A pair left out reads the same as one that was not sent: an empty value.
  EXPECT_EQ(QueryValue(q, "bad"), "");
  EXPECT_EQ(QueryValue(q, "x"), "");
  EXPECT_EQ(QueryValue(q, "from"), "2026-10-01");
  EXPECT_EQ(ParseQuery("a=%00").size(), 0u);  // a NUL is never let through
  // A query of any length keeps a bounded number of parameters.
  std::string many;
  for (int i = 0; i < 1000; ++i) many += "a=1&";
  EXPECT_LE(ParseQuery(many).size(), 64u);
  // What links write is read back as it was.
  const QueryParameters back = ParseQuery(EncodeQuery({{"memo", "a&b=c %+/<>"}, {"empty", ""}}).substr(1));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].second, "a&b=c %+/<>");
}

// ReadJournalFilter returns an empty text when the filter is good. A refused value must leave its
// field at the default, so the bad cases expect empty dates, transaction 0 and page 1.
TEST(WebRequest, JournalFiltersAreCheckedAndBounded) {
  struct Case {
    const char* query;
    bool good;
    CalendarDate from, to;
    int transaction;
    int page;
  };
  // The cases stand on both sides of each limit: 2024 has a February 29 and 2026 has not, and
  // 32767 is the largest signed 16-bit number. The twenty-digit page is too big even for 64 bits
  // and must be refused, not wrapped into some other page.
  const Case cases[] = {
      {"from=2026-10-01&to=2026-12-31&tran=34&page=2", true, {2026, 10, 1}, {2026, 12, 31}, 34, 2},
      {"from=2026-02-29", false, {}, {}, 0, 1},   // no such day
      {"from=2024-02-29", true, {2024, 2, 29}, {}, 0, 1},
      {"to=12/31/2026", false, {}, {}, 0, 1},
      {"from=0000-01-01", false, {}, {}, 0, 1},
      {"tran=0", false, {}, {}, 0, 1},
      {"tran=32768", false, {}, {}, 0, 1},
      {"tran=32767", true, {}, {}, 32767, 1},
      {"tran=12x", false, {}, {}, 0, 1},
      {"page=0", false, {}, {}, 0, 1},
      {"page=99999999999999999999", false, {}, {}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    // A new filter for each case, so that no field keeps a value from the case before.
    JournalFilter f;
    EXPECT_EQ(ReadJournalFilter(ParseQuery(c.query), f).empty(), c.good);
    EXPECT_EQ(f.from, c.from);
    EXPECT_EQ(f.to, c.to);
    EXPECT_EQ(f.transaction, c.transaction);
    EXPECT_EQ(f.page, c.page);
  }
  JournalFilter f;
  // Text that is too long is cut: seven characters of account come back as six, and a hundred of
  // memo as 67.
  ReadJournalFilter(ParseQuery("account=6000001&memo=" + std::string(100, 'm')), f);
  EXPECT_EQ(f.account, "600000");
  EXPECT_EQ(f.memo.size(), 67u);
  // A bound never cuts a character of UTF-8 in two.
  ReadJournalFilter(ParseQuery("memo=" + std::string(66, 'm') + "%C3%A9"), f);
  EXPECT_EQ(f.memo, std::string(66, 'm'));
}

}  // namespace
}  // namespace tf
