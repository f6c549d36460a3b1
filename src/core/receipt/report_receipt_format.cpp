/*
 * Formats amounts, counts, rates, times and dates as the text printed on receipts.
 */
#include "core/receipt/report_receipt_format.h"

#include "core/utils/money_format.h"

#include <cmath>

namespace glimmerpad::receipt::report_format {

QString money(Money amount) {
    return utils::formatCents(amount.cents());
}

QString minus(Money amount) {
    return QStringLiteral("-") + money(amount);
}

// The amount is negated before formatting so that just the sign written here appears; zero gets
// none.
QString signedMoney(Money amount) {
    if (amount.isPositive())
        return QStringLiteral("+") + money(amount);
    if (amount.isNegative())
        return QStringLiteral("-") + money(-amount);
    return money(amount);
}

QString count(long long n) {
    return QString::number(n);
}

QString countAndMoney(long long n, Money amount) {
    return count(n) + QStringLiteral(" \u00B7 ") + money(amount);
}

bool nonZero(Money amount) {
    return !amount.isZero();
}

QString pct0(double fraction) {
    return QString::number(fraction * 100, 'f', 0) + QLatin1Char('%');
}

QString pct1(double fraction) {
    return QString::number(fraction * 100, 'f', 1) + QLatin1Char('%');
}

QString hours(long long minutes) {
    return QString::number(double(minutes) / 60.0, 'f', 2) + QStringLiteral(" h");
}

// Integer division and remainder; minutes are not padded, so 60 prints as "1h 0m".
QString hoursAndMinutes(long long minutes) {
    return QStringLiteral("%1h %2m").arg(minutes / 60).arg(minutes % 60);
}

// Converts to local time before taking the date, since an instant near midnight can fall on
// another day in UTC.
QString monthDayYear(const QDateTime& instant) {
    return instant.toLocalTime().date().toString(QStringLiteral("MM/dd/yyyy"));
}

} // namespace glimmerpad::receipt::report_format
