/*
 * Turns one service into the ready-made texts, icons and flags of its row, so the view has no
 * formatting or choosing to do. Prices and flat commissions go through the same money text, and
 * the commission chip is chosen by the service's commission type.
 */
#include "features/settings/presentation/catalogue_service_row.h"

#include "core/utils/money_format.h"
#include "shared/l10n/app_localizations.h"

#include <cmath>

namespace glimmerpad::settings {

namespace {

// Any type other than "flat" or "tens" is shown as a percentage. A flat commission without an
// amount reads as zero money.
QVariantMap commissionChip(const models::ServiceDto& s) {
    if (s.commissionType == QLatin1String("flat"))
        return {{"icon", QStringLiteral("money")}, {"text", cataloguePriceText(s.commissionFlat.value_or(Money()))}};
    if (s.commissionType == QLatin1String("tens"))
        return {{"icon", QStringLiteral("stairs")}, {"text", tr3("$1 per $10", "每$10給$1", "每$10给$1")}};
    // Rounded half away from zero: 0.125 reads 13%.
    const double percent = s.defaultCommissionRate * 100.0;
    // Rounding NaN or infinity to an integer has no defined result, so such a rate reads 0%.
    const QString number = std::isfinite(percent) ? QString::number(std::llround(percent)) : QStringLiteral("0");
    return {{"icon", QStringLiteral("percent")}, {"text", number + QLatin1Char('%')}};
}

} // namespace

QString cataloguePriceText(Money amount) {
    // 4500 cents leave no remainder and drop the decimals; 4550 leave 50 and keep them.
    return utils::formatCents(amount.cents(), amount.cents() % 100 == 0);
}

QVariantMap catalogueServiceRow(const models::ServiceDto& s, const QString& displayName, bool showCommission) {
    // The toggle's label, icon and tone name what a tap would do, not the present state: an active
    // service offers Disable.
    const bool active = s.isActive;
    return {
        {"key", QStringLiteral("svc_%1").arg(s.id)},
        {"id", QVariant::fromValue<qlonglong>(s.id)},
        {"name", displayName},
        {"active", active},
        {"price", cataloguePriceText(s.price)},
        {"minutes", QString::number(s.estimatedMinutes) + QStringLiteral(" min")},
        {"commission", showCommission ? commissionChip(s) : QVariantMap()},
        {"extraTimes", s.extraTimes.empty() ? QString() : QStringLiteral("+%1").arg(s.extraTimes.size())},
        {"hiddenLabel", tr3("Hidden", "已隱藏", "已隐藏")},
        {"editLabel", tr3("Edit", "編輯", "编辑")},
        {"toggleLabel", active ? tr3("Disable", "停用", "停用") : tr3("Enable", "啟用", "启用")},
        {"toggleIcon", active ? QStringLiteral("eye-off") : QStringLiteral("eye")},
        {"toggleTone", active ? QStringLiteral("error") : QStringLiteral("primary")},
    };
}

} // namespace glimmerpad::settings
