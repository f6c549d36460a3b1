/*
 * Builds the map that the loyalty tier card binds to. One tierLadder call places the customer's
 * total spend among the tiers, and the current tier, the bar, its label and the steps are all read
 * from that result, so they agree with each other. The points part depends on the loyalty settings
 * alone, and the join date on the customer alone.
 */
#include "features/customers/presentation/membership_card.h"

#include "core/utils/date_time_text.h"
#include "core/utils/money_format.h"
#include "features/customers/data/tier_ladder.h"
#include "features/customers/presentation/customer_rows_model.h"
#include "shared/l10n/app_localizations.h"

#include <QLocale>
#include <QVariantList>

namespace glimmerpad::customers {

namespace {

// Grouping is fixed to US English, so 12345 reads "12,345" in each app language.
QString tierCardGrouped(qint64 n) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(n); }

QString tierCardListAmount(Money m) { return utils::formatMoneyListAmount(m.dollars()); }

} // namespace

QString tierArtwork(const QString& tierName) {
    const QString name = tierName.trimmed().toLower();
    if (name == u"bronze" || name == u"silver" || name == u"gold" || name == u"platinum")
        return name;
    return QStringLiteral("other");
}

QVariantMap loyaltyTierCardView(const CustomerMembershipDto& customer, const std::vector<models::MembershipTierDto>& tiers,
                                const std::optional<LoyaltySettings>& loyalty) {
    const TierLadder ladder = tierLadder(tiers, customer.totalSpend);
    // Points into the local ladder, not into the tiers argument, so it is valid just while ladder
    // lives. A negative index means the spend reaches no tier, and the pointer is then null.
    const models::MembershipTierDto* current =
        ladder.currentIndex >= 0 ? &ladder.tiers[std::size_t(ladder.currentIndex)] : nullptr;
    QVariantMap m;
    m[QStringLiteral("hasTier")] = current != nullptr;
    m[QStringLiteral("tierName")] = current ? current->name : tr3("No tier yet", "尚未達到等級", "尚未达到等级");
    // Without a tier these three keys are absent from the map, not empty; hasTier tells the two
    // cases apart.
    if (current) {
        const CustomerTierStyle style = CustomerTierStyle::of(*current);
        m[QStringLiteral("tierArtwork")] = tierArtwork(current->name);
        m[QStringLiteral("tierForeground")] = style.foreground;
        m[QStringLiteral("tierBackground")] = style.chipBackground;
    }
    m[QStringLiteral("progress")] = std::clamp(ladder.progress, 0.0, 1.0);

    const QString spend = tierCardListAmount(customer.totalSpend);
    // The label has three forms. With a next tier it gives the spend, the amount left and that
    // tier's name, even when no tier is reached yet. With a current tier and no next one it says
    // the top is reached. With neither, the bare spend stays.
    QString label = spend;
    if (ladder.next) {
        const QString rest = tierCardListAmount(ladder.remaining);
        const QString& next = ladder.next->name;
        label = tr3(spend + QStringLiteral(" spent / ") + rest + QStringLiteral(" to ") + next,
                    QString::fromUtf8("已消費 ") + spend + QString::fromUtf8(" / 距離") + next + QString::fromUtf8("還差 ") + rest,
                    QString::fromUtf8("已消费 ") + spend + QString::fromUtf8(" / 距离") + next + QString::fromUtf8("还差 ") + rest);
    } else if (current) {
        label = tr3(spend + QStringLiteral(" spent · top tier reached"),
                    QString::fromUtf8("已消費 ") + spend + QString::fromUtf8(" · 已達最高等級"),
                    QString::fromUtf8("已消费 ") + spend + QString::fromUtf8(" · 已达最高等级"));
    }
    m[QStringLiteral("progressLabel")] = label;

    // Settings that are absent count as loyalty being off; the points and pointsValue keys are
    // then left out.
    const bool showPoints = loyalty && loyalty->enabled;
    m[QStringLiteral("showPoints")] = showPoints;
    if (showPoints) {
        const QString n = tierCardGrouped(customer.pointsBalance);
        m[QStringLiteral("points")] = n + tr3(" pts", " 分", " 分");
        // A balance without a known money value shows a dash, so it can't be mistaken for a value
        // of zero.
        const QString v = customer.pointsBalanceValue ? utils::formatMoney(customer.pointsBalanceValue->dollars()) : QStringLiteral("—");
        m[QStringLiteral("pointsValue")] = tr3(QStringLiteral("(") + v + QStringLiteral(" value)"),
                                               QString::fromUtf8("（價值 ") + v + QString::fromUtf8("）"),
                                               QString::fromUtf8("（价值 ") + v + QString::fromUtf8("）"));
    }

    // Stays an empty list with fewer than two tiers, and the key is still set, so a reader gets a
    // list in either case.
    QVariantList steps;
    if (ladder.tiers.size() >= 2) {
        for (std::size_t i = 0; i < ladder.tiers.size(); ++i) {
            const models::MembershipTierDto& t = ladder.tiers[i];
            const CustomerTierStyle style = CustomerTierStyle::of(t);
            const QString art = tierArtwork(t.name);
            // Platinum gets false here although it has an artwork kind of its own; it is treated
            // like "other" for the name colour.
            const bool metal = art == u"bronze" || art == u"silver" || art == u"gold";
            // Signed on purpose: compared as size_t, a negative currentIndex would turn into a
            // huge number and mark each step as reached.
            const int index = int(i);
            // With three tiers and currentIndex 1, steps 0 and 1 are reached, step 1 is current,
            // and solidBefore is true for step 1 alone, as step 0 has no step before it.
            steps << QVariantMap{{QStringLiteral("name"), t.name},
                                 {QStringLiteral("threshold"), tierThresholdLabel(t.minSpend)},
                                 {QStringLiteral("artwork"), art},
                                 {QStringLiteral("foreground"), style.foreground},
                                 {QStringLiteral("background"), style.chipBackground},
                                 {QStringLiteral("nameInTierColour"), metal},
                                 {QStringLiteral("reached"), index <= ladder.currentIndex},
                                 {QStringLiteral("current"), index == ladder.currentIndex},
                                 {QStringLiteral("solidBefore"), index > 0 && ladder.currentIndex >= index}};
        }
    }
    m[QStringLiteral("steps")] = steps;
    m[QStringLiteral("memberSince")] =
        customer.createdAt ? dateTimeText(*customer.createdAt, DateTimePattern::Date, AppLanguage::English) : QString();
    return m;
}

} // namespace glimmerpad::customers
