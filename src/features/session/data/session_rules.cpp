/*
 * Pure rules for counting and closing a cash drawer: reading typed amounts and counts, adding up
 * denominations, comparing the count with the expected cash, ordering tickets and wording log
 * lines. The functions share no changing state. Amounts are Money in whole cents, and input that
 * cannot be read comes back as none instead of raising an error.
 */
#include "features/session/data/session_rules.h"

#include "core/utils/date_time_text.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace glimmerpad::session {

// Strips the text, checks its form, converts it and then rounds to cents: "$1,234.50" becomes
// "1234.50" and then 123450 cents. The commas are dropped wherever they stand, so "1,2" reads as
// 12.
std::optional<Money> parseCashAmount(const QString& text, bool allowZero) {
    QString cleaned;
    cleaned.reserve(text.size());
    for (const QChar c : text)
        if (c != u'$' && c != u',' && !c.isSpace())
            cleaned.append(c);
    if (cleaned.isEmpty())
        return std::nullopt;
    // A plain decimal number only: no exponent, no hex, no "inf"/"nan".
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!decimal.match(cleaned).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = cleaned.toDouble(&ok);
    // The pattern admits a sign, so "-5" gets this far and is turned away here.
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    const std::optional<Money> cents = Money::fromDollars(value);
    if (!cents || cents->isNegative())
        return std::nullopt;
    if (value == 0 && !allowZero)
        return std::nullopt;
    return cents;
}

QString formatBusinessDate(const QString& businessDate, AppLanguage language) {
    const QDate date = QDate::fromString(businessDate, QStringLiteral("yyyy-MM-dd"));
    // The length check insists on the full ten-character form besides a valid date.
    if (!date.isValid() || businessDate.size() != 10)
        return businessDate;
    return dateText(date, DateTimePattern::Numeric, language);
}

std::optional<Money> computeCashVariance(std::optional<Money> counted, Money expected) {
    if (!counted)
        return std::nullopt;
    return *counted - expected;
}

std::vector<std::size_t> closeoutTicketOrder(const std::vector<QString>& statuses) {
    const auto rank = [](const QString& s) {
        if (s == u"ready")
            return 0;
        if (s == u"in_service")
            return 1;
        if (s == u"waiting")
            return 2;
        return 3;
    };
    // Sorts indexes rather than statuses, so the caller can apply the order to its own list.
    // {"waiting", "ready", "other", "ready"} gives {1, 3, 0, 2}; the stable sort keeps 1 ahead of
    // 3.
    std::vector<std::size_t> order(statuses.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return rank(statuses[a]) < rank(statuses[b]); });
    return order;
}

QString denominationLabel(std::int64_t cents) {
    // Whole dollars by integer division: 2000 gives "$20", while 25 gives "25¢".
    if (cents >= 100)
        return QStringLiteral("$") + QString::number(cents / 100);
    return QString::number(cents) + QChar(0x00A2);
}

Money sumDenominations(const std::vector<int>& counts) {
    Money total;
    // Stops at the shorter of the two lists, so surplus counts are ignored. Counts {1, 0, 2} give
    // 10000 + 0 + 4000 = 14000 cents.
    for (std::size_t i = 0; i < kDenominationCents.size() && i < counts.size(); ++i)
        total += Money::fromCents(kDenominationCents[i]).times(counts[i]);
    return total;
}

std::optional<int> readDenominationCount(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    // Four digits cap the count at 9999, so toInt() below cannot overflow.
    if (t.size() > 4)
        return std::nullopt;
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return t.toInt();
}

bool varianceOverThreshold(std::optional<Money> variance, Money threshold) {
    // With a threshold of 500 cents, a shortage of 500 is not over it and one of 501 is.
    return threshold.isPositive() && variance && threshold < variance->abs();
}

QString sessionKey(std::optional<std::int64_t> id, const QString& status) {
    if (!id)
        return QStringLiteral("|");
    // The status is part of the key, so a session that changes from open to another status gets a
    // new key under the same id.
    return QString::number(*id) + u'|' + status;
}

QString logDollars(Money amount) {
    const std::int64_t cents = amount.cents();
    // The sign is taken off first because dividing would lose it for small amounts: -5 cents gives
    // "-$0.05", where -5 / 100 is just 0.
    const std::int64_t a = cents < 0 ? -cents : cents;
    return (cents < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + QString::number(a / 100) + u'.' +
           QStringLiteral("%1").arg(a % 100, 2, 10, QChar(u'0'));
}

QString closedSessionSentence(std::int64_t sessionId, std::optional<Money> counted, std::optional<Money> expected,
                              std::optional<Money> variance) {
    QStringList parts;
    parts << (counted ? QStringLiteral("counted cash ") + logDollars(*counted) : QStringLiteral("no cash count entered"));
    if (expected)
        parts << QStringLiteral("expected ") + logDollars(*expected);
    // The variance is used as given, not worked out from the other two amounts, so the caller must
    // pass figures that agree.
    if (variance) {
        if (variance->isNegative())
            parts << QStringLiteral("short ") + logDollars(variance->abs());
        else if (variance->isPositive())
            parts << QStringLiteral("over ") + logDollars(*variance);
        else
            parts << QStringLiteral("exact");
    }
    return QStringLiteral("Closed session #") + QString::number(sessionId) + QStringLiteral("; ") +
           parts.join(QStringLiteral(", "));
}

} // namespace glimmerpad::session
