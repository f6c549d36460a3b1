/*
 * Converts between the stored comma-separated percentages and the sorted rate fractions used in
 * code.
 */
#include "core/utils/suggested_tip_percents.h"

#include "core/utils/money_format.h"

#include <QStringList>

#include <algorithm>

namespace glimmerpad::utils {

std::vector<double> parseSuggestedTipPercents(const QString& stored) {
    std::vector<double> rates;
    for (QStringView piece : QStringView(stored).split(QLatin1Char(','))) {
        bool ok = false;
        const double p = piece.trimmed().toDouble(&ok);
        // The range test is negated so that NaN, which fails both comparisons, is skipped too.
        if (!ok || !(p > 0 && p <= 100)) {
            continue;
        }
        const double rate = p / 100;
        if (std::find(rates.begin(), rates.end(), rate) == rates.end()) {
            rates.push_back(rate);
        }
    }
    if (rates.empty()) {
        return {0.15, 0.18, 0.2, 0.25};
    }
    // Sorting comes before the cut, so the four lowest rates survive whatever their stored order:
    // "30,10,25,20,15" gives 0.1, 0.15, 0.2, 0.25.
    std::sort(rates.begin(), rates.end());
    if (rates.size() > 4) {
        rates.resize(4);
    }
    return rates;
}

QString suggestedTipPercentsToCsv(const std::vector<double>& rates) {
    QStringList pieces;
    pieces.reserve(static_cast<qsizetype>(rates.size()));
    for (double rate : rates) {
        pieces.append(formatRatePercent(rate));
    }
    return pieces.join(QLatin1Char(','));
}

} // namespace glimmerpad::utils
