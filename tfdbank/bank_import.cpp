/*
 * Posts the rows of a bank statement to the ledger in two steps. PlanImport settles for each row
 * whether it posts or why it is left, and PostPlan posts the chosen rows and enters them in the
 * bank register, by which a later plan knows them again. PreviewText shows a plan without changing
 * anything. A plan holds pointers to the statement's rows and to rules, so these must outlive it.
 * PostPlan does not look for duplicates itself, so a plan should be posted to the books it was
 * made from.
 */
#include "tfdbank/bank_import.h"

#include "console/dates.h"
#include "ledger/book_change.h"
#include "ledger/data_files.h"
#include "ledger/transaction_entry.h"
#include "platform/dos/cp437.h"

namespace tf {

namespace {

// Code page 437 bytes of UTF-8 text; a byte that is no UTF-8 is taken as code page 437
// already, a character the code page lacks as '?', and controls as blanks.
std::string Cp437Of(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const uint8_t b = uint8_t(text[i]);
    // The lead byte's top bits give the length: 110 means two bytes, 1110 three, 11110 four, and 0
    // marks a byte that cannot start a character. For "£" (C2 A3) the lead leaves 2, and the loop
    // below makes it (2 << 6) | 0x23 = 0xA3.
    size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t code = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    bool valid = length != 0 && i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const uint8_t next = uint8_t(text[i + k]);
      valid = (next >> 6) == 2;
      code = (code << 6) | (next & 0x3F);
    }
    // Only this one byte is used up, and reading starts afresh at the next. It is 0x80 or more,
    // since a lower byte is a valid character by itself, so no control gets through here.
    if (!valid) {
      out += char(b);
      ++i;
      continue;
    }
    i += length;
    if (code < 0x20 || code == 0x7F) out += ' ';
    else if (code < 0x80) out += char(code);
    else if (const int byte = UnicodeToCp437(code); byte >= 0x80) out += char(byte);
    else out += '?';
  }
  return out;
}

// Like rows are told apart by counting. If the register holds a row twice and the statement three
// times, the first two are already posted and the third is new. It must be called once for each
// row, in order, because each call raises the count in seen.
bool InRegister(std::map<RowKey, int>& posted, std::map<RowKey, int>& seen, const StatementRow& row) {
  const RowKey key = KeyOfRow(row);
  const int nth = ++seen[key];
  const auto found = posted.find(key);
  return found != posted.end() && nth <= found->second;
}

// The first test that holds gives the reason. CompareDates gives 1 for a later first date and 2
// for an earlier one, so days on the period's bounds pass. The test for a missing rule must stay
// ahead of those that read rule->account.
LeaveReason ReasonFor(const StatementRow& row, const AccountRule* rule, const BankRules& rules,
                      const ControlRecord& control, const std::function<bool(const std::string&)>& inChart) {
  if (row.cents == 0) return LeaveReason::ZeroAmount;
  if (row.cents > MostCentsOnALine || row.cents < -MostCentsOnALine) return LeaveReason::TooLargeForOnePosting;
  if (CompareDates(row.date, control.periodStart) == 2) return LeaveReason::BeforePeriod;
  if (CompareDates(row.date, control.periodEnd) == 1) return LeaveReason::AfterPeriod;
  if (CompareDates(row.date, control.lastProcessingDate) == 1) return LeaveReason::AfterProcessingDate;
  if (!rule) return LeaveReason::NoRule;
  if (rule->account == rules.bankAccount) return LeaveReason::RuleNamesTheBank;
  if (!inChart(rule->account)) return LeaveReason::AccountNotInChart;
  return LeaveReason::None;
}

