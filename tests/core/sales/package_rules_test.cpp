/*
 * Checks two package rules without a database: which packages have the shape of a certificate, and
 * how much to suggest when a package is refunded. The second test builds its facts with one small
 * lambda per kind of package, then runs a table of cases that pairs each set of facts with a
 * moment in time, the expected basis and the expected cents.
 */
#include "core/sales/package_rules.h"

#include <gtest/gtest.h>

using namespace glimmerpad;

// All three conditions must hold together: a service is set, the session count is exactly 1 and
// the type is sessions. Each failing row breaks just one of them, and a missing count is not taken
// as 1.
TEST(CertificateShape, IsOneSessionOfOneService) {
    struct Case {
        std::optional<std::int64_t> service, sessions;
        const char* type;
        bool shaped;
    };
    const Case cases[] = {
        {7, 1, "sessions", true},   {7, 0, "sessions", false},        {7, 2, "sessions", false},
        {7, std::nullopt, "sessions", false}, {std::nullopt, 1, "sessions", false}, {7, 1, "value", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(network::hasCertificateShape(c.service, c.sessions, c.type), c.shaped)
            << c.type << " sessions " << c.sessions.value_or(-1) << " service " << c.service.value_or(-1);
}

namespace {

Money cents(std::int64_t c) { return Money::fromCents(c); }

} // namespace

// Sessions pay by the part left, value packages pay the price minus the value used, and period
// packages pay by time with a limit set by their use. No suggestion falls below 0.
TEST(PackageRefundSuggestion, FollowsTheKindAndItsUse) {
    using network::PackageRefundBasis;
    const db::DateTime bought = db::DateTime::fromSecsSinceEpoch(1'700'000'000);
    // Counts from the same second as `bought`, so the offsets in the cases are hours since
    // purchase; the two numbers must stay equal.
    const auto hours = [&](std::int64_t h) { return db::DateTime::fromSecsSinceEpoch(1'700'000'000 + h * 3600); };
    struct Case {
        const char* name;
        network::PackageRefundFacts facts;
        db::DateTime now;
        PackageRefundBasis basis;
        std::int64_t cents;
    };
    // The remaining count and the net redemptions are independent and the lower result wins: with
    // 10 in total, 5 remaining and 3 redeemed, min(5, 10 - 3) = 5 sessions are paid, 5000 of
    // 10000.
    const auto sessions = [&](std::optional<std::int64_t> total, std::optional<std::int64_t> left, std::int64_t net,
                              std::int64_t paid) {
        network::PackageRefundFacts f;
        f.type = "sessions";
        f.paid = cents(paid);
        f.totalSessions = total;
        f.remainingSessions = left;
        f.netRedemptions = net;
        f.purchasedAt = bought;
        return f;
    };
    // Used value is face minus remainder: 12000 - 3000 = 9000, which leaves 1000 of the 10000
    // paid. A missing remainder counts as nothing left, so 4000 - 5000 ends at 0.
    const auto value = [&](std::int64_t face, std::optional<std::int64_t> left, std::int64_t paid) {
        network::PackageRefundFacts f;
        f.type = "value";
        f.paid = cents(paid);
        f.faceValue = cents(face);
        if (left)
            f.remainingValue = cents(*left);
        f.purchasedAt = bought;
        return f;
    };
    // The time share is limited to the price minus redemptions times their base. Half the term of
    // 9000 is 4500, below the limit of 9000 - 2 * 2000 = 5000; with three redemptions on the first
    // day the limit of 3000 wins over the full 9000.
    const auto period = [&](std::int64_t termHours, std::int64_t net, std::optional<std::int64_t> base,
                            std::int64_t paid) {
        network::PackageRefundFacts f;
        f.type = "period";
        f.paid = cents(paid);
        f.netRedemptions = net;
        if (base)
            f.redemptionBase = cents(*base);
        f.purchasedAt = bought;
        f.expiresAt = hours(termHours);
        return f;
    };
    network::PackageRefundFacts noEnd = period(720, 2, 2000, 9000);
    // Without an end there is no time share to compute, so the full price is suggested on the
    // unused basis, even though two redemptions are recorded.
    noEnd.expiresAt.reset();
    network::PackageRefundFacts other = sessions(10, 7, 3, 10000);
    other.type = "membership";
    const Case cases[] = {
        {"seven of ten sessions left", sessions(10, 7, 3, 10000), bought, PackageRefundBasis::sessions, 7000},
        {"fewer left than the count says", sessions(10, 5, 3, 10000), bought, PackageRefundBasis::sessions, 5000},
        {"an exact third rounds half up", sessions(3, 2, 1, 10000), bought, PackageRefundBasis::sessions, 6667},
        {"no remaining count: the total", sessions(4, std::nullopt, 1, 8000), bought, PackageRefundBasis::sessions, 6000},
        {"more redemptions than sessions", sessions(2, 2, 5, 8000), bought, PackageRefundBasis::sessions, 0},
        {"no total", sessions(std::nullopt, 3, 0, 10000), bought, PackageRefundBasis::none, 0},
        {"value left", value(12000, 3000, 10000), bought, PackageRefundBasis::value, 1000},
        {"value never below 0", value(12000, 1000, 10000), bought, PackageRefundBasis::value, 0},
        {"value without a remainder", value(5000, std::nullopt, 4000), bought, PackageRefundBasis::value, 0},
        {"period never used", period(720, 0, 2000, 9000), hours(700), PackageRefundBasis::unused, 9000},
        {"period without an end", noEnd, hours(10), PackageRefundBasis::unused, 9000},
        {"half the term left", period(720, 2, 2000, 9000), hours(360), PackageRefundBasis::period, 4500},
        {"capped by the redemptions", period(720, 5, 2000, 9000), hours(360), PackageRefundBasis::period, 0},
        {"cap below the time share", period(720, 3, 2000, 9000), hours(0), PackageRefundBasis::period, 3000},
        {"expired and used", period(720, 1, 2000, 9000), hours(800), PackageRefundBasis::period, 0},
        {"a term under an hour", period(0, 1, 2000, 9000), hours(0), PackageRefundBasis::none, 0},
        {"another kind", other, bought, PackageRefundBasis::none, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = network::suggestPackageRefund(c.facts, c.now);
        // Compares the names instead of the enum values, so that a failure prints readable text.
        EXPECT_EQ(network::packageRefundBasisName(got.basis), network::packageRefundBasisName(c.basis));
        EXPECT_EQ(got.amount.cents(), c.cents);
    }
}
