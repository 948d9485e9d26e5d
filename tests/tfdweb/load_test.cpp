// Sixteen clients asking pages without a pause while tfd posts 1,000 transactions:
// no request fails, every page is sound (its totals balance, its figures those of a
// whole number of postings), and the server's memory stays bounded.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

#include "tests/support/ledger/ledger_fixture.h"
#include "tests/support/test_dos.h"
#include "tests/tfdweb/web_checks.h"

namespace tf {
namespace {

constexpr int Postings = 1000, Clients = 16;

// Cash 1000.00 and rent 300.00 against a fund balance of 1300.00; each posting moves
// 1.00 from cash to rent.
void PostingLedger(LedgerFixture& f) {
  f.AddAccount("100000", "Cash in bank", Real6(1000.0));
  f.AddAccount("300100", "Fund balance", Real6(1300.0));
  f.AddAccount("610101", "Rent", Real6(300.0));
  // The journal starts empty, so its line count and the last transaction number begin level, as
  // the home page check needs.
  f.WriteJournal({});
}

std::string PostingKeys(int count) {
  std::string keys = " {ENTER}{ENTER}1{ENTER}1{ENTER}";
  // Each round debits rent and credits cash by 1. Its closing key is "y" to go on to another
  // posting and "n" after the last one, so the keys that follow leave the program.
  for (int i = 1; i <= count; ++i) {
    keys += "610101{ENTER}1{ENTER}{ENTER}100000{ENTER}1{ENTER}{ENTER}m{ENTER}y";
    keys += i < count ? "y" : "n";
  }
  return keys + "{ESC}{ESC}y";
}

// The id may sit on the cell itself or on a row, whose heading cell is then skipped to reach the
// figure. It goes into the pattern as written, so it must hold no regex signs.
std::string Cell(const std::string& html, const std::string& id) {
  std::smatch m;
  if (!std::regex_search(html, m, std::regex("id=\"" + id + "\"[^>]*>(?:<th>[^<]*</th><td class=\"n\">)?([^<]*)<")))
    return "?";
  return m[1];
}

// What is wrong with the page, or nothing.
std::string PageFault(const std::string& path, const HttpReply& r) {
  if (r.status != 200) return "status " + std::to_string(r.status);
  const std::string& b = r.body;
  if (path == "/") {
    const std::string debits = Cell(b, "debits"), credits = Cell(b, "credits");
    // The total stays the same however many postings the page has seen: after 250, cash 750.00 and
    // rent 550.00 still make 1,300.00.
    if (debits != credits || debits != "1,300.00") return "debits " + debits + ", credits " + credits;
    const int posted = std::stoi(Cell(b, "last-transaction"));
    if (Cell(b, "journal-used") != std::to_string(posted)) return "journal lines and transactions differ";
    return {};
  }
  if (path == "/report/trial-balance") {
    const auto lines = TableLines(b);
    std::smatch m;
    // Only a line made of two amounts and nothing else matches in full, so account lines, which
    // carry text, are passed over.
    for (const std::string& l : lines)
      if (std::regex_match(l, m, std::regex(R"( +([\d,]+\.\d\d) +([\d,]+\.\d\d))")))
        return m[1] == m[2] && m[1] == "1,300.00" ? "" : "the trial balance does not balance: " + l;
    return "no totals line";
  }
  if (path == "/account/100000") {
    // The running balance ends at the balance shown: one read's figures.
    std::smatch m;
    if (!std::regex_search(b, m, std::regex(R"(Balance, year to date</th><td class="n">([^<]*)<)"))) return "no balance";
    const std::string balance = m[1];
    const size_t table = b.find("<table class=\"data\" id=\"lines\">");
    const size_t end = b.find("</table>", table);
    const size_t lastRow = b.rfind("<tr>", end);
    // Checked after all three searches, since a search from npos is harmless: find gives npos
    // again and rfind looks through the whole page. A last row before the table means that the
    // table has none.
    if (table == std::string::npos || end == std::string::npos || lastRow < table) return "no lines";
    if (b.substr(lastRow, end - lastRow).find("<td class=\"n\">" + balance + "</td><td>") == std::string::npos)
      return "the running balance does not end at " + balance;
    return {};
  }
  if (path == "/journal") {
    if (Cell(b, "debit-total") != Cell(b, "credit-total")) return "the journal's page does not balance";
    return {};
  }
  // The other paths are held to their status alone.
  return {};
}

TEST(WebViewLoad, SixteenClientsBesideTfdPostingAThousandTransactions) {
  if (BinaryPath("tfdweb").empty()) GTEST_SKIP() << "TF_BIN_DIR is set by ctest";
  LedgerFixture f;
  PostingLedger(f);
  int status = 0;
  std::string errors;
  WebView w = StartWebView({f.t.driveC.path()}, {}, status, errors);
  ASSERT_GT(w.pid, 0) << errors;
  const char* const paths[] = {"/", "/report/trial-balance", "/account/100000", "/journal", "/accounts",
                               "/charts", "/report/journal", "/export/journal.csv"};
  // The server warmed up: its memory after one of each page.
  for (const char* p : paths) ASSERT_EQ(PageFault(p, HttpGet(w.port, p)), "") << p;
  // Taken before tfd and the clients start, as the base that the memory limit is added to.
  const long long warm = ResidentKiB(w.pid);

  WriteHostFile(f.File("keys.txt"), PostingKeys(Postings));
  BinaryRun tfdRun;
  tfdRun.program = BinaryPath("tfd");
  tfdRun.environment = {{"DOS_KEYS", "keys.txt"}, {"DOS_SCREEN", "screen.txt"}, {"DOS_CLOCK", "1989-07-20T09:30:00"}};
  tfdRun.directory = f.t.driveC.path();
  const pid_t tfd = StartBinary(tfdRun);
  std::atomic<bool> tfdEnded = false, stop = false;
  std::atomic<long long> requests = 0, besidePosting = 0, mostKiB = 0;
  std::mutex faultsLock;
  std::vector<std::string> faults;
  std::vector<std::thread> clients;
  for (int c = 0; c < Clients; ++c)
    clients.emplace_back([&, c] {
      // Starting at its own number spreads the clients over the eight paths: client 3 begins at
      // /journal, and clients 0 and 8 both at the home page.
      for (int i = c; !stop; ++i) {
        const char* path = paths[size_t(i) % std::size(paths)];
        const HttpReply r = HttpGet(w.port, path);
        ++requests;
        // Adds 1 while tfd has not been seen to end, otherwise 0.
        besidePosting += !tfdEnded;
        if (std::string fault = PageFault(path, r); !fault.empty()) {
          const std::lock_guard<std::mutex> hold(faultsLock);
          // Twenty faults are enough to show what failed without flooding the output.
          if (faults.size() < 20) faults.push_back(std::string(path) + ": " + fault);
        }
      }
    });
  const auto start = std::chrono::steady_clock::now();
  int tfdStatus = -1;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(120)) {
    mostKiB = std::max<long long>(mostKiB, ResidentKiB(w.pid));
    int wstatus = 0;
    // WNOHANG lets the loop go on sampling memory. Once reaped, the process must not be waited for
    // again, hence the flag is tested first.
    if (!tfdEnded && waitpid(tfd, &wstatus, WNOHANG) == tfd) {
      tfdEnded = true;
      // A death by signal becomes 128 plus its number, such as 137 for SIGKILL, so it can't pass
      // for a clean exit.
      tfdStatus = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }
    // However quickly tfd ends, the clients run for at least three seconds.
    if (tfdEnded && std::chrono::steady_clock::now() - start > std::chrono::seconds(3)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Must come before the joins, as the clients loop until they see it. After the joins the faults
  // can be read without the lock.
  stop = true;
  for (std::thread& t : clients) t.join();
  // On a timeout tfd is killed and reaped here, and its status stays -1, so both checks below
  // fail.
  if (!tfdEnded) {
    kill(tfd, SIGKILL);
    waitpid(tfd, nullptr, 0);
  }
  EXPECT_TRUE(tfdEnded) << "tfd did not end its postings within two minutes";
  EXPECT_EQ(tfdStatus, 0);
  EXPECT_EQ(faults, std::vector<std::string>{});
  EXPECT_GE(besidePosting, 100) << "the clients did not run beside the postings";
  // Bounded: no growth with the requests served, beyond the pages under way. (The
  // address sanitizer keeps freed memory in quarantine, so its build is not measured;
  // its leak check at the server's end stands in.)
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(mostKiB, warm + 64 * 1024) << "warm " << warm << " KiB, most " << mostKiB << " KiB";
#endif
  // Asked after tfd has ended, so the page must show the very last posting.
  const HttpReply home = HttpGet(w.port, "/");
  EXPECT_EQ(Cell(home.body, "last-transaction"), std::to_string(Postings));
  std::printf("%lld requests (%lld beside the postings), server memory %lld KiB warm, %lld KiB at most\n",
              requests.load(), besidePosting.load(), warm, mostKiB.load());
  EXPECT_EQ(StopWebView(w, errors), 0) << errors;
}

}  // namespace
}  // namespace tf