// The bank's lines that a row may find itself in: none an import posted (the register
// knows those rows), and a line a reconciliation cleared only for the row that cleared it.
class TypedLines {
 public:
  // Files the lines by amount for Take. It keeps a reference to lines and pointers into reg's
  // entries, so both must outlive this object.
  TypedLines(const std::vector<BankLine>& lines, const BankRegister& reg) : lines_(lines) {
    std::map<LineKey, const RowKey*> imported, cleared;
    for (const RegisterEntry& e : reg.entries) (e.kind == RegisterKind::Imported ? imported : cleared)[e.line] = &e.row;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (imported.count(lines[i].key)) continue;
      const auto found = cleared.find(lines[i].key);
      byCents_[lines[i].key.cents].push_back({int(i), found == cleared.end() ? nullptr : found->second});
    }
  }
  // The oldest line left that holds the row, taken for it; -1 when none does.
  int Take(const StatementRow& row, const BankRules& rules) {
    // Lines are filed under a positive amount, so a withdrawal of -2500 is looked up as 2500.
    const auto found = byCents_.find(row.cents > 0 ? row.cents : -row.cents);
    if (found == byCents_.end()) return -1;
    std::vector<Candidate>& candidates = found->second;
    auto best = candidates.end();
    for (auto c = candidates.begin(); c != candidates.end(); ++c) {
      BankLine open = lines_[size_t(c->line)];
      // The mark is taken off a copy, so it plays no part in whether the row fits, and the
      // caller's line stays as it was.
      open.cleared = false;
      // A line with a known clearing row is matched by that row's key alone; RowFitsLine is asked
      // only about the others.
      if (c->clearedBy ? !(*c->clearedBy == KeyOfRow(row)) : !RowFitsLine(row, open, rules)) continue;
      if (best == candidates.end() || OlderLine(lines_, c->line, best->line)) best = c;
    }
    if (best == candidates.end()) return -1;
    const int line = best->line;
    // A line answers for one row only: two equal rows need two lines in the journal, or the second
    // one posts.
    candidates.erase(best);
    return line;
  }

 private:
  struct Candidate {
    int line;
    const RowKey* clearedBy;  // the row that cleared the line, if one did
  };
  const std::vector<BankLine>& lines_;
  std::map<int64_t, std::vector<Candidate>> byCents_;  // the lines no import posted, by amount
};

}  // namespace

const char* LeaveReasonText(LeaveReason reason) {
  switch (reason) {
    case LeaveReason::None: return "";
    case LeaveReason::NoRule: return "no rule matches its description";
    case LeaveReason::BeforePeriod: return "dated before the current period";
    case LeaveReason::AfterPeriod: return "dated after the current period";
    case LeaveReason::AfterProcessingDate: return "dated after the processing date";
    case LeaveReason::AlreadyPosted: return "already posted";
    case LeaveReason::AccountNotInChart: return "its rule's account is not in the chart";
    case LeaveReason::RuleNamesTheBank: return "its rule names the bank account itself";
    case LeaveReason::ZeroAmount: return "an amount of 0.00";
    case LeaveReason::TooLargeForOnePosting: return "more than 999,999.99, the most a line takes";
    case LeaveReason::InTheJournal: return "already in the journal";
  }
  return "";
}

std::string DateText(const CalendarDate& d) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", d.month, d.day, d.year);
  return text;
}

std::string CommaCentsText(int64_t cents) {
  const bool negative = cents < 0;
  // Adding 1 before the sign is turned keeps the lowest int64_t from overflowing, as its positive
  // counterpart does not fit.
  const uint64_t magnitude = negative ? uint64_t(-(cents + 1)) + 1 : uint64_t(cents);
  std::string whole = std::to_string(magnitude / 100);
  // Commas go in from the right, so earlier positions stay valid: "1234567" becomes "1234,567" and
  // then "1,234,567". Three digits or fewer get none.
  for (int at = int(whole.size()) - 3; at > 0; at -= 3) whole.insert(size_t(at), ",");
  char fraction[4];
  std::snprintf(fraction, sizeof fraction, ".%02u", unsigned(magnitude % 100));
  return (negative ? "-" : "") + whole + fraction;
}

std::string MemoOfRow(const StatementRow& row) {
  std::string memo = row.checkNumber.empty() ? "" : "#" + row.checkNumber + " ";
  memo += Cp437Of(row.description);
  const size_t end = memo.find_last_not_of(' ');
  // A row with a check number and no description ends up as "#1042", without the blank after it; a
  // memo of blanks alone becomes empty.
  memo.resize(end == std::string::npos ? 0 : end + 1);
  // The text is in code page 437 by now, one byte to a character, so the cut cannot split one.
  if (memo.size() > 67) memo.resize(67);
  return memo;
}

ImportPlan PlanImport(const Statement& statement, const BankRules& rules, const ControlRecord& control,
                      const BankRegister& reg, const std::vector<BankLine>& bankLines,
                      const std::function<bool(const std::string&)>& inChart) {
  ImportPlan plan;
  std::map<RowKey, int> posted = reg.CountRows(RegisterKind::Imported), seen;
  TypedLines typed(bankLines, reg);
  for (const StatementRow& row : statement.rows) {
    PlannedRow p;
    p.row = &row;
    p.rule = FirstMatchingRule(rules, row.description);
    // InRegister comes first for every row, even one that ReasonFor would leave, so that its count
    // of like rows stays right.
    p.reason = InRegister(posted, seen, row) ? LeaveReason::AlreadyPosted : ReasonFor(row, p.rule, rules, control, inChart);
    // Only a row that would otherwise post may take a journal line; a row left for another reason
    // would use up a line that a later row needs.
    if (p.Posts())
      if (const int line = typed.Take(row, rules); line >= 0) {
        p.reason = LeaveReason::InTheJournal;
        p.inJournalAs = bankLines[size_t(line)].key.number;
      }
    if (p.Posts()) ++plan.toPost;
    plan.rows.push_back(p);
  }
  return plan;
}

