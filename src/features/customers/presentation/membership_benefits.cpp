/*
 * Turns the loyalty switch, earning rate and discount rate into ready-to-show entries.
 * membershipBenefits decides which entries apply, and benefitNumber writes the figures that go
 * into their texts.
 */
#include "features/customers/presentation/membership_benefits.h"

#include "shared/l10n/app_localizations.h"

#include <QLocale>

#include <cmath>

namespace glimmerpad::customers {

QString benefitNumber(double x) {
    // The finite check and the 1e15 bound come before the cast, since converting NaN, infinity or
    // a double outside the qint64 range is undefined. Such values take the general format below,
    // so 1e15 reads "1e+15".
    if (std::isfinite(x) && std::round(x) == x && std::fabs(x) < 1e15)
        return QString::number(static_cast<qint64>(x));
    return QString::number(x, 'g', QLocale::FloatingPointShortest);
}

std::vector<MembershipBenefit> membershipBenefits(bool loyaltyEnabled, double earnPointsPerDollar, double discountRate) {
    std::vector<MembershipBenefit> out;
    if (loyaltyEnabled && earnPointsPerDollar > 0) {
        const QString r = benefitNumber(earnPointsPerDollar);
        out.push_back({QStringLiteral("earn"), QStringLiteral("membership_benefit_award.svg"),
                       tr3(QStringLiteral("Earn Points"), QString::fromUtf8("消費回饋積分"), QString::fromUtf8("消费反馈积分")),
                       tr3(QStringLiteral("Earn ") + r + QStringLiteral(" points for every $1 spent"),
                           QString::fromUtf8("每消費 $1 回饋 ") + r + QString::fromUtf8(" 分"),
                           QString::fromUtf8("每消费 $1 反馈 ") + r + QString::fromUtf8(" 分"))});
    }
    if (discountRate > 0) {
        // The rate is a fraction: 0.125 becomes 12.5 and reads "12.5%". A zero, negative or NaN
        // rate fails the test above and adds no entry.
        const QString p = benefitNumber(discountRate * 100);
        out.push_back({QStringLiteral("discount"), QStringLiteral("membership_benefit_percent.svg"),
                       tr3(p + QStringLiteral("% Member Discount"), QString::fromUtf8("會員 ") + p + QString::fromUtf8("% 折扣"),
                           QString::fromUtf8("会员 ") + p + QString::fromUtf8("% 折扣")),
                       tr3(p + QStringLiteral("% off at checkout"), QString::fromUtf8("結帳享 ") + p + QString::fromUtf8("% 折扣"),
                           QString::fromUtf8("结账享 ") + p + QString::fromUtf8("% 折扣"))});
    }
    return out;
}

} // namespace glimmerpad::customers
