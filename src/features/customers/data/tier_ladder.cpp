/*
 * Places a spend among the membership tiers and writes the short dollar labels for tier marks, as
 * pure calculations on cents.
 */
#include "features/customers/data/tier_ladder.h"

#include <algorithm>

namespace glimmerpad::customers {

TierLadder tierLadder(std::vector<models::MembershipTierDto> tiers, Money spend) {
    TierLadder ladder;
    // Stable, so tiers with the same minimum keep their incoming order and the scan below settles
    // on the last of them.
    std::stable_sort(tiers.begin(), tiers.end(), [](const auto& a, const auto& b) { return a.minSpend < b.minSpend; });
    ladder.tiers = std::move(tiers);
    // Runs on without a break: in ascending order the last tier that fits is the highest reached.
    for (std::size_t i = 0; i < ladder.tiers.size(); ++i)
        if (ladder.tiers[i].minSpend <= spend)
            ladder.currentIndex = static_cast<int>(i);
    const std::size_t nextIndex = static_cast<std::size_t>(ladder.currentIndex + 1);
    // At the top, or with no tiers at all, the defaults stand: full progress and no next tier.
    if (nextIndex >= ladder.tiers.size())
        return ladder;
    ladder.next = ladder.tiers[nextIndex];
    // Progress is measured from the current tier, or from zero below the first. With tiers at $500
    // and $1000, a spend of $600 gives 100/500 = 0.2 and $400 remaining.
    const Money base = ladder.currentIndex >= 0 ? ladder.tiers[std::size_t(ladder.currentIndex)].minSpend : Money();
    const Money span = ladder.next->minSpend - base;
    ladder.progress = span.isPositive()
                          ? std::clamp(double((spend - base).cents()) / double(span.cents()), 0.0, 1.0)
                          : 1.0;
    ladder.remaining = ladder.next->minSpend - spend;
    return ladder;
}

QString tierThresholdLabel(Money amount) {
    // Below $1000 the cents are divided by 100 and the result is printed as whole dollars: 25000
    // gives "$250".
    if (amount < Money::fromCents(100000))
        return QStringLiteral("$") + QString::number(amount.mulDiv(1, 100).cents());
    // Thousands to two decimals, rounded half away from zero, trailing zeros dropped.
    const std::int64_t hundredths = amount.mulDiv(1, 1000).cents();
    QString k = QString::number(hundredths / 100);
    const std::int64_t fraction = hundredths % 100;
    if (fraction != 0) {
        // Padding keeps the place value: $1050 gives 105 hundredths, fraction 5, written "05" for
        // "$1.05k"; unpadded it would read as 1.5.
        QString digits = QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
        while (digits.endsWith(u'0'))
            digits.chop(1);
        k += u'.' + digits;
    }
    return QStringLiteral("$") + k + u'k';
}

} // namespace glimmerpad::customers
