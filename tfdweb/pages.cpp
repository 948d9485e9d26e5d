/*
 * Answers each request of the web view with a page, a report, an export or a fixed file.
 * AnswerPage chooses the function by the route's kind; that function reads the books of the folder
 * through a PageBooks and builds the whole answer in memory. A reader's non-empty result is its
 * reason for failing and becomes a 503 page. Pages with a heading take the folder's stamp before
 * they open the books, so a change during the reading leaves them an older stamp, not one newer
 * than their figures. A request for a kept copy runs through AnswerPage a second time with the
 * copy's folder, after which its links are rewritten.
 */
#include "tfdweb/pages.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "console/dates.h"
#include "ledger/kept_books.h"
#include "platform/host/tool_machine.h"
#include "reports/reports.h"
#include "tfdweb/charts.h"
#include "tfdweb/html.h"
#include "tfdweb/report_table.h"
#include "tfdweb/static_files.h"
#include "tfdweb/web_books.h"

namespace tf {

namespace {

WebAnswer Html(std::string body, int status = 200) {
  WebAnswer a;
  a.status = status;
  a.body = std::move(body);
  return a;
}

// Shares ownership of the books with the answer, so that they are not freed when the page function
// returns. The body needs nothing from them by then: it is a string of its own.
WebAnswer SentBefore(WebAnswer a, std::shared_ptr<const Books> read) {
  a.afterSending = std::move(read);
  return a;
}

// Needs no control record, since that may be the very thing that could not be read.
WebAnswer Unreadable(const std::string& why) {
  // The books could be in use, missing or damaged: the page says which.
  return Html(ErrorPageHtml("The books cannot be shown", why), 503);
}

// For a thing missing from books that were read, so the full heading can be shown. The text is
// escaped here and must come in plain.
WebAnswer NotFoundPage(const PageHeading& h, const std::string& what) {
  return Html(PageHtml(h, "Not found", "<p class=\"error\">" + HtmlEscape(what) + "</p>\n"), 404);
}

// Puts the text in as it is: callers pass HTML, with texts of the books already through BooksHtml.
std::string Cell(const std::string& html, bool figure = false) {
  return figure ? "<td class=\"n\">" + html + "</td>" : "<td>" + html + "</td>";
}

// The address carries the stored bytes of the number, percent-encoded, while the visible text is
// converted from code page 437 and escaped.
std::string AccountLink(const std::string& number) {
  const std::string text = BooksHtml(number);
  return "<a href=\"/account/" + PercentEncode(number) + "\">" + text + "</a>";
}

// ---- home

struct ClassTotals {
  std::array<int64_t, 7> cents{};  // by class 1-6; 0 for accounts of no class
  int64_t debits = 0, credits = 0;  // the balances of the debit and of the credit accounts
  int accounts = 0;
};

// The class is used as an index, so it must lie within 0 to 6. An account marked with anything but
// "D" counts as a credit account. A "D" account of class 5 with 150.00 adds 15000 to cents[5] and
// to debits.
void AddToTotals(ClassTotals& t, const AccountRecord& a) {
  const int64_t cents = Cents(a.yearToDateBalance);
  t.cents[size_t(AccountClassOf(a.accountNumber))] += cents;
  (a.debitCredit == "D" ? t.debits : t.credits) += cents;
  ++t.accounts;
}

// SCR.TFD and the totals of the accounts: all the home page and the charts need of them.
std::string ReadTotals(PageBooks& books, ControlRecord& c, ClassTotals& t) {
  // The last callback sets the totals back to zero, so that accounts already added are not counted
  // twice if the reading starts over.
  return ReadWebAccountsAsStored(
      books, c, [&t](AccountRecord& a) { AddToTotals(t, a); }, [&t] { t = ClassTotals{}; });
}

std::string ReportLinks() {
  std::string html = "<table class=\"data\" id=\"reports\">\n<tr><th>Report</th><th>As printed</th></tr>\n";
  for (const WebReport& r : WebReports) {
    const std::string base = std::string("/report/") + r.name;
    html += "<tr><td><a href=\"" + base + "\">" + HtmlEscape(r.title) + "</a></td><td><a href=\"" + base +
            ".pdf\">PDF</a> <a href=\"" + base + ".txt\">text</a></td></tr>\n";
  }
  return html + "</table>\n";
}

WebAnswer HomePage(const std::string& dir) {
  ControlRecord c;
  ClassTotals t;
  const std::string stamp = BooksStamp(dir);
  // No journal line is shown here: the journal's figures below are counts held in the control
  // record, so a copy with the last line is enough.
  PageBooks books(dir, false, JournalCopy::LastLine);
  if (std::string why = ReadTotals(books, c, t); !why.empty()) return Unreadable(why);
  std::string body = "<table class=\"data\" id=\"summary\">\n";
  // The value goes in unescaped because the date ranges hold &ndash; as markup. A text of the
  // books would have to be escaped before it is passed.
  auto row = [&body](const std::string& name, const std::string& value, const char* id) {
    body += "<tr id=\"" + std::string(id) + "\"><th>" + name + "</th><td class=\"n\">" + value + "</td></tr>\n";
  };
  row("Processing date", UsDate(c.lastProcessingDate), "processing-date");
  row("Period", UsDate(c.periodStart) + " &ndash; " + UsDate(c.periodEnd), "period");
  row("Fiscal year", UsDate(c.fiscalYearStart) + " &ndash; " + UsDate(c.fiscalYearEnd), "fiscal-year");
  const int used = t.accounts;
  row("Accounts used", std::to_string(used), "accounts-used");
  // Never below zero: with 512 accounts and a maximum of 500 the page shows 0, not -12.
  row("Accounts left", std::to_string(std::max(0, c.maxAccounts - used)), "accounts-left");
  row("Journal entries used", std::to_string(c.journalEntriesUsed), "journal-used");
  row("Journal entries left", std::to_string(std::max(0, c.journalCapacity - c.journalEntriesUsed)), "journal-left");
  row("Last transaction", std::to_string(c.lastTransactionNumber), "last-transaction");
  body += "</table>\n<h3>Totals of each class (year to date)</h3>\n<table class=\"data\" id=\"classes\">\n";
  // Starts at 1, so accounts of no class have no row here. They still count in the debit and
  // credit totals below, which therefore need not agree with the six rows.
  for (int k = 1; k <= 6; ++k)
    body += "<tr><th>" + std::string(AccountClassName(k)) + "</th><td class=\"n\" data-class=\"" +
            std::to_string(k) + "\">" + MoneyText(t.cents[size_t(k)]) + "</td></tr>\n";
  body += "<tr><th>Debit accounts</th><td class=\"n\" id=\"debits\">" + MoneyText(t.debits) + "</td></tr>\n";
  body += "<tr><th>Credit accounts</th><td class=\"n\" id=\"credits\">" + MoneyText(t.credits) + "</td></tr>\n";
  body += "</table>\n<h3>Reports</h3>\n" + ReportLinks();
  body += "<h3 id=\"exports\">Exports</h3>\n<ul>\n"
          "<li><a href=\"/export/books.journal\">The books as a journal for hledger and ledger</a></li>\n"
          "<li><a href=\"/export/chart.csv\">The chart of accounts with balances and budgets (CSV)</a></li>\n"
          "<li><a href=\"/export/journal.csv\">The journal lines (CSV)</a></li>\n</ul>\n"
          "<h3>Browse</h3>\n<ul>\n<li><a href=\"/accounts\">Chart of accounts</a></li>\n"
          "<li><a href=\"/journal\">Journal</a></li>\n<li><a href=\"/charts\">Budget against actual, "
          "revenues and expenses</a></li>\n<li><a href=\"/past\">The books' past: the copies kept before each "
          "close</a></li>\n</ul>\n";
  return Html(PageHtml(HeadingOf(c, stamp), "The books at a glance", body));
}

// ---- reports

WebAnswer ReportAnswer(const std::string& dir, const Route& route) {
  const WebReport* r = WebReportOf(route.report);
  ControlRecord c;
  const std::string stamp = BooksStamp(dir);
  PageBooks books(dir);
  if (std::string why = ReadWebControl(books, c); !why.empty()) return Unreadable(why);
  std::string bytes;
  // All three forms come from these printed bytes: the text sends them as they are, the PDF is
  // made from them, and the page splits them into tables. A change to the printing thus shows in
  // each form.
  if (std::string why = PrintWebReport(books, route.report, bytes); !why.empty()) return Unreadable(why);
  if (route.kind == PageKind::ReportText) {
    WebAnswer a;
    // The bytes are sent without conversion, so the charset must name the code page they are in.
    a.contentType = "text/plain; charset=IBM437";
    a.body = std::move(bytes);
    a.download = std::string(r->name) + ".txt";
    return a;
  }
  if (route.kind == PageKind::ReportPdf) {
    WebAnswer a;
    a.contentType = "application/pdf";
    // The PDF is written straight into the answer's body; on failure that answer is dropped and
    // the 503 page goes out instead.
    if (std::string why = ReportPdf(bytes, a.body); !why.empty()) return Unreadable(why);
    a.download = std::string(r->name) + ".pdf";
    return a;
  }
  const std::string base = std::string("/report/") + r->name;
  std::string html;
  AppendPageStart(html, HeadingOf(c, stamp), r->title);
  html += "<p class=\"formats\"><a href=\"" + base + ".pdf\">As PDF</a> <a href=\"" + base +
          ".txt\">As printed (text)</a></p>\n";
  // The codes that switch compressed print on and off are settings of these books, so they are
  // taken from the control record and not fixed here.
  AppendReportTable(html, ReportPages(bytes, {c.compressOnCodes, c.compressOffCodes}));
  AppendPageEnd(html);
  return Html(std::move(html));
}

// ---- chart of accounts and an account

std::string Lower(std::string s) {
  // tolower is undefined for negative values other than EOF, hence the cast. It works byte by
  // byte, so in the default C locale only A to Z change and accented letters must match exactly.
  for (char& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// A number must begin with the text, while a title may hold it anywhere: "10" finds account 1050,
// but finds 2100 only if its title holds "10". The caller lowers the text once, and the title is
// converted and lowered here to match it.
bool Matches(const AccountRecord& a, const std::string& lowerText) {
  if (lowerText.empty()) return true;
  if (a.accountNumber.starts_with(lowerText)) return true;
  return Lower(SafeText(a.title)).find(lowerText) != std::string::npos;
}

std::string PageLinks(const std::string& path, QueryParameters q, int page, int pages) {
  if (pages <= 1) return {};
  std::string html = "<p class=\"pages\">Page " + std::to_string(page) + " of " + std::to_string(pages) + ": ";
  auto link = [&](int n, const char* text) {
    QueryParameters withPage = q;
    // The page number is added to a copy of the query, so q must not hold one already. The encoded
    // query is escaped as well, because the & between its parameters stands inside an attribute.
    withPage.emplace_back("page", std::to_string(n));
    html += "<a href=\"" + path + HtmlEscape(EncodeQuery(withPage)) + "\">" + text + "</a>";
  };
  // On page 2 of 5 this gives first 1, previous 1, next 3 and last 5; at either end the two links
  // that lead nowhere are left out.
  if (page > 1) link(1, "first"), link(page - 1, "previous");
  if (page < pages) link(page + 1, "next"), link(pages, "last");
  return html + "</p>\n";
}

WebAnswer AccountsPage(const std::string& dir, const QueryParameters& q) {
  AccountSearch s;
  // A search that could not be read does not stop the page: the message is shown above whatever
  // rows s then selects.
  const std::string wrong = ReadAccountSearch(q, s);
  const std::string text = Lower(s.text);
  // Only the rows of the page shown are kept: those of the page asked, or of the last
  // page when there are fewer. With no search every account is a row, and only those up
  // to the page asked are read; the rest are counted off the index.
  ControlRecord c;
  size_t accounts = 0, found = 0;
  std::vector<AccountRecord> rows;
  const size_t asked = size_t(s.page);
  // Counts each account by its number, before its record is read, and says whether to read it.
  // With a search all must be read, since the title is in the record. Without one, and taking 50
  // rows a page, the account at k = 120 is on page 3 and is skipped when page 2 is asked.
  auto wanted = [&](const std::string&) {
    const size_t k = accounts++;
    return !text.empty() || k / AccountsPageRows + 1 <= asked;
  };
  auto each = [&](AccountRecord& a) {
    if (!Matches(a, text)) return;
    // Counted before the page is checked, so that found covers the matches on later pages too.
    const size_t k = found++;
    if (k / AccountsPageRows + 1 > asked) return;
    // Each page's first row drops the page before it. With 50 rows a page, 120 matches and page 9
    // asked, rows is cleared at 0, 50 and 100 and ends with the 20 rows of page 3.
    if (k % AccountsPageRows == 0) rows.clear();
    rows.push_back(std::move(a));
  };
  const std::string stamp = BooksStamp(dir);
  PageBooks books(dir, false, JournalCopy::LastLine);
  // The counts and the rows are reset together: wanted and each work out page places from the
  // counts, so a leftover would shift every row.
  if (std::string why = ReadWebAccounts(books, c, each, [&] { accounts = found = 0, rows.clear(); }, wanted);
      !why.empty())
    return Unreadable(why);
  // Accounts that were not read never reached each, so without a search found is too low, and the
  // full count takes its place.
  if (text.empty()) found = accounts;
  // Rounds up, and gives one page when nothing is found, so that "page 1" is valid for an empty
  // list too.
  const int pages = std::max(1, int((found + AccountsPageRows - 1) / AccountsPageRows));
  // The same rule as for the rows kept: past the end, the last page is shown, and the links must
  // name that one.
  const int page = std::min(s.page, pages);
  std::string body = "<form class=\"filter\" method=\"get\" action=\"/accounts\"><label>Number or title "
                     "<input type=\"search\" name=\"q\" maxlength=\"28\" value=\"" +
                     HtmlEscape(s.text) + "\"></label><button type=\"submit\">Search</button></form>\n";
  if (!wrong.empty()) body += "<p class=\"error\">" + HtmlEscape(wrong) + "</p>\n";
  body += "<p>" + std::to_string(found) + " of " + std::to_string(accounts) + " accounts.</p>\n";
  // Holds the text as typed, not the lowered one, and no page number, which PageLinks adds.
  const QueryParameters keep{{"q", s.text}};
  body += PageLinks("/accounts", keep, page, pages);
  body += "<table class=\"data\" id=\"accounts\">\n<tr><th>Account</th><th>Title</th><th>D/C</th>"
          "<th class=\"n\">Year to date</th><th class=\"n\">Period</th><th class=\"n\">Yearly budget</th>"
          "<th class=\"n\">Period budget</th></tr>\n";
  for (const AccountRecord& a : rows) {
    body += "<tr>" + Cell(AccountLink(a.accountNumber)) + Cell(BooksHtml(a.title)) + Cell(BooksHtml(a.debitCredit)) +
            Cell(MoneyText(Cents(a.yearToDateBalance)), true) + Cell(MoneyText(Cents(a.periodBalance)), true) +
            Cell(MoneyText(Cents(a.yearlyBudget)), true) + Cell(MoneyText(Cents(a.periodBudget)), true) + "</tr>\n";
  }
  body += "</table>\n" + PageLinks("/accounts", keep, page, pages);
  return Html(PageHtml(HeadingOf(c, stamp), "Chart of accounts", body));
}

// The year's lines of the account, from the journal and the history files cleared during
// the year, each with the balance after it, as tfdreport --account gives them.
void AppendAccountHistory(std::string& body, const AccountHistories& histories) {
  // Without an entry there is no table, and front() below would have nothing to return.
  if (histories.accounts.empty()) return;
  const AccountHistory& history = histories.accounts.front();
  // When transactions are missing a running balance would mislead, so the start row is left out,
  // the balance column stays blank and the missing numbers are listed under the table.
  const bool known = histories.BalancesKnown();
  body += "<table class=\"data\" id=\"lines\">\n<tr><th>Date</th><th class=\"n\">Tran</th><th class=\"n\">Debit</th>"
          "<th class=\"n\">Credit</th><th class=\"n\">Balance</th><th>Memo</th></tr>\n";
  if (known)
    body += "<tr><td></td><td></td><td></td><td></td><td class=\"n\">" + MoneyText(Cents(history.startBalance)) +
            "</td><td>at the start of the fiscal year</td></tr>\n";
  for (const AccountHistoryLine& line : history.lines) {
    // A side of zero is left blank instead of shown as 0.00.
    const int64_t debit = Cents(line.debit), credit = Cents(line.credit);
    body += "<tr>" + Cell(UsDate(line.date)) + Cell(std::to_string(line.transactionNumber), true) +
            Cell(debit != 0 ? MoneyText(debit) : "", true) + Cell(credit != 0 ? MoneyText(credit) : "", true) +
            Cell(known ? MoneyText(Cents(line.balance)) : "", true) + Cell(BooksHtml(line.memo)) + "</tr>\n";
  }
  body += "</table>\n";
  if (!known) {
    std::string missing;
    // A run is written as a range and a single number alone: 12 to 15 and 20 to 20 give "12-15,
    // 20".
    for (const MissingTransactions& m : histories.missing)
      missing += (missing.empty() ? "" : ", ") + std::to_string(m.first) +
                 (m.last != m.first ? "-" + std::to_string(m.last) : std::string());
    body += "<p class=\"error\">The running balance is not known: transactions " + missing +
            " may be of this year and are in no journal of the folder.</p>\n";
  }
  if (!histories.historyFiles.empty()) {
    std::string files;
    for (const std::string& f : histories.historyFiles) files += (files.empty() ? "" : ", ") + HtmlEscape(SafeText(f));
    body += "<p>With the lines of the journals cleared this year: " + files + ".</p>\n";
  }
}

WebAnswer AccountPage(const std::string& dir, const Route& route) {
  // Held by a shared pointer from the start so that SentBefore can pass it on; b is a short name
  // for the same object.
  const auto held = std::make_shared<Books>();
  Books& b = *held;
  AccountHistories histories;
  const std::string stamp = BooksStamp(dir);
  // The record and its history from one copy: the lines end at the record's balance.
  PageBooks books(dir, true);
  if (std::string why = ReadWebBooks(books, b); !why.empty()) return Unreadable(why);
  // The whole number must match here, unlike in the search, where its beginning is enough.
  const auto found = std::find_if(b.accounts.begin(), b.accounts.end(),
                                  [&](const AccountRecord& a) { return a.accountNumber == route.account; });
  if (found == b.accounts.end())
    return NotFoundPage(HeadingOf(b.control, stamp), "There is no account " + route.account + ".");
  // A failure here is not the end of the page: the record has been read and is still shown, with
  // the reason in place of the lines.
  const std::string historyFailure = ReadWebAccountHistory(books, found->accountNumber, histories);
  const AccountRecord& a = *found;
  std::string body = "<table class=\"data\" id=\"account\">\n";
  auto row = [&body](const char* name, const std::string& value) {
    body += "<tr><th>" + std::string(name) + "</th><td class=\"n\">" + value + "</td></tr>\n";
  };
  row("Title", BooksHtml(a.title));
  row("Class", AccountClassName(AccountClassOf(a.accountNumber)));
  row("Debit or credit", BooksHtml(a.debitCredit));
  const bool history = historyFailure.empty() && !histories.accounts.empty();
  // Taken from the history when there is one, so that the balance and the lines below it have one
  // source; otherwise from the account's record.
  row("Balance, year to date",
      MoneyText(Cents(history ? histories.accounts.front().yearToDateBalance : a.yearToDateBalance)));
  row("Balance, current period", MoneyText(Cents(a.periodBalance)));
  row("Budget, yearly", MoneyText(Cents(a.yearlyBudget)));
  row("Budget, current period", MoneyText(Cents(a.periodBudget)));
  body += "</table>\n<h3>This year's journal lines</h3>\n";
  if (!historyFailure.empty()) {
    body += "<p class=\"error\">" + HtmlEscape(historyFailure) + "</p>\n";
  } else {
    AppendAccountHistory(body, histories);
  }
  // The title gets SafeText and not BooksHtml, because PageHtml escapes it; escaping twice would
  // show the references as text.
  return SentBefore(Html(PageHtml(HeadingOf(b.control, stamp), "Account " + SafeText(a.accountNumber), body)), held);
}

// ---- the journal

bool Selected(const JournalRecord& j, const JournalFilter& f, const std::string& lowerMemo) {
  // As used here, CompareDates gives 2 when its first date is the earlier and 1 when it is the
  // later. Both bounds are part of the range, so a line dated on either one is kept. A date that
  // is not set does not limit.
  if (f.from.IsSet() && CompareDates(j.transactionDate, f.from) == 2) return false;
  if (f.to.IsSet() && CompareDates(j.transactionDate, f.to) == 1) return false;
  // Zero stands for no transaction asked.
  if (f.transaction != 0 && j.transactionNumber != f.transaction) return false;
  // The beginning of a number is enough and either side may match, so "10" keeps a line that
  // debits 1050 and credits 2000.
  if (!f.account.empty() && !j.debitAccount.starts_with(f.account) && !j.creditAccount.starts_with(f.account))
    return false;
  return lowerMemo.empty() || Lower(SafeText(j.memo)).find(lowerMemo) != std::string::npos;
}

std::string FilterForm(const JournalFilter& f, const QueryParameters& q) {
  // Each field is filled from the query as it came, not from the filter read from it, so an entry
  // that could not be read stays in the form to be corrected.
  auto field = [&q](const char* label, const char* name, const char* type, int size) {
    return std::string("<label>") + label + " <input type=\"" + type + "\" name=\"" + name + "\" size=\"" +
           std::to_string(size) + "\" value=\"" + HtmlEscape(QueryValue(q, name)) + "\"></label>";
  };
  (void)f;
  return "<form class=\"filter\" method=\"get\" action=\"/journal\">" + field("From", "from", "date", 10) +
         field("To", "to", "date", 10) + field("Account", "account", "text", 6) +
         field("Transaction", "tran", "text", 5) + field("Memo", "memo", "search", 20) +
         "<button type=\"submit\">Show</button></form>\n";
}

WebAnswer JournalPage(const std::string& dir, const QueryParameters& q) {
  JournalFilter f;
  const std::string wrong = ReadJournalFilter(q, f);
  const auto held = std::make_shared<Books>();
  Books& b = *held;
  const std::string stamp = BooksStamp(dir);
  PageBooks books(dir);
  if (std::string why = ReadWebJournal(books, b); !why.empty()) return Unreadable(why);
  const std::string memo = Lower(f.memo);
  // Places in the journal, not copies of the lines: found[k] + 1 below is the line's number in the
  // whole journal, which no filter changes.
  std::vector<size_t> found;
  for (size_t i = 0; i < b.journal.size(); ++i)
    if (Selected(b.journal[i], f, memo)) found.push_back(i);
  const int pages = std::max(1, int((found.size() + JournalPageLines - 1) / JournalPageLines));
  const int page = std::min(f.page, pages);
  std::string body = FilterForm(f, q);
  if (!wrong.empty()) body += "<p class=\"error\">" + HtmlEscape(wrong) + "</p>\n";
  body += "<p>" + std::to_string(found.size()) + " of " + std::to_string(b.journal.size()) + " lines.</p>\n";
  QueryParameters keep;
  // The raw values go on to the other pages, so each link repeats the same search. The page number
  // is left out, since PageLinks appends it.
  for (const char* name : {"from", "to", "account", "tran", "memo"}) keep.emplace_back(name, QueryValue(q, name));
  body += PageLinks("/journal", keep, page, pages);
  body += "<table class=\"data\" id=\"journal\">\n<tr><th class=\"n\">Line</th><th>Date</th><th class=\"n\">Tran</th>"
          "<th>Debit account</th><th>Credit account</th><th class=\"n\">Debit</th><th class=\"n\">Credit</th>"
          "<th>Memo</th></tr>\n";
  int64_t debits = 0, credits = 0;
  // Pages count from 1. With 50 lines a page and 120 found, page 3 starts at 100 and the loop
  // stops at 120.
  const size_t first = size_t(page - 1) * JournalPageLines;
  for (size_t k = first; k < std::min(found.size(), first + JournalPageLines); ++k) {
    const JournalRecord& j = b.journal[found[k]];
    const int64_t cents = Cents(j.amount);
    // A line may name both accounts. Its amount then stands in both columns and counts in both
    // totals; with one account the other side stays blank.
    const bool debit = !j.debitAccount.empty(), credit = !j.creditAccount.empty();
    if (debit) debits += cents;
    if (credit) credits += cents;
    const std::string amount = MoneyText(cents);
    body += "<tr>" + Cell(std::to_string(found[k] + 1), true) + Cell(UsDate(j.transactionDate)) +
            Cell(std::to_string(j.transactionNumber), true) + Cell(debit ? AccountLink(j.debitAccount) : "") +
            Cell(credit ? AccountLink(j.creditAccount) : "") + Cell(debit ? amount : "", true) +
            Cell(credit ? amount : "", true) + Cell(BooksHtml(j.memo)) + "</tr>\n";
  }
  // The sums cover the lines of this page, not all that were found.
  body += "<tr class=\"totals\"><th colspan=\"5\">Lines shown</th><td class=\"n\" id=\"debit-total\">" +
          MoneyText(debits) + "</td><td class=\"n\" id=\"credit-total\">" + MoneyText(credits) +
          "</td><td></td></tr>\n</table>\n" + PageLinks("/journal", keep, page, pages);
  return SentBefore(Html(PageHtml(HeadingOf(b.control, stamp), "Journal", body)), held);
}

// ---- charts

WebAnswer ChartsPage(const std::string& dir) {
  ControlRecord c;
  ClassTotals t;
  const std::string stamp = BooksStamp(dir);
  // The variance reports and the totals read the journal's length alone.
  PageBooks books(dir, false, JournalCopy::LastLine);
  // Read first because the reports below need the compress codes that this puts in c. The same
  // PageBooks serves the totals and both reports.
  if (std::string why = ReadTotals(books, c, t); !why.empty()) return Unreadable(why);
  std::string body;
  struct Part {
    int choice;
    const char* heading;
    const char* id;
  };
  // Each chart is drawn from the printed variance report, split back into pages and groups, so its
  // figures are those the report prints. One failing report makes the whole page a 503.
  for (const Part p : {Part{ChooseVarianceByProgram, "Budget against actual by service program", "by-program"},
                       Part{ChooseVarianceByFund, "Budget against actual by funding source", "by-fund"}}) {
    std::string bytes;
    if (std::string why = PrintWebReport(books, p.choice, bytes); !why.empty()) return Unreadable(why);
    const auto groups =
        VarianceGroups(ReportPages(bytes, {c.compressOnCodes, c.compressOffCodes}));
    body += "<div id=\"" + std::string(p.id) + "\">\n" + VarianceChartsHtml(p.heading, groups) + "</div>\n";
  }
  // One group of six bars, to go with the single label given to BarChartSvg. Accounts of no class
  // are not drawn.
  std::vector<std::vector<ChartBar>> classes(1);
  for (int k = 1; k <= 6; ++k) classes[0].push_back({AccountClassName(k), t.cents[size_t(k)], "actual"});
  body += "<div id=\"by-class\">\n<section class=\"charts\">\n<h3>Revenues and expenses by class</h3>\n" +
          BarChartSvg("Totals of each class, year to date", classes, {"All accounts"}) + "</section>\n</div>\n";
  return Html(PageHtml(HeadingOf(c, stamp), "Charts", body));
}

// ---- exports

WebAnswer ExportPage(const std::string& dir, PageKind kind) {
  // An export has no heading, so no stamp is taken. The whole books are read for each of the three
  // kinds, and a failure is sent as an HTML page instead of a download.
  const auto held = std::make_shared<Books>();
  Books& b = *held;
  PageBooks books(dir);
  if (std::string why = ReadWebBooks(books, b); !why.empty()) return Unreadable(why);
  WebAnswer a;
  a.contentType = kind == PageKind::ExportJournal ? "text/plain; charset=utf-8" : "text/csv; charset=utf-8";
  if (kind == PageKind::ExportJournal) {
    // The journal export can refuse the books and say why; the two CSV exports report nothing
    // back.
    if (std::string why = ExportJournal(b, a.body); !why.empty()) return Unreadable(why);
    a.download = "books.journal";
  } else if (kind == PageKind::ExportChartCsv) {
    ExportChartCsv(b, a.body);
    a.download = "chart.csv";
  } else {
    // Reached for ExportJournalCsv, the last of the three kinds that AnswerPage sends here.
    ExportJournalCsv(b, a.body);
    a.download = "journal.csv";
  }
  return SentBefore(std::move(a), held);
}

// Copies the text, so the view need only last for the call; BooksStamp's result is passed as a
// temporary.
WebAnswer Fixed(std::string_view body, const char* type) {
  WebAnswer a;
  a.contentType = type;
  a.body = std::string(body);
  return a;
}

// ---- the kept copies

std::vector<std::string> KeptCopiesOf(const std::string& dir) {
  // The machine lives for this call alone. The names are returned by value and outlast it.
  ToolMachine machine(dir, DosDateTime{});
  return KeptCopyNames(machine.files, KeptFolder(dir));
}

WebAnswer KeptCopiesPage(const std::string& dir) {
  ControlRecord c;
  const std::string stamp = BooksStamp(dir);
  PageBooks books(dir);
  // The control record is read for the heading only; the list itself comes from the kept folder.
  if (std::string why = ReadWebControl(books, c); !why.empty()) return Unreadable(why);
  const std::vector<std::string> names = KeptCopiesOf(dir);
  std::string body = "<p>tfd keeps a copy of the books before each change that cannot be taken back (a close, "
                     "a clearing of the journal). Each copy is shown as the books stood then.</p>\n";
  if (names.empty()) body += "<p>No copy has been kept yet.</p>\n";
  body += "<ul id=\"kept\">\n";
  // The link carries the name's own bytes, because KeptCopyPage compares them with the listed
  // names; the visible text is converted.
  for (const std::string& name : names)
    body += "<li><a href=\"/past/" + PercentEncode(name) + "\">" + HtmlEscape(SafeText(name)) + "</a></li>\n";
  return Html(PageHtml(HeadingOf(c, stamp), "Kept copies of the books", body + "</ul>\n"));
}

// A page of a kept copy: its links lead to the copy's pages, and it says what it shows.
void PointIntoCopy(WebAnswer& a, const std::string& name) {
  // Reports as text or PDF, exports, the style sheet and the script hold no page links to rewrite
  // and pass unchanged.
  if (!a.contentType.starts_with("text/html")) return;
  const std::string base = "/past/" + PercentEncode(name);
  // One pass over the page: every link, form, script and the stamp's base of ours
  // starts with a slash (texts of the books are escaped, so none of theirs matches).
  std::string html;
  const std::string& page = a.body;
  html.reserve(page.size() + page.size() / 8);
  size_t at = 0;
  for (;;) {
    size_t next = std::string::npos, length = 0;
    // Finds the nearest of the four attributes from at onwards, so that the page is copied in
    // order and nothing is passed over.
    for (const std::string_view attribute : {"href=\"/", "action=\"/", "src=\"/", "data-base=\"/"}) {
      const size_t found = page.find(attribute, at);
      if (found < next) next = found, length = attribute.size();
    }
    if (next == std::string::npos) break;
    // The slash is the attribute's last character and is left out here, as base brings its own.
    // For a copy named X, href="/accounts" becomes href="/past/X/accounts".
    html.append(page, at, next + length - 1 - at);  // up to the slash
    const char after = next + length < page.size() ? page[next + length] : '"';
    // Tells the base apart from a link to the home page, as both are a lone slash in quotes:
    // data-base="/" becomes "/past/X/", while href="/" becomes "/past/X".
    const bool folder = page.compare(next, 10, "data-base=") == 0;  // the stamp's, always a folder
    // No slash follows the name when the link is the home page or a place on it: href="/#reports"
    // becomes href="/past/X#reports".
    html += base + (!folder && (after == '"' || after == '#') ? "" : "/");
    at = next + length;
  }
  html.append(page, at);
  // Comes after the rewriting, so that the link in this note keeps its plain slash and leads out
  // of the copy to the present books. Error pages have the same header and get the note too.
  const size_t header = html.find("<header>\n");
  if (header != std::string::npos)
    html.insert(header + 9, "<p class=\"kept\">A kept copy of the books: <b>" + HtmlEscape(SafeText(name)) +
                                "</b>. <a href=\"/\">The books as they are now</a>.</p>\n");
  a.body = std::move(html);
}

// The route is taken by value because its kept name is cleared below.
WebAnswer KeptCopyPage(const std::string& dir, Route route, const QueryParameters& query) {
  const std::string name = route.kept;
  const std::vector<std::string> names = KeptCopiesOf(dir);
  // Only a copy the kept folder lists is a folder to read.
  if (std::find(names.begin(), names.end(), name) == names.end())
    return Html(ErrorPageHtml("Not found", "There is no kept copy of that name."), 404);
  // Without this AnswerPage would see the name again and call this function without end. The name
  // was copied above, since it is still needed.
  route.kept.clear();
  // The copy is read as a books folder of its own, so each kind of page, the stamp and the files
  // in /past/ are answered by the same code as for the present books.
  WebAnswer a = AnswerPage(KeptFolder(dir) + "/" + name, route, query);
  PointIntoCopy(a, name);
  return a;
}

}  // namespace

WebAnswer AnswerPage(const std::string& dir, const Route& route, const QueryParameters& query) {
  // Looked at before the kind, since a route into a copy carries the kind of the page wanted
  // inside it.
  if (!route.kept.empty()) return KeptCopyPage(dir, route, query);
  switch (route.kind) {
    case PageKind::Home: return HomePage(dir);
    case PageKind::Report:
    case PageKind::ReportText:
    case PageKind::ReportPdf: return ReportAnswer(dir, route);
    case PageKind::Accounts: return AccountsPage(dir, query);
    case PageKind::Account: return AccountPage(dir, route);
    case PageKind::Journal: return JournalPage(dir, query);
    case PageKind::Charts: return ChartsPage(dir);
    case PageKind::ExportJournal:
    case PageKind::ExportChartCsv:
    case PageKind::ExportJournalCsv: return ExportPage(dir, route.kind);
    // The style, the script and the icon read no books, so error pages get them even when the
    // books cannot be read.
    case PageKind::Style: return Fixed(StyleSheet, "text/css; charset=utf-8");
    case PageKind::Script: return Fixed(PageScript, "text/javascript; charset=utf-8");
    case PageKind::Icon: return Fixed(IconSvg, "image/svg+xml");
    // The stamp is that of the folder asked, so a page of a kept copy is compared with the copy
    // and not with the present books.
    case PageKind::Stamp: return Fixed(BooksStamp(dir), "text/plain; charset=utf-8");
    case PageKind::KeptCopies: return KeptCopiesPage(dir);
    case PageKind::MethodNotAllowed: {
      // Sent as plain text, with the status changed from the default that Fixed leaves.
      WebAnswer a = Fixed("Only GET and HEAD are answered: the books are read, never changed.\n",
                          "text/plain; charset=utf-8");
      a.status = 405;
      return a;
    }
    case PageKind::NotFound: break;
  }
  // Reached by NotFound. It uses the error page because no books have been opened for a heading.
  return Html(ErrorPageHtml("Not found", "There is no such page."), 404);
}

}  // namespace tf
