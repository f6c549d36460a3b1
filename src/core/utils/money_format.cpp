/*
 * Turns amounts and rates into display text. Dollar figures become whole cents first, and
 * formatCents does the sign, symbol, grouping and rounding on integers, so the text shows the
 * rounded cent and not the double's own digits. NaN and infinities take a separate path
 * beforehand, as the conversion to cents throws on them.
 */
#include "core/utils/money_format.h"
#include "core/utils/money.h"

#include <cmath>

namespace glimmerpad::utils {

namespace {

// Writes the digits of a non-negative integer with "," between groups of three, into a fixed buffer.
void appendGrouped(QString& out, std::uint64_t value) {
    char digits[32];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    // Digits were stored lowest first, and i counts those still to come: 1234567 gets commas at i
    // = 6 and i = 3.
    for (int i = n - 1; i >= 0; --i) {
        out.append(QLatin1Char(digits[i]));
        if (i > 0 && i % 3 == 0) {
            out.append(QLatin1Char(','));
        }
    }
}

QString formatNonFinite(double dollars) {
    if (std::isnan(dollars)) {
        return QStringLiteral("NaN");
    }
    return dollars < 0 ? QStringLiteral("-$∞") : QStringLiteral("$∞");
}

} // namespace

QString formatCents(std::int64_t cents, bool wholeDollars) {
    QString out;
    out.reserve(24);
    const bool negative = cents < 0;
    // Magnitude taken in unsigned arithmetic so the most negative value does not overflow.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    if (negative) {
        out.append(QLatin1Char('-'));
    }
    out.append(QLatin1Char('$'));
    // 1250 cents gives 1300 / 100, "$13"; the sign is already written, so -1250 gives "-$13".
    if (wholeDollars) {
        // Rounded to whole dollars half away from zero, as the whole-dollar format does.
        appendGrouped(out, (magnitude + 50) / 100);
        return out;
    }
    appendGrouped(out, magnitude / 100);
    const auto fraction = static_cast<unsigned>(magnitude % 100);
    out.append(QLatin1Char('.'));
    out.append(QLatin1Char(static_cast<char>('0' + fraction / 10)));
    out.append(QLatin1Char(static_cast<char>('0' + fraction % 10)));
    return out;
}

QString formatMoney(double dollars) {
    if (!std::isfinite(dollars)) {
        return formatNonFinite(dollars);
    }
    return formatCents(Money::fromDollarsChecked(dollars).cents());
}

QString formatMoneyListAmount(double dollars) {
    if (!std::isfinite(dollars)) {
        return formatNonFinite(dollars);
    }
    const std::int64_t cents = Money::fromDollarsChecked(dollars).cents();
    // Tested on the rounded cents: 12.50 shows as "$12.50", 12.00 as "$12", and 11.999 as "$12"
    // too.
    if (cents % 100 == 0) {
        return formatCents(cents, true);
    }
    return formatCents(cents);
}

QString currencySymbol() { return QStringLiteral("$"); }

QString moneyFieldPrefix() { return QStringLiteral("$ "); }

QString formatRatePercent(double rate) {
    QString text = QString::number(rate * 100.0, 'f', 3);
    // An infinite or NaN rate prints without a point and is returned as it is.
    if (!text.contains(QLatin1Char('.'))) {
        return text;
    }
    // The point ends the stripping, so 0.1 goes from "10.000" to "10" and keeps its own zero.
    while (text.endsWith(QLatin1Char('0'))) {
        text.chop(1);
    }
    if (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
    return text;
}

} // namespace glimmerpad::utils
