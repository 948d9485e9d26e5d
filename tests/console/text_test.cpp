// Text and number helpers.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <random>

#include "tests/console/console_rig.h"

namespace tf {
namespace {

TEST(FixedText, WritesFixedPointRightAlignedRoundingHalvesAwayFromZero) {
  struct Case { double value; int width; int decimals; const char* expected; };
  const Case cases[] = {
      {1234.5, 10, 2, "   1234.50"},
      {0.125, 0, 2, "0.13"},  // an exact half in binary goes up, not to even
      {-0.125, 0, 2, "-0.13"},
      {2.5, 0, 0, "3"},
      {-2.5, 3, 0, " -3"},
      {0.5, 1, 0, "1"},
      {9.5, 1, 0, "10"},            // wider than the width: written whole
      {123456789.0, 5, 0, "123456789"},
      {0.0, 4, 2, "0.00"},
      {99.995, 0, 2, "100.00"},     // the decimal text of the amount, not its binary noise
      {1.005, 0, 2, "1.01"},
      {0.004, 5, 2, " 0.00"},
      {-0.001, 6, 2, "  0.00"},     // no sign on a value that rounds to zero
      {12345.678, 9, 1, "  12345.7"},
      {7, 1, 0, "7"},
      {-32768, 6, 0, "-32768"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expected);
    EXPECT_EQ(FixedText(k.value, k.width, k.decimals), k.expected);
  }
}

TEST(FixedText, SixByteRealAmountsShowTheirDecimalValue) {
  struct Case { double value; const char* expected; };
  const Case cases[] = {{0.145, "0.15"}, {1234.565, "1234.57"}, {0.015, "0.02"}, {9999.995, "10000.00"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expected);
    EXPECT_EQ(FixedText(Real6(k.value).value(), 0, 2), k.expected);
  }
  Real6 sum = Real6(0.1) + Real6(0.2) - Real6(0.3);
  EXPECT_EQ(FixedText(sum.value(), 5, 2), " 0.00");
}

// The rule written out the long way: the value's first eleven significant digits as
// printf gives them, then rounded half away from zero at the last decimal.
std::string ByTheRule(double value, int decimals) {
  char text[40];
  std::snprintf(text, sizeof text, "%.10e", std::fabs(value));
  std::string digits = std::string(1, text[0]) + std::string(text + 2, 10);
  const int exponent = std::atoi(std::strchr(text, 'e') + 1);
  const int kept = exponent + 1 + decimals;
  if (kept >= int(digits.size())) {
    digits += std::string(size_t(kept) - digits.size(), '0');
  } else if (kept < 0) {
    digits = "0";
  } else {
    const bool up = digits[size_t(kept)] >= '5';
    digits.resize(size_t(kept));
    if (digits.empty()) digits = "0";
    for (size_t i = digits.size(); up;) {
      if (i == 0) {
        digits.insert(digits.begin(), '1');
        break;
      }
      if (digits[--i] != '9') {
        ++digits[i];
        break;
      }
      digits[i] = '0';
    }
  }
  if (int(digits.size()) <= decimals) digits.insert(0, size_t(decimals) + 1 - digits.size(), '0');
  std::string out = digits.substr(0, digits.size() - size_t(decimals));
  if (decimals > 0) out += "." + digits.substr(digits.size() - size_t(decimals));
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  return (value < 0 && !zero ? "-" : "") + out;
}

// Amounts of every size, those a hair either side of a half among them, and what
// six-byte reals make of them.
std::vector<double> AmountsOfEverySize(int count) {
  std::mt19937_64 random(7);
  std::vector<double> values;
  for (int i = 0; i < count; ++i) {
    const double magnitude = std::pow(10.0, double(random() % 13) - 3.0);
    const double v = magnitude * double(random() % 1000000) / 1000.0 * (random() % 2 ? -1 : 1);
    values.push_back(v);
    values.push_back(Real6(v).value());
    const double half = (std::floor(v * 100.0) + 0.5) / 100.0;
    values.insert(values.end(), {half, std::nextafter(half, 0.0), std::nextafter(half, 1e300), Real6(half).value()});
  }
  return values;
}

TEST(FixedText, EveryAmountAsTheRuleGivesIt) {
  for (const double v : AmountsOfEverySize(200000)) {
    for (int decimals : {0, 1, 2, 4}) {
      ASSERT_EQ(FixedText(v, 0, decimals), ByTheRule(v, decimals)) << std::setprecision(17) << v << " " << decimals;
    }
  }
}

TEST(FormatThousands, GroupsTheIntegerDigits) {
  struct Case { double value; int width; int decimals; const char* expected; };
  const Case cases[] = {
      {0, 12, 0, "0"},
      {999, 12, 0, "999"},
      {1000, 12, 0, "1,000"},
      {1234567, 12, 0, "1,234,567"},
      {123456, 12, 0, "123,456"},
      {-1234567.891, 15, 2, "-1,234,567.89"},
      {-999999999.99, 15, 2, "-999,999,999.99"},
      {12345.5, 10, 1, "12,345.5"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expected);
    EXPECT_EQ(FormatThousands(Real6(k.value), k.width, k.decimals), k.expected);
  }
}

// The rule's digits of the absolute value with a comma before every three whole digits,
// a minus sign in front of every value below zero, cut to 15 characters.
TEST(FormatThousands, EveryAmountAsTheRuleGroupsIt) {
  for (const double amount : AmountsOfEverySize(50000)) {
    const Real6 v(amount);
    for (int decimals : {0, 2}) {
      const std::string plain = ByTheRule(std::fabs(v.value()), decimals);
      const size_t whole = decimals > 0 ? plain.find('.') : plain.size();
      std::string grouped = v.value() < 0 ? "-" : "";
      for (size_t i = 0; i < whole; ++i) grouped += std::string((whole - i) % 3 == 0 && i > 0 ? "," : "") + plain[i];
      grouped = (grouped + plain.substr(whole)).substr(0, 15);
      ASSERT_EQ(FormatThousands(v, 15, decimals), grouped) << std::setprecision(17) << v.value() << " " << decimals;
    }
  }
}

// The absolute value's text, then a minus sign in front of every value below zero,
// also one whose digits round to nothing; cut to 15 characters.
TEST(FormatThousands, PutsTheMinusSignInFrontOfEveryNegativeValue) {
  struct Case { double value; int decimals; const char* expected; };
  const Case cases[] = {
      {-0.001, 2, "-0.00"},
      {-0.004, 2, "-0.00"},
      {-0.005, 2, "-0.01"},  // half a cent rounds away from zero
      {0, 2, "0.00"},
      {-0.0, 2, "0.00"},     // zero is not below zero
      {0.004, 2, "0.00"},
      {-0.4, 0, "-0"},       // a whole percentage just below zero
      {-1234567.891, 2, "-1,234,567.89"},
      {-123456789.12, 2, "-123,456,789.12"},      // fifteen characters
      {1234567890.5, 2, "1,234,567,890.5"},       // sixteen, cut at the right
      {-1234567890.5, 2, "-1,234,567,890."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expected);
    EXPECT_EQ(FormatThousands(Real6(k.value), 15, k.decimals), k.expected);
  }
}

// The cents an amount prints as, and totals of them that do not drift.
TEST(AmountSum, CountsEachAmountAsTheCentsItPrintsAs) {
  struct Case { double value; double cents; };
  const Case cases[] = {
      {1234.56, 123456}, {-1234.56, -123456}, {0.004, 0}, {-0.004, 0}, {-0.005, -1}, {1234.565, 123457},
      {99.995, 10000}, {0.125, 13}, {1e30, 1e32},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    EXPECT_EQ(PrintedCents(Real6(k.value)), k.cents);
  }
  // Whatever the amount, its cents print as the amount does (less the sign of one that
  // rounds to no cent at all).
  for (int k = -4000; k <= 4000; ++k) {
    for (double v : {k * 0.005, k * 12345.6785, k * 0.001 + k * 1e-9}) {
      const Real6 amount(v);
      std::string printed = FormatThousands(amount, 15, 2);
      if (printed == "-0.00") printed = "0.00";
      EXPECT_EQ(FormatThousands(Real6(PrintedCents(amount) / 100.0), 15, 2), printed) << v;
    }
  }
}

TEST(AmountSum, ThirtyTwoThousandAmountsAddUpToTheCent) {
  // The same amounts in, then out in another order: nothing is left, where six-byte
  // reals added one by one leave a residue that prints.
  AmountSum sum;
  Real6 drifting;
  for (int i = 0; i < 32000; ++i) {
    const Real6 amount(double((i * 7919) % 500000 + 1) / 100.0 + 100000.0);
    sum += amount;
    drifting += amount;
  }
  for (int i = 31999; i >= 0; --i) {
    const Real6 amount(double((i * 7919) % 500000 + 1) / 100.0 + 100000.0);
    sum -= amount;
    drifting -= amount;
  }
  EXPECT_EQ(sum.cents(), 0.0);
  EXPECT_EQ(FormatThousands(sum.amount(), 15, 2), "0.00");
  EXPECT_FALSE(AmountsEqual(drifting, Real6(0.0))) << "the six-byte sum no longer drifts: " << drifting.value();

  AmountSum a, b;
  a += Real6(10.25);
  b += Real6(0.75);
  EXPECT_EQ((a + b).amount().value(), 11.0);
  EXPECT_EQ((a - b).amount().value(), 9.5);
  EXPECT_EQ((-a).amount().value(), -10.25);
  EXPECT_EQ(AmountSum().amount().value(), 0.0);
}

TEST(CentreText, PadsHalfTheMissingWidthOnTheLeft) {
  EXPECT_EQ(CentreText("AB", 6), "  AB  ");
  EXPECT_EQ(CentreText("ABC", 6), " ABC  ");
  EXPECT_EQ(CentreText("", 3), "   ");
  EXPECT_EQ(CentreText("ABCDEF", 6), "ABCDEF");
  EXPECT_EQ(CentreText("ABCDEFG", 4), "ABCDEFG");
}

TEST(TextHelpers, PadTrimRepeatAndUpperCase) {
  EXPECT_EQ(RepeatChar('-', 3), "---");
  EXPECT_EQ(RepeatChar('-', -2), "");
  EXPECT_EQ(RepeatChar('=', 100).size(), 80u);
  EXPECT_EQ(PadRight("ab", '.', 5), "ab...");
  EXPECT_EQ(PadRight("abcdef", '.', 5), "abcdef");
  EXPECT_EQ(PadWithSpaces("ab", 2), "ab  ");
  EXPECT_EQ(PadWithSpaces("ab", -1), "ab");
  EXPECT_EQ(RemoveAllChar(" 1 2 ", ' '), "12");
  EXPECT_EQ(TrimLeadingChar("0050", '0'), "50");
  EXPECT_EQ(TrimLeadingChar("000", '0'), "");
  EXPECT_EQ(TrimTrailingChar("12.500", '0'), "12.5");
  EXPECT_EQ(UpperText("ab1z{}"), "AB1Z{}");
  EXPECT_EQ(IntToText(-120), "-120");
}

TEST(AmountComparisons, AllowFiveMillionthsOfDifference) {
  EXPECT_TRUE(AmountsEqual(Real6(100.0), Real6(100.000009)));
  EXPECT_FALSE(AmountsEqual(Real6(100.0), Real6(100.00002)));
  EXPECT_TRUE(AmountGreater(Real6(100.00002), Real6(100.0)));
  EXPECT_FALSE(AmountGreater(Real6(100.000005), Real6(100.0)));
  EXPECT_FALSE(AmountGreater(Real6(100.0), Real6(100.00002)));
}

}  // namespace
}  // namespace tf
