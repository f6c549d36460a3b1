/*
 * Turns raw report numbers into display text and table rows. A key figure goes through
 * classifyDelta first, and deltaText and deltaKindName then word the result for the tiles. Money
 * has a compact form for tiles and a full form built on utils::formatMoney. The functions keep no
 * state, so they can be called in any order.
 */
#include "features/reporting/presentation/report_figures.h"

#include <QVariantMap>

#include <algorithm>

#include "core/utils/money_format.h"

#include <cmath>

namespace glimmerpad::reporting {

DeltaResult classifyDelta(double current, double previous) {
    // Checked before equality, so 0 against 0 is unavailable rather than flat, and the division
    // below never sees a zero.
    if (previous == 0)
        return {DeltaKind::unavailable, 0.0};
    if (current == previous)
        return {DeltaKind::flat, 0.0};
    // For example 150 against 120 gives 0.25, which deltaText shows as an up arrow and "25.0%".
    const double r = (current - previous) / previous;
    return {r > 0 ? DeltaKind::up : DeltaKind::down, std::abs(r)};
}

QString deltaText(const DeltaResult& delta) {
    switch (delta.kind) {
    case DeltaKind::up:
        return QStringLiteral("\u25B2 ") + QString::number(delta.ratio * 100, 'f', 1) + u'%';
    case DeltaKind::down:
        return QStringLiteral("\u25BC ") + QString::number(delta.ratio * 100, 'f', 1) + u'%';
    case DeltaKind::flat:
    case DeltaKind::unavailable:
        break;
    }
    return QStringLiteral("\u2014");
}

QString deltaKindName(DeltaKind kind) {
    switch (kind) {
    case DeltaKind::up:
        return QStringLiteral("up");
    case DeltaKind::down:
        return QStringLiteral("down");
    case DeltaKind::flat:
        return QStringLiteral("flat");
    case DeltaKind::unavailable:
        break;
    }
    return QStringLiteral("unavailable");
}

namespace {

// Fixed decimals, halves up, no grouping.
QString fixed(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    // Rounds before formatting so that halves go up: 12.25 at one decimal becomes 122.5, then 123,
    // then "12.3".
    const double rounded = std::floor(value * scale + 0.5) / scale;
    return QString::number(rounded, 'f', decimals);
}

QString grouped(long long whole) {
    QString digits = QString::number(whole);
    // Works from the right so earlier insertions don't shift later ones: 1234567 gets commas at 4,
    // then 1. Expects no minus, which would count as a digit.
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return digits;
}

} // namespace

QString formatKpiCurrency(double value) {
    const double a = std::abs(value);
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    // 1,234,567 gives "$1.23M" and 12,345,678 gives "$12.3M", one decimal fewer from ten million
    // up.
    if (a >= 1'000'000)
        return sign + u'$' + fixed(a / 1'000'000, a >= 10'000'000 ? 1 : 2) + u'M';
    if (a >= 10'000)
        return sign + u'$' + fixed(a / 1'000, 1) + u'K';
    return sign + u'$' + grouped(static_cast<long long>(std::round(a)));
}

QString formatReportMoney(double dollars) { return utils::formatMoney(dollars); }

QString signedReportMoney(double dollars) {
    if (dollars < 0)
        return QStringLiteral("-") + utils::formatMoney(-dollars);
    return utils::formatMoney(dollars);
}

QVariantList resourceTableRows(const std::vector<reports::ResourceUtilizationRow>& rows) {
    QVariantList out;
    for (const reports::ResourceUtilizationRow& r : rows) {
        // Only the pill is clamped: 130 % still reads "130.0%" but fills 0.6, while 37.5 % fills
        // 0.225.
        const double share = std::clamp(r.utilizationPct / 100.0, 0.0, 1.0);
        QVariantMap row;
        row.insert(QStringLiteral("name"), QString::fromStdString(r.name));
        row.insert(QStringLiteral("type"), QString::fromStdString(r.type));
        row.insert(QStringLiteral("capacity"), QString::number(r.capacity));
        row.insert(QStringLiteral("booked"), QString::number(r.bookedMinutes));
        row.insert(QStringLiteral("bookings"), QString::number(r.bookingCount));
        row.insert(QStringLiteral("utilization"), QString::number(r.utilizationPct, 'f', 1) + u'%');
        row.insert(QStringLiteral("fill"), 0.6 * share);
        out << row;
    }
    return out;
}

} // namespace glimmerpad::reporting