std::string PreviewText(const ImportPlan& plan, const BankRules& rules, const std::string& bankTitle) {
  auto rowText = [](const StatementRow& row) {
    // Only the fixed columns go through this buffer; the check number and the description, which
    // may be long, are added to the string afterwards.
    char head[64];
    std::snprintf(head, sizeof head, "  line %-5d %s %14s  ", row.line, DateText(row.date).c_str(),
                  CommaCentsText(row.cents).c_str());
    return std::string(head) + (row.checkNumber.empty() ? "" : "#" + row.checkNumber + " ") + row.description;
  };
  std::string text = "Bank account " + rules.bankAccount + " (" + bankTitle + "): a deposit debits it and credits "
                     "the account shown, a check the reverse.\n";
  text += "To post, " + std::to_string(plan.toPost) + (plan.toPost == 1 ? " row" : " rows") + ":\n";
  // The rule is read only for rows that post, as a row left may have none.
  for (const PlannedRow& p : plan.rows)
    if (p.Posts())
      text += rowText(*p.row) + "  -> " + p.rule->account + " (rule on line " + std::to_string(p.rule->line) + ")\n";
  const size_t left = plan.rows.size() - size_t(plan.toPost);
  text += "Left, " + std::to_string(left) + (left == 1 ? " row" : " rows") + ":\n";
  for (const PlannedRow& p : plan.rows)
    if (!p.Posts())
      text += rowText(*p.row) + "  left: " + LeaveReasonText(p.reason) +
              (p.reason == LeaveReason::InTheJournal ? " as transaction " + std::to_string(p.inJournalAs) : "") + "\n";
  return text;
}

// Posts every chosen row inside one BookChange and returns the first transaction number. When the
// plan has nothing to post, that number is merely the next free one.
int16_t PostPlan(Ledger& l, const ImportPlan& plan, const BankRules& rules, const BankRegister& reg) {
  const int16_t first = NextTransactionNumber(l.control.lastTransactionNumber);
  std::vector<RegisterEntry> posted;
  AccountBytes bankStored{};
  int32_t bankRecord = 0;
  if (!FindAccount(l, rules.bankAccount, bankStored, bankRecord)) AccountNotFoundFatal(l, rules.bankAccount);
  BookChange change(l);
  // Made inside the change when missing, so that a posting undone leaves no journal.
  OpenJournal(l);
  l.files.journalPosition = l.control.journalEntriesUsed;
  for (const PlannedRow& p : plan.rows) {
    if (!p.Posts()) continue;
    const StatementRow& row = *p.row;
    TransactionEntry e;
    const bool deposit = row.cents > 0;
    e.mode = deposit ? DepositMode : CheckMode;
    // Taken from the control record again for each row, so it relies on PostTransaction having
    // moved lastTransactionNumber on.
    e.transactionNumber = NextTransactionNumber(l.control.lastTransactionNumber);
    e.lineDate = row.date;
    e.memo = MemoOfRow(row);
    // The direction lies in which account is debited, so the amount is positive: a row of -2500
    // cents debits the rule's account and credits the bank with 25.00.
    const Real6 amount(double(deposit ? row.cents : -row.cents) / 100.0);
    AccountBytes otherStored{};
    int32_t otherRecord = 0;
    if (!FindAccount(l, p.rule->account, otherStored, otherRecord)) AccountNotFoundFatal(l, p.rule->account);
    // The bank's record is read again for each row: the one before moved its balances.
    ReadRecord(l.store, l.files.ledger, bankRecord, bankStored);
    EntryLine& debit = Line(e, 1);
    EntryLine& credit = Line(e, LinesPerColumn + 1);
    debit.accountNumber = deposit ? rules.bankAccount : p.rule->account;
    credit.accountNumber = deposit ? p.rule->account : rules.bankAccount;
    SetLineAccount(debit, deposit ? bankStored : otherStored);
    SetLineAccount(credit, deposit ? otherStored : bankStored);
    debit.amount = credit.amount = amount;
    e.debitTotal = e.creditTotal = amount;
    PostTransaction(l, e);
    RegisterEntry entry;
    entry.kind = RegisterKind::Imported;
    entry.row = KeyOfRow(row);
    // This key is what TypedLines later compares with the journal's lines to pass over those an
    // import posted, so it must agree with the line as posted.
    entry.line = {row.date, e.transactionNumber, debit.accountNumber, credit.accountNumber,
                  int64_t(deposit ? row.cents : -row.cents), 0};
    posted.push_back(std::move(entry));
  }
  // Written before Commit, so that the postings are not committed without the register entries
  // that keep the same rows from being posted again.
  AppendToBankRegister(l, reg, posted);
  change.Commit();
  return first;
}

}  // namespace tf
