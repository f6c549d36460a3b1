/*
 * Turns package records and their ledger entries into the texts and maps that a list row or ledger
 * block displays. The functions keep no state: the time comes in as an argument and the wording
 * follows the active language. packageRowView gathers the progress, cap and status texts for a
 * package, and packageTxnView does the same for a transaction with its label, delta, refund legs
 * and note. Input that cannot be interpreted, such as an unknown type or an odd extension note, is
 * passed through as stored.
 */
#include "features/customers/presentation/customer_packages_tab.h"

#include "core/models/payment_method_label.h"
#include "core/utils/money_format.h"
#include "features/customers/presentation/customer_visit_labels.h"
#include "shared/l10n/app_localizations.h"

#include <QStringList>
#include <QVariantList>

#include <cmath>

namespace glimmerpad::customers {

namespace {

QString tabMoney(Money m) { return utils::formatMoney(m.dollars()); }

// The typographic minus sign, put in front of money amounts formatted without a sign of their own.
const QString& tabMinus() {
    static const QString minus = QString(QChar(0x2212));
    return minus;
}

// An ISO 8601 date-time of an extension note, or "none".
std::optional<QString> tabNoteDate(const QString& part) {
    // An extension may start from or lead to no expiry at all, which the note stores as this word
    // and the screen shows as a dash.
    if (part == u"none")
        return QStringLiteral("—");
    QDateTime at = QDateTime::fromString(part, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(part, Qt::ISODate);
    if (!at.isValid())
        return std::nullopt;
    // Brings UTC and offset times to local time before the clock part is dropped, so the local day
    // is shown: 2026-03-05T23:30:00Z becomes March 6 at UTC+8.
    if (at.timeSpec() != Qt::LocalTime)
        at = at.toLocalTime();
    return customerEnglishDate(at);
}

} // namespace

// The three conditions exclude each other and cover every case, so each package is listed exactly
// once. That depends on testing all passes against the same now; reading the clock in each pass
// could list a package twice or lose it when it expires in between.
std::vector<CustomerPackageDto> listedPackages(const std::vector<CustomerPackageDto>& packages, const QDateTime& now) {
    std::vector<CustomerPackageDto> out;
    for (const auto& p : packages)
        if (p.usable(now))
            out.push_back(p);
    for (const auto& p : packages)
        if (!p.usable(now) && p.status == u"depleted")
            out.push_back(p);
    for (const auto& p : packages)
        if (!p.usable(now) && p.status != u"depleted")
            out.push_back(p);
    return out;
}

// Meant for packages that are not usable. A package still marked active but past its expiry
// matches none of the states and ends as expired, while a usable one would be called expired too,
// so callers test usable() first.
QString packageStatusLabel(const CustomerPackageDto& package) {
    if (package.status == u"depleted")
        return tr3("Used up", "已用完", "已用完");
    if (package.status == u"void")
        return tr3("Voided", "已作廢", "已作废");
    if (package.status == u"refunded")
        return tr3("Refunded", "已退款", "已退款");
    return tr3("Expired", "已過期", "已过期");
}

QString packageUsedText(const CustomerPackageDto& package) {
    const std::optional<PackageProgress> progress = packageProgress(package);
    if (!progress)
        return {};
    // Progress figures are floating point for both kinds: value packages print them as money, the
    // others as whole sessions rounded to the nearest.
    const QString used = progress->isValue ? utils::formatMoneyListAmount(progress->used)
                                           : QString::number(std::llround(progress->used));
    const QString total = progress->isValue ? utils::formatMoneyListAmount(progress->total)
                                            : QString::number(std::llround(progress->total));
    return tr3(used + QStringLiteral(" of ") + total + QStringLiteral(" used"),
               QString::fromUtf8("已使用 ") + used + QStringLiteral(" / ") + total,
               QString::fromUtf8("已使用 ") + used + QStringLiteral(" / ") + total);
}

// The two caps are independent, so either may appear alone. They are tested for presence rather
// than size, so only a package with neither reads as unlimited.
QString periodCapsText(const CustomerPackageDto& package) {
    QStringList parts;
    if (package.dailyLimit) {
        const QString n = QString::number(*package.dailyLimit);
        parts << tr3(n + QStringLiteral("/day"), QString::fromUtf8("每日 ") + n + QString::fromUtf8(" 次"),
                     QString::fromUtf8("每日 ") + n + QString::fromUtf8(" 次"));
    }
    if (package.weeklyLimit) {
        const QString n = QString::number(*package.weeklyLimit);
        parts << tr3(n + QStringLiteral("/week"), QString::fromUtf8("每週 ") + n + QString::fromUtf8(" 次"),
                     QString::fromUtf8("每周 ") + n + QString::fromUtf8(" 次"));
    }
    if (parts.isEmpty())
        return tr3("Unlimited during validity", "效期內不限次", "效期内不限次");
    return parts.join(QStringLiteral(" · "));
}

QVariantMap packageRowView(const CustomerPackageDto& p, const QDateTime& now, bool bookable) {
    const std::optional<PackageProgress> progress = packageProgress(p);
    QString usage = packageUsedText(p);
    // Caps stand in only for a period package without a usage text; other types without progress
    // leave the line empty.
    if (usage.isEmpty() && p.type == u"period")
        usage = periodCapsText(p);
    const bool usable = p.usable(now);
    QVariantMap m;
    m[QStringLiteral("id")] = qint64(p.id);
    m[QStringLiteral("name")] = p.name;
    m[QStringLiteral("hasProgress")] = progress.has_value();
    m[QStringLiteral("fraction")] = progress ? progress->fraction() : 0.0;
    m[QStringLiteral("usage")] = usage;
    m[QStringLiteral("expiry")] = p.expiresAt ? tr3("Expiry: ", "到期日：", "到期日：") + customerEnglishDate(*p.expiresAt)
                                              : tr3("No expiry", "無期限", "无期限");
    m[QStringLiteral("usable")] = usable;
    m[QStringLiteral("status")] = usable ? QString() : packageStatusLabel(p);
    // The caller's flag alone is not enough: a package that cannot be used is never offered for
    // booking.
    m[QStringLiteral("bookable")] = usable && bookable;
    return m;
}

QString packageTxnLabel(const QString& type) {
    if (type == u"purchase")
        return tr3("Purchased", "購買", "购买");
    if (type == u"redeem")
        return tr3("Redeemed", "核銷", "核销");
    if (type == u"extend")
        return tr3("Extended", "展延", "展延");
    if (type == u"void")
        return tr3("Voided", "作廢", "作废");
    if (type == u"adjust")
        return tr3("Adjusted", "調整", "调整");
    if (type == u"refund")
        return tr3("Refunded", "已退款", "已退款");
    if (type == u"redeem_reversal")
        return tr3("Redemption reversed", "核銷回補", "核销回补");
    if (type == u"expire")
        return tr3("Expired", "已到期", "已到期");
    // A type this list does not know is shown by its raw name rather than left blank.
    return type;
}

// The first figure present wins, in the order refund amount, sessions, value. A refund that
// carries both an amount and a session change therefore shows the money, and an entry with none of
// them gives an empty text.
QString packageTxnDelta(const CustomerPackageTxnDto& txn) {
    if (txn.type == u"refund" && txn.refundAmount)
        return tabMinus() + tabMoney(*txn.refundAmount);
    // Only the plus has to be added, because QString::number writes the minus of a negative count
    // itself: 2 gives "+2" and -1 gives "-1".
    if (txn.sessionsDelta)
        return *txn.sessionsDelta > 0 ? QStringLiteral("+") + QString::number(*txn.sessionsDelta) : QString::number(*txn.sessionsDelta);
    if (txn.valueDelta) {
        if (txn.valueDelta->isPositive())
            return QStringLiteral("+") + tabMoney(*txn.valueDelta);
        // Negates the cents before formatting so that the sign appears once: -2500 cents is
        // formatted as 2500 behind the minus.
        return tabMinus() + tabMoney(Money::fromCents(-txn.valueDelta->cents()));
    }
    return {};
}

// Both halves must be readable. A note with no arrow, with more than one, or with one bad date
// comes back unchanged, never half converted.
QString extendNoteText(const QString& note) {
    const QStringList parts = note.split(QStringLiteral(" -> "));
    if (parts.size() != 2)
        return note;
    const std::optional<QString> from = tabNoteDate(parts[0]);
    const std::optional<QString> to = tabNoteDate(parts[1]);
    if (!from || !to)
        return note;
    return *from + QString::fromUtf8(" → ") + *to;
}

QVariantMap packageTxnView(const CustomerPackageTxnDto& txn) {
    QVariantList legs;
    // Each leg is money going back to the customer, so its amount always gets the minus in front.
    for (const auto& leg : txn.refundLegs)
        legs << QVariantMap{{QStringLiteral("label"), utils::paymentMethodLabel(activeLanguage(), leg.method)},
                            {QStringLiteral("amount"), tabMinus() + tabMoney(leg.amount)}};
    QString note = txn.note.value_or(QString());
    // Only extension notes hold a pair of dates; the note of any other type is free text and must
    // not be parsed.
    if (!note.isEmpty() && txn.type == u"extend")
        note = extendNoteText(note);
    QVariantMap m;
    m[QStringLiteral("id")] = qint64(txn.id);
    m[QStringLiteral("date")] = customerEnglishDate(txn.createdAt);
    m[QStringLiteral("label")] = packageTxnLabel(txn.type);
    m[QStringLiteral("delta")] = packageTxnDelta(txn);
    m[QStringLiteral("legs")] = legs;
    m[QStringLiteral("note")] = note;
    return m;
}

} // namespace glimmerpad::customers
