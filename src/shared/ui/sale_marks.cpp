/*
 * Words the small marks beside customers, packages and stock in three languages, and picks the
 * colours of a tier pill. For a package, the plain arguments from QML become a set of optional
 * facts, and the suffix is then chosen in falling priority: a block reason, the session count,
 * what the day or week still allows, and last the word for unlimited. Results depend on the
 * arguments and the wording lookup; nothing is stored between calls.
 */
#include "shared/ui/sale_marks.h"

#include "core/utils/color_utils.h"
#include "shared/l10n/app_localizations.h"

#include <QColor>
#include <QVariantMap>

namespace glimmerpad {

namespace {

QString markT(const QString& en, const QString& hant, const QString& hans) {
    return tr3(en, hant, hans);
}

// Tells what the period limits still allow, naming the tighter one when both are set. With a daily
// limit of 3 and 1 used, 2 are left today; with a weekly limit of 5 and 4 used, 1 is left this
// week, so the week is shown. Gives nothing when neither limit exists.
std::optional<QString> packagePeriodRemaining(const PackageChipFacts& p) {
    if (!p.dailyLimit && !p.weeklyLimit)
        return std::nullopt;
    auto today = [&](int n) {
        const QString s = QString::number(n);
        return markT(s + QStringLiteral(" left today"), QStringLiteral("今日剩 ") + s + QStringLiteral(" 次"),
                     QStringLiteral("今日剩 ") + s + QStringLiteral(" 次"));
    };
    auto week = [&](int n) {
        const QString s = QString::number(n);
        return markT(s + QStringLiteral(" left this week"), QStringLiteral("本週剩 ") + s + QStringLiteral(" 次"),
                     QStringLiteral("本周剩 ") + s + QStringLiteral(" 次"));
    };
    if (p.dailyLimit && !p.weeklyLimit)
        return today(*p.dailyLimit - p.redeemedToday);
    // The case of a daily limit alone has returned above, so a missing daily limit here means the
    // weekly one is set and can be dereferenced.
    if (!p.dailyLimit)
        return week(*p.weeklyLimit - p.redeemedThisWeek);
    const int leftToday = *p.dailyLimit - p.redeemedToday;
    const int leftWeek = *p.weeklyLimit - p.redeemedThisWeek;
    // A tie goes to the day: 2 left in both reads as 2 left today.
    return leftWeek >= leftToday ? today(leftToday) : week(leftWeek);
}

} // namespace

// A block reason hides any remaining count, since the chip then has to say why the package cannot
// be used.
QString packageChipSuffix(const PackageChipFacts& p, PackageBlockReason reason) {
    switch (reason) {
    case PackageBlockReason::weeklyLimit:
        return markT(QStringLiteral("Weekly limit reached"), QStringLiteral("已達本週上限"),
                     QStringLiteral("已达本周上限"));
    case PackageBlockReason::dailyLimit:
        return markT(QStringLiteral("Daily limit reached"), QStringLiteral("已達今日上限"),
                     QStringLiteral("已达今日上限"));
    case PackageBlockReason::sessionsCommitted:
        return markT(QStringLiteral("No sessions left"), QStringLiteral("無剩餘次數"), QStringLiteral("无剩余次数"));
    case PackageBlockReason::none:
        break;
    }
    // A session count wins over the period limits: 5 sessions with a daily limit of 1 show as
    // "5×".
    if (p.remainingSessions)
        return QString::number(*p.remainingSessions) + QStringLiteral("×");
    if (const auto period = packagePeriodRemaining(p))
        return *period;
    return markT(QStringLiteral("Unlimited"), QStringLiteral("無限"), QStringLiteral("无限"));
}

// Counts the unit about to be added. With stock 3 and 2 already in the sale, 3 > 3 is false and
// the unit goes in; with 3 in the sale, 4 > 3 asks. Without inventory tracking the answer is no at
// any stock.
bool oversellNeedsConfirmation(int alreadyInSale, int stock, bool trackInventory) {
    return trackInventory && alreadyInSale + 1 > stock;
}

// No-shows take precedence, so 2 no-shows and 5 late cancels mention just the 2. Two zeros still
// produce a late-cancel text, which leaves it to the caller whether to show the mark.
QString SaleMarkTexts::riskText(int noShows, int lateCancels) {
    if (noShows > 0) {
        const QString n = QString::number(noShows);
        return markT(n + QStringLiteral("× no-show in 30d"), QStringLiteral("30 天內 ") + n + QStringLiteral(" 次爽約"),
                     QStringLiteral("30 天内 ") + n + QStringLiteral(" 次爽约"));
    }
    const QString n = QString::number(lateCancels);
    return markT(n + QStringLiteral("× late cancel in 30d"),
                 QStringLiteral("30 天內 ") + n + QStringLiteral(" 次當日取消"),
                 QStringLiteral("30 天内 ") + n + QStringLiteral(" 次当日取消"));
}

QString SaleMarkTexts::partyText(int count) {
    const QString n = QString::number(count);
    return markT(QStringLiteral("Group of ") + n, n + QStringLiteral(" 人團體"), n + QStringLiteral(" 人团体"));
}

QString SaleMarkTexts::packageChipLabel(const QString& name, const QString& type, const QVariant& remainingSessions,
                                        int dailyLimit, int weeklyLimit, int redeemedToday, int redeemedThisWeek,
                                        int reason) {
    PackageChipFacts p;
    p.type = type;
    // An undefined or null value from QML must stay unset: toInt would turn it into 0, and the
    // chip would read "0×" instead of going on to the limits.
    if (remainingSessions.isValid() && !remainingSessions.isNull())
        p.remainingSessions = remainingSessions.toInt();
    // Zero is kept as a real limit; only negative values mean there is none.
    if (dailyLimit >= 0)
        p.dailyLimit = dailyLimit;
    if (weeklyLimit >= 0)
        p.weeklyLimit = weeklyLimit;
    p.redeemedToday = redeemedToday;
    p.redeemedThisWeek = redeemedThisWeek;
    // The cast relies on the enum's numeric order. Clamping first keeps a stray number inside it:
    // -1 becomes 0 and 7 becomes 3.
    return name + QStringLiteral(" · ") + packageChipSuffix(p, PackageBlockReason(std::clamp(reason, 0, 3)));
}

QString SaleMarkTexts::lowStockMessage(const QString& name, int stock) {
    const QString s = QString::number(stock);
    return markT(QStringLiteral("Only ") + s + QStringLiteral(" of ") + name + QStringLiteral(" left. Add anyway?"),
                 QStringLiteral("「") + name + QStringLiteral("」庫存僅剩 ") + s + QStringLiteral("，仍要加入嗎？"),
                 QStringLiteral("「") + name + QStringLiteral("」库存仅剩 ") + s + QStringLiteral("，仍要加入吗？"));
}

QVariantMap SaleMarkTexts::tierColors(const QString& tierName, const QString& colorHex, bool dark) {
    QColor fg = QColor::fromRgb(QRgb(utils::hexToColor(colorHex).argb()));
    QColor bg = fg;
    bg.setAlphaF(0.2f);
    QColor border = bg;
    // The dark theme always takes the tier's own colour: the fixed pastel fills would glare there.
    if (!dark) {
        // The whole name has to match after trimming and lowering, so " Gold " takes the fixed
        // colours while "Gold Plus" keeps its own.
        const QString key = tierName.trimmed().toLower();
        struct Fixed {
            const char* name;
            QRgb fg;
            QRgb bg;
        };
        // These values carry no alpha byte. QColor::fromRgb ignores alpha and makes the colour
        // opaque, so none is needed.
        static constexpr Fixed kFixed[] = {
            {"gold", 0xA85500, 0xFFECE0}, {"silver", 0x6E6E73, 0xF4F4F4}, {"bronze", 0x836250, 0xF6EAE4}};
        for (const auto& f : kFixed) {
            if (key == QLatin1String(f.name)) {
                fg = QColor::fromRgb(f.fg);
                bg = QColor::fromRgb(f.bg);
                border = bg;
            }
        }
    }
    QVariantMap m;
    m[QStringLiteral("foreground")] = fg;
    m[QStringLiteral("background")] = bg;
    m[QStringLiteral("border")] = border;
    return m;
}

} // namespace glimmerpad
