#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace glimmerpad::utils {

// Dollars × 100 in double precision, rounded half away from zero (1.005 gives 100: the product is just
// under 100.5). Throws std::invalid_argument for a value that is not finite or does not fit in cents.
std::int64_t dollarsToCents(double dollars);

// $1,234.50 / -$0.75: en_US currency, two decimals, rounding half away from zero.
QString formatMoney(double dollars);

// $12 for whole dollars, $12.50 otherwise.
QString formatMoneyListAmount(double dollars);

// The symbol of the shared money format, and the prefix of money entry fields.
QString currencySymbol();
QString moneyFieldPrefix();

// The one way a rate is applied to money: exact to the cent, rate fixed to six decimals.
double amountAtRate(double amount, double rate);

// The percent number of a rate without the sign: 0.15 gives 15, 0.125 gives 12.5.
QString formatRatePercent(double rate);

// Cents formatted as money without passing through a double.
QString formatCents(std::int64_t cents, bool wholeDollars = false);

} // namespace glimmerpad::utils
