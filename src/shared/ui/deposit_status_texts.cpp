/*
 * Turns a deposit's status string into words and colours for staff. One table holds the labels and
 * the colour role of each status it knows; a lookup scans it and gives a row or null, and each
 * public method chooses its own fallback for null. The pill methods first deal with
 * "decision_pending", which has no row, and then ask KitRules whether the status has a badge.
 * Colour takes two steps: the status gives a role name, and the name gives a light or dark shade.
 */
#include "shared/ui/deposit_status_texts.h"

#include "core/utils/money_format.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_rules.h"

namespace glimmerpad {

namespace {

// The same three texts around one inserted value.
QString statusTextT(const char* en, const char* hant, const char* hans, const QString& value) {
    // The value goes straight after the text in each language, so the text must bring its own
    // separator, as "Kept " does with its trailing space.
    return tr3(QString::fromUtf8(en) + value, QString::fromUtf8(hant) + value, QString::fromUtf8(hans) + value);
}

QString statusTextMoney(qint64 cents) {
    return utils::formatCents(cents);
}

} // namespace

namespace {

struct DepositStatusRow {
    const char* status;
    const char* longEn;
    const char* longHant;
    const char* longHans;
    const char* shortEn;
    const char* shortHant;
    const char* shortHans;
    const char* role;
};

// The status is matched exactly, case included. A role must be spelled as in roleColor's table, or
// it falls to the default shade there.
constexpr DepositStatusRow kDepositStatuses[] = {
    {"held", "Deposit on hold", "定金凍結中", "定金冻结中", "On hold", "凍結中", "冻结中", "accent"},
    {"captured", "Deposit paid", "已收定金", "已收定金", "Paid", "已付款", "已付款", "success"},
    {"capture_failed", "Deposit charge failed", "定金扣款失敗", "定金扣款失败", "Charge failed", "扣款失敗", "扣款失败",
     "error"},
    {"voided", "Deposit released", "定金已釋放", "定金已释放", "Released", "已釋放", "已释放", "secondaryText"},
    {"refunding", "Deposit refunding", "定金退款中", "定金退款中", "Refunding", "退款中", "退款中", "warning"},
    {"refunded", "Deposit refunded", "定金已退款", "定金已退款", "Refunded", "已退款", "已退款", "secondaryText"},
    {"refund_failed", "Deposit refund failed", "定金退款失敗", "定金退款失败", "Refund failed", "退款失敗", "退款失败",
     "error"},
    {"retained", "Deposit kept", "定金已保留", "定金已保留", "Kept", "已保留", "已保留", "warning"},
    {"credited", "Deposit credited", "定金已折抵", "定金已折抵", "Credited", "已折抵", "已折抵", "success"},
    {"refunded_externally", "Deposit refunded on terminal", "定金已於刷卡機退款", "定金已在刷卡机退款",
     "Refunded on terminal", "已於刷卡機退款", "已在刷卡机退款", "secondaryText"},
};

// The row points into the static table and stays valid; null means the status has no row, which
// callers must handle.
const DepositStatusRow* depositStatusRow(const QString& status) {
    for (const auto& row : kDepositStatuses)
        if (status == QLatin1String(row.status))
            return &row;
    return nullptr;
}

bool depositDecisionPending(const QString& status) {
    return status == QLatin1String("decision_pending");
}

QString depositNeedsDecision() {
    return tr3("Needs decision", "待決定", "待决定");
}

} // namespace

QString DepositStatusTexts::labelOf(const QString& status) {
    const auto* row = depositStatusRow(status);
    // A status without a row reads as "retained" does. The row is used unchecked after this, so
    // the table must keep its "retained" entry.
    if (!row)
        row = depositStatusRow(QStringLiteral("retained"));
    return tr3(row->longEn, row->longHant, row->longHans);
}

QString DepositStatusTexts::shortLabelOf(const QString& status) {
    if (depositDecisionPending(status))
        return depositNeedsDecision();
    const auto* row = depositStatusRow(status);
    // Unlike labelOf, a status without a row comes back as its raw text.
    return row ? tr3(row->shortEn, row->shortHant, row->shortHans) : status;
}

QString DepositStatusTexts::pillLabelOf(const QString& status) {
    if (depositDecisionPending(status))
        return depositNeedsDecision();
    return KitRules::depositStatusBadgeShows(status) ? labelOf(status) : status;
}

QString DepositStatusTexts::colorRoleOf(const QString& status) {
    const auto* row = depositStatusRow(status);
    return QString::fromLatin1(row ? row->role : "warning");
}

QString DepositStatusTexts::pillColorRoleOf(const QString& status) {
    if (depositDecisionPending(status))
        return QStringLiteral("warning");
    // A status without a badge is muted here, while colorRoleOf by itself gives "warning" to one
    // that has no row.
    return KitRules::depositStatusBadgeShows(status) ? colorRoleOf(status) : QStringLiteral("secondaryText");
}

QColor DepositStatusTexts::roleColor(const QString& role, bool dark) {
    struct RoleColour {
        const char* role;
        QRgb light;
        QRgb dark;
    };
    static constexpr RoleColour kRoles[] = {
        {"accent", 0x7066E0, 0xC9A96E}, {"success", 0x3E8465, 0x6BAF7A},       {"warning", 0xD69A57, 0xD4854A},
        {"error", 0xD1584F, 0xBF6B6B},  {"secondaryText", 0x3A3A3F, 0x9E9488},
    };
    // QColor::fromRgb ignores the alpha byte of a QRgb, so the six-digit values above come out
    // opaque.
    for (const auto& r : kRoles)
        if (role == QLatin1String(r.role))
            return QColor::fromRgb(dark ? r.dark : r.light);
    return QColor::fromRgb(dark ? 0x9E9488 : 0x3A3A3F);
}

QString DepositStatusTexts::badgeText(const QString& status, int depositCents, int refundCents, int keptCents,
                                      bool compact) {
    if (!KitRules::depositStatusBadgeShows(status))
        return {};
    const QString label = labelOf(status);
    if (compact)
        return label;
    // The split needs both amounts, and 0 counts as present: refund 1500 with kept 500 shows both,
    // kept 0 shows the refund alone, and kept -1 skips this branch for the deposit amount below.
    if (refundCents >= 0 && keptCents >= 0) {
        QString text = label + QLatin1Char(' ') + statusTextMoney(refundCents);
        if (keptCents >= 1)
            text += QStringLiteral(" · ") + statusTextT("Kept ", "保留 ", "保留 ", statusTextMoney(keptCents));
        return text;
    }
    static const QStringList withAmount = {QStringLiteral("held"), QStringLiteral("captured"),
                                           QStringLiteral("refunding"), QStringLiteral("retained")};
    // Other statuses, such as "refunded", show the bare label here even when the deposit amount is
    // known.
    if (depositCents >= 0 && withAmount.contains(status))
        return label + QLatin1Char(' ') + statusTextMoney(depositCents);
    return label;
}

QString DepositStatusTexts::checking() {
    return tr3("Checking", "確認中", "确认中");
}

} // namespace glimmerpad
