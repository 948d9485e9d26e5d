// Reading statements and rules files: the three layouts banks give, and for every row
// or line that cannot be read, a message naming the file, the line and the field.
#include <gtest/gtest.h>

#include "tests/support/test_dos.h"
#include "tfdbank/statement.h"

namespace tf {
namespace {

// The tests feed short texts to the rules parser and the two statement readers and check the rows,
// or the message, that come back. An empty message means success, and a message starts with the
// name passed in beside the text. RulesOf is for rules that are meant to parse: it reports a
// failure but still returns, so a CSV test goes on with whatever was read. The tests of bad rules
// call ParseBankRules themselves.
BankRules RulesOf(const std::string& text) {
  BankRules rules;
  EXPECT_EQ(ParseBankRules(text, "bank.rules", rules), "");
  return rules;
}

// Columns are counted from 1. One signed amount column serves both directions, with money going
// out negative.
const char* const OneAmountRules =
    "bank 100000\ndate 1 MM/DD/YYYY\ndescription 2\namount 3\ncheck 4\nskip 1\n";
// Column 1 is given no meaning and is ignored. The comma is the decimal mark, so the fields need
// another separator, and amounts in the debit column become negative.
const char* const DebitCreditRules =
    "bank 100000\nseparator ;\ndecimal ,\ndate 2 DD/MM/YYYY\ndescription 3\ndebit 4\ncredit 5\nskip 2\n";

TEST(CsvStatement, OneAmountColumnWithQuotesAndCheckNumbers) {
  Statement s;
  ASSERT_EQ(ReadCsvStatement("Date,Description,Amount,Check\n"
                             "07/03/1989,\"GRANT, CITY\",\"1,250.00\",\n"
                             "\r\n"
                             "7/5/1989,\"RENT \"\"JULY\"\"\",-120.5,101\r\n"
                             "07/31/1989,\"TWO\nLINES\",-5,\r"
                             "08/01/1989,OLD MAC LINE END,-1,\n",
                             "july.csv", RulesOf(OneAmountRules), s),
            "");
  ASSERT_EQ(s.rows.size(), 4u);
  EXPECT_EQ(s.rows[0].line, 2);
  EXPECT_EQ(s.rows[0].date, (CalendarDate{1989, 7, 3}));
  EXPECT_EQ(s.rows[0].description, "GRANT, CITY");
  EXPECT_EQ(s.rows[0].cents, 125000);
  EXPECT_EQ(s.rows[0].checkNumber, "");
  EXPECT_EQ(s.rows[1].line, 4);  // the blank line counts
  EXPECT_EQ(s.rows[1].description, "RENT \"JULY\"");
  // One decimal, or none, is accepted: -120.5 gives -12050 cents and -5 gives -500.
  EXPECT_EQ(s.rows[1].cents, -12050);
  EXPECT_EQ(s.rows[1].checkNumber, "101");
  EXPECT_EQ(s.rows[2].line, 5);
  EXPECT_EQ(s.rows[2].description, "TWO\nLINES");
  EXPECT_EQ(s.rows[2].cents, -500);
  EXPECT_EQ(s.rows[3].line, 7);  // after a CR alone
  // A CSV text has nowhere to state an ending balance, so it stays unset, which is different from
  // zero.
  EXPECT_FALSE(s.endingBalance);
}

// The rules write the date's form with slashes, but dots and dashes are read as well; only the
// order of day, month and year is binding. In 1.250,00 the dot groups thousands, giving 125000
// cents. The empty one of the two amount columns is passed over.
TEST(CsvStatement, DebitAndCreditColumnsDayFirstDatesAndADecimalComma) {
  Statement s;
  ASSERT_EQ(ReadCsvStatement("Kontoauszug Juli\nKonto;Datum;Text;Soll;Haben\n"
                             "1;03.07.1989;Zuschuss;;1.250,00\n"
                             "1;05/07/1989;Miete;120,50;\n"
                             "1;31-07-1989;Gebühr;5;\n",
                             "juli.csv", RulesOf(DebitCreditRules), s),
            "");
  ASSERT_EQ(s.rows.size(), 3u);
  EXPECT_EQ(s.rows[0].date, (CalendarDate{1989, 7, 3}));
  EXPECT_EQ(s.rows[0].cents, 125000);
  EXPECT_EQ(s.rows[1].date, (CalendarDate{1989, 7, 5}));
  EXPECT_EQ(s.rows[1].cents, -12050);
  EXPECT_EQ(s.rows[2].cents, -500);
  EXPECT_EQ(s.rows[2].description, "Gebühr");
}

// Reading is all or nothing: one bad row rejects the statement, so a caller can never act on half
// of it.
TEST(CsvStatement, ARowThatCannotBeReadIsNamedByFileLineAndFieldAndNoRowIsKept) {
  struct Case {
    const char* rules;
    const char* text;
    const char* message;
  };
  // The first case has a good row before the bad one, to show that it isn't kept either. A comma
  // must group three digits, so 1,5 fails, and 1.005 has a decimal too many. Under the decimal
  // comma the dot is the grouping mark, so 1.00 fails there. An empty field and a missing one have
  // different messages, and a quote never closed is reported on the line where it opens. A column
  // the rules don't name is called by its number.
  const Case cases[] = {
      {OneAmountRules, "h\n07/03/1989,A,1.00,\n13/03/1989,B,1.00,\n",
       "july.csv, line 3, field date: '13/03/1989' is no such day (years 1980-2099)"},
      {OneAmountRules, "h\n02/29/1989,B,1.00,\n", "july.csv, line 2, field date: '02/29/1989' is no such day"},
      {OneAmountRules, "h\n1989-07-03,B,1.00,\n", "july.csv, line 2, field date: '1989-07-03' is not a date of the form MM/DD/YYYY"},
      {OneAmountRules, "h\n07/03/1989,B,1.5.0,\n", "july.csv, line 2, field amount: '1.5.0' is not an amount"},
      {OneAmountRules, "h\n07/03/1989,B,\"1,5\",\n", "july.csv, line 2, field amount: '1,5' is not an amount"},
      {OneAmountRules, "h\n07/03/1989,B,1.005,\n", "july.csv, line 2, field amount: '1.005' is not an amount"},
      {OneAmountRules, "h\n07/03/1989,B,,\n", "july.csv, line 2, field amount: empty"},
      {OneAmountRules, "h\n07/03/1989,B\n", "july.csv, line 2, field amount: missing: the row has 2 fields"},
      {OneAmountRules, "h\n07/03/1989,B,1.00,,\"x\"y\n", "july.csv, line 2, field column 5: a quote out of place"},
      {OneAmountRules, "h\n07/03/1989,B,1.00,10 1\n", "july.csv, line 2, field check: a check number is up to 12"},
      {OneAmountRules, "h\n07/03/1989,\"B,1.00,\n07/04/1989,C,1.00,\n", "july.csv, line 2, field description: a quoted field is not closed"},
      {OneAmountRules, "h\n07/03/1989,B\"x\",1.00,\n", "july.csv, line 2, field description: a quote out of place"},
      {OneAmountRules, "h\n07/03/1989,B,99999999999.00,\n", "july.csv, line 2, field amount: '99999999999.00' is more than 10 digits"},
      {DebitCreditRules, "a\nb\n1;03.07.1989;Z;1,00;2,00\n", "july.csv, line 3, field credit: the row has both a debit and a credit"},
      {DebitCreditRules, "a\nb\n1;03.07.1989;Z;1.00;\n", "july.csv, line 3, field debit: '1.00' is not an amount"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Statement s;
    // One row is put in beforehand. If the reader cleared the statement or added to it before
    // failing, the count would no longer be 1.
    s.rows.push_back({});
    const std::string message = ReadCsvStatement(c.text, "july.csv", RulesOf(c.rules), s);
    // The expected text is the start of the message, which leaves its further advice free to be
    // reworded.
    EXPECT_TRUE(message.starts_with(c.message)) << message;
    EXPECT_EQ(s.rows.size(), 1u);  // untouched
  }
}

TEST(BankRules, ALineThatCannotBeUsedIsNamedByFileAndLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"date 1 MM/DD/YYYY\n", "bank.rules: no 'bank' line names the bank account"},
      {"bank 10000\n", "bank.rules, line 1: the bank account is a six-digit account number"},
      {"bank 100000\n# note\n\ndate 1 DD.MM.YY\n", "bank.rules, line 4: the date's form is"},
      {"bank 100000\ndate 0 MM/DD/YYYY\n", "bank.rules, line 2: a column is a number from 1 to 200"},
      {"bank 100000\nrule 61010 *RENT*\n", "bank.rules, line 2: a rule starts with a six-digit account number"},
      {"bank 100000\nrule 610100\n", "bank.rules, line 2: the rule has no pattern"},
      {"bank 100000\nseparator ab\n", "bank.rules, line 2: the field separator is one mark"},
      {"bank 100000\ndecimal ;\n", "bank.rules, line 2: the decimal separator is . or ,"},
      {"bank 100000\nskip 2 3\n", "bank.rules, line 2: more words than 'skip' takes"},
      {"bank 100000\ncolour red\n", "bank.rules, line 2: unknown keyword 'colour'"},
      {"bank 100000\namount 3\ndebit 4\ncredit 5\n", "bank.rules: an amount column and debit or credit columns"},
      {"bank 100000\ndebit 4\n", "bank.rules: a debit column needs a credit column"},
      {"bank 100000\ndecimal ,\n", "bank.rules: the field separator and the decimal separator are the same"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    BankRules rules;
    const std::string message = ParseBankRules(c.text, "bank.rules", rules);
    EXPECT_TRUE(message.starts_with(c.message)) << message;
  }
}

// Order in the file decides, so a rule of "*" catches whatever the ones before it left, and no
// rule after it is ever reached; NEVER stands there for that reason.
TEST(BankRules, TheFirstRuleThatMatchesTheWholeDescriptionWinsWhateverTheCase) {
  const BankRules rules = RulesOf(
      "bank 100000\nrule 610101 RENT *\nrule 620101 *office supplies*\nrule 630101 *\nrule 640101 NEVER\n");
  struct Case {
    const char* description;
    const char* account;
  };
  const Case cases[] = {
      {"rent july", "610101"},           // case-blind
      {"RENTAL CAR", "630101"},          // "RENT *" needs the blank
      {"ACME OFFICE SUPPLIES CO", "620101"},
      {"RENT OFFICE SUPPLIES", "610101"},  // the first that matches
      {"", "630101"},
  };
  for (const Case& c : cases) {
    const AccountRule* rule = FirstMatchingRule(rules, c.description);
    ASSERT_NE(rule, nullptr) << c.description;
    EXPECT_EQ(rule->account, c.account) << c.description;
  }
  // The question mark stands for exactly one character, so A?C can't cover the two in ABBC. With
  // no rule matching, the result is null and callers have to test for it.
  EXPECT_EQ(FirstMatchingRule(RulesOf("bank 100000\nrule 610101 A?C\n"), "ABBC"), nullptr);
  EXPECT_TRUE(PatternMatches("a*b*c*d", "aXbYYcZZZd"));
  // The text has no b, so the match must fail. A matcher that retried each star at each position
  // would take practically forever over 5000 characters, and the test would hang instead of
  // failing.
  EXPECT_FALSE(PatternMatches("*a*a*a*a*a*b", std::string(5000, 'a')));  // no backtracking blow-up
}

TEST(OfxStatement, RowsCheckNumbersAndTheLedgerBalance) {
  TempDir dir;
  const std::string head =
      "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
      "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><TRNUID>1"
      "<STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>2"
      "<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST><DTSTART>19890701<DTEND>19890731\n";
  const std::string tail = "</BANKTRANLIST><LEDGERBAL><BALAMT>1304.50<DTASOF>19890731</LEDGERBAL></STMTRS>"
                           "</STMTTRNRS></BANKMSGSRSV1></OFX>\n";
  WriteHostFile(dir.File("july.ofx"),
                head + "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>19890703<TRNAMT>500.00<FITID>1<NAME>GRANT</STMTTRN>\n" +
                    "<STMTTRN><TRNTYPE>CHECK<DTPOSTED>19890707<TRNAMT>-120.00<FITID>2<CHECKNUM>101<NAME>RENT"
                    "</STMTTRN>\n" + tail);
  Statement s;
  ASSERT_EQ(ReadOfxStatement(dir.File("july.ofx"), "july.ofx", s), "");
  ASSERT_EQ(s.rows.size(), 2u);
  EXPECT_EQ(s.rows[0].date, (CalendarDate{1989, 7, 3}));
  EXPECT_EQ(s.rows[0].cents, 50000);
  EXPECT_EQ(s.rows[0].description, "GRANT");
  EXPECT_EQ(s.rows[1].cents, -12000);
  EXPECT_EQ(s.rows[1].checkNumber, "101");
  // OFX itself has no notion of lines. The row's line in the file is kept so that messages can
  // point to it as they do for CSV.
  EXPECT_EQ(s.rows[1].line, 13);
  // An ASSERT, because the next line dereferences the balance. The file's 1304.50 arrives as
  // 130450 cents.
  ASSERT_TRUE(s.endingBalance);
  EXPECT_EQ(*s.endingBalance, 130450);

  // The first transaction has no NAME and is let through; the message is about the second, which
  // has no amount. A name can be done without, an amount can't.
  WriteHostFile(dir.File("bad.ofx"), head + "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>19890703<TRNAMT>500.00<FITID>1</STMTTRN>\n" +
                                         "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>19890703<FITID>2<NAME>NO AMOUNT</STMTTRN>\n" + tail);
  EXPECT_EQ(ReadOfxStatement(dir.File("bad.ofx"), "bad.ofx", s), "bad.ofx, line 13, field TRNAMT: missing");
  // With nothing in the file to read as OFX there is no line or field to name, so the message
  // gives the file alone.
  WriteHostFile(dir.File("none.ofx"), "this is no statement\n");
  EXPECT_EQ(ReadOfxStatement(dir.File("none.ofx"), "none.ofx", s), "none.ofx: no bank statement could be read from it as OFX");
}

}  // namespace
}  // namespace tf
