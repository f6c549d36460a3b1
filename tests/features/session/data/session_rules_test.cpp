// The cash session screens' pure rules: cash input, dates, variance, denominations, ticket order.

#include "features/session/data/session_rules.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::session;

namespace {

// One typed text and what it should read as; empty `cents` means the input is refused, which is
// different from an amount of 0.
struct CashCase {
    const char* text;
    bool allowZero;
    std::optional<std::int64_t> cents;
};

// Currency signs, thousands commas and blanks are dropped, even inside a number: "$ 7 .5" gives
// 750. Exponents, "inf" and "nan" are refused although common number parsers take them. The half
// cent of 0.125 rounds up to 13, while the double nearest to 1.005 lies just under it and gives
// 100.
TEST(SessionRules, ParseCashAmountReadsWhatStaffTypeIntoWholeCents) {
    const CashCase cases[] = {
        {"$1,234.50", false, 123450}, {" 20 ", false, 2000},  {"0", false, std::nullopt},  {"0", true, 0},
        {"0.00", false, std::nullopt}, {"-5", false, std::nullopt}, {"", false, std::nullopt}, {"abc", false, std::nullopt},
        {"0.125", false, 13},         {"1.005", false, 100},  {"12.5", false, 1250},        {"1e3", false, std::nullopt},
        {"inf", true, std::nullopt},  {"nan", true, std::nullopt}, {"1.2.3", false, std::nullopt}, {"$ 7 .5", false, 750},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = parseCashAmount(QString::fromUtf8(c.text), c.allowZero);
        ASSERT_EQ(got.has_value(), c.cents.has_value());
        if (got) {
            EXPECT_EQ(got->cents(), *c.cents);
        }
    }
}

TEST(SessionRules, BusinessDatesVarianceAndThreshold) {
    struct DateCase {
        AppLanguage language;
        const char* day;
        const char* shown;
    };
    // A text that is no real calendar day, such as February 30, comes back unchanged instead of
    // being shifted to a neighbouring date.
    const DateCase days[] = {
        {AppLanguage::English, "2024-03-05", "03/05/2024"},
        {AppLanguage::TraditionalChinese, "2024-03-05", "2024/03/05"},
        {AppLanguage::SimplifiedChinese, "2024-12-27", "2024/12/27"},
        {AppLanguage::English, "not a date", "not a date"},
        {AppLanguage::TraditionalChinese, "2024-02-30", "2024-02-30"},
    };
    for (const auto& d : days)
        EXPECT_EQ(formatBusinessDate(QString::fromUtf8(d.day), d.language), QString::fromUtf8(d.shown)) << d.day;

    // Variance is counted minus expected, so 10010 against 10000 is 10 over and 9500 is 500 short.
    // Without a count there is no variance, not a variance of 0.
    EXPECT_EQ(computeCashVariance(Money::fromCents(10010), Money::fromCents(10000))->cents(), 10);
    EXPECT_EQ(computeCashVariance(Money::fromCents(9500), Money::fromCents(10000))->cents(), -500);
    EXPECT_FALSE(computeCashVariance(std::nullopt, Money::fromCents(10000)));

    // The size of the variance is compared without its sign and must exceed the threshold: 500
    // does not, 501 does.
    const Money five = Money::fromCents(500);
    EXPECT_FALSE(varianceOverThreshold(Money::fromCents(-500), five)) << "exactly the threshold needs no reason";
    EXPECT_TRUE(varianceOverThreshold(Money::fromCents(-501), five));
    EXPECT_FALSE(varianceOverThreshold(Money::fromCents(-100000), Money())) << "0 is no threshold";
    EXPECT_FALSE(varianceOverThreshold(std::nullopt, five));
}

TEST(SessionRules, DenominationCountAddsUpInCents) {
    std::vector<int> counts(kDenominationCents.size(), 0);
    counts[2] = 3; // $20
    counts[4] = 1; // $5
    counts[9] = 7; // 1¢
    // 3 × 2000 + 1 × 500 + 7 × 1 = 6507 cents.
    EXPECT_EQ(sumDenominations(counts).cents(), 6507);
    EXPECT_EQ(denominationLabel(10000), "$100");
    EXPECT_EQ(denominationLabel(25), QString::fromUtf8("25¢"));
    // An empty field counts as 0 pieces, and 9999 is the largest count accepted.
    EXPECT_EQ(readDenominationCount(""), 0);
    EXPECT_EQ(readDenominationCount("9999"), 9999);
    EXPECT_FALSE(readDenominationCount("10000"));
    EXPECT_FALSE(readDenominationCount("1a"));
    EXPECT_FALSE(readDenominationCount("-1"));
}

TEST(SessionRules, OpenTicketsCloseOutOrderKeepsTheInputOrderWithinAStatus) {
    const std::vector<QString> statuses = {"waiting", "ready", "in_service", "ready", "merged"};
    // The result holds positions in the input: ready (1, 3), in service (2), waiting (0), then
    // merged (4). The two ready tickets keep their order.
    EXPECT_EQ(closeoutTicketOrder(statuses), (std::vector<std::size_t>{1, 3, 2, 0, 4}));
}

TEST(SessionRules, ClosedSessionSentence) {
    // The arguments after the id are counted, expected and variance. A negative variance reads as
    // "short" without its sign, and 0 reads as "exact".
    EXPECT_EQ(closedSessionSentence(7, Money::fromCents(123450), Money::fromCents(123950), Money::fromCents(-500)),
              "Closed session #7; counted cash $1234.50, expected $1239.50, short $5.00");
    EXPECT_EQ(closedSessionSentence(8, std::nullopt, Money::fromCents(100), Money()),
              "Closed session #8; no cash count entered, expected $1.00, exact");
    EXPECT_EQ(logDollars(Money::fromCents(-75)), "-$0.75");
}

} // namespace
