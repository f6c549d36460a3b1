/*
 * Checks the rules that decide which prepaid packages a customer can use, along with the reading
 * of their JSON. The cases build on one another: first the reason that blocks a single package,
 * then the filtered and sorted list for a customer, the narrower choice for one service, and the
 * sum of sessions left. Sessions staged but not yet redeemed are passed in separately, as a count
 * or as pairs of package id and count, and weigh on each of these results. The current time is a
 * fixed value passed in, so expiry does not depend on the day the tests run.
 */
#include "core/models/customer_package.h"
#include "json_view_of.h"

#include <gtest/gtest.h>

using namespace glimmerpad::models;

namespace {

// By default an active session package with 5 sessions left and no limit, expiry, service or
// category, so each test sets just what it is about. An empty remaining count stands for
// unlimited.
CustomerPackageDto pkgSample(std::int64_t id, const char* type = "session", std::optional<int> remaining = 5) {
    CustomerPackageDto p;
    p.id = id;
    p.name = QStringLiteral("P%1").arg(id);
    p.type = QString::fromLatin1(type);
    p.remainingSessions = remaining;
    p.status = QStringLiteral("active");
    return p;
}

const QDateTime kPkgNow = QDateTime(QDate(2026, 3, 10), QTime(12, 0));

std::vector<std::int64_t> pkgIds(const std::vector<RedeemableCard>& cards) {
    std::vector<std::int64_t> out;
    for (const auto& c : cards)
        out.push_back(c.package.id);
    return out;
}

} // namespace

// Staged sessions count towards all three checks, and a limit blocks as soon as it is reached, not
// when it is passed. For a daily limit of 2, one redeemed today plus one staged already blocks.
TEST(CustomerPackages, BlockReasonChecksDailyThenWeeklyThenSessions) {
    struct Case {
        const char* name;
        std::optional<int> remaining, daily, weekly;
        int today, week, staged;
        PackageBlockReason reason;
    };
    // In the row "weekly before sessions" the day stands at 0 + 1 of 3 and passes, while the week
    // reaches 3 + 1 of 4 and the one remaining session is staged too. Both would block, and the
    // weekly limit is the one reported.
    const Case cases[] = {
        {"free", 5, std::nullopt, std::nullopt, 0, 0, 0, PackageBlockReason::none},
        {"staged reaches remaining", 2, std::nullopt, std::nullopt, 0, 0, 2, PackageBlockReason::sessionsCommitted},
        {"unlimited never runs out", std::nullopt, std::nullopt, std::nullopt, 0, 0, 40, PackageBlockReason::none},
        {"daily reached with staged", 5, 2, std::nullopt, 1, 0, 1, PackageBlockReason::dailyLimit},
        {"daily before weekly and sessions", 1, 1, 1, 1, 1, 1, PackageBlockReason::dailyLimit},
        {"weekly before sessions", 1, 3, 4, 0, 3, 1, PackageBlockReason::weeklyLimit},
        {"one below the daily limit", 5, 3, std::nullopt, 1, 0, 1, PackageBlockReason::none},
    };
    for (const Case& c : cases) {
        // Adds the row's name to a failure message, since all rows share one expectation.
        SCOPED_TRACE(c.name);
        auto p = pkgSample(1, "session", c.remaining);
        p.dailyLimit = c.daily;
        p.weeklyLimit = c.weekly;
        p.redeemedToday = c.today;
        p.redeemedThisWeek = c.week;
        EXPECT_EQ(packageBlockReason(p, c.staged), c.reason);
    }
}

// Being blocked does not remove a card from the list: it stays and carries its reason. Value
// packages, expired ones and those not active are left out altogether.
TEST(CustomerPackages, RedeemableKeepsUsableCardsSoonestExpiryFirst) {
    auto value = pkgSample(1, "value");
    auto expired = pkgSample(2);
    // One second before the fixed time, the closest case that must count as expired.
    expired.expiresAt = kPkgNow.addSecs(-1);
    auto inactive = pkgSample(3);
    inactive.status = QStringLiteral("used_up");
    auto never = pkgSample(4);
    auto late = pkgSample(5, "period", std::nullopt);
    late.expiresAt = kPkgNow.addDays(30);
    auto soon = pkgSample(6, "session", 1);
    soon.expiresAt = kPkgNow.addDays(2);
    auto never2 = pkgSample(7);

    const auto cards =
        redeemablePackagesForCustomer({value, expired, inactive, never, late, soon, never2}, {{6, 1}}, kPkgNow);
    // Package 6 expires in 2 days and 5 in 30; 4 and 7 have no expiry, so they come last and keep
    // the order they were given in.
    EXPECT_EQ(pkgIds(cards), (std::vector<std::int64_t>{6, 5, 4, 7}));
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[0].reason, PackageBlockReason::sessionsCommitted) << "its one session is already staged";
    EXPECT_EQ(cards[1].reason, PackageBlockReason::none);
}

