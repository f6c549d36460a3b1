/*
 * Answers package questions for other code: how often a package was redeemed lately, what a refund
 * should suggest, and whether a definition can be a certificate. Only the redemption count touches
 * the database. The refund is plain arithmetic on the facts and the time passed in, with one
 * branch per package type; a branch that lacks a usable total falls through to the "none" result
 * at the end.
 */
#include "core/sales/package_rules.h"

#include "core/database/app_database.h"

#include <QDate>

#include <algorithm>

namespace glimmerpad::network {

std::pair<std::int64_t, std::int64_t> countPeriodRedemptions(db::AppDatabase& db, std::int64_t customerPackageId,
                                                             const db::DateTime& now) {
    const QDate today = now.toLocalTime().date();
    const std::int64_t dayStart = today.startOfDay().toSecsSinceEpoch();
    // Qt numbers Monday 1 and Sunday 7, so a Wednesday goes back 2 days and a Sunday 6.
    const std::int64_t weekStart = today.addDays(1 - today.dayOfWeek()).startOfDay().toSecsSinceEpoch();
    // The filter takes the whole week and the sum picks out today, which works because a day never
    // starts before its week. SUM over no rows is NULL, hence the COALESCE. The values follow the
    // order of the placeholders: day, package, week.
    const auto rows = db.select(
        "SELECT COALESCE(SUM(r.created_at >= ?), 0), COUNT(*) FROM customer_package_transactions r "
        "WHERE r.customer_package_id = ? AND r.type = 'redeem' AND r.created_at >= ? AND (r.ticket_service_id IS NULL "
        "OR NOT EXISTS (SELECT 1 FROM customer_package_transactions g WHERE g.customer_package_id = "
        "r.customer_package_id AND g.type = 'redeem_reversal' AND g.ticket_service_id = r.ticket_service_id))",
        {dayStart, customerPackageId, weekStart});
    return {std::get<std::int64_t>(rows.at(0).at(0)), std::get<std::int64_t>(rows.at(0).at(1))};
}

std::string_view packageRefundBasisName(PackageRefundBasis basis) {
    switch (basis) {
    case PackageRefundBasis::sessions:
        return "sessions";
    case PackageRefundBasis::value:
        return "value";
    case PackageRefundBasis::period:
        return "period";
    case PackageRefundBasis::unused:
        return "unused";
    case PackageRefundBasis::none:
        break;
    }
    return "none";
}

PackageRefundSuggestion suggestPackageRefund(const PackageRefundFacts& f, const db::DateTime& now) {
    // The upper bound is raised to at least zero, since std::clamp needs its bounds in order even
    // if the paid amount is negative.
    const auto within = [&](Money m) { return std::clamp(m, Money::zero(), max(f.paid, Money::zero())); };
    if (f.type == "sessions") {
        const std::int64_t total = f.totalSessions.value_or(0);
        if (total > 0) {
            // The lower of the two counts is used. With 10 sessions, 3 net redemptions and 6
            // remaining, the counts are 7 and 6, so a package paid at 100.00 suggests 60.00.
            const std::int64_t unusedByCount = std::clamp<std::int64_t>(total - f.netRedemptions, 0, total);
            const std::int64_t unused = std::min(unusedByCount, f.remainingSessions.value_or(total));
            return {PackageRefundBasis::sessions, within(f.paid.mulDiv(std::max<std::int64_t>(unused, 0), total))};
        }
    } else if (f.type == "value") {
        // What was spent comes off the price in full, not in proportion: paid 80.00, face 100.00
        // and 70.00 remaining give 80.00 - 30.00 = 50.00. A missing remaining value counts as all
        // spent.
        const Money face = f.faceValue.value_or(Money::zero());
        if (face.isPositive())
            return {PackageRefundBasis::value,
                    within(f.paid - (face - f.remainingValue.value_or(Money::zero())))};
    } else if (f.type == "period") {
        if (f.netRedemptions <= 0 || !f.expiresAt)
            return {PackageRefundBasis::unused, within(f.paid)};
        constexpr std::int64_t hourMs = 3600 * 1000;
        const std::int64_t totalHours = (f.expiresAt->msSinceEpoch() - f.purchasedAt.msSinceEpoch()) / hourMs;
        if (totalHours > 0) {
            // With 240 of 720 hours left, 90.00 paid gives 30.00 by time. Four redemptions worth
            // 20.00 each cap it at 10.00; a fifth makes the cap negative, which the clamp turns
            // into zero.
            const std::int64_t hoursLeft =
                std::clamp<std::int64_t>((f.expiresAt->msSinceEpoch() - now.msSinceEpoch()) / hourMs, 0, totalHours);
            const Money byTime = f.paid.mulDiv(hoursLeft, totalHours);
            const Money cap = f.paid - f.redemptionBase.value_or(Money::zero()).times(f.netRedemptions);
            return {PackageRefundBasis::period, within(min(byTime, cap))};
        }
    }
    return {PackageRefundBasis::none, Money::zero()};
}

bool hasCertificateShape(std::optional<std::int64_t> serviceId, std::optional<std::int64_t> totalSessions,
                         std::string_view type) {
    return type == "sessions" && totalSessions == 1 && serviceId.has_value();
}

} // namespace glimmerpad::network
