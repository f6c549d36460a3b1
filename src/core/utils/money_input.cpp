/*
 * Reads typed dollar text as whole cents, and cuts an entry down to the shape of an amount. The
 * two work separately: the filter can leave an empty text, for "-5" as an example, and the parser
 * gives no value for that.
 */
#include "core/utils/money_input.h"
#include "core/utils/money.h"

#include "core/utils/money_format.h"

#include <cmath>

namespace glimmerpad::utils {

std::optional<std::int64_t> parseDollarsToCents(const QString& text) {
    const QString trimmed = text.trimmed();
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    // Typed text can hold a number far beyond any amount: that is unreadable input, not a crash.
    if (std::abs(value * 100.0) >= 9.2e18) {
        return std::nullopt;
    }
    return Money::fromDollarsChecked(value).cents();
}

QString MoneyInputFilter::filter(const QString& entered) const {
    qsizetype end = 0;
    const qsizetype n = entered.size();
    auto isDigit = [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; };
    while (end < n && isDigit(entered[end])) {
        ++end;
    }
    if (end < n && entered[end] == QLatin1Char('.')) {
        ++end;
        int decimals = 0;
        while (end < n && decimals < 2 && isDigit(entered[end])) {
            ++end;
            ++decimals;
        }
    }
    return entered.left(end);
}

const std::vector<MoneyInputFilter>& moneyInputFormatters() {
    static const std::vector<MoneyInputFilter> filters{MoneyInputFilter{}};
    return filters;
}

} // namespace glimmerpad::utils
