// Readers running without a pause beside a TFD that posts: every read succeeds, and
// every read's books are sound and those after a whole number of postings, never a
// posting half made (on a slow disk, where each one stands half made for a while), also
// when the writer is killed in the middle of one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <future>
#include <regex>
#include <thread>

#include "ledger/data_files.h"
#include "changes/rollback.h"
#include "ledger/transaction_entry.h"
#include "tests/support/binary_run.h"
#include "tests/support/ledger/ledger_fixture.h"
#include "tests/support/watching_keyboard.h"
#include "export/export_books.h"

namespace tf {
namespace {

// Cash 1000.00 and rent 300.00 (both debit accounts) against a fund balance of
// 1300.00: in balance. Each posting moves 1.00 from cash to rent.
void PostingLedger(LedgerFixture& f) {
  f.AddAccount("100000", "Cash in bank", Real6(1000.0));
  f.AddAccount("300100", "Fund balance", Real6(1300.0));
  f.AddAccount("610101", "Rent", Real6(300.0));
  f.WriteJournal({});
}

// Into the general journal, `count` postings of 1.00 from cash to rent, then (when
// `leave`) back to the main menu and out.
std::string Postings(int count, bool leave) {
  std::string keys = " {ENTER}{ENTER}1{ENTER}1{ENTER}";
  for (int i = 1; i <= count; ++i) {
    keys += "610101{ENTER}1{ENTER}{ENTER}100000{ENTER}1{ENTER}{ENTER}m{ENTER}y";
    keys += i < count || !leave ? "y" : "n";
  }
  return leave ? keys + "{ESC}{ESC}y" : keys;
}

// The books after `postings` whole postings of PostingLedger's kind.
void ExpectBooksAfter(const Books& b, int postings, const std::string& when) {
  SCOPED_TRACE(when + ", after " + std::to_string(postings) + " postings");
  EXPECT_EQ(b.control.journalEntriesUsed, postings);
  EXPECT_EQ(b.control.lastTransactionNumber, postings);
  ASSERT_EQ(b.journal.size(), size_t(postings));
  for (int i = 0; i < postings; ++i) {
    EXPECT_EQ(b.journal[size_t(i)].transactionNumber, i + 1);
    EXPECT_EQ(b.journal[size_t(i)].debitAccount, "610101");
    EXPECT_EQ(b.journal[size_t(i)].creditAccount, "100000");
  }
  double debits = 0, credits = 0;
  for (const AccountRecord& a : b.accounts) (a.debitCredit == "D" ? debits : credits) += a.yearToDateBalance.value();
  EXPECT_NEAR(debits, credits, 0.005);  // in balance
  for (const AccountRecord& a : b.accounts) {
    if (a.accountNumber == "610101") {
      EXPECT_NEAR(a.yearToDateBalance.value(), 300.0 + postings, 0.005);
    }
    if (a.accountNumber == "100000") {
      EXPECT_NEAR(a.yearToDateBalance.value(), 1000.0 - postings, 0.005);
    }
    if (a.accountNumber == "300100") {
      EXPECT_NEAR(a.yearToDateBalance.value(), 1300.0, 0.005);
    }
  }
}

// What one read of tfdexport --journal says: the transactions' numbers in order, and
// the opening transaction (the balances less what the journal moved), which stays the
// same in every read of sound books whatever the number of postings.
struct JournalRead {
  std::vector<int> numbers;
  std::string opening;
};

JournalRead ParseJournal(const std::string& text) {
  JournalRead read;
  static const std::regex transaction(R"(^1989-07-15 \((\d+)\))");
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    std::smatch m;
    if (std::regex_search(line, m, transaction)) read.numbers.push_back(std::stoi(m[1]));
    at = end + 1;
  }
  const size_t opening = text.find("Opening balances\n");
  if (opening != std::string::npos) read.opening = text.substr(opening, text.find("\n\n", opening) - opening);
  return read;
}

// "TRANJRNL.TFD contains transactions numbered from 1 through N" and "It contains N
// physical records.": N, or -1 when the report says anything else.
int JournalRecords(const std::string& report) {
  static const std::regex numbered(R"(numbered from 1 through (\d+)\n(?:.*\n)It contains (\d+) physical records\.)");
  if (report.find("TRANJRNL.TFD contains no transactions.") != std::string::npos) return 0;
  std::smatch m;
  if (!std::regex_search(report, m, numbered) || m[1] != m[2]) return -1;
  return std::stoi(m[1]);
}

// What one run of tfdreport --trial-balance --journal prints: the journal report's
// transaction numbers, and the trial balance's cash and rent, which must be those of
// the same number of postings.
struct ReportRead {
  std::vector<int> numbers;
  double cash = -1, rent = -1;
};

double PrintedAmount(const std::string& text, const std::regex& line) {
  std::smatch m;
  if (!std::regex_search(text, m, line)) return -1;
  std::string digits = m[1];
  std::erase(digits, ',');
  return std::stod(digits);
}

ReportRead ParseReport(const std::string& text) {
  ReportRead read;
  static const std::regex number(R"(\r\n  TN +(\d+) )");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
    read.numbers.push_back(std::stoi((*it)[1]));
  read.cash = PrintedAmount(text, std::regex(R"(\n100000  Cash in bank +([\d,]+\.\d\d)\r)"));
  read.rent = PrintedAmount(text, std::regex(R"(\n610101  Rent +([\d,]+\.\d\d)\r)"));
  return read;
}

class ReadersBesideWriter : public ::testing::Test {
 protected:
  void SetUp() override { PostingLedger(f); }
  BinaryOutcome Run(const std::string& program, std::vector<std::string> args) {
    return RunBinary({BinaryPath(program), std::move(args), {}, f.t.driveC.path()});
  }
  LedgerFixture f;
};

TEST_F(ReadersBesideWriter, ExportReportsAndJrnlinfoReadWholeBooksWithoutAPauseWhileTfdPosts500Transactions) {
  if (BinaryPath("tfd").empty()) GTEST_SKIP() << "TF_BIN_DIR is set by ctest";
  constexpr int Count = 500;
  const BinaryOutcome first = Run("tfdexport", {"--journal", "."});
  ASSERT_EQ(first.status, 0) << first.errors;
  const std::string opening = ParseJournal(first.output).opening;
  ASSERT_NE(opening.find("Opening balances"), std::string::npos) << first.output;

  WriteHostFile(f.File("keys.txt"), Postings(Count, true));
  const pid_t tfd = StartBinary({BinaryPath("tfd"), {}, {{"DOS_KEYS", "keys.txt"}, {"DOS_SCREEN", "screen.txt"},
                                                         {"DOS_CLOCK", "1989-07-20T09:30:00"}},
                                 f.t.driveC.path()});
  int seen = 0, reads = 0, readsBeside = 0, status = -1;
  for (bool last = false; !last; ++reads) {
    last = ::waitpid(tfd, &status, WNOHANG) == tfd;  // one more read once TFD has ended
    const BinaryOutcome exported = Run("tfdexport", {"--journal", "."});
    ASSERT_EQ(exported.status, 0) << "read " << reads << ": " << exported.errors;
    EXPECT_EQ(exported.errors, "");
    const JournalRead read = ParseJournal(exported.output);
    const int postings = int(read.numbers.size());
    for (int i = 0; i < postings; ++i) ASSERT_EQ(read.numbers[size_t(i)], i + 1) << "read " << reads;
    ASSERT_EQ(read.opening, opening) << "read " << reads << " after " << postings << " postings";
    EXPECT_EQ(exported.output.find("do not balance"), std::string::npos);
    EXPECT_GE(postings, seen);
    seen = postings;

    const BinaryOutcome report = Run("tfdreport", {"--trial-balance", "--journal", "."});
    ASSERT_EQ(report.status, 0) << "read " << reads << ": " << report.errors;
    const ReportRead printed = ParseReport(report.output);
    const int reported = int(printed.numbers.size());
    for (int i = 0; i < reported; ++i) ASSERT_EQ(printed.numbers[size_t(i)], i + 1) << "read " << reads;
    EXPECT_NEAR(printed.cash, 1000.0 - reported, 0.005) << "read " << reads;
    EXPECT_NEAR(printed.rent, 300.0 + reported, 0.005) << "read " << reads;
    ASSERT_GE(reported, seen);
    seen = reported;

    const BinaryOutcome info = Run("jrnlinfo", {"TRANJRNL.TFD"});
    ASSERT_EQ(info.status, 0) << info.output;
    const int records = JournalRecords(info.output);
    ASSERT_GE(records, seen) << info.output;
    seen = records;
    readsBeside += !last && seen > 0 && seen < Count;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(seen, Count);
  EXPECT_GE(readsBeside, 3) << "the readers did not run beside the postings";
  EXPECT_TRUE(f.BooksProblems().empty());
  Books books;
  ASSERT_EQ(ReadBooks(f.t.dos, books), "");
  ExpectBooksAfter(books, Count, "at the end");
  EXPECT_NE(ReadHostFile(f.File("screen.txt")).find("Thank you for using the Tallyfold program."), std::string::npos);
}

// Whether any program holds byte `at` of SCR.TFD (F_OFD_GETLK: nothing is taken).
bool ByteHeld(const std::string& scr, uint64_t at) {
  const int fd = ::open(scr.c_str(), O_RDONLY | O_CLOEXEC);
  struct flock l {};
  l.l_type = F_WRLCK;
  l.l_whence = SEEK_SET;
  l.l_start = off_t(at);
  l.l_len = 1;
  const bool held = ::fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

// A reader process stopped (SIGSTOP) in the middle of its read holds a posting up no
// longer than the writer's limit; let go on, it finds its read overtaken and reads the
// books again, whole and with the posting.
TEST_F(ReadersBesideWriter, AReaderStoppedInTheMiddleOfItsReadHoldsAPostingOnlyToTheLimitAndThenReadsAgain) {
  constexpr auto Limit = std::chrono::milliseconds(500);
  pid_t reader = -1;
  for (int tries = 0; tries < 20 && reader < 0; ++tries) {
    const pid_t child = ::fork();
    if (child == 0) {
      LedgerStation station(f);
      station.t.files->SetTransferDelay(std::chrono::milliseconds(5));  // a read that lasts
      Books books;
      const std::string failure = ReadBooks(station.t.dos, books);
      const bool afterThePosting = failure.empty() && books.control.journalEntriesUsed == 1 &&
                                   books.journal.size() == 1 && books.journal[0].debitAccount == "610101";
      ::_exit(afterThePosting ? 0 : failure.empty() ? 3 : 4);
    }
    while (!ByteHeld(f.File("SCR.TFD"), DataLockBytes::Change) && ::waitpid(child, nullptr, WNOHANG) == 0) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // SCR.TFD read, the accounts not all
    ::kill(child, SIGSTOP);
    if (ByteHeld(f.File("SCR.TFD"), DataLockBytes::Change)) {
      reader = child;  // stopped with its read under way
    } else {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
  }
  ASSERT_GT(reader, 0) << "no reader was stopped in its read";

  LedgerStation writer(f);
  LedgerSession session(writer.t.dos);
  Ledger& l = session.ledger;
  bool undone = false;
  ASSERT_EQ(TakeDataFiles(writer.t.dos, l.files.controlFileName, FileLock::Exclusive, l.files.dataLock, undone),
            DataAccess::Granted);
  l.files.dataLock.SetReadHoldLimit(Limit);
  OpenControlFile(l);
  ReadControlRecord(l);
  OpenAccountFiles(l);
  OpenJournal(l);
  TransactionEntry entry;
  for (auto [n, number] : {std::pair{1, "610101"}, std::pair{LinesPerColumn + 1, "100000"}}) {
    EntryLine& line = Line(entry, n);
    line.accountNumber = number;
    line.amount = Real6(1.0);
    int32_t recordNumber = 0;
    AccountBytes stored{};
    ASSERT_TRUE(FindAccount(l, number, stored, recordNumber));
    SetLineAccount(line, stored);
  }
  entry.transactionNumber = 1;
  auto posting = std::async(std::launch::async, [&] {
    const auto start = std::chrono::steady_clock::now();
    PostTransaction(l, entry);
    return std::chrono::steady_clock::now() - start;
  });
  const bool posted = posting.wait_for(Limit + std::chrono::seconds(5)) == std::future_status::ready;
  ::kill(reader, SIGCONT);
  EXPECT_TRUE(posted) << "the posting waits for the stopped reader";
  EXPECT_GE(posting.get(), Limit);
  CloseAccountFiles(l);
  CloseJournal(l);
  CloseControlFile(l);
  int status = 0;
  ASSERT_EQ(::waitpid(reader, &status, 0), reader);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_TRUE(writer.t.dos.endNotes.Has(ReadOvertakenNoteKind));
  Books books;
  ASSERT_EQ(ReadBooks(f.t.dos, books), "");
  ExpectBooksAfter(books, 1, "after the posting");
}

// The changes that a run of `keys` makes (the start-up's included).
uint64_t ChangesOf(const std::string& keys) {
  LedgerFixture g;
  PostingLedger(g);
  g.t.files->StopAtChange(0);
  g.t.Keys(keys);
  RunToEnd(g.t.dos, [&] { RunTfd(g.t.dos); });
  return g.t.files->ChangeCount();
}

TEST_F(ReadersBesideWriter, AWriterKilledInTheMiddleOfAPostingIsNeverSeenHalfWayAndItsPostingIsUndone) {
  constexpr int Whole = 14;  // the postings that stand; the 15th is killed half way
  const uint64_t before = ChangesOf(Postings(Whole, false)), after = ChangesOf(Postings(Whole + 1, false));
  ASSERT_GT(after - before, 4u);
  const pid_t writer = ::fork();
  if (writer == 0) {
    // On a slow share, so that each posting stands half made for a while.
    f.t.files->SetTransferDelay(std::chrono::milliseconds(1));
    f.t.files->StopAtChange(before + (after - before) / 2, -1, true);
    f.t.Keys(Postings(Whole + 1, false));
    RunToEnd(f.t.dos, [&] { RunTfd(f.t.dos); });
    ::_exit(0);  // not reached: killed first
  }

  std::atomic<bool> writerGone = false;
  bool readerUndid = false;
  int reads = 0;
  std::thread reader([&] {
    LedgerStation station(f);
    station.t.files->SetTransferDelay(std::chrono::milliseconds(1));  // a read lasts as long as a posting
    for (int seen = 0, afterDeath = 0; afterDeath < 3; ++reads) {
      const bool gone = writerGone;
      Books books;
      const std::string failure = ReadBooks(station.t.dos, books);
      ASSERT_EQ(failure, "") << "read " << reads;
      const int postings = books.control.journalEntriesUsed;
      ASSERT_LE(postings, Whole);
      ASSERT_GE(postings, seen);
      seen = postings;
      ExpectBooksAfter(books, postings, "read " + std::to_string(reads));
      readerUndid = readerUndid || books.changeUndone;
      afterDeath += gone;
    }
  });
  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  writerGone = true;
  reader.join();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_GT(reads, 3);

  // The next TFD undoes the killed posting, unless the reader found no writer there and
  // undid it first; whichever did says so. Then a posting of its own, number 15.
  f.t.Restart();
  const bool leftForWriter = ReadHostFile(f.File(RollbackFileName)).size() > 0;
  EXPECT_NE(readerUndid, leftForWriter) << "undone by the reader: " << readerUndid;
  std::string keys = Postings(1, true);
  if (leftForWriter) keys.insert(std::string(" {ENTER}").size(), " ");  // the notice's space bar
  f.t.Keys(keys);
  WatchingKeyboard watching(f.t.dos, f.t.keyboard);
  f.t.dos.keyboard = &watching;
  RunToEnd(f.t.dos, [&] { RunTfd(f.t.dos); });
  bool noticeShown = false;
  for (const Screen& screen : watching.seen) noticeShown |= ScreenUtf8(screen).find(ChangeUndoneNotice) != std::string::npos;
  EXPECT_EQ(noticeShown, leftForWriter);
  EXPECT_EQ(ReadHostFile(f.File(RollbackFileName)), "");  // emptied, or gone: nothing left to undo
  Books books;
  ASSERT_EQ(ReadBooks(f.t.dos, books), "");
  ExpectBooksAfter(books, Whole + 1, "after the next writer");
  EXPECT_TRUE(f.BooksProblems().empty());
}

}  // namespace
}  // namespace tf
