#pragma once

// Money as staff read it. The arithmetic (amountAtRate) is in money_cents.h, which rules include
// without Qt.

#include "core/utils/money_cents.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace glimmerpad::utils {

// $1,234.50 / -$0.75: en_US currency, two decimals, rounding half away from zero.
QString formatMoney(double dollars);

// $12 for whole dollars, $12.50 otherwise.
QString formatMoneyListAmount(double dollars);

// The symbol of the shared money format, and the prefix of money entry fields.
QString currencySymbol();
QString moneyFieldPrefix();

// The percent number of a rate without the sign: 0.15 gives 15, 0.125 gives 12.5.
QString formatRatePercent(double rate);

// Cents formatted as money without passing through a double.
QString formatCents(std::int64_t cents, bool wholeDollars = false);

} // namespace glimmerpad::utils