TEST(CustomerPackages, EligibleForServiceByServiceOrCategory) {
    auto forService = pkgSample(1);
    forService.serviceId = 40;
    auto otherService = pkgSample(2);
    otherService.serviceId = 41;
    otherService.categoryIds = {7}; // a named service wins over its categories
    auto anyCategory = pkgSample(3);
    auto inCategory = pkgSample(4);
    inCategory.categoryIds = {6, 7};
    auto otherCategory = pkgSample(5);
    otherCategory.categoryIds = {8};
    // Its one session is staged in the first call below, so it is left out there although it fits
    // any service. Here a blocked package is dropped, unlike in the customer's list.
    auto blocked = pkgSample(6, "session", 1);
    const std::vector<CustomerPackageDto> all{forService, otherService,  anyCategory,
                                              inCategory, otherCategory, blocked};

    std::vector<std::int64_t> ids;
    // For category 7 and service 40, package 1 matches by service, 3 has no restriction and 4
    // lists the category. Package 5 lists only category 8.
    for (const auto& p : eligiblePackagesForService(7, all, {{6, 1}}, 40, kPkgNow))
        ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 3, 4}));

    ids.clear();
    // Service 99 rules out packages 1 and 2, which name other services, and 4 and 5 need a
    // category that is not given. With nothing staged, package 6 is usable again.
    for (const auto& p : eligiblePackagesForService(std::nullopt, all, {}, 99, kPkgNow))
        ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{3, 6})) << "without a category only packages for any category";
}

TEST(CustomerPackages, SessionsAcrossPackages) {
    // 3 less 1 staged, plus 2, gives 4.
    EXPECT_EQ(redeemableSessionsAcross({pkgSample(1, "session", 3), pkgSample(2, "session", 2)}, {{1, 1}}), 4);
    EXPECT_EQ(redeemableSessionsAcross({pkgSample(1, "session", 1)}, {{1, 3}}), 0) << "never below 0";
    // One unlimited package makes the whole sum unlimited, which is returned as an empty value and
    // not as a number.
    EXPECT_EQ(redeemableSessionsAcross({pkgSample(1, "session", 3), pkgSample(2, "period", std::nullopt)}, {}),
              std::nullopt);
}

// Covers the three ways a field can be lacking: dailyLimit is null and reads as no limit,
// redeemedToday is absent and reads as 0, and a missing id is an error because a package cannot do
// without one.
TEST(CustomerPackages, ReadsThePackageAndSpendSummaryJson) {
    const auto p = CustomerPackageDto::fromJson(glimmerpad::test::jsonView(Json::parse(
        R"({"id":9,"name":"Lash lift x5","type":"session","remainingSessions":3,"dailyLimit":null,
            "weeklyLimit":2,"redeemedThisWeek":1,"status":"active","expiresAt":"2026-04-01T00:00:00",
            "serviceId":null,"categoryIds":[4],"price":120.0})")));
    EXPECT_EQ(p.id, 9);
    EXPECT_EQ(p.remainingSessions, 3);
    EXPECT_FALSE(p.dailyLimit.has_value());
    EXPECT_EQ(p.weeklyLimit, 2);
    EXPECT_EQ(p.redeemedToday, 0);
    EXPECT_EQ(p.categoryIds, (std::vector<std::int64_t>{4}));
    ASSERT_TRUE(p.expiresAt.has_value());
    EXPECT_EQ(p.expiresAt->date(), QDate(2026, 4, 1));
    EXPECT_THROW(CustomerPackageDto::fromJson(glimmerpad::test::jsonView(Json::parse(R"({"name":"no id"})"))), JsonDecodeError);

    const auto s = CustomerSpendSummaryDto::fromJson(glimmerpad::test::jsonView(Json::parse(
        R"({"totalSpend":12.5,"recentVisits":[{"visitDate":"2026-03-02T10:00:00","serviceNames":["Gel"]},
            {"visitDate":"2026-02-20T10:00:00","serviceNames":[]}]})")));
    // Visits keep the order of the JSON, and one without services is kept with an empty list.
    ASSERT_EQ(s.recentVisits.size(), 2u);
    EXPECT_EQ(s.recentVisits[0].serviceNames, QStringList{"Gel"});
    EXPECT_TRUE(s.recentVisits[1].serviceNames.isEmpty());
}
